#include "GridModel.h"

#include <algorithm>

namespace vcl::internal {

namespace {

// Makes a copy, so the result outlives the view of the cell, which the next write to its row ends.
QString text_of(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

GridModel::GridModel(GridCells& cells) : cells_(cells) { cells_.set_notifier(&GridModel::post_flush, this); }

void GridModel::post_flush(void* model) {
  // Queued, so the signals are not emitted from inside a cell write, and Qt drops the call if the
  // model is destroyed first.
  QMetaObject::invokeMethod(static_cast<GridModel*>(model), &GridModel::flush, Qt::QueuedConnection);
}

void GridModel::flush() {
  // Taken before any signal, so a write made by a slot starts a new batch with its own flush. An
  // empty batch emits nothing.
  const GridCells::Written w = cells_.take();
  // Store row 0 is the horizontal header and column 0 the vertical one; store rows 1.. are the
  // view's rows 0... Rows dropped since are not told of.
  const int rows = rowCount();
  if (w.body && rows > 0) emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1), {Qt::DisplayRole});
  if (w.top_row) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  // Store rows 1 to 3 become sections 0 to 2. If only the corner cell was written, this gives 0
  // and -1, and no signal is sent.
  const int first = std::max(w.first, 1) - 1;
  const int last = std::min(w.last - 1, rows - 1);
  if (first <= last) emit headerDataChanged(Qt::Vertical, first, last);
}

void GridModel::resize(int rows) {
  const int old_rows = cells_.rows();
  if (rows == old_rows) return;
  // Pending writes are reported while the row numbers they refer to still hold.
  flush();
  if (rows > old_rows) {
    // Rows 1.. are the view's rows 0..; row 0 is its header.
    const bool had_header = old_rows > 0;
    if (!had_header) {
      // The header row is no row of the view: rowCount() stays 0, so no insertion is announced for
      // it.
      cells_.resize(1);
      if (rows == 1) return;
    }
    // From 3 store rows to 5 the view gains its rows 2 and 3; from 0 to 4 it gains 0 to 2.
    beginInsertRows({}, std::max(old_rows, 1) - 1, rows - 2);
    cells_.resize(rows);
    endInsertRows();
  } else {
    if (rows >= 1) {
      // From 5 store rows to 3 the view loses its rows 2 and 3.
      beginRemoveRows({}, rows - 1, old_rows - 2);
      cells_.resize(rows);
      endRemoveRows();
    } else {
      // The header row goes too, which a removal of rows would not tell the view.
      beginResetModel();
      cells_.resize(rows);
      endResetModel();
    }
  }
}

int GridModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, hence 0 under a valid parent. A store of no rows and one
  // with just the header both count 0.
  return parent.isValid() ? 0 : std::max(cells_.rows() - 1, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : CellStore::kColumns - 1;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return text_of(cells_.store().get(index.column() + 1, index.row() + 1));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  if (cells_.rows() == 0) return QString();
  if (orientation == Qt::Horizontal) return text_of(cells_.store().get(section + 1, 0));
  if (section + 1 >= cells_.rows()) return QString();
  const QString text = text_of(cells_.store().get(0, section + 1));
  // A blank fixed cell is read by its row's number: a screen reader names a row header by its
  // text, and says only "row header" for one without any.
  if (role == Qt::AccessibleTextRole && text.isEmpty()) return QString::number(section + 1);
  return text;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  // Not editable from the view.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vcl::internal
