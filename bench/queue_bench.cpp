// The disk queue beside std::deque and std::list doing the same work, so one run gives ratios.

#include "queue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

namespace {

using Deque = std::deque<vint>;
using List = std::list<vint>;

// Prices are 0..n-1, so a negative key is present nowhere.
constexpr std::int32_t kMissingKey = -1;

std::vector<vint> make_records(std::size_t n) {
  static const char* const firms[] = {"Seagate", "WD", "Toshiba", "Samsung"};
  static const char* const models[] = {"Barracuda", "Blue", "P300", "870 EVO"};
  std::vector<vint> records(n);
  for (std::size_t i = 0; i < n; ++i) {
    vint& r = records[i];
    r = vint{};
    std::strcpy(r.firma, firms[i % 4]);
    std::strcpy(r.marka, models[i % 4]);
    r.objom = static_cast<std::int32_t>(i % 4000);
    r.zena = static_cast<std::int32_t>(i);
  }
  return records;
}

void push(other& q, const vint& r) { q.push(r); }
template <typename C>
void push(C& c, const vint& r) {
  c.push_back(r);
}

// Both hand out a copy of the front record, as other::pop does.
node pop(other& q) { return q.pop(); }
template <typename C>
vint pop(C& c) {
  vint r = c.front();
  c.pop_front();
  return r;
}

node find(other& q, std::int32_t key) { return q.find(key); }
template <typename C>
typename C::const_iterator find(const C& c, std::int32_t key) {
  return std::find_if(c.begin(), c.end(), [key](const vint& r) { return r.zena == key; });
}

template <typename Q>
void fill(Q& q, const std::vector<vint>& records) {
  for (const vint& r : records) push(q, r);
}

std::size_t size_of(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

// PauseTiming costs a good part of what the smallest runs time (bench/README.md), so setup and
// teardown are kept out by timing the measured part by hand.
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Pushes onto a new queue; freeing it, at the end of each pass, is not timed.
template <typename Q>
void Push(benchmark::State& state) {
  const std::vector<vint> records = make_records(size_of(state));
  for (auto _ : state) {
    Q q;
    const Clock::time_point start = Clock::now();
    fill(q, records);
    Q* escaped = &q;
    benchmark::DoNotOptimize(escaped);
    benchmark::ClobberMemory();
    state.SetIterationTime(seconds_since(start));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Pops a queue empty; filling it is not timed.
template <typename Q>
void Pop(benchmark::State& state) {
  const std::size_t n = size_of(state);
  const std::vector<vint> records = make_records(n);
  for (auto _ : state) {
    Q q;
    fill(q, records);
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) benchmark::DoNotOptimize(pop(q));
    benchmark::ClobberMemory();
    state.SetIterationTime(seconds_since(start));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Walks the whole queue: nothing matches.
template <typename Q>
void FindMiss(benchmark::State& state) {
  Q q;
  fill(q, make_records(size_of(state)));
  std::int32_t key = kMissingKey;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);  // keeps the search from being hoisted out of the loop
    benchmark::DoNotOptimize(find(q, key));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Copy-constructs from a full queue; freeing the copy, at the end of each pass, is not timed.
template <typename Q>
void Copy(benchmark::State& state) {
  Q filled;
  fill(filled, make_records(size_of(state)));
  const Q& source = filled;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Q copy(source);
    Q* escaped = &copy;
    benchmark::DoNotOptimize(escaped);
    benchmark::ClobberMemory();
    state.SetIterationTime(seconds_since(start));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
}

// Wall-clock time everywhere, so every row and its items_per_second read the same way.
void sizes_real_time(benchmark::internal::Benchmark* b) {
  sizes(b);
  b->UseRealTime();
}

void sizes_timed_by_hand(benchmark::internal::Benchmark* b) {
  sizes(b);
  b->UseManualTime();
}

BENCHMARK_TEMPLATE(Push, other)->Apply(sizes_timed_by_hand);
BENCHMARK_TEMPLATE(Push, Deque)->Apply(sizes_timed_by_hand);
BENCHMARK_TEMPLATE(Push, List)->Apply(sizes_timed_by_hand);

BENCHMARK_TEMPLATE(Pop, other)->Apply(sizes_timed_by_hand);
BENCHMARK_TEMPLATE(Pop, Deque)->Apply(sizes_timed_by_hand);
BENCHMARK_TEMPLATE(Pop, List)->Apply(sizes_timed_by_hand);

BENCHMARK_TEMPLATE(FindMiss, other)->Apply(sizes_real_time);
BENCHMARK_TEMPLATE(FindMiss, Deque)->Apply(sizes_real_time);
BENCHMARK_TEMPLATE(FindMiss, List)->Apply(sizes_real_time);

BENCHMARK_TEMPLATE(Copy, other)->Apply(sizes_timed_by_hand);
BENCHMARK_TEMPLATE(Copy, Deque)->Apply(sizes_timed_by_hand);
BENCHMARK_TEMPLATE(Copy, List)->Apply(sizes_timed_by_hand);

}  // namespace
