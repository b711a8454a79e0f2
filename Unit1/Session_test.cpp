// Short random sessions through the real buttons (RandomSession.h), in every build: of what keys
// type, and of every kind of input, pastes and two megabytes included.

#include <string>
#include <tuple>

#include "RandomSession.h"

namespace {

class SessionTest : public RandomSessionTest,
                    public ::testing::WithParamInterface<std::tuple<InputMix, unsigned>> {};

TEST_P(SessionTest, EveryCommandLeavesTheWindowAsTheModelSays) {
  RunSession({std::get<1>(GetParam()), 600, std::get<0>(GetParam())});
}

INSTANTIATE_TEST_SUITE_P(Seeds, SessionTest,
                         ::testing::Combine(::testing::Values(InputMix::kTyped, InputMix::kEveryKind),
                                            ::testing::Values(1u, 2u, 3u, 2024u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == InputMix::kTyped ? "typed" : "every_kind") +
                                  "_seed" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
