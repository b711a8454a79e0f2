#include "SysUtils.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string_view>

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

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
    std::size_t n = Utf8CharAt(text, i).Size;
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

// What the field takes, after the message has said what is wrong. The signs are kept with the
// word before them when the message wraps.
constexpr const char* kRange = "от -2147483648 до 2147483647";
constexpr const char* kTaken = ": цифры 0–9, перед ними можно поставить знак\u00A0+ или\u00A0-.";

// The message of error, naming the field called field unless it is empty.
AnsiString convert_message(const EConvertError& error, const AnsiString& field) {
  const AnsiString in = field.empty() ? AnsiString() : " в поле «" + field + "»";
  switch (error.Kind) {
    case EConvertError::ckEmpty:
      return (field.empty() ? AnsiString("Число не введено") : "Поле «" + field + "» пусто") +
             ". Введите целое число " + kRange + kTaken;
    case EConvertError::ckOutOfRange:
      return "«" + quotable(error.Text) + "»" + in + " — число вне допустимого диапазона. Введите целое число " +
             kRange + ".";
    case EConvertError::ckNotInteger:
      break;
  }
  return "«" + quotable(error.Text) + "»" + in + " — не целое число. Введите целое число " + kRange + kTaken;
}

[[noreturn]] void refuse(EConvertError::TKind kind, const AnsiString& text) { throw EConvertError(kind, text); }

}  // namespace

TUtf8Char Utf8CharAt(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return {1, b};
  std::size_t n;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) { n = 2; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { n = 3; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { n = 4; min = 0x10000; }
  else return {0, 0};
  if (i + n > text.size()) return {0, 0};
  char32_t cp = b & (0xFFu >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {n, cp};
}

// A listing spells two numbers a record: the digits go two at a time from a table, back to front,
// into a length worked out first.
ShortText IntToStr(int value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  ShortText text{ShortText::Unsized{}};
  char* out = text.buffer();
  // Up to eight digits of a number that is not negative, the usual case, are put together in a
  // word and stored at once: a cell write reads them back right away, and a load of bytes from
  // several small stores waits for them to reach the cache. The first character is the word's
  // lowest byte, and the length comes out of the digits as they go in. One compare takes both
  // the sign and the size, so such a number asks nothing about a sign.
  if (static_cast<std::uint32_t>(value) < 100000000u) {
    std::uint32_t u = static_cast<std::uint32_t>(value);
    // Two digits as the word's next two characters, the first in the lower byte.
    const auto pair = [](std::uint32_t two) {
      std::uint16_t chars;
      std::memcpy(&chars, kPairs + 2 * two, 2);
      if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap16(chars);
      return chars;
    };
    std::uint64_t word = 0;
    std::size_t size = 0;
    while (u >= 100) {
      word = word << 16 | pair(u % 100);
      u /= 100;
      size += 2;
    }
    if (u >= 10) {
      word = word << 16 | pair(u);
      size += 2;
    } else {
      word = word << 8 | ('0' + u);
      size += 1;
    }
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(out, &word, sizeof word);
    text.set_size(size);
    return text;
  }
  const bool negative = value < 0;
  std::uint32_t u = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Digits: about log10 of the highest bit's value (1233 / 4096 is just above log10 2), plus one
  // where u reaches the next power of ten. kAtLeast[0] is 0 so that 0 has one digit.
  static constexpr std::uint32_t kAtLeast[] = {0,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
  const std::size_t log = (static_cast<std::size_t>(std::bit_width(u | 1)) * 1233) >> 12;
  const std::size_t digits = log + (u >= kAtLeast[log]);
  const std::size_t size = digits + negative;
  out[0] = '-';
  char* p = out + size;
  while (u >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    std::memcpy(p - 2, kPairs + 2 * u, 2);
  } else {
    p[-1] = static_cast<char>('0' + u);
  }
  text.set_size(size);
  return text;
}

std::ostream& operator<<(std::ostream& out, const ShortText& text) { return out << std::string_view(text); }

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

EConvertError::EConvertError(TKind kind, AnsiString text) : Exception(""), Kind(kind), Text(std::move(text)) {
  Message = convert_message(*this, "");
}

AnsiString EConvertError::InField(const AnsiString& name) const { return convert_message(*this, name); }

int StrToInt(const AnsiString& text) {
  std::string_view s = text;
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  if (s.empty()) refuse(EConvertError::ckEmpty, text);
  // from_chars takes a minus but no plus, and would read "+-5" as -5 after a skipped plus.
  std::string_view digits = s;
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty()) refuse(EConvertError::ckNotInteger, text);
  for (char c : digits)
    if (c < '0' || c > '9') refuse(EConvertError::ckNotInteger, text);
  if (s.front() == '+') s.remove_prefix(1);

  int value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec == std::errc::result_out_of_range) refuse(EConvertError::ckOutOfRange, text);
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) refuse(EConvertError::ckNotInteger, text);
  return value;
}
