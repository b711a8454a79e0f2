#include "queue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Freed nodes are kept for the next pushes: listing a queue copies it and moves every record
// through a second queue, and without that it is three allocations and three frees a record.
// Under AddressSanitizer a kept node is poisoned until it is handed out again, so that a use after
// its release is still caught, as it is for a node given back to the allocator.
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
[[gnu::always_inline]] inline void poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef DQ_ASAN
  ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}
[[gnu::always_inline]] inline void unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef DQ_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

// Every queue's nodes come from one pool, carved from blocks: a node takes its 40 bytes and no
// allocator's header, and handing one out or taking one back is a pointer or two. A node freed
// is kept for the next push; the blocks are freed together once no queue holds a node, which the
// pool counts by the queues that hold any (a count that changes only when a queue empties or
// stops being empty). So the queues take at most the memory of the most nodes they have held at
// once since they were last all empty. The queues are for one thread: the program's.
struct Pool {
  node* free = nullptr;       // nodes given back, linked through next
  node* fresh = nullptr;      // the newest block's next node never handed out
  node* fresh_end = nullptr;  // the end of the newest block
  node* blocks = nullptr;     // the newest block; a block's first node links to the block before
  std::size_t block_nodes = 0;
  std::ptrdiff_t holding = 0;  // queues that hold a node
};
// Constant-initialised and with nothing to destroy, the pool is there before any dynamic
// initialiser runs and stays after every static destructor: a queue with static storage in any
// file (the program's own) may push while it is initialised and gives its nodes back at exit.
constinit Pool pool;
static_assert(std::is_trivially_destructible_v<Pool>, "a queue destroyed at exit would use a destroyed pool");

// Blocks start small, so that a few records cost little, and double up to just under 64 KB, with
// the allocator's header: a larger block would be mapped from the system in whole pages, one more
// for that header, and a million records use hundreds of blocks.
constexpr std::size_t kFirstBlock = 32;
constexpr std::size_t kLastBlock = (65536 - 32) / sizeof(node);

// The newest block is used up: a new one, and its first node.
[[gnu::noinline]] node* take_block() {
  const std::size_t size = pool.block_nodes == 0 ? kFirstBlock : pool.block_nodes;
  node* block = new node[size];  // throws std::bad_alloc before anything changes
  block->next = pool.blocks;
  pool.blocks = block;
  pool.fresh = block + 1;
  pool.fresh_end = block + size;
  pool.block_nodes = 2 * size < kLastBlock ? 2 * size : kLastBlock;
  poison(block, size * sizeof(node));  // the link too: a read past a node's front is caught
  node* n = pool.fresh++;
  unpoison(n, sizeof *n);
  return n;
}

[[gnu::always_inline]] inline node* take() {
  node* n = pool.free;
  if (n == nullptr) [[unlikely]] {
    if (pool.fresh == pool.fresh_end) [[unlikely]]
      return take_block();
    n = pool.fresh++;
    unpoison(n, sizeof *n);
    return n;
  }
  unpoison(n, sizeof *n);
  pool.free = n->next;
  return n;
}

[[gnu::always_inline]] inline void give(node* n) {
  n->next = pool.free;
  poison(n, sizeof *n);
  pool.free = n;
}

// Copies the first bytes (at least 24) of a node as 8, then 16, then the rest. A popped record is read
// field by field right away, a word at a time, and a load of bytes from two stores (the model's
// first word, bytes 10 to 17, from a record's two 16-byte halves) waits for both to reach the
// cache; from these pieces every field's and number's first load is served by one store.
[[gnu::always_inline]] inline void copy_in_pieces(char* to, const char* from, std::size_t bytes) {
  std::memcpy(to, from, 8);
  std::memcpy(to + 8, from + 8, 16);
  std::memcpy(to + 24, from + 24, bytes - 24);
}

// No queue holds a node: every block goes.
[[gnu::noinline]] void free_all() {
  for (node* block = pool.blocks; block != nullptr;) {
    unpoison(block, sizeof *block);
    node* before = block->next;
    delete[] block;
    block = before;
  }
  pool = Pool{};
}

// A queue now holds nodes, or holds none any more.
void held() { ++pool.holding; }
void let_go() {
  if (--pool.holding == 0) free_all();
}

// Gives back a chain of nodes front to back, in a loop: a queue may hold millions.
void release(node* n) {
  while (n != nullptr) {
    node* next = n->next;
    give(n);
    n = next;
  }
}

// Gives back a queue's nodes, front to back; when no other queue holds any, every node in use is
// one of them, and the blocks go without a walk. Otherwise the chain goes onto the free list as it
// is, also without a walk but under AddressSanitizer, which poisons every node.
void release_queue(node* head, node* tail) {
  if (pool.holding == 1) {
    pool.holding = 0;
    free_all();
    return;
  }
#ifdef DQ_ASAN
  (void)tail;
  release(head);
#else
  tail->next = pool.free;
  pool.free = head;
#endif
  let_go();
}

}  // namespace

other::other(const other& source) : Abstrother() {
  node** link = &head;
  node* last = nullptr;
  try {
    for (const node* n = source.head; n != nullptr; n = n->next) {
      node* copy = take();
      *copy = *n;
      *link = copy;
      link = &copy->next;
      last = copy;
    }
  } catch (...) {
    *link = nullptr;  // the last copy still links into the source
    release(head);
    throw;
  }
  *link = nullptr;
  tail = last;
  if (head != nullptr) held();
}

other::~other() {
  if (head != nullptr) release_queue(head, tail);
}

// pop and push ask empty() through the interface; other is final, so the call costs nothing.
node other::pop() {
  if (empty()) return node{};
  node* front = head;
  head = front->next;
  // The front node is copied straight into the caller's record, and given back after that.
  struct GiveBack {
    node* front;
    bool last;
    ~GiveBack() {
      give(front);
      if (last) let_go();
    }
  } give_back{front, head == nullptr};
  node copy;
  copy_in_pieces(reinterpret_cast<char*>(&copy), reinterpret_cast<const char*>(front), sizeof copy);
  return copy;
}

void other::push(const vint& record) {
  node* n = take();
  // The record is the node's first bytes, copied whole, in the halves the caller stored it in.
  std::memcpy(static_cast<void*>(n), &record, sizeof record);
  link(n);
}

void other::push(const node& holder) {
  node* n = take();
  // The record in the pieces pop stored it in. (Not one copy of both halves: the same code as
  // push(const vint&) would be folded into one function by GCC, which show's flatten then calls
  // instead of taking it in.)
  copy_in_pieces(reinterpret_cast<char*>(n), reinterpret_cast<const char*>(&holder), sizeof(vint));
  link(n);
}

void other::link(node* n) {
  // Fields longer than nine bytes never reach a queue; the terminator is forced in any case.
  n->firma[sizeof n->firma - 1] = '\0';
  n->marka[sizeof n->marka - 1] = '\0';
  n->next = nullptr;
  if (empty()) {
    head = n;
    tail = n;
    held();
  } else {
    tail->next = n;
    tail = n;
  }
}

node other::first() { return *head; }

bool other::empty() { return head == nullptr; }

void other::clear() {
  if (head == nullptr) return;
  node* front = head;
  head = nullptr;
  release_queue(front, tail);
}

node other::find(std::int32_t key) {
  node* n = head;
  while (n != tail && n->zena != key) n = n->next;
  return *n;
}
