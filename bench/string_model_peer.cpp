/*
 * Fills a flat array of strings from a vector or a queue of records and serves it to a table view.
 * Both fills blank the data rows, write from row 1 and signal one change; the view then reads
 * cells through data.
 */
#include "string_model_peer.h"

#include <cstring>

#include "RecordText.h"

void StringModel::rewrite(const std::vector<vint>& records, std::size_t n) {
  for (int r = 1; r < rows_; ++r)
    for (int c = 0; c < kColumns; ++c) cell(r, c) = "";
  for (std::size_t i = 0; i < n; ++i) {
    const int r = static_cast<int>(i) + 1;
    cell(r, 0) = FieldToStr(records[i].firma);
    cell(r, 1) = FieldToStr(records[i].marka);
    cell(r, 2) = IntToStr(records[i].objom);
    cell(r, 3) = IntToStr(records[i].zena);
  }
  // With rows_ at 5 this covers view rows 0 to 3; with only the header there is no valid index to
  // report.
  if (rows_ > 1) emit dataChanged(index(0, 0), index(rows_ - 2, kColumns - 1), {Qt::DisplayRole});
}

void StringModel::list(other q) {
  other t;
  for (int r = 1; r < rows_; ++r)
    for (int c = 0; c < kColumns; ++c) cell(r, c) = "";
  int i = 1;
  while (!q.empty()) {
    const node n = q.pop();
    vint r;
    // Relies on node beginning with vint's fields in the same layout.
    std::memcpy(&r, &n, sizeof r);
    t.push(r);
    cell(i, 0) = FieldToStr(n.firma);
    cell(i, 1) = FieldToStr(n.marka);
    cell(i, 2) = IntToStr(n.objom);
    cell(i, 3) = IntToStr(n.zena);
    i++;
  }
  while (!t.empty()) {
    const node n = t.pop();
    vint r;
    std::memcpy(&r, &n, sizeof r);
    q.push(r);
  }
  if (rows_ > 1) emit dataChanged(index(0, 0), index(rows_ - 2, kColumns - 1), {Qt::DisplayRole});
}

QVariant StringModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // View row 0, column 0 reads cells_[4], past the four header cells.
  const std::string& s = cells_[static_cast<std::size_t>(index.row() + 1) * kColumns + index.column()];
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

StringModelPeer::StringModelPeer(int rows) : view_(std::make_unique<QTableView>()) {
  model_ = new StringModel(rows);
  // setModel takes no ownership; the parent deletes the model.
  model_->setParent(view_.get());
  view_->setModel(model_);
  view_->resize(409, 265);
  view_->show();
}
