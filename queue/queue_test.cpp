#include "queue.h"
#include <gtest/gtest.h>
TEST(Queue, Placeholder) { other q; EXPECT_TRUE(q.empty()); }
