// The grid with more records than it shows, moved about by real clicks, keys and the mouse wheel:
// it scrolls by whole rows and whole columns, the headings stay put, no cell shows cut at the left
// edge or under the headings, and a click on a cell that is only partly in view leaves the grid
// where it is; the keys bring the current cell into view, its row whole, but sideways only when
// its text would otherwise be cut. Measured three ways: where the column lines are on the screen's
// pixels, which row is the first in view, and what a screen reader reads in the cells it can see
// whole; and how much of the current cell's text shows on the pixels.
// Registered at QT_SCALE_FACTOR 1 and 1.25.

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Unit1_test_support.h"

namespace {

using testing_vcl::WidgetOf;
using testing_vcl::WindowOf;

QTableView* View() { return qobject_cast<QTableView*>(WidgetOf(Form1->StringGrid1)); }

// The grid as it is on the screen now.
struct Seen {
  std::vector<int> lines;  // x of each vertical grid line right of the fixed column, in the window
  int first_row = -1;      // the grid's first data row wholly in view (1 is the first record)
  int first_col = -1;      // the grid's first data column wholly in view (1 is "firma")
  std::vector<std::vector<QString>> cells;  // what is read in the cells wholly in view, row by row
  std::vector<std::string> cut;             // cells cut at the left edge or under the headings
};

std::string Join(const std::vector<int>& v) {
  std::ostringstream s;
  for (std::size_t i = 0; i < v.size(); ++i) s << (i ? "/" : "") << v[i];
  return s.str();
}

// The vertical lines of the cells' area, found on the window's pixels: the columns of pixels that
// have the grid's line colour from the top of the cells down to the bottom of the last row in view.
std::vector<int> LinesOnPixels() {
  QTableView* view = View();
  QWidget* window = WindowOf(Form1);
  QStyleOptionViewItem option;
  option.initFrom(view);
  const QRgb line = static_cast<QRgb>(view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, view));
  const QImage shot = window->grab().toImage();
  const qreal dpr = shot.devicePixelRatio();
  const QPoint origin = view->viewport()->mapTo(window, QPoint());
  const int rows_bottom = std::min(view->viewport()->height(),
                                   view->rowViewportPosition(view->model()->rowCount() - 1) +
                                       view->rowHeight(view->model()->rowCount() - 1));
  const int y0 = std::lround(origin.y() * dpr), y1 = std::lround((origin.y() + rows_bottom) * dpr) - 1;
  const int x0 = std::lround(origin.x() * dpr), x1 = std::lround((origin.x() + view->viewport()->width()) * dpr);
  // A line one pixel wide may take two device pixels; its place is where its middle is.
  std::vector<int> lines;
  int start = -1;
  for (int x = x0; x <= x1; ++x) {
    bool whole = x < x1;
    for (int y = y0; y < y1 && whole; ++y) whole = (shot.pixel(x, y) | 0xFF000000) == (line | 0xFF000000);
    if (whole && start < 0) start = x;
    if (!whole && start >= 0) {
      lines.push_back(static_cast<int>(std::floor((start + x) / 2.0 / dpr)));
      start = -1;
    }
  }
  return lines;
}

Seen Look() {
  QCoreApplication::processEvents();
  QTableView* view = View();
  Seen seen;
  seen.lines = LinesOnPixels();
  // As a screen reader asks: the table's cells and where each is on the screen.
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(view)));
  QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(view)->tableInterface();
  const QRect port(view->viewport()->mapToGlobal(QPoint()), view->viewport()->size());
  for (int r = 0; r < table->rowCount(); ++r) {
    std::vector<QString> row;
    for (int c = 0; c < table->columnCount(); ++c) {
      QAccessibleInterface* cell = table->cellAt(r, c);
      const QRect at = cell->rect();
      if (!at.intersects(port)) continue;
      if (at.left() < port.left() || at.top() < port.top())
        seen.cut.push_back(std::to_string(c + 1) + "," + std::to_string(r + 1));
      if (!port.contains(at)) continue;
      if (seen.first_row < 0) seen.first_row = r + 1;
      if (row.empty() && (seen.first_col < 0 || c + 1 < seen.first_col)) seen.first_col = c + 1;
      row.push_back(cell->text(QAccessible::Name));
    }
    if (!row.empty()) seen.cells.push_back(row);
  }
  return seen;
}

