#pragma once
// Text, numbers and the exceptions of the layer.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

// The text of controls: UTF-8 in a std::string.
using AnsiString = std::string;

// A short text held in place, as IntToStr makes it: no allocation, since a listing makes millions
// of them. Reads as a std::string_view and becomes an AnsiString wherever one is needed.
class ShortText {
 public:
  static constexpr std::size_t kCapacity = 31;  // bytes

  ShortText() : size_(0) {}
  // A text whose maker calls set_size before it is read: the size is stored once, not twice.
  struct Unsized {};
  explicit ShortText(Unsized) {}

  // Room for kCapacity bytes, written in place; set_size then says how many are the text.
  char* buffer() { return bytes_; }
  // size <= kCapacity.
  void set_size(std::size_t size) { size_ = static_cast<std::uint8_t>(size); }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  operator std::string_view() const { return {bytes_, size_}; }
  operator AnsiString() const { return AnsiString(bytes_, size_); }

  friend bool operator==(const ShortText& a, std::string_view b) { return std::string_view(a) == b; }
  friend AnsiString operator+(std::string_view a, const ShortText& b) { return AnsiString(a).append(b); }
  friend AnsiString operator+(const ShortText& a, std::string_view b) { return AnsiString(a).append(b); }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text);

 private:
  char bytes_[kCapacity];  // only the first size_ are the text
  std::uint8_t size_;
};

// The error every part of the program reports; the application object shows its Message.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
};

// The error of a text that is not a number: what was wrong with it, and the text. Message names
// no field; InField gives the message that names the one the text was typed into.
class EConvertError : public Exception {
 public:
  enum TKind {
    ckEmpty,       // nothing but blanks
    ckNotInteger,  // something other than an optional sign and digits
    ckOutOfRange,  // a whole number outside -2147483648..2147483647
  };

  EConvertError(TKind kind, AnsiString text);

  // The message, saying that the text was typed into the field called name (as its label reads).
  AnsiString InField(const AnsiString& name) const;

  TKind Kind;
  AnsiString Text;
};

// value in plain decimal, with a leading minus sign when negative.
ShortText IntToStr(int value);

// The character of UTF-8 text that starts at byte i (i < text.size()): its length in bytes and its
// code point. Length 0 when none starts there: a byte that begins no sequence, a sequence cut
// short or overlong, a surrogate, a code point above U+10FFFF.
struct TUtf8Char {
  std::size_t Size;
  char32_t Code;  // when Size > 0
};
TUtf8Char Utf8CharAt(std::string_view text, std::size_t i);

// text in Unicode's normalisation form C: a letter followed by combining marks becomes the one
// character Unicode has for them, where it has one (и and U+0306 become й, е and U+0308 become ё);
// marks with no such character stay as they are. A text that is not well-formed UTF-8 comes back
// unchanged.
AnsiString NormalizeNFC(const AnsiString& text);

// An optional sign and decimal digits 0-9, with blanks (space, tab) around them ignored, in
// -2147483648..2147483647. Anything else throws EConvertError, whose message says what is wrong
// (nothing typed, not a whole number, out of range), quotes the text and says what is accepted.
int StrToInt(const AnsiString& text);
