#include "GridAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QWindow>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace vcl::internal {

namespace {

const char kGridProperty[] = "vcl-grid";

void (*watcher)(QAccessibleEvent*) = nullptr;

void Send(QAccessibleEvent& event) {
  if (watcher != nullptr) watcher(&event);
  QAccessible::updateAccessibility(&event);
}

// A place in the table: a cell (row and column of the view's model), or with row -1 a column's
// heading, with column -1 a row's header, and with both -1 the corner above the row headers.
class GridCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  GridCell(QTableView* view, int row, int column) : view_(view), row_(row), column_(column) {}

  bool isValid() const override {
    if (view_.isNull() || view_->model() == nullptr) return false;
    return row_ < view_->model()->rowCount() && column_ < view_->model()->columnCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description)) return {};
    const QAbstractItemModel* model = view_->model();
    const int role = t == QAccessible::Name ? Qt::AccessibleTextRole : Qt::AccessibleDescriptionRole;
    auto or_shown = [&](const QVariant& said, const QVariant& shown) {
      const QString s = said.toString();
      return s.isEmpty() && t == QAccessible::Name ? shown.toString() : s;
    };
    if (row_ >= 0 && column_ >= 0) {
      const QModelIndex index = model->index(row_, column_);
      return or_shown(model->data(index, role), model->data(index, Qt::DisplayRole));
    }
    if (row_ < 0 && column_ >= 0)
      return or_shown(model->headerData(column_, Qt::Horizontal, role), model->headerData(column_, Qt::Horizontal));
    if (column_ < 0 && row_ >= 0)
      return or_shown(model->headerData(row_, Qt::Vertical, role), model->headerData(row_, Qt::Vertical));
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  // On the screen, where the view draws it now (also where that is out of sight).
  QRect rect() const override {
    if (!isValid()) return {};
    QHeaderView* top = view_->horizontalHeader();
    QHeaderView* side = view_->verticalHeader();
    if (row_ >= 0 && column_ >= 0) {
      const QRect r = view_->visualRect(view_->model()->index(row_, column_));
      return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    if (row_ < 0 && column_ >= 0)
      return QRect(top->viewport()->mapToGlobal(QPoint(top->sectionViewportPosition(column_), 0)),
                   QSize(top->sectionSize(column_), top->viewport()->height()));
    if (column_ < 0 && row_ >= 0)
      return QRect(side->viewport()->mapToGlobal(QPoint(0, side->sectionViewportPosition(row_))),
                   QSize(side->viewport()->width(), side->sectionSize(row_)));
    return QRect(QPoint(side->mapToGlobal(QPoint()).x(), top->mapToGlobal(QPoint()).y()),
                 QSize(side->width(), top->height()));
  }

  QAccessible::Role role() const override {
    if (row_ >= 0 && column_ >= 0) return QAccessible::Cell;
    if (row_ < 0 && column_ >= 0) return QAccessible::ColumnHeader;
    if (column_ < 0 && row_ >= 0) return QAccessible::RowHeader;
    return QAccessible::Pane;
  }

  // Out of sight (scrolled out, or behind the headings) is neither showing nor visible.
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    QWidget* area = view_->viewport();
    if (row_ < 0 && column_ >= 0) area = view_->horizontalHeader()->viewport();
    if (column_ < 0 && row_ >= 0) area = view_->verticalHeader()->viewport();
    if (row_ < 0 && column_ < 0) area = view_;
    const QRect shown(area->mapToGlobal(QPoint()), area->size());
    if (!area->isVisible() || !shown.intersects(rect())) {
      s.invisible = true;
      s.offscreen = true;
    }
    s.disabled = !view_->isEnabled();
    if (row_ >= 0 && column_ >= 0) {
      const QModelIndex index = view_->model()->index(row_, column_);
      if (index.flags() & Qt::ItemIsSelectable) {
        s.selectable = true;
        s.focusable = true;
      }
      if (view_->selectionModel() != nullptr) {
        s.selected = view_->selectionModel()->isSelected(index);
        s.focused = view_->selectionModel()->currentIndex() == index;
      }
    }
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableCellInterface && row_ >= 0 && column_ >= 0)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  bool isSelected() const override { return state().selected; }
  // A new heading each call, as the toolkit's own table cells give: whoever asks owns it, or
  // hands it to the cache.
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    if (!isValid() || view_->horizontalHeader()->isHidden()) return {};
    return {new GridCell(view_, -1, column_)};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override {
    if (!isValid() || view_->verticalHeader()->isHidden()) return {};
    return {new GridCell(view_, row_, -1)};
  }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  const QTableView* view() const { return view_.data(); }

 private:
  QPointer<QTableView> view_;
  int row_;
  int column_;
};

