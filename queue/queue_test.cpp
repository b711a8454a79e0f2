#include "queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// From the sanitizer's allocator interface: calls the hooks after every allocation and before
// every free; both must be given.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

// A record with both text fields NUL-padded to full width.
vint rec(std::string_view firma, std::string_view marka, std::int32_t objom, std::int32_t zena) {
  vint r{};
  firma.copy(r.firma, sizeof r.firma - 1);
  marka.copy(r.marka, sizeof r.marka - 1);
  r.objom = objom;
  r.zena = zena;
  return r;
}

// Reads a field without trusting its terminator, so a missing one fails instead of overrunning.
std::string_view text(const char (&field)[10]) { return {field, strnlen(field, sizeof field)}; }

template <typename Record>
std::string describe(const Record& r) {
  std::ostringstream out;
  out << "{\"" << text(r.firma) << "\", \"" << text(r.marka) << "\", " << r.objom << ", " << r.zena
      << "}";
  return out.str();
}

testing::AssertionResult Holds(const node& n, const vint& r) {
  const bool terminated = strnlen(n.firma, sizeof n.firma) < sizeof n.firma &&
                          strnlen(n.marka, sizeof n.marka) < sizeof n.marka;
  if (terminated && text(n.firma) == text(r.firma) && text(n.marka) == text(r.marka) &&
      n.objom == r.objom && n.zena == r.zena) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "node " << describe(n) << (terminated ? "" : " unterminated")
                                     << ", expected " << describe(r);
}

testing::AssertionResult IsZeroNode(const node& n) {
  node zero{};
  // Compare members, not bytes: padding need not be zero.
  if (std::memcmp(n.firma, zero.firma, sizeof n.firma) == 0 &&
      std::memcmp(n.marka, zero.marka, sizeof n.marka) == 0 && n.objom == 0 && n.zena == 0 &&
      n.next == nullptr) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "node " << describe(n) << " is not zero-filled";
}

// Pops q empty, checking each record. Stops after the expected count, so a queue that never
// reports empty fails instead of hanging.
void ExpectDrainsTo(other& q, const std::deque<vint>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FALSE(q.empty()) << "ran out after " << i << " of " << expected.size();
    EXPECT_TRUE(Holds(q.pop(), expected[i])) << "at " << i;
  }
  EXPECT_TRUE(q.empty());
  EXPECT_TRUE(IsZeroNode(q.pop()));
}

other make_queue(const std::deque<vint>& records) {
  other q;
  for (const vint& r : records) q.push(r);
  return q;
}

// The rule find follows: the first match short of the back, else the back whatever its price.
const vint& model_find(const std::deque<vint>& m, std::int32_t key) {
  for (std::size_t i = 0; i + 1 < m.size(); ++i) {
    if (m[i].zena == key) return m[i];
  }
  return m.back();
}

// A queue beside the model it must match. Holding the queue as a member also lets optional and
// list destroy it without clang's warning about other's non-virtual destructor.
struct Tracked {
  Tracked() = default;
  Tracked(const other& from, const std::deque<vint>& from_model) : q(from), model(from_model) {}
  other q;
  std::deque<vint> model;
};

const vint kA = rec("Seagate", "Barracuda", 500, 100);
const vint kB = rec("WD", "Blue", 1000, 200);
const vint kC = rec("Toshiba", "P300", 2000, 300);
const vint kD = rec("Samsung", "870 EVO", 250, 200);
const vint kE = rec("Hitachi", "Deskstar", 80, 50);

template <typename Param>
std::string param_name(const testing::TestParamInfo<Param>& info) {
  return info.param.name;
}

// ---- FIFO order

struct FifoCase {
  std::string name;
  std::deque<vint> records;
};
// Failures name the case instead of dumping its bytes.
void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

class QueueFifo : public testing::TestWithParam<FifoCase> {};

TEST_P(QueueFifo, FirstStaysOnFrontAndPopsComeOutInPushOrder) {
  const std::deque<vint>& records = GetParam().records;
  other q;
  for (const vint& r : records) {
    q.push(r);
    EXPECT_FALSE(q.empty());
    EXPECT_TRUE(Holds(q.first(), records.front()));
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_TRUE(Holds(q.first(), records[i])) << "at " << i;
    EXPECT_TRUE(Holds(q.pop(), records[i])) << "at " << i;
  }
  EXPECT_TRUE(q.empty());
}

