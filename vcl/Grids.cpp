#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <array>
#include <utility>

#include "Contrast.h"
#include "GridAccessible.h"
#include "GridModel.h"
#include "native.h"

using vcl::internal::GridModel;
using vcl::internal::NativeOf;
using vcl::internal::ParentWindow;
using vcl::internal::TellRowsChanged;

namespace {

// Tells a screen reader the texts of the cells of rows first..last. Qt reports changed cells
// only as a changed table, and a screen reader's library keeps the names it has read of cells
// until their names are said to change (Orca 48 read a new record as blanks).
void tell_names(QTableView* view, int first, int last) {
  if (!QAccessible::isActive() || view->model() == nullptr) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
  if (table == nullptr || table->tableInterface() == nullptr) return;
  const int columns = view->model()->columnCount();
  for (int row = std::max(first, 0); row <= last; ++row)
    for (int column = 0; column < columns; ++column)
      if (QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column)) {
        QAccessibleEvent event(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
      }
}

// The rows in view, at most those of the model: first and last.
std::pair<int, int> rows_in_view(const QTableView* view) {
  const int rows = view->model() == nullptr ? 0 : view->model()->rowCount();
  const int top = view->rowAt(0);
  if (rows == 0 || top < 0) return {0, -1};
  const int bottom = view->rowAt(view->viewport()->height() - 1);
  return {top, bottom < 0 ? rows - 1 : bottom};
}

}  // namespace

// The grid lines: each column and row is one pixel wider than its cells.
constexpr int kLine = 1;

struct TStringGrid::Data {
  QTableView* view;
  GridModel* model;  // a child of the view
  int col_width = 64;
};

namespace {

// A rectangle's outline, width pixels wide inside rect.
void Outline(QPainter& p, const QRect& rect, int width, const QColor& colour) {
  const QRect r = rect.normalized();
  p.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
  p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
  p.fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
  p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), colour);
}

