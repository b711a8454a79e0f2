#pragma once
// The text fields of a disk record hold Windows-1251, so that nine letters of Russian or Latin
// text fit in ten bytes; the controls speak UTF-8. Text is converted only here.

#include <cstddef>

#include "SysUtils.h"

// The longest text a record field holds, in characters.
constexpr std::size_t kFieldChars = 9;

// Puts text into field as NUL-terminated Windows-1251. The text is taken in Unicode's normal form C,
// so that a letter pasted as a base letter and a combining mark (и and U+0306) is the one letter
// typed (й), counted once and stored alike. A text that has then more than nine characters, or a
// character that Windows-1251 cannot hold or that is a control character, throws Exception naming
// the field by name, and leaves field as it was.
void StrToField(char (&field)[kFieldChars + 1], const AnsiString& text, const char* name);

// The NUL-terminated Windows-1251 text of field, as UTF-8: at most 27 bytes, or 30 for a field
// whose ten bytes are all text.
ShortText FieldToStr(const char (&field)[kFieldChars + 1]);