INSTANTIATE_TEST_SUITE_P(Orders, QueueFifo,
                         testing::Values(FifoCase{"One", {kA}}, FifoCase{"Two", {kA, kB}},
                                         FifoCase{"Five", {kA, kB, kC, kD, kE}},
                                         // Equal records must still be separate nodes.
                                         FifoCase{"Repeated", {kB, kB, kA, kB}}),
                         param_name<FifoCase>);

// ---- A queue that has become empty, by whatever route

struct EmptyCase {
  std::string name;
  std::function<void(other&)> empty_it;
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptiedQueue : public testing::TestWithParam<EmptyCase> {
 protected:
  void SetUp() override {
    GetParam().empty_it(q);
    ASSERT_TRUE(q.empty());
  }
  other q;
};

TEST_P(EmptiedQueue, PopReturnsZeroNodeAndChangesNothing) {
  EXPECT_TRUE(IsZeroNode(q.pop()));
  EXPECT_TRUE(q.empty());
  EXPECT_TRUE(IsZeroNode(q.pop()));
  EXPECT_TRUE(q.empty());
}

TEST_P(EmptiedQueue, PushStartsNewFrontAndBack) {
  q.push(kC);
  EXPECT_FALSE(q.empty());
  EXPECT_TRUE(Holds(q.first(), kC));
  EXPECT_TRUE(Holds(q.find(kC.zena), kC));
  EXPECT_TRUE(Holds(q.find(-1), kC));  // the only record is also the back
  q.push(kE);
  EXPECT_TRUE(Holds(q.first(), kC));
  EXPECT_TRUE(Holds(q.find(-1), kE));  // the back moved to the new record
  ExpectDrainsTo(q, {kC, kE});
}

INSTANTIATE_TEST_SUITE_P(
    Routes, EmptiedQueue,
    testing::Values(EmptyCase{"Fresh", [](other&) {}},
                    EmptyCase{"PoppedEmpty",
                              [](other& q) {
                                q.push(kA);
                                q.push(kB);
                                q.pop();
                                q.pop();
                              }},
                    EmptyCase{"ExtraPopsOnEmpty",
                              [](other& q) {
                                q.push(kA);
                                q.pop();
                                q.pop();
                                q.pop();
                              }},
                    EmptyCase{"ClearedWhenEmpty", [](other& q) { q.clear(); }},
                    EmptyCase{"ClearedOne",
                              [](other& q) {
                                q.push(kA);
                                q.clear();
                              }},
                    EmptyCase{"ClearedMany",
                              [](other& q) {
                                for (const vint& r : {kA, kB, kC, kD}) q.push(r);
                                q.clear();
                                q.clear();
                              }}),
    param_name<EmptyCase>);

// ---- find

struct FindCase {
  std::string name;
  std::deque<vint> records;
  std::int32_t key;
  std::size_t expected;  // index of the record find must return
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class QueueFind : public testing::TestWithParam<FindCase> {};

TEST_P(QueueFind, ReturnsFirstMatchElseBackAndLeavesQueueAlone) {
  const FindCase& c = GetParam();
  other q = make_queue(c.records);
  const node found = q.find(c.key);
  EXPECT_TRUE(Holds(found, c.records[c.expected]));
  EXPECT_EQ(found.zena == c.key, c.records[c.expected].zena == c.key);
  ExpectDrainsTo(q, c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueueFind,
    testing::Values(
        // kB and kD share price 200.
        FindCase{"FrontMostOfTwoMatches", {kA, kB, kC, kD, kE}, 200, 1},
        FindCase{"MatchAtFrontBeforeMatchAtBack", {kB, kA, kD}, 200, 0},
        FindCase{"BackIsOnlyMatch", {kA, kB, kC}, 300, 2},
        FindCase{"MissReturnsBack", {kA, kB, kC}, 999, 2},
        FindCase{"MissOnTwoReturnsBack", {kC, kA}, 200, 1},
        FindCase{"OneRecordMatching", {kE}, 50, 0},
        FindCase{"OneRecordNotMatching", {kE}, 51, 0},
        FindCase{"ZeroKey", {kA, rec("Zero", "Free", 1, 0), kC}, 0, 1},
        FindCase{"NegativeKey", {rec("Neg", "A", 1, -5), rec("Neg", "B", 2, -5), kA}, -5, 0}),
    param_name<FindCase>);

// ---- copy construction

struct CopyChange {
  std::string name;
  std::function<void(other&, std::deque<vint>&)> apply;  // to a queue and its model alike
};
void PrintTo(const CopyChange& c, std::ostream* os) { *os << c.name; }

const CopyChange kCopyChanges[] = {
    {"Push", [](other& q, std::deque<vint>& m) { q.push(kE); m.push_back(kE); }},
    {"PushTwo",
     [](other& q, std::deque<vint>& m) {
       q.push(kE);
       q.push(kD);
       m.push_back(kE);
       m.push_back(kD);
     }},
    {"Pop",
     [](other& q, std::deque<vint>& m) {
       q.pop();
       if (!m.empty()) m.pop_front();
     }},
    {"PopThenPush",
     [](other& q, std::deque<vint>& m) {
       q.pop();
       if (!m.empty()) m.pop_front();
       q.push(kA);
       m.push_back(kA);
     }},
    {"Clear",
     [](other& q, std::deque<vint>& m) {
       q.clear();
       m.clear();
     }},
};

struct CopySource {
  std::string name;
  std::deque<vint> records;
};
void PrintTo(const CopySource& c, std::ostream* os) { *os << c.name; }

const CopySource kCopySources[] = {
    {"Empty", {}}, {"One", {kA}}, {"Three", {kA, kB, kC}}};

// Which side of the copy is changed and which must stay as it was.
enum class Changed { Copy, Source };

class QueueCopy
    : public testing::TestWithParam<std::tuple<CopySource, CopyChange, Changed>> {};

TEST_P(QueueCopy, ChangingOneSideLeavesTheOther) {
  const auto& [source_case, change, changed] = GetParam();
  other source = make_queue(source_case.records);
  other copy(source);
  other& mutated = changed == Changed::Copy ? copy : source;
  other& untouched = changed == Changed::Copy ? source : copy;

  std::deque<vint> model = source_case.records;
  change.apply(mutated, model);
  EXPECT_EQ(mutated.empty(), model.empty());
  EXPECT_EQ(untouched.empty(), source_case.records.empty());
  if (!source_case.records.empty()) {
    EXPECT_TRUE(Holds(untouched.first(), source_case.records.front()));
    EXPECT_TRUE(Holds(untouched.find(-1), source_case.records.back()));
  }
  if (!model.empty()) {
    EXPECT_TRUE(Holds(mutated.find(-1), model.back()));
  }
  ExpectDrainsTo(untouched, source_case.records);
  ExpectDrainsTo(mutated, model);
}

TEST_P(QueueCopy, DestroyingOneSideLeavesTheOther) {
  const auto& [source_case, change, changed] = GetParam();
  std::optional<Tracked> source(std::in_place);
  for (const vint& r : source_case.records) source->q.push(r);
  source->model = source_case.records;
  std::optional<Tracked> copy(std::in_place, source->q, source->model);
  std::optional<Tracked>& doomed = changed == Changed::Copy ? copy : source;
  std::optional<Tracked>& survivor = changed == Changed::Copy ? source : copy;

  change.apply(doomed->q, doomed->model);
  doomed.reset();
  // The survivor's nodes must still be its own: a later push would write through a shared tail.
  survivor->q.push(kD);
  survivor->model.push_back(kD);
  ExpectDrainsTo(survivor->q, survivor->model);
}

std::string copy_name(
    const testing::TestParamInfo<std::tuple<CopySource, CopyChange, Changed>>& info) {
  const auto& [source_case, change, changed] = info.param;
  return source_case.name + "_" + change.name + "_" +
         (changed == Changed::Copy ? "OnCopy" : "OnSource");
}

INSTANTIATE_TEST_SUITE_P(Sides, QueueCopy,
                         testing::Combine(testing::ValuesIn(kCopySources),
                                          testing::ValuesIn(kCopyChanges),
                                          testing::Values(Changed::Copy, Changed::Source)),
                         copy_name);

// ---- field widths

struct FieldCase {
  std::string name;
  vint pushed;
  vint kept;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

vint unterminated() {
  vint r = rec("", "", 7, 8);
  std::memcpy(r.firma, "ABCDEFGHIJ", sizeof r.firma);
  std::memcpy(r.marka, "0123456789", sizeof r.marka);
  return r;
}

// Only the second field runs to its last byte: its own terminator must be forced, not only the first's.
vint unterminated_marka() {
  vint r = rec("Short", "", 5, 6);
  std::memcpy(r.marka, "0123456789", sizeof r.marka);
  return r;
}

class QueueFields : public testing::TestWithParam<FieldCase> {};

TEST_P(QueueFields, TextComesBackAsPushed) {
  const FieldCase& c = GetParam();
  other q;
  q.push(rec("Front", "Front", 1, 1));
  q.push(c.pushed);
  EXPECT_TRUE(Holds(q.find(c.pushed.zena), c.kept));
  other copy(q);
  copy.pop();
  EXPECT_TRUE(Holds(copy.first(), c.kept));
  q.pop();
  EXPECT_TRUE(Holds(q.first(), c.kept));
  // A popped node pushed on as it is, as a listing moves records from queue to queue.
  const node popped = q.pop();
  EXPECT_TRUE(Holds(popped, c.kept));
  other moved;
  moved.push(popped);
  EXPECT_TRUE(Holds(moved.first(), c.kept));
  // A node holding the fields as pushed, unterminated ones too, and a link that must not be
  // followed: pushed, it is one record, cut as a record is.
  node raw;
  std::memcpy(static_cast<void*>(&raw), &c.pushed, sizeof c.pushed);
  raw.next = &raw;
  other from_raw;
  from_raw.push(raw);
  EXPECT_TRUE(Holds(from_raw.pop(), c.kept));
  EXPECT_TRUE(from_raw.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Widths, QueueFields,
    testing::Values(
        FieldCase{"NineBothFields", rec("ABCDEFGHI", "123456789", 4000, 77),
                  rec("ABCDEFGHI", "123456789", 4000, 77)},
        FieldCase{"NineAndEmpty", rec("ABCDEFGHI", "", 1, 2), rec("ABCDEFGHI", "", 1, 2)},
        FieldCase{"EmptyAndNine", rec("", "123456789", 1, 2), rec("", "123456789", 1, 2)},
        FieldCase{"OneChar", rec("x", "y", -1, 3), rec("x", "y", -1, 3)},
        // A field with no terminator must not run into the next one.
        FieldCase{"TenBytesCutToNine", unterminated(), rec("ABCDEFGHI", "012345678", 7, 8)},
        FieldCase{"TenBytesInModelOnly", unterminated_marka(), rec("Short", "012345678", 5, 6)}),
    param_name<FieldCase>);

// ---- randomized against std::deque

class QueueRandom : public testing::TestWithParam<std::uint32_t> {};

TEST_P(QueueRandom, MatchesDequeModelAcrossAllOperationsAndCopies) {
  const std::uint32_t seed = GetParam();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 gen(seed);
  auto roll = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  auto random_text = [&] {
    std::string s(static_cast<std::size_t>(roll(0, 9)), ' ');
    for (char& ch : s) ch = static_cast<char>(roll(' ', '~'));
    return s;
  };

  constexpr std::size_t kMaxLive = 4;
  std::list<Tracked> live(1);  // a list, so no queue moves while others come and go

  constexpr int kSteps = 4000;
  for (int step = 0; step < kSteps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const auto picked = std::next(live.begin(), roll(0, static_cast<int>(live.size()) - 1));
    other& q = picked->q;
    std::deque<vint>& m = picked->model;
    // Prices from a narrow range so find both hits and misses.
    const int op = roll(0, 99);
    if (op < 40) {
      const vint r = rec(random_text(), random_text(), roll(-1000, 1000000), roll(0, 15));
      q.push(r);
      m.push_back(r);
    } else if (op < 60) {
      const node n = q.pop();
      if (m.empty()) {
        ASSERT_TRUE(IsZeroNode(n));
      } else {
        ASSERT_TRUE(Holds(n, m.front()));
        // Half the time moved on to a queue picked at random, itself among them, as a listing
        // moves records from queue to queue.
        if (roll(0, 1) == 0) {
          Tracked& to = *std::next(live.begin(), roll(0, static_cast<int>(live.size()) - 1));
          to.q.push(n);
          to.model.push_back(m.front());
        }
        m.pop_front();
      }
    } else if (op < 70) {
      if (!m.empty()) {
        ASSERT_TRUE(Holds(q.first(), m.front()));
      }
    } else if (op < 85) {
      if (!m.empty()) {
        const std::int32_t key = roll(-1, 16);
        ASSERT_TRUE(Holds(q.find(key), model_find(m, key))) << "key " << key;
      }
    } else if (op < 88) {
      q.clear();
      m.clear();
    } else if (op < 95) {
      if (live.size() < kMaxLive) live.emplace_back(q, m);
    } else if (live.size() > 1) {
      live.erase(picked);
    }
    std::size_t k = 0;
    for (Tracked& l : live) {
      ASSERT_EQ(l.q.empty(), l.model.empty()) << "queue " << k++;
    }
  }
  std::size_t k = 0;
  for (Tracked& l : live) {
    SCOPED_TRACE("final queue " + std::to_string(k++));
    ExpectDrainsTo(l.q, l.model);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, QueueRandom, testing::Values(1u, 2u, 3u, 20240601u, 0xC0FFEEu));

#if defined(__SANITIZE_ADDRESS__)
// Nodes the queue keeps for its next pushes are off limits while kept: under AddressSanitizer a
// read of one is caught, as a read of a node given back to the allocator would be. So are the
// nodes of a block not yet handed out.

// The block of nodes allocated while recording; the sanitizer's allocator reports it.
const volatile char* block = nullptr;
std::size_t block_size = 0;
bool recording = false;
void on_malloc(const volatile void* p, std::size_t size) {
  if (recording && block == nullptr && size >= sizeof(node)) {
    block = static_cast<const volatile char*>(p);
    block_size = size;
  }
}
void on_free(const volatile void*) {}

bool poisoned(const volatile void* p) {
  const auto* bytes = static_cast<const volatile char*>(p);
  return __asan_address_is_poisoned(bytes) && __asan_address_is_poisoned(bytes + sizeof(node) - 1);
}

// The node of the block that holds price zena and is in use, or null.
const volatile node* NodeWithPrice(std::int32_t zena) {
  for (std::size_t at = 0; at + sizeof(node) <= block_size; at += sizeof(node)) {
    const auto* n = reinterpret_cast<const volatile node*>(block + at);
    if (!__asan_address_is_poisoned(block + at) && !__asan_address_is_poisoned(block + at + sizeof(node) - 1) &&
        n->zena == zena && n->objom == zena)
      return n;
  }
  return nullptr;
}

TEST(QueueNodePool, KeptNodeIsPoisonedUntilHandedOutAgain) {
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  ASSERT_TRUE(hooked);
  block = nullptr;
  recording = true;
  other q;
  q.push(rec("a", "x", 1, 1));
  q.push(rec("b", "x", 2, 2));
  q.push(rec("c", "x", 3, 3));
  recording = false;
  ASSERT_NE(block, nullptr) << "a first push that made no block: nodes were kept from an earlier test";
  const volatile node* made[3] = {NodeWithPrice(1), NodeWithPrice(2), NodeWithPrice(3)};
  for (int i = 0; i < 3; ++i) ASSERT_NE(made[i], nullptr) << "node " << i << " not in the block";
  std::size_t unused = 0;
  for (std::size_t at = 0; at + sizeof(node) <= block_size; at += sizeof(node)) unused += poisoned(block + at);
  // Every node of the block but the three in use, the one that links the blocks included.
  EXPECT_EQ(unused, block_size / sizeof(node) - 3) << "nodes of the block not handed out yet are readable";

  EXPECT_EQ(q.pop().zena, 1);  // the front node is kept
  ASSERT_TRUE(poisoned(made[0]));
  EXPECT_FALSE(poisoned(made[1]));
  EXPECT_DEATH((void)made[0]->zena, "use-after-poison");

  q.push(rec("d", "x", 4, 4));  // takes the kept node back
  EXPECT_FALSE(poisoned(made[0]));
  EXPECT_EQ(made[0]->zena, 4);
}
#endif

}  // namespace
