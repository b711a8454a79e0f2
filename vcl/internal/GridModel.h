#pragma once
// Inside the layer only: the grid's cells as the toolkit's view reads them. Row 0 of the cells is
// the view's horizontal header and column 0 its vertical header, so both stay in view.

#include <QAbstractTableModel>

#include "CellStore.h"

namespace vcl::internal {

class GridModel final : public QAbstractTableModel {
 public:
  // The view reads cells, which the model tells it of: of all writes up to the next return to the
  // event loop at once. The cells outlive the model.
  explicit GridModel(GridCells& cells);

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
  static void post_flush(void* model);

  GridCells& cells_;
};

}  // namespace vcl::internal
