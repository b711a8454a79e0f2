// The queue when memory runs out: a copy that cannot be finished releases the nodes it made and
// throws, leaving its source as it was; a push that cannot allocate changes nothing. Every
// allocation of this program passes through allocation_failures.h, which counts what is not yet
// freed and can be told to fail; so this program has its own binary.

#include "queue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "allocation_failures.h"

namespace {

using allocation_failures::fail_countdown;
using allocation_failures::live;

// Enough records that a copy of them needs blocks of nodes of its own, several of them.
constexpr int kRecords = 20000;

vint Record(int i) {
  vint r{};
  r.firma[0] = static_cast<char>('a' + i % 26);
  r.marka[0] = 'x';
  r.objom = i;
  r.zena = 100 + i;
  return r;
}

// What one case left: allocations not freed once all its queues are gone, the prices its source
// held afterwards, front to back, and whether the failing step threw.
struct Outcome {
  long left = 0;
  bool threw = false;
  std::vector<int> prices;
};

// Fills a queue with records records, has the fail_at-th allocation from there on fail during step,
// then pops the queue empty; nothing here allocates but the queues.
template <class Step>
Outcome FailDuring(int records, int fail_at, Step step) {
  Outcome out;
  // Room for every price a case can leave, taken before the count starts.
  const std::size_t most = static_cast<std::size_t>(records + kRecords + 1);
  std::vector<int> prices;
  prices.reserve(most);
  const long before = live;
  {
    other source;
    for (int i = 0; i < records; ++i) source.push(Record(i));
    fail_countdown = fail_at;
    try {
      step(source);
    } catch (const std::bad_alloc&) {
      out.threw = true;
    }
    fail_countdown = 0;
    while (!source.empty() && prices.size() < most) prices.push_back(source.pop().zena);
  }
  out.left = live - before;
  out.prices = std::move(prices);
  return out;
}

void ExpectSourceWhole(const Outcome& out, int records) {
  ASSERT_EQ(out.prices.size(), static_cast<std::size_t>(records));
  for (int i = 0; i < records; ++i) ASSERT_EQ(out.prices[i], 100 + i) << "at " << i;
}

TEST(QueueOutOfMemory, CopyThatRunsOutPartWayReleasesWhatItMadeAndLeavesTheSource) {
  // Every allocation the copy makes, the first to the last, fails in turn, until one copy gets
  // all it asks for.
  int failed = 0;
  for (int fail_at = 1;; ++fail_at) {
    SCOPED_TRACE("allocation " + std::to_string(fail_at) + " of the copy fails");
    const Outcome out = FailDuring(kRecords, fail_at, [](other& source) {
      other copy(source);
      (void)copy;
    });
    ExpectSourceWhole(out, kRecords);
    EXPECT_EQ(out.left, 0) << "allocations not freed";
    if (!out.threw) break;
    ++failed;
    ASSERT_LT(fail_at, 1000) << "a copy that never gets its memory";
  }
  EXPECT_GE(failed, 2) << "the copy ran out part-way at most once: it allocated too little to test";
  // A copy that gets all it asks for holds its own nodes, and they go with it.
  const Outcome whole = FailDuring(kRecords, 0, [](other& source) {
    other copy(source);
    for (int i = 0; i < kRecords; ++i) ASSERT_EQ(copy.pop().zena, 100 + i);
    EXPECT_TRUE(copy.empty());
  });
  EXPECT_FALSE(whole.threw);
  ExpectSourceWhole(whole, kRecords);
  EXPECT_EQ(whole.left, 0);
}

// Pushes onto q, one by one, as long as a push needs no memory; how many did.
int PushesWithoutMemory(other& q) {
  int pushed = 0;
  try {
    for (;; ++pushed) {
      fail_countdown = 1;
      q.push(Record(pushed));
    }
  } catch (const std::bad_alloc&) {
  }
  fail_countdown = 0;
  return pushed;
}

TEST(QueueOutOfMemory, CopyThatRunsOutGivesBackTheNodesItTook) {
  // Nodes a copy took before it ran out serve the next pushes, while other queues still hold
  // theirs: none is lost until every queue is empty.
  other source;
  for (int i = 0; i < kRecords; ++i) source.push(Record(i));
  int spare = 0;
  for (int extra = 0; spare == 0 && extra < 2; ++extra) {
    other probe;
    spare = PushesWithoutMemory(probe);
    if (spare == 0) source.push(Record(kRecords + extra));  // its block was full: start another
  }
  ASSERT_GT(spare, 0);
  fail_countdown = 1;  // the copy takes the spare nodes, then needs memory
  EXPECT_THROW(other copy(source), std::bad_alloc);
  fail_countdown = 0;
  other after;
  EXPECT_EQ(PushesWithoutMemory(after), spare) << "nodes the copy took are lost";
}

TEST(QueueOutOfMemory, PushThatCannotAllocateChangesNothing) {
  // Pushes onto a queue of five until one needs memory, which it cannot get: that push throws,
  // and the queue holds what it held before it.
  int pushed = 0;
  const Outcome out = FailDuring(5, 0, [&](other& q) {
    for (; pushed < kRecords; ++pushed) {
      fail_countdown = 1;
      q.push(Record(5 + pushed));
    }
  });
  EXPECT_TRUE(out.threw);
  ExpectSourceWhole(out, 5 + pushed);
  EXPECT_EQ(out.left, 0);
  // A queue's first push, when no queue holds a node.
  const Outcome first = FailDuring(0, 1, [](other& q) { q.push(Record(9)); });
  EXPECT_TRUE(first.threw);
  EXPECT_TRUE(first.prices.empty());
  EXPECT_EQ(first.left, 0);
}

}  // namespace
