#pragma once
// The program's data: the record of one hard disk and a first-in, first-out queue of records.

#include <cstddef>
#include <cstdint>

// One hard disk, copied whole wherever it goes. Aligned to 16 bytes, so that its 28 bytes of
// fields fill two halves of 16: a copy is then two loads and two stores that line up with the
// copy before it, where 28 bytes would be copied as two overlapping halves whose loads have to
// wait for the stores before them. Pops and pushes copy records all the time.
struct alignas(16) vint {
  char firma[10];        // firm, NUL-terminated, at most 9 bytes of text
  char marka[10];        // model, NUL-terminated, at most 9 bytes of text
  std::int32_t objom;    // capacity
  std::int32_t zena;     // price; the search key
};

// A record as a queue holds it: the fields of vint, then the link to the node behind it.
// Operations that hand a record out return a copy of a whole node; callers never follow its next.
struct node {
  char firma[10];
  char marka[10];
  std::int32_t objom;
  std::int32_t zena;
  node* next;
};
// A node's first bytes are a vint's fields at a vint's offsets, and next comes after them: a
// record goes in and out of a node as one block of sizeof(vint) bytes, which stays inside the
// node. With 8-byte pointers next follows the block; with 4-byte ones it starts in the block's
// padding, so push sets next after the copy, and a record copied out takes next's bytes as its
// padding.
static_assert(offsetof(node, firma) == offsetof(vint, firma) && offsetof(node, marka) == offsetof(vint, marka) &&
              offsetof(node, objom) == offsetof(vint, objom) && offsetof(node, zena) == offsetof(vint, zena) &&
              offsetof(vint, zena) + sizeof(vint::zena) <= offsetof(node, next) && sizeof(vint) <= sizeof(node));

// A first-in, first-out queue of disk records. Nothing is ever deleted through this interface.
class Abstrother {
 public:
  // Removes the front record and returns a copy of its node. On an empty queue it changes nothing
  // and returns a zero-filled node.
  virtual node pop() = 0;
  // Appends the record at the back. Throws std::bad_alloc, with the queue unchanged, when no
  // memory is left.
  virtual void push(const vint& record) = 0;
  // A copy of the front node; the queue is unchanged. The queue must not be empty.
  virtual node first() = 0;
  // True when the queue holds no record.
  virtual bool empty() = 0;
  // Removes every record.
  virtual void clear() = 0;
  // A copy of the first node from the front whose price equals key, or of the back node when no
  // node before it matches; the back node's own price is not compared, so the caller compares the
  // returned zena with key. The queue must not be empty.
  virtual node find(std::int32_t key) = 0;

 protected:
  ~Abstrother() = default;
};

// The queue as a singly linked list with pointers to its front and back. Owns its nodes; a copy
// holds nodes of its own with the same records in the same order. All queues take their nodes
// from one pool (queue.cpp), so all of them are used from one thread.
class other final : public Abstrother {
 public:
  other() = default;
  // Deep copy. If memory runs out part-way, releases what it made and rethrows std::bad_alloc.
  other(const other& source);
  other& operator=(const other&) = delete;
  ~other();

  node pop() override;
  void push(const vint& record) override;
  // push of the record a node holds, such as pop returns; its next is not read. The fields go
  // straight from node to node, with no vint copied between, in the pieces pop stores them in.
  void push(const node& holder);
  node first() override;
  bool empty() override;
  void clear() override;
  node find(std::int32_t key) override;

 private:
  // Puts n, a node just taken with a record copied in, at the back.
  void link(node* n);

  node* head = nullptr;  // the front node; null exactly when the queue is empty
  node* tail = nullptr;  // the back node; read only while head is not null
};
