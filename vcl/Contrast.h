#pragma once
// WCAG 2's contrast of two sRGB colours, the one copy of it: the grid picks its selection frame
// with it, Theme_test measures the offscreen window with it, and app/theme_e2e.py the X server's
// pixels, through the contrast tool. Standard C++ only, so that any folder's code may include it.

#include <algorithm>
#include <cmath>
#include <cstdint>

// The relative luminance of rgb, 0xRRGGBB (any bits above are ignored): 0 for black, 1 for white.
inline double Luminance(std::uint32_t rgb) {
  auto linear = [](std::uint32_t v) {
    const double s = (v & 0xFF) / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

// From 1 (the same luminance) to 21 (black and white); the order of a and b does not matter.
inline double Contrast(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