class GridTable;
// The tables read so far, by view: a screen reader that has not read a grid holds nothing of it
// to be told of.
std::map<const QTableView*, GridTable*> read_tables;

// The table. Its children are laid out as the toolkit's table lays them out, since the view
// names the current cell and the selection to the screen reader by that child index.
class GridTable final : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit GridTable(QTableView* view) : QAccessibleWidget(view, QAccessible::Table), told_(InView{}) {
    told_ = Now();
    read_tables[view] = this;
    // Without a bridge the view sends no model changes; the model's own signals prune as well.
    if (QAbstractItemModel* model = view->model()) {
      connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, [this] { Prune(); }));
      connections_.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { Prune(); }));
    }
  }
  ~GridTable() override {
    if (auto it = read_tables.find(view_); it != read_tables.end() && it->second == this) read_tables.erase(it);
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    for (const auto& [place, id] : cells_) QAccessible::deleteAccessibleInterface(id);
  }

  QTableView* view() const { return static_cast<QTableView*>(object()); }

  int childCount() const override { return Rows() < 0 ? 0 : (Rows() + 1) * (Columns() + 1); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return Cell(index / (Columns() + 1) - 1, index % (Columns() + 1) - 1);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* cell = dynamic_cast<const GridCell*>(child);
    if (cell == nullptr || cell->view() != view() || !cell->isValid()) return -1;
    return (cell->rowIndex() + 1) * (Columns() + 1) + cell->columnIndex() + 1;
  }

  // A point on the frame, on no part of the table, is answered with the cell in view nearest to
  // it: a screen reader may look for the first and last cells in view just inside the table's
  // corners. A point on a scroll bar or off the cells has no child.
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at(x, y);
    QTableView* v = view();
    if (v->model() == nullptr || !rect().contains(at)) return nullptr;
    auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint()), w->size()); };
    QHeaderView* top = v->horizontalHeader();
    QHeaderView* side = v->verticalHeader();
    const QRect port = global(v->viewport());
    if (port.contains(at)) {
      const QModelIndex index = v->indexAt(v->viewport()->mapFromGlobal(at));
      return index.isValid() ? Cell(index.row(), index.column()) : nullptr;
    }
    if (top->isVisible() && global(top).contains(at)) {
      const int column = top->logicalIndexAt(top->viewport()->mapFromGlobal(at).x());
      return column < 0 ? nullptr : Cell(-1, column);
    }
    if (side->isVisible() && global(side).contains(at)) {
      const int row = side->logicalIndexAt(side->viewport()->mapFromGlobal(at).y());
      return row < 0 ? nullptr : Cell(row, -1);
    }
    if (top->isVisible() && side->isVisible() &&
        QRect(global(side).left(), global(top).top(), side->width(), top->height()).contains(at))
      return Cell(-1, -1);
    for (const QScrollBar* bar : {v->horizontalScrollBar(), v->verticalScrollBar()})
      if (bar->isVisible() && global(bar).contains(at)) return nullptr;
    const QPoint inside(std::clamp(x, port.left(), port.right()), std::clamp(y, port.top(), port.bottom()));
    const QPoint local = v->viewport()->mapFromGlobal(inside);
    int row = v->rowAt(local.y()), column = v->columnAt(local.x());
    if (row < 0) row = Rows() - 1;  // below the last row
    if (column < 0) column = Columns() - 1;
    return row < 0 || column < 0 ? nullptr : Cell(row, column);
  }

  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? Cell(current.row(), current.column()) : nullptr;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // The table interface.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || column < 0 || row >= Rows() || column >= Columns()) return nullptr;
    return Cell(row, column);
  }
  int columnCount() const override { return Columns(); }
  int rowCount() const override { return std::max(Rows(), 0); }
  QString columnDescription(int column) const override {
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
  }
  QString rowDescription(int row) const override {
    return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
  }
  int selectedCellCount() const override { return static_cast<int>(Selected().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : Selected()) cells << Cell(index.row(), index.column());
    return cells;
  }
  int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  QList<int> selectedColumns() const override {
    QList<int> columns;
    if (QItemSelectionModel* s = view()->selectionModel())
      for (const QModelIndex& index : s->selectedColumns()) columns << index.column();
    return columns;
  }
  QList<int> selectedRows() const override {
    QList<int> rows;
    if (QItemSelectionModel* s = view()->selectionModel())
      for (const QModelIndex& index : s->selectedRows()) rows << index.row();
    return rows;
  }
  bool isColumnSelected(int column) const override {
    return view()->selectionModel() && view()->selectionModel()->isColumnSelected(column, {});
  }
  bool isRowSelected(int row) const override {
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, {});
  }
  // The grid selects one block: a row or column joins it only next to it, else takes its place.
  bool selectRow(int row) override { return Select(row, 0, QItemSelectionModel::Rows, &QItemSelectionModel::isRowSelected, row); }
  bool selectColumn(int column) override {
    return Select(0, column, QItemSelectionModel::Columns, &QItemSelectionModel::isColumnSelected, column);
  }
  bool unselectRow(int row) override { return Unselect(row, 0, QItemSelectionModel::Rows); }
  bool unselectColumn(int column) override { return Unselect(0, column, QItemSelectionModel::Columns); }
  void modelChange(QAccessibleTableModelChangeEvent*) override { Prune(); }

  // The places in view: the first and last rows and columns whose cells are at least partly in
  // the cells' area; none while the view shows no cell.
  struct InView {
    int top = 0, bottom = -1, left = 0, right = -1;
    bool contains(int row, int column) const {
      return (row < 0 || (row >= top && row <= bottom)) && (column < 0 || (column >= left && column <= right)) &&
             bottom >= top && right >= left;
    }
    bool operator==(const InView&) const = default;
  };
  InView Now() const {
    QTableView* v = view();
    InView now;
    if (Rows() <= 0 || Columns() <= 0 || !v->viewport()->isVisible()) return now;
    now.top = v->rowAt(0);
    now.left = v->columnAt(0);
    if (now.top < 0 || now.left < 0) return InView{};
    now.bottom = v->rowAt(v->viewport()->height() - 1);
    now.right = v->columnAt(v->viewport()->width() - 1);
    if (now.bottom < 0) now.bottom = Rows() - 1;
    if (now.right < 0) now.right = Columns() - 1;
    return now;
  }
  // Shows and hides, to the screen reader, the places that came into view or went out of it.
  void TellScrolled() {
    const InView now = Now();
    if (now == told_) return;
    const InView before = told_;
    told_ = now;
    auto tell = [this](int row, int column, QAccessible::Event what) {
      QAccessibleEvent event(Cell(row, column), what);
      Send(event);
    };
    for (const auto& [from, to, what] : {std::tuple(before, now, QAccessible::ObjectHide),
                                         std::tuple(now, before, QAccessible::ObjectShow)}) {
      if (from.bottom < from.top || from.right < from.left) continue;
      for (int row = from.top; row <= from.bottom && row < Rows(); ++row)
        for (int column = from.left - 1; column <= from.right && column < Columns(); ++column)
          if (!to.contains(row, column)) tell(row, column, what);
      for (int column = from.left; column <= from.right && column < Columns(); ++column)
        if (!to.contains(-1, column)) tell(-1, column, what);
    }
  }

 private:
  int Rows() const { return view()->model() ? view()->model()->rowCount() : -1; }
  int Columns() const { return view()->model() ? view()->model()->columnCount() : 0; }

  QModelIndexList Selected() const {
    return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
  }

  // The interface of a place, made once and kept while the place is there.
  QAccessibleInterface* Cell(int row, int column) const {
    const auto place = std::pair(row, column);
    if (auto found = cells_.find(place); found != cells_.end()) {
      if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second)) return cell;
      cells_.erase(found);
    }
    auto* cell = new GridCell(view(), row, column);
    cells_[place] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }

  // Drops the cells of rows that are gone.
  void Prune() {
    const int rows = std::max(Rows(), 0);
    for (auto it = cells_.lower_bound(std::pair(rows, -1)); it != cells_.end();) {
      QAccessible::deleteAccessibleInterface(it->second);
      it = cells_.erase(it);
    }
  }

  bool Select(int row, int column, QItemSelectionModel::SelectionFlag whole,
              bool (QItemSelectionModel::*selected)(int, const QModelIndex&) const, int n) {
    QItemSelectionModel* s = view()->selectionModel();
    if (s == nullptr || view()->selectionMode() == QAbstractItemView::NoSelection) return false;
    const QModelIndex index = view()->model()->index(row, column);
    if (!index.isValid()) return false;
    const bool next_to_block = (n > 0 && (s->*selected)(n - 1, {})) || (s->*selected)(n + 1, {});
    s->select(index, (next_to_block ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | whole);
    return true;
  }
  bool Unselect(int row, int column, QItemSelectionModel::SelectionFlag whole) {
    QItemSelectionModel* s = view()->selectionModel();
    const QModelIndex index = view()->model() ? view()->model()->index(row, column) : QModelIndex();
    if (s == nullptr || !index.isValid()) return false;
    s->select(index, QItemSelectionModel::Deselect | whole);
    return true;
  }

  const QTableView* view_ = view();
  mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
  InView told_;  // what the screen reader was last told is in view
  std::vector<QMetaObject::Connection> connections_;
};

