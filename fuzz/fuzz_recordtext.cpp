// The record's text fields, any bytes in, as they are, read as code points, and read as letters
// with combining marks: StrToField either keeps the text so that FieldToStr gives back what was
// typed in Unicode's normal form C (exactly what was typed when it is in that form already), or
// throws Exception naming the field and leaves every byte of the field as it was. And any field
// decodes to well-formed UTF-8 that encodes back to the same bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "RecordText.h"
#include "TestText.h"
#include "fuzz_check.h"

namespace {

using Field = char[kFieldChars + 1];

// A field as an earlier add left it: a short text, then bytes an earlier, longer text left behind.
constexpr char kOld[kFieldChars + 1] = {'o', 'l', 'd', '\0', '\xAA', '\xBB', '\xCC', '\xDD', '\xEE', '\0'};

void TypedText(const std::string& text) {
  Field field;
  std::memcpy(field, kOld, sizeof field);
  try {
    StrToField(field, text, "marka");
  } catch (const Exception& e) {
    CHECK(e.Message.rfind("marka: ", 0) == 0, "the message does not name the field: " + e.Message);
    CHECK(IsUtf8(e.Message), "the message is not UTF-8");
    CHECK(std::memcmp(field, kOld, sizeof field) == 0, "a refused text changed the field");
    return;
  }
  CHECK(std::memchr(field, '\0', sizeof field) != nullptr, "the field is not NUL-terminated");
  const std::string normal = NormalizeNFC(text);
  CHECK(NormalizeNFC(normal) == normal, "normal form C of \"" + text + "\" is not in normal form C");
  CHECK(FieldToStr(field) == normal, "kept as \"" + FieldToStr(field) + "\", not as typed");
}

void StoredField(const std::uint8_t* data, std::size_t size) {
  Field field{};
  std::memcpy(field, data, std::min(size, kFieldChars));
  const std::string text = FieldToStr(field);
  CHECK(IsUtf8(text) && text.find('\0') == std::string::npos, "decoded to broken text");
  Field again;
  std::memcpy(again, kOld, sizeof again);
  try {
    StrToField(again, text, "firma");
  } catch (const Exception&) {
    return;  // a control character or an undefined byte: nothing a user can type
  }
  CHECK(std::strcmp(again, field) == 0, "\"" + text + "\" encodes to other bytes than it came from");
}

// The input read as code points, three bytes each, anywhere in Unicode: what a user pastes is
// always well-formed, and raw bytes rarely make the four-byte sequences of the higher planes.
std::string CodePoints(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    char32_t c = (char32_t{data[i]} << 16 | char32_t{data[i + 1]} << 8 | data[i + 2]) % 0x110000;
    if (c >= 0xD800 && c <= 0xDFFF) c += 0x800;
    text += testing_vcl::Utf8(c);
  }
  return text;
}

// The input as letters and combining marks, one a byte: the letters Windows-1251 has with a mark
// and their bases, and marks that make them or make nothing it has.
std::string Decomposed(const std::uint8_t* data, std::size_t size) {
  static const char* const kPieces[] = {
      "и", "И", "е", "Е", "у", "У", "г", "Г", "к", "К", "\xD1\x96", "\xD0\x86", "a", "e", "K", " ",
      "\xCC\x86", "\xCC\x88", "\xCC\x81", "\xCC\x80", "\xCC\xA3", "\xCC\x82", "\xCD\x85", "\xE2\x84\xAA",
      "й", "ё", "ї", "ў", "ѓ", "ќ", "ж", "\xEF\xBB\xBF"};
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += kPieces[data[i] % std::size(kPieces)];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TypedText(std::string(reinterpret_cast<const char*>(data), size));
  TypedText(CodePoints(data, size));
  TypedText(Decomposed(data, size));
  StoredField(data, size);
  return 0;
}
