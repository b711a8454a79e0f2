// The queue when memory runs out: a copy that cannot be finished releases the nodes it made and
// throws, leaving its source as it was; a push that cannot allocate changes nothing. Every
// allocation of this program passes through the operator new below, which counts what is not yet
// freed and can be told to fail; so this program has its own binary.

#include "queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

long fail_countdown = 0;  // the n-th allocation from now throws std::bad_alloc; 0: none does
long live = 0;            // allocations not yet freed

void* Allocate(std::size_t size) {
  if (fail_countdown > 0 && --fail_countdown == 0) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  ++live;
  return p;
}

void Free(void* p) noexcept {
  if (p == nullptr) return;
  --live;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace {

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