// The texts the grid holds in rows first_row.. and columns first_col.., as many as are seen whole.
std::vector<std::vector<QString>> Expected(int first_row, int first_col, int rows, int cols) {
  std::vector<std::vector<QString>> cells;
  for (int r = first_row; r < first_row + rows && r < Form1->StringGrid1->RowCount; ++r) {
    std::vector<QString> row;
    for (int c = first_col; c < first_col + cols; ++c)
      row.push_back(QString::fromStdString(Form1->StringGrid1->Cells[c][r]));
    cells.push_back(row);
  }
  return cells;
}

// Where the lines of the grid are when the first column in view starts right at the fixed column:
// every 81 pixels from the fixed column's edge, as far as the cells' area reaches.
std::vector<int> WholeColumnLines() {
  QTableView* view = View();
  const int left = view->viewport()->mapTo(WindowOf(Form1), QPoint()).x();
  std::vector<int> lines;
  for (int x = left + 80; x < left + view->viewport()->width(); x += 81) lines.push_back(x);
  return lines;
}

// How much of the current cell's text shows, in device pixels: the width of its ink where the cell
// is on the screen (inside the ring that marks it, and inside the cells' area), and of its ink
// drawn alone.
struct TextShown {
  int shown = 0, whole = 0;
};

TextShown CurrentText() {
  QTableView* view = View();
  const QModelIndex current = view->currentIndex();
  const QImage shot = view->viewport()->grab().toImage();
  const qreal dpr = shot.devicePixelRatio();
  const QRect cell = view->visualRect(current).adjusted(2, 2, -2, -2) & view->viewport()->rect();
  const QRect area = QRect((QPointF(cell.topLeft()) * dpr).toPoint(), (QSizeF(cell.size()) * dpr).toSize()) & shot.rect();
  std::map<QRgb, int> seen;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++seen[shot.pixel(x, y) | 0xFF000000];
  TextShown text;
  text.whole = testing_vcl::InkOf(view->font(), current.data().toString(), dpr).width();
  if (seen.empty()) return text;
  const QRgb paper = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((shot.pixel(x, y) | 0xFF000000) != paper) ink |= QRect(x, y, 1, 1);
  text.shown = ink.width();
  return text;
}

// The centre of what shows of the cell at grid column col, row row, in the viewport.
QPoint ShownPartOf(int col, int row) {
  QTableView* view = View();
  const QRect cell = view->visualRect(view->model()->index(row - 1, col - 1)) & view->viewport()->rect();
  return cell.center();
}

// Whether the grid's headers move within the time Qt waits before it scrolls a clicked cell
// into view (the double-click time, and a little).
bool MovesAfterAClick(int h, int v) {
  QTableView* view = View();
  return QTest::qWaitFor([&] { return view->horizontalHeader()->offset() != h || view->verticalHeader()->offset() != v; },
                         QApplication::doubleClickInterval() + 300);
}

// A left click on what shows of the cell at col, row; the grid is then left the time it would
// take to scroll the cell into view.
void Click(int col, int row) {
  QTableView* view = View();
  const int h = view->horizontalHeader()->offset(), v = view->verticalHeader()->offset();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ShownPartOf(col, row));
  (void)MovesAfterAClick(h, v);
}

// A click a pixel from the edge of the cells' area that the cell at col, row reaches, the pointer
// moving one pixel while the button is down; released once the view would have scrolled, or
// half a second after.
void NudgedClick(int col, int row) {
  QTableView* view = View();
  QWidget* port = view->viewport();
  const QRect cell = view->visualRect(view->model()->index(row - 1, col - 1)) & port->rect();
  const QPoint at(std::min(cell.right(), port->width() - 2), std::min(cell.bottom(), port->height() - 2));
  const int h = view->horizontalHeader()->offset(), v = view->verticalHeader()->offset();
  QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseMove(port, at - QPoint(1, 1));
  (void)MovesAfterAClick(h, v);
  QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, at - QPoint(1, 1));
  (void)MovesAfterAClick(h, v);
}

void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(View(), Qt::Key(key), modifiers);
}

void Wheel(int notches) {  // downwards for a positive count
  QWidget* port = View()->viewport();
  const QPointF at(port->width() / 2.0, port->height() / 2.0);
  for (int i = 0; i < std::abs(notches); ++i) {
    QWheelEvent e(at, port->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &e);
  }
}

struct ScrollCase {
  const char* name;
  int records;
  std::function<void()> act;  // on the grid, focused, with cell (1, 1) current and the top in view
  int first_row, first_col;   // what is then the first row and column wholly in view
  bool by_keys = false;       // act ends with a key: the current cell's row then shows whole, and its text
  friend void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }
};

