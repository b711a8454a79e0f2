#pragma once
// Inside the layer only: the program's icon as its windows show it, drawn from the installed SVG
// when the program is built (icon_pixels.cpp).

#include <cstdint>

struct WindowIconImage {
  int size;                      // width and height
  const std::uint32_t* pixels;   // size * size premultiplied ARGB words, row by row
};

extern const WindowIconImage kWindowIcon[];
extern const int kWindowIconCount;