// The view behind the grid. It scrolls by whole rows and columns: the top row and the left column
// in view always start right under the headings, never cut. The toolkit lines the last row up
// with the bottom edge (and the last column with the right edge) once the scroll bar reaches its
// end, which cuts the top row in half; that is undone here. A mouse click on a cell that is only
// partly in view selects it where it is: only the keyboard scrolls a cell into view. (The toolkit
// scrolls a clicked cell into view from a timer, once the time for a double click has passed.)
// The keyboard brings the current cell's row wholly into view, but scrolls sideways only when the
// cell's text would otherwise be cut: a price that reads whole beside the scroll bar leaves the
// firm in view.
class GridView final : public QTableView {
 public:
  using QTableView::QTableView;

  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    if (mouse_ != 0) return;
    const bool readable = TextInView(index);
    const int h = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (readable) horizontalScrollBar()->setValue(h);
  }

 protected:
  void scrollContentsBy(int dx, int dy) override {
    QTableView::scrollContentsBy(dx, dy);
    to_whole_sections();
    vcl::internal::TellScrolled(this);
  }
  void updateGeometries() override {
    QTableView::updateGeometries();
    to_whole_sections();
    vcl::internal::TellScrolled(this);
  }

  // A move key brings the current cell into view, also when it cannot move further: End on the
  // price cell a click left with its text cut under the scroll bar shows all of it. Copy and
  // Select All (Ctrl+C, Ctrl+Insert, Ctrl+A) do what the grid's menu does.
  void keyPressEvent(QKeyEvent* e) override {
    if (e == QKeySequence::Copy) {
      CopySelection();
      e->accept();
      return;
    }
    if (e == QKeySequence::SelectAll) {
      SelectRecords();
      e->accept();
      return;
    }
    QTableView::keyPressEvent(e);
    switch (e->key()) {
      case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
      case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
        if (currentIndex().isValid()) scrollTo(currentIndex(), EnsureVisible);
        break;
      default:
        break;
    }
  }

  void mousePressEvent(QMouseEvent* e) override { by_mouse([&] { QTableView::mousePressEvent(e); }); }
  void mouseMoveEvent(QMouseEvent* e) override { by_mouse([&] { QTableView::mouseMoveEvent(e); }); }
  void mouseReleaseEvent(QMouseEvent* e) override { by_mouse([&] { QTableView::mouseReleaseEvent(e); }); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    by_mouse([&] { QTableView::mouseDoubleClickEvent(e); });
  }
  // The timers a click starts: the one that would scroll the clicked cell into view, and the one
  // that scrolls while a selection is dragged past the edge (by the scroll bars, not scrollTo).
  void timerEvent(QTimerEvent* e) override { by_mouse([&] { QTableView::timerEvent(e); }); }

  // A screen reader reads the new current cell's row when it hears of the move, so it hears
  // of the row's texts first.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    tell_names(this, current.row(), current.row());
    QTableView::currentChanged(current, previous);
  }

  // The cells' look follows the focus: a selected cell reads otherwise once the grid has lost it.
  void focusInEvent(QFocusEvent* e) override {
    QTableView::focusInEvent(e);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QTableView::focusOutEvent(e);
    viewport()->update();
  }

  // The grid's menu: Copy and Select All, as the keys do, in Qt's own words, which Qt's
  // translations give in the user's language. By the keyboard it opens at the current cell.
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (menu_ == nullptr) {
      menu_ = new QMenu(this);
      copy_ = menu_->addAction(QString(), this, [this] { CopySelection(); });
      select_all_ = menu_->addAction(QString(), this, [this] { SelectRecords(); });
    }
    // As the toolkit's fields name them in their menus, and with the same keys.
    const bool keys = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    auto with_key = [keys](const QString& text, QKeySequence::StandardKey key) {
      return keys ? text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText) : text;
    };
    copy_->setText(with_key(QCoreApplication::translate("QLineEdit", "&Copy"), QKeySequence::Copy));
    select_all_->setText(with_key(QCoreApplication::translate("QLineEdit", "Select All"), QKeySequence::SelectAll));
    copy_->setEnabled(selectionModel()->hasSelection() || currentIndex().isValid());
    select_all_->setEnabled(LastRecord() >= 0);
    QPoint at = e->globalPos();
    if (e->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
      at = viewport()->mapToGlobal((visualRect(currentIndex()) & viewport()->rect()).center());
    menu_->popup(at);
    e->accept();
  }

 private:
  template <class F>
  void by_mouse(F f) {
    ++mouse_;
    f();
    --mouse_;
  }

  // Whether the cell starts in view and its text ends in it, where the style draws it: inset by
  // the focus frame's margin and a pixel, and no further than the cell, where it is elided.
  bool TextInView(const QModelIndex& index) const {
    const QRect cell = visualRect(index);
    if (cell.left() < 0) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    qreal end = cell.left() + margin;
    if (!text.isEmpty()) {
      const QFontMetricsF metrics(font());
      // Ink past the last advance, as a glyph with a negative right bearing has.
      end += metrics.horizontalAdvance(text) - std::min<qreal>(0, metrics.rightBearing(text.back()));
      end = std::min<qreal>(end, cell.right() + 1 - margin);
    }
    return end <= viewport()->width();
  }

  // Ctrl+C: the selected block as tab-separated lines, a line a row from the top, the cells of a
  // row from the left with a tab between them. A blank cell gives nothing between its tabs; no
  // line ends in a line break, so that one cell pastes into a field as it stands. The headings and
  // the fixed column are never selected, so never copied. With nothing selected, the current cell.
  void CopySelection() {
    QModelIndex top_left = currentIndex(), bottom_right = currentIndex();
    const QItemSelection selection = selectionModel()->selection();
    if (!selection.isEmpty()) {
      // One block, as the grid selects: the ranges' bounds.
      int top = selection.first().top(), bottom = selection.first().bottom();
      int left = selection.first().left(), right = selection.first().right();
      for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
      }
      top_left = model()->index(top, left);
      bottom_right = model()->index(bottom, right);
    }
    if (!top_left.isValid() || !bottom_right.isValid()) return;
    QString text;
    for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
      if (row > top_left.row()) text += QLatin1Char('\n');
      for (int col = top_left.column(); col <= bottom_right.column(); ++col) {
        if (col > top_left.column()) text += QLatin1Char('\t');
        text += model()->index(row, col).data(Qt::DisplayRole).toString();
      }
    }
    QGuiApplication::clipboard()->setText(text);
  }

  // Ctrl+A: the records, every row down to the last with any text. The blank rows below it (a
  // listing keeps one ready for the next record) hold nothing to copy; with no text at all,
  // nothing is selected. The current cell stays where it is.
  void SelectRecords() {
    const int last = LastRecord();
    if (last < 0) {
      selectionModel()->clearSelection();
      return;
    }
    const QItemSelection all(model()->index(0, 0), model()->index(last, model()->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
  }

  // The last row with text in any cell, or -1; read from the bottom, where the blank rows are.
  int LastRecord() const {
    int row = model()->rowCount() - 1;
    for (; row >= 0; --row)
      for (int col = 0; col < model()->columnCount(); ++col)
        if (!model()->index(row, col).data(Qt::DisplayRole).toString().isEmpty()) return row;
    return row;
  }

  // Each header's offset is where the section the scroll bar stands at begins.
  void to_whole_sections() {
    bool moved = false;
    for (auto [header, bar] : {std::pair{horizontalHeader(), horizontalScrollBar()},
                               std::pair{verticalHeader(), verticalScrollBar()}}) {
      const int value = bar->value();
      if (value < 0 || value >= header->count()) continue;
      const int whole = header->sectionPosition(header->logicalIndex(value));
      if (header->offset() != whole) {
        header->setOffset(whole);
        moved = true;
      }
    }
    // Qt has moved the cells' pixels by the offsets it set itself; draw them again where they are.
    if (moved) viewport()->update();
  }

  int mouse_ = 0;  // mouse events or the view's timers being handled
  QMenu* menu_ = nullptr;  // made at its first use, a child of the view
  QAction* copy_ = nullptr;
  QAction* select_all_ = nullptr;
};

// colour, moved toward black or toward white only as far as it takes to stand out at least 3:1
// (WCAG 2.1's least for the parts of a control) from what it is drawn on; the way that takes the
// smaller step. Where neither way gets there, the end that comes nearest.
QRgb StandingOut(QRgb colour, QRgb on) {
  constexpr double kLeast = 3.0;
  auto least = [on](QRgb c) { return Contrast(c, on); };
  auto mix = [](QRgb from, QRgb to, int step) {  // step of 255
    auto channel = [&](int f, int t) { return f + (t - f) * step / 255; };
    return qRgb(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)), channel(qBlue(from), qBlue(to)));
  };
  QRgb best = least(qRgb(0, 0, 0)) >= least(qRgb(255, 255, 255)) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  int best_step = 256;
  for (QRgb end : {qRgb(0, 0, 0), qRgb(255, 255, 255)})
    for (int step = 0; step < best_step; ++step)
      if (least(mix(colour, end, step)) >= kLeast) {
        best = mix(colour, end, step);
        best_step = step;
        break;
      }
  return best;
}

