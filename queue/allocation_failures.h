#pragma once
// For the programs that test the queue when memory runs out (a test, a fuzzer): every allocation
// of the program goes through the operator new defined here, which counts what is not yet freed
// and can be told to fail. Include it in one file of such a program only, never in the program.

#include <cstdlib>
#include <new>

namespace allocation_failures {

// The n-th allocation from now throws std::bad_alloc; 0: none does.
inline long fail_countdown = 0;
// Allocations not yet freed.
inline long live = 0;

inline void* Allocate(std::size_t size) {
  if (fail_countdown > 0 && --fail_countdown == 0) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  ++live;
  return p;
}

inline void Free(void* p) noexcept {
  if (p == nullptr) return;
  --live;
  std::free(p);
}

}  // namespace allocation_failures

void* operator new(std::size_t size) { return allocation_failures::Allocate(size); }
void* operator new[](std::size_t size) { return allocation_failures::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocation_failures::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { allocation_failures::Free(p); }
void operator delete[](void* p) noexcept { allocation_failures::Free(p); }
void operator delete(void* p, std::size_t) noexcept { allocation_failures::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { allocation_failures::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { allocation_failures::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { allocation_failures::Free(p); }
