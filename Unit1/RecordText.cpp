#include "RecordText.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* kCodepage = "WINDOWS-1251";

// One converter from UTF-8, opened once: opening costs far more than converting nine letters.
class Encoder {
 public:
  Encoder() : cd_(iconv_open(kCodepage, "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw Exception("iconv: no UTF-8 to Windows-1251 converter");
  }
  ~Encoder() { iconv_close(cd_); }

  // Converts text into out; false when a character has no byte in the codepage, the text is not
  // UTF-8, or out is too small.
  bool convert(std::string_view text, char* out, std::size_t out_size, std::size_t& written) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* to = out;
    std::size_t to_left = out_size;
    const std::size_t result = iconv(cd_, &in, &in_left, &to, &to_left);
    written = out_size - to_left;
    return result != static_cast<std::size_t>(-1) && in_left == 0;
  }

 private:
  iconv_t cd_;
};

// UTF-8 of one Windows-1251 byte: at most three bytes (U+FFFD among them), then how many. A
// decoder stores all four bytes at once and moves on by size: the next character's bytes land on
// the size byte.
struct Utf8 {
  char bytes[3];
  std::uint8_t size;
};
static_assert(sizeof(Utf8) == 4);

// The characters of Windows-1251's upper half, 0x80 to 0xBF (0x98 is undefined: U+FFFD); from
// 0xC0 on come А to я in order.
constexpr char32_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// UTF-8 of every Windows-1251 byte, made by the compiler: a listing decodes without a call.
constexpr std::array<Utf8, 256> kDecoding = [] {
  std::array<Utf8, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const char32_t c = b < 0x80 ? static_cast<char32_t>(b) : b < 0xC0 ? kUpperHalf[b - 0x80] : 0x0410 + (b - 0xC0);
    Utf8& u = t[b];
    if (c < 0x80) {
      u = {{static_cast<char>(c)}, 1};
    } else if (c < 0x800) {
      u = {{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))}, 2};
    } else {
      u = {{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))},
           3};
    }
  }
  return t;
}();

// A listing decodes two fields a record, so the fields are read a word at a time, the field's
// first byte as the word's lowest: on a big-endian machine the word is loaded byte-swapped.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

std::uint64_t first_word(const char (&field)[kFieldChars + 1]) {
  std::uint64_t w;
  std::memcpy(&w, field, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// strnlen(field, sizeof field).
std::size_t field_length(const char (&field)[kFieldChars + 1]) {
  const std::uint64_t w = first_word(field);
  // The lowest byte set here is the first NUL (bytes above it may be set falsely).
  const std::uint64_t zero = (w - kOnes) & ~w & kHighs;
  if (zero != 0) return static_cast<std::size_t>(std::countr_zero(zero)) / 8;
  std::size_t n = sizeof w;
  while (n < sizeof field && field[n] != '\0') ++n;
  return n;
}

bool ascii(const char (&field)[kFieldChars + 1], std::size_t length) {
  if (length >= sizeof(std::uint64_t)) {
    for (std::size_t i = sizeof(std::uint64_t); i < length; ++i)
      if (static_cast<unsigned char>(field[i]) >= 0x80) return false;
    return (first_word(field) & kHighs) == 0;
  }
  const std::uint64_t below = (std::uint64_t{1} << (8 * length)) - 1;
  return (first_word(field) & below & kHighs) == 0;
}

std::size_t utf8_chars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Whether c is a control character, which no field holds.
bool control(const TUtf8Char& c) { return c.Size == 1 && (c.Code < 0x20 || c.Code == 0x7F); }

// The character of text at byte i, the position-th (from 1), as a message names it: quoted,
// unless it is a control character, with its code point, since a mark or an invisible character
// does not show by itself; a byte that starts no character as that byte.
std::string which(std::string_view text, std::size_t i, std::size_t position) {
  const TUtf8Char c = Utf8CharAt(text, i);
  char code[16];
  if (c.Size == 0)
    std::snprintf(code, sizeof code, "(bajt 0x%02X)", static_cast<unsigned char>(text[i]));
  else
    std::snprintf(code, sizeof code, "(U+%04X)", static_cast<unsigned>(c.Code));
  const bool quoted = c.Size != 0 && !control(c);
  return (quoted ? "«" + std::string(text.substr(i, c.Size)) + "» " : std::string()) + code + " na " +
         std::to_string(position) + "-m meste";
}

}  // namespace

void StrToField(char (&field)[kFieldChars + 1], const AnsiString& text, const char* name) {
  static Encoder encoder;
  const std::string field_name = std::string(name) + ": ";
  // Pasted text often spells a letter as its base and a combining mark; typed, it is one character,
  // and a character is named where it stands among the letters as typed.
  const AnsiString letters = NormalizeNFC(text);
  for (std::size_t i = 0, position = 1; i < letters.size(); ++position) {
    const TUtf8Char c = Utf8CharAt(letters, i);
    if (control(c)) throw Exception(field_name + "nedopustimyj upravlyayushchij simvol " + which(letters, i, position));
    i += c.Size != 0 ? c.Size : 1;  // a byte that starts no character counts as one
  }
  const std::size_t chars = utf8_chars(letters);
  if (chars > kFieldChars) throw Exception(field_name + "ne bolee 9 simvolov");
  char out[kFieldChars * 4 + 4];
  std::size_t written = 0;
  // Windows-1251 has one byte a character; iconv drops some characters (the tag characters)
  // without a word, which a count that differs tells.
  if (!encoder.convert(letters, out, sizeof out, written) || written != chars) {
    // The first character that has no byte of its own is the one named.
    std::size_t i = 0, position = 1;
    for (; i < letters.size(); ++position) {
      const TUtf8Char c = Utf8CharAt(letters, i);
      char one[8];
      if (c.Size == 0 || !encoder.convert(std::string_view(letters).substr(i, c.Size), one, sizeof one, written) ||
          written != 1)
        break;
      i += c.Size;
    }
    const std::string bad = i < letters.size() ? " " + which(letters, i, position) : "";
    throw Exception(field_name + "nedopustimyj simvol" + bad +
                    ", mozhno tolko russkie i latinskie bukvy, cifry i znaki");
  }
  std::memcpy(field, out, written);
  field[written] = '\0';
}

ShortText FieldToStr(const char (&field)[kFieldChars + 1]) {
  ShortText text{ShortText::Unsized{}};
  char* out = text.buffer();
  const std::size_t length = field_length(field);
  // ASCII is the same in both codes: most names are copied as they are, the whole field at once.
  if (ascii(field, length)) {
    std::memcpy(out, field, sizeof field);
    text.set_size(length);
    return text;
  }
  // A field that lacks its terminator has ten characters: their 30 bytes and the last one's size
  // byte still fit.
  static_assert(sizeof field * sizeof(Utf8::bytes) + 1 <= ShortText::kCapacity);
  std::size_t at = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const Utf8& c = kDecoding[static_cast<unsigned char>(field[i])];
    std::memcpy(out + at, &c, sizeof c);
    at += c.size;
  }
  text.set_size(at);
  return text;
}