// How a cell is drawn. The current cell of a focused grid gets a ring in the colour of its own
// text, one pixel in from the grid lines and one pixel clear of the text, so that the cell's own
// background frames it on both sides: it stands out as much as the cell's text does, under any
// palette. A selection in a grid without the focus is the cell as unselected, framed in the
// selection colour: still seen, and plainly not where the keys go. Where the palette's selection
// colour does not stand out 3:1 from the cell (qt6ct's darker and airy schemes), the frame takes
// it lightened or darkened until it does, and a selection with the focus, filled in the theme's
// colour as its text needs, has that frame at its edge as well.
class CellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool focused = view != nullptr && view->hasFocus();
    const bool selected = o.state & QStyle::State_Selected;
    const bool current = o.state & QStyle::State_HasFocus;
    o.state &= ~QStyle::State_HasFocus;  // the style's own focus frame is too faint to see
    if (selected && !focused) {
      o.state &= ~QStyle::State_Selected;
      painter->fillRect(option.rect, option.palette.brush(QPalette::Base));  // the view filled it as selected
    }
    QStyledItemDelegate::paint(painter, o, index);
    const QRect inside = option.rect.adjusted(1, 1, -1, -1);
    if (selected && (!focused || !FillStandsOut(option)))
      Outline(*painter, option.rect, 2, QColor(FrameColour(option)));
    if (current && focused)
      Outline(*painter, inside, 1, option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  }

 private:
  // The frame of a selected cell, for the colours option paints with; the last ones worked out are
  // kept, as every cell of a paint asks for the same.
  QRgb FrameColour(const QStyleOptionViewItem& option) const {
    Know(option);
    return frame_;
  }
  // Whether the selection colour alone stands out 3:1 from the cell; if not, a selection with the
  // focus gets the frame too, at the edge of its fill.
  bool FillStandsOut(const QStyleOptionViewItem& option) const {
    Know(option);
    return fill_stands_out_;
  }
  void Know(const QStyleOptionViewItem& option) const {
    const QRgb highlight = option.palette.color(QPalette::Highlight).rgb();
    const QRgb base = option.palette.color(QPalette::Base).rgb();
    if (highlight != frame_for_[0] || base != frame_for_[1]) {
      frame_for_ = {highlight, base};
      frame_ = StandingOut(highlight, base);
      fill_stands_out_ = frame_ == highlight;
    }
  }

  mutable std::array<QRgb, 2> frame_for_ = {};  // opaque colours, never 0
  mutable QRgb frame_ = 0;
  mutable bool fill_stands_out_ = true;
};

