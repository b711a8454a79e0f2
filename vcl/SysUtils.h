#pragma once
// Text, numbers and the one exception class of the layer.

#include <exception>
#include <string>

// The text of controls: UTF-8 in a std::string.
using AnsiString = std::string;

// The error every part of the program reports; the application object shows its Message.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
};

// value in plain decimal, with a leading minus sign when negative.
AnsiString IntToStr(int value);

// text in Unicode's normalisation form C: a letter followed by combining marks becomes the one
// character Unicode has for them, where it has one (и and U+0306 become й, е and U+0308 become ё);
// marks with no such character stay as they are. A text that is not well-formed UTF-8 comes back
// unchanged.
AnsiString NormalizeNFC(const AnsiString& text);

// An optional sign and decimal digits 0-9, with blanks (space, tab) around them ignored, in
// -2147483648..2147483647. Anything else throws Exception whose message quotes the text and says
// what is accepted.
int StrToInt(const AnsiString& text);
