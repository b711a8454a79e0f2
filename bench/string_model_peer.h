#pragma once
// What a Qt programmer would write for the program's grid instead of the layer: a QTableView over a
// table model that keeps every cell as a std::string: rewritten in full from the records, and
// listed into by the program's own listing. listing_bench times both beside the click.

#include <QAbstractTableModel>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "queue.h"

// A model of rows x 4 cells, row 0 being the header as in the program's grid.
class StringModel final : public QAbstractTableModel {
 public:
  explicit StringModel(int rows) : rows_(rows), cells_(static_cast<std::size_t>(rows) * kColumns) {}

  // The grid's full rewrite alone, as a QTableView programmer would write it: blanks every data
  // cell, writes the first n records into rows 1..n (converted as show converts them), and tells
  // the view once.
  void rewrite(const std::vector<vint>& records, std::size_t n);
  // What show does, into this model: takes the queue by value, blanks every data cell, moves the
  // records one by one into a second queue writing each into the next row (firm, model, capacity,
  // price, converted as show converts them), moves them back; then tells the view once.
  void list(other q);

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_ - 1; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  static constexpr int kColumns = 4;
  std::string& cell(int row, int col) { return cells_[static_cast<std::size_t>(row) * kColumns + col]; }

  int rows_;
  std::vector<std::string> cells_;
};

// The model in a shown view, a window of its own the size of the program's grid.
class StringModelPeer {
 public:
  explicit StringModelPeer(int rows);
  void rewrite(const std::vector<vint>& records, std::size_t n) { model_->rewrite(records, n); }
  void list(const other& q) { model_->list(q); }

 private:
  std::unique_ptr<QTableView> view_;
  StringModel* model_;  // a child of the view
};