// The corner above the fixed column is drawn as a heading like the others. Qt draws its corner
// button disabled when it does nothing, which some palettes make a dark block.
class CornerAsHeading final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* corner = qobject_cast<QWidget*>(watched);
    if (corner == nullptr || event->type() != QEvent::Paint) return false;
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
    if (corner->isActiveWindow()) option.state |= QStyle::State_Active;
    option.palette.setCurrentColorGroup(corner->isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::Beginning;  // with the line that ends a heading
    option.orientation = Qt::Horizontal;
    QPainter painter(corner);
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    return true;
  }
};

std::unique_ptr<TControl::Native> make_view(TComponent* Owner) {
  auto* view = new GridView(ParentWindow(Owner));
  vcl::internal::ReadAsGrid(view);  // before anything tells the toolkit of a change to it
  return std::make_unique<TControl::Native>(TControl::Native{view});
}

}  // namespace

TStringGrid::TStringGrid(TComponent* Owner) : TControl(Owner, make_view(Owner)) {
  auto* view = static_cast<QTableView*>(NativeOf(*this).widget);
  auto* model = new GridModel(Cells.cells_);
  model->setParent(view);
  model->resize(5);
  data_ = std::make_unique<Data>(Data{view, model});

  view->setModel(model);
  // After the view has heard of them, so that the rows are there to be read, or gone.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    QObject::connect(model, signal, view, [view](const QModelIndex&, int first, int) { TellRowsChanged(view, first); });
  // The rows in view, which a screen reader's review reads (GridView tells the current row when
  // the current cell moves): the names of all rows of a long queue would be too many to send.
  QObject::connect(model, &QAbstractItemModel::dataChanged, view, [view] {
    const auto [first, last] = rows_in_view(view);
    tell_names(view, first, last);
  });
  view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  view->setLineWidth(2);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::ContiguousSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  view->setTabKeyNavigation(false);  // Tab moves on to the next control, as on any form
  view->setCornerButtonEnabled(false);
  view->setItemDelegate(new CellDelegate(view));
  if (auto* corner = view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
    corner->installEventFilter(new CornerAsHeading(view));
  // Dragging a selection scrolls only once the pointer has left the cells.
  view->setAutoScrollMargin(0);
  view->setWordWrap(false);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  view->horizontalHeader()->setStretchLastSection(false);
  view->verticalHeader()->setDefaultSectionSize(DefaultRowHeight + kLine);
  view->horizontalHeader()->setFixedHeight(DefaultRowHeight + kLine);
  SetDefaultColWidth(64);
  SetScrollBars(ssBoth);
}

// The model reads the cells, which go with the grid, and the view goes after it: the view is
// left with no model first.
TStringGrid::~TStringGrid() {
  data_->view->setModel(nullptr);
  delete data_->model;
}

void TStringGrid::NoCell(int col, int row) {
  throw Exception("Нет ячейки (" + IntToStr(col) + ", " + IntToStr(row) + ") в таблице.");
}

void TStringGrid::SetRowCount(int count) {
  if (count < 1) throw Exception("В таблице должна быть хотя бы одна строка.");
  const int old_count = GetRowCount();
  data_->model->resize(count);
  // Rows added make the toolkit's row header work out where every row starts, on the next
  // question about positions: a pass over all rows. Asked here, that pass is part of the change
  // of row count, which costs as much anyway, and not of the next paint.
  if (count > old_count && count > 1) (void)data_->view->verticalHeader()->sectionPosition(count - 2);
}

int TStringGrid::GetDefaultColWidth() const { return data_->col_width; }

void TStringGrid::SetDefaultColWidth(int width) {
  data_->col_width = width;
  data_->view->horizontalHeader()->setDefaultSectionSize(width + kLine);
  data_->view->verticalHeader()->setFixedWidth(width + kLine);
}

TScrollStyle TStringGrid::GetScrollBars() const { return scroll_bars_; }

void TStringGrid::SetScrollBars(TScrollStyle style) {
  scroll_bars_ = style;
  const bool h = style == ssHorizontal || style == ssBoth;
  const bool v = style == ssVertical || style == ssBoth;
  data_->view->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  data_->view->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
