// Prints the whole numbers the program's fields accept, as "LEAST GREATEST": found by asking
// StrToInt, which reads them, so that what the manual page says is checked against the program
// rather than against a copy of its bounds.

#include <cstdint>
#include <cstdio>
#include <string>

#include "SysUtils.h"

namespace {

bool Accepted(std::int64_t value) {
  try {
    return StrToInt(std::to_string(value)) == value;
  } catch (const Exception&) {
    return false;
  }
}

// The last accepted number on the way from 0 (accepted) towards far (refused), one step of sign
// at a time; the numbers accepted are one unbroken range around 0.
std::int64_t LastAccepted(std::int64_t far) {
  std::int64_t in = 0, out = far;
  while (in + 1 != out && in - 1 != out) {
    const std::int64_t mid = in + (out - in) / 2;
    (Accepted(mid) ? in : out) = mid;
  }
  return in;
}

}  // namespace

int main() {
  constexpr std::int64_t kFar = 1'000'000'000'000'000'000;  // more than any field holds
  if (!Accepted(0) || Accepted(kFar) || Accepted(-kFar)) {
    std::fprintf(stderr, "accepted_range: StrToInt does not accept 0, or accepts %lld\n", static_cast<long long>(kFar));
    return 1;
  }
  std::printf("%lld %lld\n", static_cast<long long>(LastAccepted(-kFar)), static_cast<long long>(LastAccepted(kFar)));
  return 0;
}
