#include "Layout.h"

#include <string>

void vcl::internal::RefuseLayoutField(const char* form, std::size_t number, const char* kind, const char* shown,
                                      const char* field, const char* taken_by) {
  throw Exception(std::string("Раскладка формы «") + (form != nullptr ? form : "") + "», строка " +
                  std::to_string(number) + " (" + kind + " «" + (shown != nullptr ? shown : "") + "»): поле " +
                  field + " бывает только у " + taken_by + ".");
}
