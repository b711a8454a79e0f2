// The queue, driven by a byte string read as a program of operations on a few live queues, against
// std::deque as the model: push, pop, first, empty, clear, find, copy-construct, destroy, and
// allocations made to fail part-way through a push or a copy. Every result and, at the end, every
// queue's content must match the model; LeakSanitizer sees anything left allocated.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>

#include "allocation_failures.h"  // every allocation of the process, so that the queue's can fail
#include "fuzz_check.h"
#include "queue.h"

using allocation_failures::fail_countdown;

namespace {

struct Record {
  std::string firma, marka;
  std::int32_t objom, zena;
  bool operator==(const Record&) const = default;
};

std::string Text(const Record& r) {
  return "{" + r.firma + ", " + r.marka + ", " + std::to_string(r.objom) + ", " + std::to_string(r.zena) + "}";
}

class Program {
 public:
  Program(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  bool done() const { return at_ == end_; }
  std::uint8_t Byte() { return at_ == end_ ? 0 : *at_++; }
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<std::int32_t>(v);
  }
  // Mostly a handful of prices, so that searches find records and find them twice.
  std::int32_t Price() {
    const std::uint8_t b = Byte();
    return b < 0xF0 ? b % 4 : Int();
  }
  // Up to ten bytes, any value: a text with no terminator in reach too.
  void Chars(char (&out)[10]) {
    std::memset(out, 0, sizeof out);
    const std::size_t n = Byte() % 11;
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(Byte());
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

std::string Stored(const char (&text)[10]) {
  const std::size_t n = strnlen(text, sizeof text);
  CHECK(n < sizeof text, "a text without its terminator came out of a queue");
  return std::string(text, n);
}

Record Of(const node& n) { return {Stored(n.firma), Stored(n.marka), n.objom, n.zena}; }

void Same(const node& n, const Record& r, const std::string& what) {
  const Record got = Of(n);
  CHECK(got == r, what + " gave " + Text(got) + ", the model " + Text(r));
}

// Reads q's content without changing it: a copy, popped empty.
std::deque<Record> Content(const other& q) {
  other copy(q);
  std::deque<Record> out;
  while (!copy.empty()) out.push_back(Of(copy.pop()));
  return out;
}

void SameContent(const other& q, const std::deque<Record>& model) {
  const std::deque<Record> content = Content(q);
  CHECK(content.size() == model.size(), "a queue holds " + std::to_string(content.size()) +
                                            " records, the model " + std::to_string(model.size()));
  for (std::size_t i = 0; i < model.size(); ++i)
    CHECK(content[i] == model[i], "record " + std::to_string(i) + " is " + Text(content[i]) + ", the model " +
                                      Text(model[i]));
}

using Queue = other;

constexpr int kQueues = 4;

// Puts a copy of from into slot; from may be slot's own queue.
void Place(std::optional<Queue>& slot, const other& from) {
  std::optional<Queue> copy(std::in_place, from);
  slot.reset();
  slot.emplace(*copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Program p(data, size);
  std::optional<Queue> queues[kQueues];
  std::deque<Record> models[kQueues];
  queues[0].emplace();
  int cur = 0;

  while (!p.done()) {
    other& q = *queues[cur];
    std::deque<Record>& m = models[cur];
    switch (p.Byte() % 10) {
      case 0:
      case 1: {
        vint v;
        p.Chars(v.firma);
        p.Chars(v.marka);
        v.objom = p.Int();
        v.zena = p.Price();
        q.push(v);
        // A text reaches the queue up to its terminator, at most nine bytes of it.
        m.push_back({std::string(v.firma, strnlen(v.firma, 9)), std::string(v.marka, strnlen(v.marka, 9)),
                     v.objom, v.zena});
        break;
      }
      case 2: {
        const node n = q.pop();
        if (m.empty()) {
          const node zero{};
          CHECK(std::memcmp(n.firma, zero.firma, sizeof n.firma) == 0 &&
                    std::memcmp(n.marka, zero.marka, sizeof n.marka) == 0 && n.objom == 0 && n.zena == 0 &&
                    n.next == nullptr,
                "pop of an empty queue gave a record");
        } else {
          Same(n, m.front(), "pop");
          m.pop_front();
        }
        break;
      }
      case 3:
        if (!m.empty()) Same(q.first(), m.front(), "first");
        break;
      case 4:
        CHECK(q.empty() == m.empty(), "empty() is " + std::to_string(q.empty()) + " with " +
                                          std::to_string(m.size()) + " records in the model");
        break;
      case 5:
        q.clear();
        m.clear();
        break;
      case 6: {
        const std::int32_t key = p.Price();
        if (m.empty()) break;
        const Record* expected = &m.back();
        for (const Record& r : m)
          if (r.zena == key) {
            expected = &r;
            break;
          }
        Same(q.find(key), *expected, "find(" + std::to_string(key) + ")");
        break;
      }
      case 7: {  // copy-construct one queue into another place
        const int from = p.Byte() % kQueues, to = p.Byte() % kQueues;
        if (!queues[from]) break;
        Place(queues[to], *queues[from]);
        models[to] = models[from];
        break;
      }
      case 8: {  // work on another queue; the one left may be destroyed, records and all
        const std::uint8_t b = p.Byte();
        const int next = b % kQueues;
        if (b & 0x80 && next != cur) {
          queues[cur].reset();
          models[cur].clear();
        }
        cur = next;
        if (!queues[cur]) {
          queues[cur].emplace();
          models[cur].clear();
        }
        break;
      }
      case 9: {  // memory runs out part-way through a push or a copy
        const std::uint8_t b = p.Byte();
        fail_countdown = b % 16 + 1;
        if (b & 0x80) {
          vint v{};
          std::strcpy(v.firma, "oom");
          v.zena = p.Price();
          try {
            q.push(v);
            fail_countdown = 0;
            m.push_back({"oom", "", 0, v.zena});
          } catch (const std::bad_alloc&) {
          }
        } else {
          const int to = p.Byte() % kQueues;
          try {
            std::optional<Queue> copy(std::in_place, q);
            fail_countdown = 0;
            Place(queues[to], *copy);
            models[to] = m;
          } catch (const std::bad_alloc&) {
          }
        }
        fail_countdown = 0;
        SameContent(*queues[cur], models[cur]);
        break;
      }
    }
  }
  for (int i = 0; i < kQueues; ++i)
    if (queues[i]) SameContent(*queues[i], models[i]);
  return 0;
}