class GridScrollTest : public FormTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(GridScrollTest, WholeRowsAndColumnsOnly) {
  const ScrollCase& c = GetParam();
  // Prices of every length, the longest a price can be among them.
  for (int i = 1; i <= c.records; ++i) {
    testing_vcl::Type(Form1->Edit4, i == 2 ? "-2147483648" : std::to_string(i * 100));
    testing_vcl::Click(Form1->Button1);
  }
  ASSERT_EQ(Form1->StringGrid1->RowCount, c.records + 2);
  QTableView* view = View();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->verticalScrollBar()->isVisible(); }));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, ShownPartOf(1, 1));
  ASSERT_EQ(testing_vcl::FocusWidget(), view);

  const Seen before = Look();
  const int rows_in_view = view->viewport()->height() / view->rowHeight(0);  // 9: 236 px of 25-px rows
  const int cols_in_view = view->viewport()->width() / view->columnWidth(0);  // 3 beside the scroll bar
  EXPECT_EQ(before.lines, WholeColumnLines());
  EXPECT_EQ(before.first_row, 1);
  EXPECT_EQ(before.first_col, 1);
  EXPECT_EQ(before.cells, Expected(1, 1, rows_in_view, cols_in_view));

  c.act();
  const Seen after = Look();
  std::cout << c.name << " at scale " << qgetenv("QT_SCALE_FACTOR").toStdString() << ", " << c.records
            << " records: column lines " << Join(before.lines) << " before, " << Join(after.lines)
            << " after; first row " << after.first_row << ", first column " << after.first_col << "\n";
  EXPECT_EQ(after.lines, WholeColumnLines()) << "before: " << Join(before.lines);
  EXPECT_TRUE(after.cut.empty()) << "cut: " << after.cut.front();
  EXPECT_EQ(after.first_row, c.first_row);
  EXPECT_EQ(after.first_col, c.first_col);
  EXPECT_EQ(after.cells, Expected(c.first_row, c.first_col, rows_in_view, cols_in_view));
  if (c.by_keys) {
    const QRect current = view->visualRect(view->currentIndex());
    EXPECT_GE(current.top(), 0);
    EXPECT_LE(current.bottom(), view->viewport()->height() - 1) << "the current cell's row is cut at the bottom";
    // At a fractional scale a text drawn elsewhere may take a device pixel more or less.
    const qreal dpr = view->devicePixelRatioF();
    const TextShown text = CurrentText();
    EXPECT_GE(text.shown, text.whole - (dpr == std::floor(dpr) ? 0 : 1))
        << "the current cell's text is cut: " << text.shown << " of its " << text.whole << " pixels show";
  }
  // The headings stay where they were.
  EXPECT_EQ(view->horizontalHeader()->mapTo(view, QPoint()), QPoint(2 + 81, 2));
  EXPECT_EQ(view->verticalHeader()->mapTo(view, QPoint()), QPoint(2, 2 + 25));
}

// The last record's row, and the blank row below it: 9 rows are seen whole.
constexpr int kLastTop10 = 12 - 9, kLastTop30 = 32 - 9;
// The row the bottom edge cuts: 9 rows and a part show.
constexpr int kCutRow = 10;

