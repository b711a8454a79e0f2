#include "SysUtils.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Length of the UTF-8 sequence that starts at s[i], or 0 when it is not a valid one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  unsigned min;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) { n = 2; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { n = 3; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { n = 4; min = 0x10000; }
  else return 0;
  if (i + n > s.size()) return 0;
  unsigned cp = b & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The text as it can be quoted in a message: control characters and broken bytes escaped, and
// cut after a few dozen characters so that a pasted page does not fill the screen.
std::string quotable(std::string_view text) {
  constexpr std::size_t kMaxChars = 40;
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (chars == kMaxChars) {
      out += "…";
      break;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = utf8_length(text, i);
    if (n == 1 && b >= 0x20 && b != 0x7F) {
      out += text[i];
    } else if (n > 1) {
      out.append(text, i, n);
    } else {
      char esc[8];
      switch (b) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default:
          std::snprintf(esc, sizeof esc, "\\x%02X", b);
          out += esc;
      }
      n = 1;
    }
    i += n;
    ++chars;
  }
  return out;
}

[[noreturn]] void refuse(const AnsiString& text) {
  throw Exception("«" + quotable(text) +
                  "» — не целое число. Введите целое число от -2147483648 до 2147483647: "
                  "цифры 0–9, перед ними можно поставить знак + или -.");
}

}  // namespace

AnsiString IntToStr(int value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return AnsiString(buffer, result.ptr);
}

AnsiString NormalizeNFC(const AnsiString& text) {
  // ASCII is its own normal form, and most texts are ASCII.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return text;
  // Stateless: a sequence cut short at the end is an error, not a start kept for later input. A
  // byte order mark at the start is a character of the text like any other.
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString wide = decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (decode.hasError()) return text;
  const QString normal = wide.normalized(QString::NormalizationForm_C);
  if (normal == wide) return text;
  const QByteArray utf8 = normal.toUtf8();
  return AnsiString(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

int StrToInt(const AnsiString& text) {
  std::string_view s = text;
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  // from_chars takes a minus but no plus, and would read "+-5" as -5 after a skipped plus.
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) refuse(text);
  for (char c : digits)
    if (c < '0' || c > '9') refuse(text);
  if (s.front() == '+') s.remove_prefix(1);

  int value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) refuse(text);
  return value;
}
