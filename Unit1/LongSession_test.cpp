// Long random sessions through the real buttons (RandomSession.h), with input of every kind a
// user can type or paste. Registered in the sanitizer build only, where they are worth their
// minute. DQ_LONG_SESSION_COMMANDS sets their length; CTest passes the CMake variable's value.

#include <cstdio>
#include <cstdlib>

#include "RandomSession.h"

namespace {

int CommandsPerSession() {
  const char* n = std::getenv("DQ_LONG_SESSION_COMMANDS");
  return n != nullptr ? std::atoi(n) : 25000;
}

class LongSessionTest : public RandomSessionTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(LongSessionTest, EveryCommandLeavesTheWindowAsTheModelSays) {
  const int commands = CommandsPerSession();
  const SessionFigures f = RunSession({GetParam(), commands, InputMix::kEveryKind});
  std::printf("seed %u: %d commands, %d records kept, %d refused, %d searches found a record, "
              "longest queue %d, most rows %d\n",
              GetParam(), commands, f.kept, f.refused, f.found, f.longest_queue, f.most_rows);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongSessionTest, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