const ScrollCase kCases[] = {
    // A click on the price column, which the scroll bar half covers, selects the cell where it is.
    {"click_price_10", 10, [] { Click(4, 1); }, 1, 1},
    {"click_price_30", 30, [] { Click(4, 5); }, 1, 1},
    // A hand that clicks moves a little while the button is down, here near the scroll bar.
    {"click_nudged_at_the_bar_30", 30, [] { NudgedClick(4, 1); }, 1, 1},
    {"click_nudged_at_the_bottom_30", 30, [] { NudgedClick(2, 9); }, 1, 1},
    // So does a click on the row the bottom edge cuts.
    {"click_cut_row_30", 30, [] { Click(2, kCutRow); }, 1, 1},
    // A price reads whole beside the scroll bar: the keys that reach it leave firma in view.
    {"end_10", 10, [] { Key(Qt::Key_End); }, 1, 1, true},
    {"right_to_price_30", 30, [] { for (int i = 0; i < 3; ++i) Key(Qt::Key_Right); }, 1, 1, true},
    {"click_price_then_end_10", 10,
     [] {
       Click(4, 1);
       Key(Qt::Key_End);
     },
     1, 1, true},
    // The longest price, in row 2, would be cut by the scroll bar: the keys that reach it scroll
    // one whole column over.
    {"end_on_the_longest_price_10", 10,
     [] {
       Key(Qt::Key_Down);
       Key(Qt::Key_End);
     },
     1, 2, true},
    {"right_to_the_longest_price_30", 30,
     [] {
       Key(Qt::Key_Down);
       for (int i = 0; i < 3; ++i) Key(Qt::Key_Right);
     },
     1, 2, true},
    {"down_to_the_longest_price_10", 10,
     [] {
       Click(4, 1);
       Key(Qt::Key_Down);
     },
     1, 2, true},
    {"up_to_the_longest_price_10", 10,
     [] {
       Click(4, 3);
       Key(Qt::Key_Up);
     },
     1, 2, true},
    // End on the longest price a click left cut shows all of it.
    {"click_longest_price_then_end_10", 10,
     [] {
       Click(4, 2);
       Key(Qt::Key_End);
     },
     1, 2, true},
    {"to_the_longest_price_then_home_30", 30,
     [] {
       Key(Qt::Key_Down);
       Key(Qt::Key_End);
       Key(Qt::Key_Home);
     },
     1, 1, true},
    // To the bottom: the top row in view starts right under the headings; the blank row's price
    // has no text to cut.
    {"ctrl_end_10", 10, [] { Key(Qt::Key_End, Qt::ControlModifier); }, kLastTop10, 1, true},
    {"ctrl_end_30", 30, [] { Key(Qt::Key_End, Qt::ControlModifier); }, kLastTop30, 1, true},
    {"ctrl_end_then_ctrl_home_30", 30,
     [] {
       Key(Qt::Key_End, Qt::ControlModifier);
       Key(Qt::Key_Home, Qt::ControlModifier);
     },
     1, 1, true},
    {"down_to_bottom_10", 10, [] { for (int i = 0; i < 10; ++i) Key(Qt::Key_Down); }, kLastTop10, 1, true},
    // The row the bottom edge cuts, reached by a key or left current by a click: every key that
    // moves the current cell along it, or onto it, brings it whole into view.
    {"down_to_the_cut_row_30", 30, [] { for (int i = 1; i < kCutRow; ++i) Key(Qt::Key_Down); }, 2, 1, true},
    {"click_cut_row_then_right_30", 30,
     [] {
       Click(2, kCutRow);
       Key(Qt::Key_Right);
     },
     2, 1, true},
    {"click_cut_row_then_left_30", 30,
     [] {
       Click(2, kCutRow);
       Key(Qt::Key_Left);
     },
     2, 1, true},
    {"click_cut_row_then_ctrl_right_30", 30,
     [] {
       Click(2, kCutRow);
       Key(Qt::Key_Right, Qt::ControlModifier);
     },
     2, 1, true},
    {"click_cut_row_then_shift_right_30", 30,
     [] {
       Click(2, kCutRow);
       Key(Qt::Key_Right, Qt::ShiftModifier);
     },
     2, 1, true},
    {"click_cut_row_then_home_30", 30,
     [] {
       Click(2, kCutRow);
       Key(Qt::Key_Home);
     },
     2, 1, true},
    {"click_cut_row_then_end_30", 30,
     [] {
       Click(2, kCutRow);
       Key(Qt::Key_End);
     },
     2, 1, true},
    {"click_row_above_the_cut_row_then_down_30", 30,
     [] {
       Click(2, kCutRow - 1);
       Key(Qt::Key_Down);
     },
     2, 1, true},
    {"page_down_30", 30, [] { Key(Qt::Key_PageDown); }, 2, 1, true},
    {"click_cut_row_then_page_down_30", 30,
     [] {
       Click(2, kCutRow);
       Key(Qt::Key_PageDown);
     },
     kCutRow + 1, 1, true},
    {"wheel_to_bottom_10", 10, [] { Wheel(10); }, kLastTop10, 1},
    {"wheel_to_bottom_30", 30, [] { Wheel(20); }, kLastTop30, 1},
    {"wheel_down_one_30", 30, [] { Wheel(1); }, 4, 1},
    {"ctrl_end_then_click_30", 30,
     [] {
       Key(Qt::Key_End, Qt::ControlModifier);
       Click(2, kLastTop30 + 2);
     },
     kLastTop30, 1},
};

INSTANTIATE_TEST_SUITE_P(Moves, GridScrollTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

}  // namespace
