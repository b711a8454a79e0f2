// The queue when memory runs out: a copy that cannot be finished releases the nodes it made and
// throws, leaving its source as it was; a push that cannot allocate changes nothing. Every
// allocation of this program passes through allocation_failures.h, which counts what is not yet
// freed and can be told to fail; so this program has its own binary.

#include "queue.h"

#include <gtest/gtest.h>

#include <string>

#include "allocation_failures.h"

namespace {

using allocation_failures::fail_countdown;
using allocation_failures::live;

constexpr int kRecords = 5;

vint Record(int i) {
  vint r{};
  r.firma[0] = static_cast<char>('a' + i);
  r.marka[0] = 'x';
  r.objom = i;
  r.zena = 100 + i;
  return r;
}

// The queue keeps freed nodes for the thread's next pushes, and sets up their release at thread
// exit the first time it keeps one; done once here, so that what a case leaves allocated is its own.
void SetUpTheNodeCache() {
  other q;
  q.push(Record(0));
  q.push(Record(1));
  q.pop();
}

// What one case left: allocations not freed once all its queues are gone, the prices its source
// held afterwards, front to back, and whether the failing step threw.
struct Outcome {
  long left = 0;
  bool threw = false;
  int prices[kRecords + 1] = {};
  int count = 0;
};

// Fills a queue of kRecords records, has the fail_at-th allocation from there on fail during step,
// then pops the queue empty; nothing here allocates but the queues.
template <class Step>
Outcome FailDuring(int fail_at, Step step) {
  Outcome out;
  const long before = live;
  {
    other source;
    for (int i = 0; i < kRecords; ++i) source.push(Record(i));
    fail_countdown = fail_at;
    try {
      step(source);
    } catch (const std::bad_alloc&) {
      out.threw = true;
    }
    fail_countdown = 0;
    while (!source.empty() && out.count <= kRecords) out.prices[out.count++] = source.pop().zena;
  }
  out.left = live - before;
  return out;
}

void ExpectSourceWhole(const Outcome& out) {
  ASSERT_EQ(out.count, kRecords);
  for (int i = 0; i < kRecords; ++i) EXPECT_EQ(out.prices[i], 100 + i) << "at " << i;
}

TEST(QueueOutOfMemory, CopyThatRunsOutPartWayReleasesWhatItMadeAndLeavesTheSource) {
  SetUpTheNodeCache();
  // The copy's first node, one in the middle, its last.
  for (int fail_at = 1; fail_at <= kRecords; ++fail_at) {
    SCOPED_TRACE("allocation " + std::to_string(fail_at) + " of the copy fails");
    const Outcome out = FailDuring(fail_at, [](other& source) {
      other copy(source);
      (void)copy;
    });
    EXPECT_TRUE(out.threw);
    ExpectSourceWhole(out);
    EXPECT_EQ(out.left, 0) << "allocations not freed";
  }
  // A copy that gets all it asks for holds its own nodes, and they go with it.
  const Outcome whole = FailDuring(0, [](other& source) {
    other copy(source);
    for (int i = 0; i < kRecords; ++i) EXPECT_EQ(copy.pop().zena, 100 + i);
    EXPECT_TRUE(copy.empty());
  });
  EXPECT_FALSE(whole.threw);
  ExpectSourceWhole(whole);
  EXPECT_EQ(whole.left, 0);
}

TEST(QueueOutOfMemory, PushThatCannotAllocateChangesNothing) {
  SetUpTheNodeCache();
  const Outcome out = FailDuring(1, [](other& q) { q.push(Record(9)); });
  EXPECT_TRUE(out.threw);
  ExpectSourceWhole(out);
  EXPECT_EQ(out.left, 0);
}

}  // namespace
