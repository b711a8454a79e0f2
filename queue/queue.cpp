#include "queue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Nodes freed by a thread are kept for its next pushes: listing a queue copies it and moves every
// record through a second queue, and without the cache that is three allocations and three frees
// a record. Under AddressSanitizer a kept node is poisoned until it is handed out again, so that
// a use after its release is still caught, as it is for a node given back to the allocator.
#if defined(__SANITIZE_ADDRESS__)
#define DQ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DQ_ASAN 1
#endif
#endif

#ifdef DQ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A kept node is off limits until it is handed out again; outside AddressSanitizer, nothing.
[[gnu::always_inline]] inline void poison([[maybe_unused]] node* n) {
#ifdef DQ_ASAN
  ASAN_POISON_MEMORY_REGION(n, sizeof *n);
#endif
}
[[gnu::always_inline]] inline void unpoison([[maybe_unused]] node* n) {
#ifdef DQ_ASAN
  ASAN_UNPOISON_MEMORY_REGION(n, sizeof *n);
#endif
}

// A thread's free nodes, linked through next. A node is kept only while the cache is smaller than
// the number of nodes the thread has in use, so the queues of a thread take at most twice the
// memory of the most records they have held at once, and once they hold none the cache is emptied.
// Nodes may be freed by another thread than the one that made them: each is its own allocation,
// so any thread may delete it.
struct NodeCache {
  node* free = nullptr;
  std::ptrdiff_t count = 0;  // nodes on free
  std::ptrdiff_t live = 0;   // nodes this thread handed out and has not been given back
  bool armed = false;        // the drain at thread exit is registered
};
constinit thread_local NodeCache cache;

// Once the thread ends, live is so low that nothing is cached any more.
constexpr std::ptrdiff_t kClosed = PTRDIFF_MIN / 2;

void drain() {
  while (node* n = cache.free) {
    unpoison(n);
    cache.free = n->next;
    delete n;
  }
  cache.count = 0;
}

// Runs as the thread ends (for the main thread, at exit, before the destructors of globals such
// as the program's own queue): nothing cached outlives it, and what is freed later is deleted.
struct Drain {
  ~Drain() {
    drain();
    cache.live = kClosed;
  }
};

[[gnu::noinline]] void arm() {
  thread_local Drain at_exit;
  (void)at_exit;
  cache.armed = true;
}

// The rare paths stay out of line, so that the usual ones inline into the members.
[[gnu::noinline]] node* take_new() {
  node* n = new node;  // throws std::bad_alloc before anything changes
  ++cache.live;
  return n;
}

[[gnu::always_inline]] inline node* take() {
  node* n = cache.free;
  if (n == nullptr) [[unlikely]]
    return take_new();
  unpoison(n);
  cache.free = n->next;
  --cache.count;
  ++cache.live;
  return n;
}

[[gnu::noinline]] void give_back(node* n) {
  delete n;
  if (cache.live == 0) drain();
}

[[gnu::always_inline]] inline void give(node* n) {
  --cache.live;
  if (cache.count < cache.live) [[likely]] {
    n->next = cache.free;
    poison(n);
    cache.free = n;
    if (cache.count++ == 0 && !cache.armed) [[unlikely]]
      arm();
    return;
  }
  give_back(n);
}

// A node holding the record of fields, linked to nothing.
node* new_node(const node& fields) {
  node* n = take();
  *n = fields;
  n->next = nullptr;
  return n;
}

// Releases a chain of nodes front to back, in a loop: a queue may hold millions.
void release(node* n) {
  while (n != nullptr) {
    node* next = n->next;
    give(n);
    n = next;
  }
}

}  // namespace

other::other(const other& source) : Abstrother() {
  node** link = &head;
  try {
    for (const node* n = source.head; n != nullptr; n = n->next) {
      node* copy = new_node(*n);
      *link = copy;
      link = &copy->next;
      tail = copy;
    }
  } catch (...) {
    release(head);
    throw;
  }
}

other::~other() { release(head); }

// pop and push ask empty() through the interface; other is final, so the call costs nothing.
node other::pop() {
  if (empty()) return node{};
  node* front = head;
  head = front->next;
  const node result = *front;
  give(front);
  return result;
}

void other::push(vint record) {
  node* n = take();
  // The record is the node's first bytes, copied whole, in the halves the caller stored it in.
  std::memcpy(static_cast<void*>(n), &record, sizeof record);
  // Fields longer than nine bytes never reach a queue; the terminator is forced in any case.
  n->firma[sizeof n->firma - 1] = '\0';
  n->marka[sizeof n->marka - 1] = '\0';
  n->next = nullptr;
  if (empty()) {
    head = n;
    tail = n;
  } else {
    tail->next = n;
    tail = n;
  }
}

node other::first() { return *head; }

bool other::empty() { return head == nullptr; }

void other::clear() {
  if (head == nullptr) return;
  release(head);
  head = nullptr;
}

node other::find(std::int32_t key) {
  node* n = head;
  while (n != tail && n->zena != key) n = n->next;
  return *n;
}
