#pragma once
// Inside the layer only: the grid's cells as the toolkit's view reads them. Row 0 of the cells is
// the view's horizontal header and column 0 its vertical header, so both stay in view.

#include <QAbstractTableModel>

#include <algorithm>
#include <limits>
#include <string_view>

#include "CellStore.h"

class GridModel final : public QAbstractTableModel {
 public:
  const CellStore& cells() const { return cells_; }

  // Writes one cell; the view hears of all writes up to the next return to the event loop at once.
  // Inline: a listing writes millions of cells, and all a write adds is a range to widen and a
  // column to note.
  void set(int col, int row, std::string_view text) {
    dirty_top_ = std::min(dirty_top_, row);
    dirty_bottom_ = std::max(dirty_bottom_, row);
    dirty_columns_ |= 1u << col;
    cells_.set(col, row, text);
    if (!flush_posted_) [[unlikely]]
      post_flush();
  }

  // Rows of the grid, the fixed row included.
  void resize(int rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Tells the view of the writes since the last time.
  void flush();

 private:
  // Once a batch: the flush runs when the event loop next gets control.
  void post_flush();

  CellStore cells_;
  bool flush_posted_ = false;
  // The writes since the last flush: store rows top to bottom, inclusive (none when top > bottom),
  // in the columns whose bits are set. Row 0 is the horizontal header, column 0 the vertical one.
  int dirty_top_ = std::numeric_limits<int>::max();
  int dirty_bottom_ = -1;
  unsigned dirty_columns_ = 0;
};
