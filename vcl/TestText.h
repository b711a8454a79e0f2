#pragma once
// For tests and fuzzers: texts made from code points, and texts shown readably in a failure.
// Needs nothing but the standard library, so that the fuzzers' build can use it too.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Combining marks as UTF-8, to be written after a base letter inside a literal: "и" BREVE is й
// spelt as two code points, the way some programs copy it.
#define BREVE "\xCC\x86"       // U+0306
#define DIAERESIS "\xCC\x88"   // U+0308
#define ACUTE "\xCC\x81"       // U+0301
#define DOT_BELOW "\xCC\xA3"   // U+0323
#define CIRCUMFLEX "\xCC\x82"  // U+0302

namespace testing_vcl {

// The UTF-8 of one code point: c below U+110000 and no surrogate.
inline std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The text as a failure message shows it: control characters, DEL, and every byte that is not part
// of a well-formed UTF-8 sequence as \xNN; other characters as they are. After max_chars
// characters it is cut, with the text's length in bytes.
inline std::string Escaped(std::string_view text, std::size_t max_chars = std::string_view::npos) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) {
    if (chars == max_chars) return out + "… (" + std::to_string(text.size()) + " bytes)";
    const auto b = static_cast<unsigned char>(text[i]);
    // Length of the well-formed sequence at i, or 0.
    std::size_t n = 0;
    char32_t cp = 0, min = 0;
    if (b >= 0x20 && b < 0x7F) {
      n = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4, cp = b & 0x07, min = 0x10000;
    }
    if (n > 1) {
      if (i + n > text.size()) n = 0;
      for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
          n = 0;
          break;
        }
        cp = cp << 6 | (c & 0x3F);
      }
      if (n > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0xA0)) n = 0;
    }
    if (n == 0) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", b);
      out += esc;
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace testing_vcl
