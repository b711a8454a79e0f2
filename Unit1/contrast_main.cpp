// The contrast tool: for each line "PAPER COLOUR..." of hexadecimal RRGGBB colours on standard
// input, writes the contrast of each COLOUR against PAPER, on a line of its own. For the
// end-to-end tests, so that they measure with the same formula as the unit tests.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Contrast.h"

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::uint32_t paper = 0, colour = 0;
    if (!(in >> std::hex >> paper)) {
      std::cerr << "contrast: no colour in: " << line << '\n';
      return 2;
    }
    std::string out;
    while (in >> std::hex >> colour) {
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%s%.6f", out.empty() ? "" : " ", Contrast(paper, colour));
      out += ratio;
    }
    std::cout << out << '\n';
  }
  return 0;
}