QAccessibleInterface* grid_accessible(const QString&, QObject* object) {
  auto* view = qobject_cast<QTableView*>(object);
  if (view == nullptr || !view->property(kGridProperty).toBool()) return nullptr;
  return new GridTable(view);
}

}  // namespace

void ReadAsGrid(QTableView* view) {
  static const bool installed = (QAccessible::installFactory(grid_accessible), true);
  (void)installed;
  view->setProperty(kGridProperty, true);
  // The toolkit makes an interface whenever it is told of a change to a widget, even with no
  // screen reader; one made before this would be the toolkit's own table. Nothing has read the
  // view yet: the next question makes the grid's.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// The table read of view, or null.
GridTable* read_table(const QTableView* view) {
  const auto it = read_tables.find(view);
  return it == read_tables.end() ? nullptr : it->second;
}

void TellScrolled(QTableView* view) {
  if (GridTable* table = read_table(view)) table->TellScrolled();
}

void TellRowsChanged(QTableView* view, int row) {
  GridTable* table = read_table(view);
  if (table == nullptr || view->model() == nullptr) return;
  const int rows = view->model()->rowCount();
  QAccessibleInterface* cell = rows > 0 ? table->tableInterface()->cellAt(std::clamp(row, 0, rows - 1), 0)
                                        : table->child(1);  // the first heading
  if (cell == nullptr) return;
  QAccessibleEvent event(cell, QAccessible::ObjectCreated);
  Send(event);
}

void WatchGridEvents(void (*watch)(QAccessibleEvent*)) { watcher = watch; }

}  // namespace vcl::internal
