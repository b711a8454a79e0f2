// WCAG 2's contrast against the figures its readers publish (WebAIM's checker among them): the
// grid's selection frame and every theme test measure with this one formula, so nothing else
// would notice it drifting.

#include "Contrast.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Pair {
  std::uint32_t a, b;
  double ratio;  // as published, to two decimals
};

TEST(Contrast, MatchesThePublishedFigures) {
  const Pair kPairs[] = {
      {0x000000, 0xFFFFFF, 21.00},  // the most there is
      {0xFFFFFF, 0xFFFFFF, 1.00},   // the least
      {0x767676, 0xFFFFFF, 4.54},   // the lightest grey that text on white may take
      {0x777777, 0xFFFFFF, 4.48},   // one step lighter, short of 4.5
      {0x949494, 0xFFFFFF, 3.03},   // the lightest grey for the parts of a control
      {0x595959, 0xFFFFFF, 7.00},
      {0xFF0000, 0xFFFFFF, 4.00},
      {0x0000FF, 0xFFFFFF, 8.59},
      {0x00FF00, 0x000000, 15.30},
  };
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(testing::Message() << std::hex << p.a << " on " << p.b);
    EXPECT_NEAR(Contrast(p.a, p.b), p.ratio, 0.005);
    EXPECT_DOUBLE_EQ(Contrast(p.b, p.a), Contrast(p.a, p.b)) << "a figure that depends on the order";
    // The toolkit's colours carry an opaque alpha in the top byte.
    EXPECT_DOUBLE_EQ(Contrast(0xFF000000 | p.a, 0xFF000000 | p.b), Contrast(p.a, p.b)) << "the alpha byte counted";
  }
}

}  // namespace
