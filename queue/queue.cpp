#include "queue.h"

#include <cstring>

namespace {

node* new_node(const char* firma, const char* marka, std::int32_t objom, std::int32_t zena) {
  node* n = new node;  // throws std::bad_alloc before anything changes
  std::strcpy(n->firma, firma);
  std::strcpy(n->marka, marka);
  n->objom = objom;
  n->zena = zena;
  n->next = nullptr;
  return n;
}

// Releases a chain of nodes front to back, in a loop: a queue may hold millions.
void release(node* n) {
  while (n != nullptr) {
    node* next = n->next;
    delete n;
    n = next;
  }
}

}  // namespace

other::other(const other& source) : Abstrother() {
  node** link = &head;
  try {
    for (const node* n = source.head; n != nullptr; n = n->next) {
      node* copy = new_node(n->firma, n->marka, n->objom, n->zena);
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

node other::pop() {
  node result{};
  if (empty()) return result;
  node* front = head;
  head = front->next;
  result = *front;
  delete front;
  return result;
}

void other::push(vint record) {
  // Fields longer than nine bytes never reach a queue; the terminator is forced in any case.
  record.firma[sizeof record.firma - 1] = '\0';
  record.marka[sizeof record.marka - 1] = '\0';
  node* n = new_node(record.firma, record.marka, record.objom, record.zena);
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
