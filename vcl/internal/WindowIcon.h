#pragma once
// Inside the layer only: the program's icon as its windows show it, the PNGs installed from
// desktop/icons at 16 to 64 pixels as arrays of pixels (WindowIcon.cpp, which scripts/icons.sh
// writes from them). Held in place, they cost start-up nothing: reading the PNGs there would
// decode each and look up Qt's image plugins.

#include <cstdint>

struct WindowIconImage {
  int size;                      // width and height
  const std::uint32_t* pixels;   // size * size premultiplied ARGB words, row by row
};

extern const WindowIconImage kWindowIcon[];
extern const int kWindowIconCount;
