/*
 * Keeps a row's texts back to back in a fixed buffer and finds a cell by summing the lengths
 * before it. When a write no longer fits, the row's cells move to heap strings whose pointer takes
 * over the buffer, and a later write that makes them fit packs them back. Column and row indexes
 * go unchecked.
 */
#include "CellStore.h"

#include <cstring>
#include <utility>

CellStore::Row::Row(Row&& other) noexcept : spilled_(other.spilled_) {
  std::memcpy(len_, other.len_, sizeof len_);
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  // The heap strings now belong to this row; with the flag left set, both destructors would delete
  // them.
  other.spilled_ = false;
  std::memset(other.len_, 0, sizeof other.len_);
}

CellStore::Row::~Row() {
  if (spilled_) delete spill();
}

CellStore::Row::Spill* CellStore::Row::spill() const {
  Spill* s;
  std::memcpy(&s, bytes_, sizeof s);
  return s;
}

void CellStore::Row::set_spill(Spill* s) { std::memcpy(bytes_, &s, sizeof s); }

std::size_t CellStore::Row::offset(int col) const {
  std::size_t at = 0;
  for (int c = 0; c < col; ++c) at += len_[c];
  return at;
}

std::string_view CellStore::Row::get(int col) const {
  if (spilled_) return (*spill())[col];
  return {bytes_ + offset(col), len_[col]};
}

void CellStore::Row::set(int col, std::string_view text) {
  if (spilled_) {
    Spill* s = spill();
    (*s)[col] = text;
    std::size_t total = 0;
    bool fits = true;
    for (const std::string& cell : *s) {
      total += cell.size();
      fits = fits && cell.size() <= 255;
    }
    if (!fits || total > kInline) return;
    // Packing overwrites the pointer kept in the buffer, so from here only the local s reaches the
    // strings.
    spilled_ = false;
    std::size_t at = 0;
    for (int c = 0; c < kColumns; ++c) {
      std::memcpy(bytes_ + at, (*s)[c].data(), (*s)[c].size());
      len_[c] = static_cast<std::uint8_t>((*s)[c].size());
      at += len_[c];
    }
    delete s;
    return;
  }

  // The text may be another cell of this very row, which the move below would shift.
  char copy[kInline];
  if (text.data() >= bytes_ && text.data() < bytes_ + kInline) {
    std::memcpy(copy, text.data(), text.size());
    text = {copy, text.size()};
  }
  const std::size_t at = offset(col);
  const std::size_t old_len = len_[col];
  if (text.size() == old_len && std::memcmp(bytes_ + at, text.data(), old_len) == 0) return;
  // With lengths 3, 4, 5, 0, 0, writing 6 bytes to column 1 gives at 3 and tail 5: those 5 bytes
  // move from 7 to 9.
  const std::size_t tail = offset(kColumns) - at - old_len;
  if (text.size() <= 255 && at + text.size() + tail <= kInline) {
    std::memmove(bytes_ + at + text.size(), bytes_ + at + old_len, tail);
    std::memcpy(bytes_ + at, text.data(), text.size());
    len_[col] = static_cast<std::uint8_t>(text.size());
    return;
  }

  auto* s = new Spill;
  // get must still read the inline bytes here, so the flag and pointer are set only after the
  // copying.
  for (int c = 0; c < kColumns; ++c) (*s)[c] = c == col ? text : get(c);
  spilled_ = true;
  set_spill(s);
}

void CellStore::resize(int rows) {
  if (rows < 0) rows = 0;
  while (static_cast<int>(rows_.size()) > rows) rows_.pop_back();
  while (static_cast<int>(rows_.size()) < rows) rows_.emplace_back();
}

std::string_view CellStore::get(int col, int row) const { return rows_[row].get(col); }

void CellStore::set(int col, int row, std::string_view text) { rows_[row].set(col, text); }
