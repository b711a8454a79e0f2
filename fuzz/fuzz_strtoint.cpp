// StrToInt against a reference built on strtoll: any bytes in, both agree on accepting and on the
// value; a refusal says something, in text that can be shown; an accepted value prints back to
// a text StrToInt reads as the same value.

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "SysUtils.h"
#include "fuzz_check.h"

namespace {

// Blanks (space, tab) around the text are ignored; the rest must be all strtoll reads, base 10,
// with no whitespace of its own in front, and fit in 32 bits.
std::optional<int> Reference(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  const std::string s = text.substr(begin, end - begin);
  // strtoll itself skips any whitespace, and stops at a NUL byte.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  errno = 0;
  char* stop = nullptr;
  const long long v = std::strtoll(s.c_str(), &stop, 10);
  if (errno != 0 || stop != s.c_str() + s.size()) return std::nullopt;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> expected = Reference(text);
  std::optional<int> got;
  try {
    got = StrToInt(text);
  } catch (const Exception& e) {
    CHECK(!e.Message.empty(), "refused with an empty message");
    CHECK(IsUtf8(e.Message), "refused with a message that is not UTF-8: " + e.Message);
    // The message quotes a few dozen characters at most, whatever was pasted.
    CHECK(e.Message.size() < 512, "refused with a message of " + std::to_string(e.Message.size()));
  }
  if (got.has_value() != expected.has_value())
    Fail(got ? "StrToInt accepted " + std::to_string(*got) + ", the reference refused"
             : "StrToInt refused, the reference read " + std::to_string(*expected));
  if (got) {
    const std::string value = std::to_string(*got);
    CHECK(*got == *expected, "StrToInt read " + value + ", the reference " + std::to_string(*expected));
    CHECK(IntToStr(*got) == value, "IntToStr(" + value + ") is " + IntToStr(*got));
    CHECK(StrToInt(IntToStr(*got)) == *got, "IntToStr(" + value + ") does not read back");
  }
  return 0;
}
