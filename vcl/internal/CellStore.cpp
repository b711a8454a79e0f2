#include "CellStore.h"

#include <algorithm>
#include <cstring>

namespace vcl::internal {

// Whatever set_inline leaves: a spilled row, or a text with no room after the bytes in use,
// which fits once the cells are packed together, or not at all. The text may be a cell of this
// row.
void CellStore::Row::set_slow(int col, std::string_view text) {
  std::array<std::string_view, kColumns> cells;
  if (spilled()) {
    Spill* s = spill();
    (*s)[col] = text;
    std::size_t total = 0;
    for (int c = 0; c < kColumns; ++c) {
      cells[c] = (*s)[c];
      total += cells[c].size();
    }
    if (total > kInline) return;
    pack(cells);
    delete s;
    return;
  }

  // Packing writes the row it reads, and the text may be one of its cells: all are read from a
  // copy of the row.
  char row[kInline];
  std::memcpy(row, bytes_, kInline);
  if (inside(text.data())) text = {row + (text.data() - bytes_), text.size()};
  std::size_t total = 0;
  for (int c = 0; c < kColumns; ++c) {
    cells[c] = c == col ? text : (meta_ & cell_bit(c)) != 0 ? std::string_view(row + off_[c], len_[c]) : std::string_view();
    total += cells[c].size();
  }
  if (total <= kInline) {
    pack(cells);
    return;
  }
  auto* s = new Spill;
  for (int c = 0; c < kColumns; ++c) (*s)[c] = cells[c];
  meta_ = kSpilled;
  set_spill(s);
}

void CellStore::Row::pack(const std::array<std::string_view, kColumns>& cells) {
  std::size_t at = 0;
  unsigned meta = 0;
  for (int c = 0; c < kColumns; ++c) {
    if (!cells[c].empty()) {
      std::memcpy(bytes_ + at, cells[c].data(), cells[c].size());
      meta |= cell_bit(c);
    }
    off_[c] = static_cast<std::uint8_t>(at);
    len_[c] = static_cast<std::uint8_t>(cells[c].size());
    at += cells[c].size();
  }
  meta_ = static_cast<std::uint16_t>(meta | at);
}

void CellStore::resize(int rows) {
  last_row_ = -1;
  rows = std::max(rows, 0);
  const auto chunks_for = [](int n) { return (static_cast<std::size_t>(n) + kChunkRows - 1) / kChunkRows; };
  if (rows < rows_) {
    // One spare chunk stays, so a row count going to and fro over a chunk's edge allocates nothing.
    const std::size_t keep = std::min(chunks_for(rows) + 1, chunks_.size());
    const int kept_rows = static_cast<int>(std::min<std::size_t>(keep * kChunkRows, static_cast<std::size_t>(rows_)));
    for (int r = rows; r < kept_rows; ++r) at(r).clear();
    chunks_.resize(keep);  // the chunks dropped take their rows' text with them
  } else {
    const std::size_t need = chunks_for(rows);
    chunks_.reserve(need);
    while (chunks_.size() < need) chunks_.push_back(std::make_unique<Row[]>(kChunkRows));
  }
  rows_ = rows;
}

}  // namespace vcl::internal
