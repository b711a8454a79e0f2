#pragma once
// Inside the layer only: the grid's cells as the toolkit's view reads them. Row 0 of the cells is
// the view's horizontal header and column 0 its vertical header, so both stay in view.

#include <QAbstractTableModel>

#include <limits>

#include "CellStore.h"

class GridModel final : public QAbstractTableModel {
 public:
  const CellStore& cells() const { return cells_; }

  // Writes one cell; the view hears of all writes up to the next return to the event loop at once.
  void set(int col, int row, std::string_view text);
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
  CellStore cells_;
  bool flush_posted_ = false;
  int dirty_top_ = std::numeric_limits<int>::max();  // data rows (store rows minus one), inclusive; empty when top > bottom
  int dirty_bottom_ = -1;
  bool header_row_dirty_ = false;
  int header_col_top_ = std::numeric_limits<int>::max();  // rows whose fixed-column cell changed
  int header_col_bottom_ = -1;
};
