#include "DesignedLayout.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace {

constexpr std::size_t kFields = 12;

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

}  // namespace

std::vector<LayoutRow> ReadLayout(std::istream& in, const std::string& source) {
  std::vector<LayoutRow> rows;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = source + ":" + std::to_string(number) + ": ";
    const std::vector<std::string> f = Split(line);
    if (f.size() != kFields)
      throw std::runtime_error(where + std::to_string(f.size()) + " fields, expected " + std::to_string(kFields));
    auto whole = [&](std::size_t i) {
      const std::string& s = f[i];
      int value = 0;
      const char* end = s.data() + s.size();
      // from_chars takes a '-' but no '+' nor blanks; all of the field must be the number.
      const auto [ptr, ec] = std::from_chars(s.data(), end, value);
      if (s.empty() || ec != std::errc() || ptr != end)
        throw std::runtime_error(where + "field " + std::to_string(i + 1) + " is \"" + s + "\", not a whole number");
      return value;
    };
    rows.push_back({f[0], f[1], whole(2), whole(3), whole(4), whole(5), whole(6), whole(7), f[8], f[9], f[10], f[11]});
  }
  return rows;
}

std::vector<LayoutRow> ReadLayoutFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return ReadLayout(in, path);
}
