// The string grid on a real form: its cells, its row count, and what the Qt view behind it shows.

#include <QAbstractItemModel>
#include <QAccessible>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Application.h"
#include "GridAccessible.h"
#include "Testing.h"

namespace {

// Builds a form holding one grid for each test and checks it from two sides: the text read back
// through Cells, and what the Qt model and view behind the grid report. The fixture creates the
// form, looks up its QTableView and that view's model, and deletes the form afterwards. Grid
// coordinates count the fixed row and column while model coordinates leave them out, so grid cell
// (col, row) is model index (row - 1, col - 1). Signals about writes come only when the event loop
// runs, so the tests call processEvents between writing and counting them.
class GridForm : public TForm {
 public:
  explicit GridForm(TComponent* Owner) : TForm(Owner) {}
  // Null until the form is built from Layout, whose entry names this member; SetUp then reads the
  // grid from here.
  TStringGrid* Grid = nullptr;
  // The tests depend on these values: 2 rows at the start, columns of 80 pixels and a vertical
  // scroll bar only.
  static const TFormLayout<GridForm> Layout;
};

// clang-format off
const TFormLayout<GridForm> GridForm::Layout = {
  .Left = 0, .Top = 0, .Width = 500, .Height = 300,
  .Caption = "grid",
  .Color = clBtnFace,
  .Font = {"MS Sans Serif", -11},
  .OnCreate = nullptr,
  .Controls = {
    {.Control = &GridForm::Grid, .Left = 10, .Top = 10, .Width = 409, .Height = 265, .TabOrder = 0,
     .Grid = TGridLayout{.DefaultColWidth = 80, .RowCount = 2, .ScrollBars = ssVertical}},
  },
};
// clang-format on

class GridTest : public testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests use grid_, view_ and
  // model_ without checking for null.
  void SetUp() override {
    Application->CreateForm(form_);
    ASSERT_NE(form_, nullptr);
    grid_ = form_->Grid;
    view_ = qobject_cast<QTableView*>(testing_vcl::WidgetOf(grid_));
    ASSERT_NE(view_, nullptr);
    model_ = view_->model();
  }
  // Runs even when SetUp has failed; deleting a null form_ is harmless. The application must then
  // have no main form, or the next test would start with one left over.
  void TearDown() override {
    delete form_;
    EXPECT_EQ(Application->MainForm(), nullptr);
  }

  // Shows the form with the grid focused and waits until the window is up.
  void ShowForm() {
    // A failed ASSERT leaves only this helper: the test that called it carries on.
    form_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(testing_vcl::WindowOf(form_)));
    QCoreApplication::processEvents();
  }

  // The read happens here, when the proxy that Cells returns is converted to AnsiString, so a cell
  // outside the grid throws from this call.
  AnsiString cell(int col, int row) { return grid_->Cells[col][row]; }
  // The text as the view gets it, asked for by grid coordinates. Cell (2, 0) is horizontal section
  // 1, cell (0, 3) is vertical section 2, and cell (2, 3) is model index (2, 1). The corner would
  // ask for section -1, so callers skip it.
  QString shown(int col, int row) {
    if (row == 0) return model_->headerData(col - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    if (col == 0) return model_->headerData(row - 1, Qt::Vertical, Qt::DisplayRole).toString();
    return model_->data(model_->index(row - 1, col - 1), Qt::DisplayRole).toString();
  }

  // Owned by the fixture and deleted in TearDown; the three pointers below lead into it and must
  // not be used after that.
  GridForm* form_ = nullptr;
  TStringGrid* grid_ = nullptr;
  QTableView* view_ = nullptr;
  QAbstractItemModel* model_ = nullptr;
};

TEST_F(GridTest, CellsReadBackWhatWasWritten) {
  EXPECT_EQ(grid_->RowCount, 2);
  for (int c = 0; c < TStringGrid::ColCount; ++c)
    for (int r = 0; r < 2; ++r) EXPECT_EQ(cell(c, r), "") << c << "," << r;

  grid_->Cells[1][0] = "firma";
  grid_->Cells[0][1] = "1";
  grid_->Cells[2][1] = "барракуда";
  grid_->Cells[4][1] = IntToStr(4000);
  // Copies text from cell to cell. TCell has its own copy assignment for this; the implicit one
  // would only make a temporary proxy point at the other cell and write nothing.
  grid_->Cells[3][1] = grid_->Cells[4][1];
  EXPECT_EQ(cell(1, 0), "firma");
  EXPECT_EQ(cell(0, 1), "1");
  EXPECT_EQ(cell(2, 1), "барракуда");
  EXPECT_EQ(cell(3, 1), "4000");
  EXPECT_EQ(cell(4, 1), "4000");
  // Writing an empty string over text must clear the cell, not leave the old text.
  grid_->Cells[2][1] = "";
  EXPECT_EQ(cell(2, 1), "");
  const std::string long_text(5000, 'x');
  grid_->Cells[1][1] = long_text;
  EXPECT_EQ(cell(1, 1), long_text);
}

TEST_F(GridTest, OutsideTheGridThrows) {
  grid_->Cells[1][1] = "kept";
  // The grid has 5 columns and 2 rows, so column 5 and row 2 are the first ones outside. {4, 2}
  // pairs the last good column with a bad row: both coordinates must be checked.
  const std::vector<std::pair<int, int>> outside = {{-1, 0}, {5, 0}, {0, -1}, {0, 2}, {4, 2}, {1, 1000}};
  for (const auto& [c, r] : outside) {
    SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
    EXPECT_THROW((void)cell(c, r), Exception);
    EXPECT_THROW(grid_->Cells[c][r] = "x", Exception);
  }
  // The count is checked before the model is touched, so a refused value leaves the 2 rows as they
  // were.
  for (int rows : {0, -1, -100}) {
    EXPECT_THROW(grid_->RowCount = rows, Exception) << rows;
    EXPECT_EQ(grid_->RowCount, 2);
  }
  EXPECT_EQ(cell(1, 1), "kept");
}

TEST_F(GridTest, RowCountAddsBlankRowsAndDropsText) {
  for (int c = 0; c < 5; ++c) grid_->Cells[c][1] = "r1c" + std::to_string(c);
  grid_->RowCount = 10;
  EXPECT_EQ(grid_->RowCount, 10);
  // Starts at row 2, since row 1 still holds the text written before the grid grew.
  for (int r = 2; r < 10; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cell(c, r), "") << c << "," << r;
  for (int r = 1; r < 10; ++r)
    for (int c = 0; c < 5; ++c) grid_->Cells[c][r] = "r" + std::to_string(r) + "c" + std::to_string(c);

  // Keeps rows 0 to 2: cell (4, 2) still has its text, and row 3 is the first to throw.
  grid_->RowCount = 3;
  EXPECT_EQ(grid_->RowCount, 3);
  EXPECT_THROW((void)cell(1, 3), Exception);
  EXPECT_EQ(cell(4, 2), "r2c4");

  // Rows 3 to 9 held text before the shrink. They must come back blank, both in the store and in
  // what the view reads.
  grid_->RowCount = 10;
  QCoreApplication::processEvents();
  EXPECT_EQ(model_->rowCount(), 9);
  for (int r = 3; r < 10; ++r) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(cell(c, r), "") << c << "," << r;
      EXPECT_EQ(shown(c, r), "") << c << "," << r;
    }
  }
  // The smallest count allowed: only the fixed row is left. Row 1 is dropped, so it is blank when
  // the count goes back to 2.
  grid_->RowCount = 1;
  EXPECT_EQ(grid_->RowCount, 1);
  grid_->RowCount = 2;
  EXPECT_EQ(cell(1, 1), "");
}

TEST_F(GridTest, ViewHasFixedRowAndColumnAsHeaders) {
  grid_->RowCount = 4;
  // The Cyrillic letter takes two bytes in UTF-8, so the comparison below also covers the
  // conversion to QString.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) grid_->Cells[c][r] = "c" + std::to_string(c) + "r" + std::to_string(r) + " ж";
  QCoreApplication::processEvents();

  EXPECT_EQ(model_->rowCount(), grid_->RowCount - 1);
  EXPECT_EQ(model_->columnCount(), TStringGrid::ColCount - 1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) {
      if (r == 0 && c == 0) continue;  // the corner shows nowhere
      EXPECT_EQ(shown(c, r), QString::fromStdString(cell(c, r))) << c << "," << r;
    }
  EXPECT_FALSE(view_->horizontalHeader()->isHidden());
  EXPECT_FALSE(view_->verticalHeader()->isHidden());

  // A cell written later shows up once the view has heard of it.
  grid_->Cells[2][3] = "later";
  grid_->Cells[0][3] = "3";
  QCoreApplication::processEvents();
  EXPECT_EQ(shown(2, 3), "later");
  EXPECT_EQ(shown(0, 3), "3");
  grid_->RowCount = 7;
  QCoreApplication::processEvents();
  EXPECT_EQ(model_->rowCount(), 6);
  grid_->RowCount = 2;
  QCoreApplication::processEvents();
  EXPECT_EQ(model_->rowCount(), 1);
  // With only the fixed row left the model has no rows at all, which the view must accept.
  grid_->RowCount = 1;
  QCoreApplication::processEvents();
  EXPECT_EQ(model_->rowCount(), 0);
}

TEST_F(GridTest, ColumnsRowsAndScrollBarsAsLaidOut) {
  ShowForm();
  // 29 rows below the heading, at 25 pixels each, need 725 pixels, far more than the grid's height
  // of 265.
  grid_->RowCount = 30;
  QCoreApplication::processEvents();
  EXPECT_EQ(grid_->DefaultColWidth, 80);
  // 80 pixels of cell and one of grid line.
  for (int c = 0; c < model_->columnCount(); ++c) EXPECT_EQ(view_->columnWidth(c), 81) << c;
  EXPECT_EQ(view_->verticalHeader()->width(), 81);
  // The first, second and last of the 29 view rows; 25 is DefaultRowHeight, 24, plus the line.
  for (int r : {0, 1, 28}) EXPECT_EQ(view_->rowHeight(r), 25) << r;
  EXPECT_EQ(view_->horizontalHeader()->height(), 25);
  EXPECT_EQ(grid_->ScrollBars, ssVertical);
  EXPECT_EQ(view_->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(view_->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // 29 rows do not fit in 265 pixels; the bar shows once the view has laid itself out again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view_->verticalScrollBar()->isVisible(); }));

  // Scrolling moves the data rows only; the headers stay where they are.
  const QPoint header_at = view_->horizontalHeader()->mapTo(view_, QPoint(0, 0));
  view_->scrollToBottom();
  QCoreApplication::processEvents();
  EXPECT_GT(view_->verticalScrollBar()->value(), 0);
  EXPECT_EQ(view_->horizontalHeader()->mapTo(view_, QPoint(0, 0)), header_at);
  EXPECT_TRUE(view_->verticalHeader()->isVisible());

  // The fixed column is the view's vertical header, so a new width has to reach both headers: 100
  // + 1 in each.
  grid_->DefaultColWidth = 100;
  for (int c = 0; c < model_->columnCount(); ++c) EXPECT_EQ(view_->columnWidth(c), 101) << c;
  EXPECT_EQ(view_->verticalHeader()->width(), 101);
  grid_->ScrollBars = ssBoth;
  EXPECT_EQ(view_->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  grid_->ScrollBars = ssNone;
  EXPECT_EQ(view_->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view_->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(GridTest, CellsCanBeSelectedButNotEdited) {
  grid_->RowCount = 3;
  grid_->Cells[1][1] = "seagate";
  grid_->Cells[2][2] = "barracuda";
  ShowForm();
  view_->setFocus(Qt::OtherFocusReason);
  const QModelIndex index = model_->index(0, 0);  // cell (1, 1)
  const QPoint at = view_->visualRect(index).center();
  // A click outside the viewport would miss the cell, and the checks after it would say nothing
  // about selection.
  ASSERT_TRUE(view_->viewport()->rect().contains(at));
  EXPECT_FALSE(model_->flags(index) & Qt::ItemIsEditable);
  EXPECT_TRUE(model_->flags(index) & Qt::ItemIsSelectable);

  QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(view_->selectionModel()->isSelected(index));

  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  // An open editor would be a line edit inside the view, holding the focus.
  EXPECT_TRUE(view_->findChildren<QLineEdit*>().isEmpty());
  EXPECT_EQ(testing_vcl::FocusWidget(), view_);

  // Fatal this time, since the key checks below prove nothing if the view does not have the focus.
  ASSERT_EQ(testing_vcl::FocusWidget(), view_);
  QTest::keyClicks(view_, "xyz");
  // F2 and Return, like a double click or plain typing, are usual ways to open an editor in an
  // item view; none of them may do so here.
  testing_vcl::PressKey(Qt::Key_F2);
  testing_vcl::PressKey(Qt::Key_Return);
  QTest::keyClicks(view_, "q");
  QCoreApplication::processEvents();
  EXPECT_TRUE(view_->findChildren<QLineEdit*>().isEmpty());
  EXPECT_EQ(testing_vcl::FocusWidget(), view_);
  EXPECT_EQ(cell(1, 1), "seagate");
  EXPECT_EQ(shown(1, 1), "seagate");

  // Selection reaches across cells with the keyboard too.
  view_->setCurrentIndex(index);
  // Extends the selection from view row 0 to view row 1, which exists because RowCount is 3.
  QTest::keyClick(view_, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_TRUE(view_->selectionModel()->isSelected(model_->index(1, 0)));
}

// What the view is told after writes to one part of the grid: the heading row through the
// horizontal header, the fixed column through the vertical header for exactly the rows written,
// the body through dataChanged; and nothing of the parts not written.
struct Told {
  // Also the start of the texts written, so they differ from case to case.
  const char* name;
  std::vector<std::pair<int, int>> written;  // (col, row)
  bool body;                                 // one dataChanged
  bool headings;                             // one headerDataChanged, horizontal, every column
  // View rows, one less than grid rows: a write to cell (0, 3) is expected as {2, 2}. Empty when
  // the vertical header must hear nothing.
  std::optional<std::pair<int, int>> rows;   // one headerDataChanged, vertical, first to last view row
};

TEST_F(GridTest, ViewIsToldOfWhatWasWrittenAndOfNothingElse) {
  // The change of row count is dealt with before any spy exists, so the signals counted below come
  // from the writes alone.
  grid_->RowCount = 6;
  QCoreApplication::processEvents();
  // Writes are gathered as one span of rows plus a set of columns. Writing fixed cells 4, 2 and 5
  // widens the span to rows 2 to 5, told as view rows 1 to 4, with the unwritten row 3 included.
  // The corner counts as part of the heading row.
  const std::vector<Told> cases = {
      {"one heading", {{2, 0}}, false, true, std::nullopt},
      {"every heading", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, false, true, std::nullopt},
      {"the corner", {{0, 0}}, false, true, std::nullopt},
      {"one row's fixed cell", {{0, 3}}, false, false, std::pair{2, 2}},
      {"the first row's fixed cell", {{0, 1}}, false, false, std::pair{0, 0}},
      {"fixed cells of rows 2 to 5", {{0, 4}, {0, 2}, {0, 5}}, false, false, std::pair{1, 4}},
      {"one body cell", {{2, 3}}, true, false, std::nullopt},
      {"a heading and a body cell", {{4, 0}, {1, 5}}, true, true, std::nullopt},
  };
  for (const Told& c : cases) {
    SCOPED_TRACE(c.name);
    // New spies on each pass, made before the writes, so the counts start from zero.
    QSignalSpy body(model_, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(model_, &QAbstractItemModel::headerDataChanged);
    int n = 0;
    for (const auto& [col, row] : c.written) grid_->Cells[col][row] = std::string(c.name) + std::to_string(n++);
    // The flush posted by the first write runs here; until then the spies have nothing to count.
    QCoreApplication::processEvents();

    EXPECT_EQ(body.count(), c.body ? 1 : 0);
    std::vector<std::tuple<int, int, int>> horizontal, vertical;  // orientation's sections told of
    // The signal's arguments are the orientation, the first section and the last.
    for (const QList<QVariant>& signal : headers) {
      auto& told = signal[0].value<Qt::Orientation>() == Qt::Horizontal ? horizontal : vertical;
      told.emplace_back(signal[0].toInt(), signal[1].toInt(), signal[2].toInt());
    }
    if (c.headings) {
      // Fatal, because the next lines read element 0.
      ASSERT_EQ(horizontal.size(), 1u);
      EXPECT_EQ(std::get<1>(horizontal[0]), 0);
      // ColCount - 2 is 3, the last of the four view columns.
      EXPECT_EQ(std::get<2>(horizontal[0]), TStringGrid::ColCount - 2);
    } else {
      EXPECT_TRUE(horizontal.empty());
    }
    if (c.rows) {
      ASSERT_EQ(vertical.size(), 1u);
      EXPECT_EQ(std::get<1>(vertical[0]), c.rows->first);
      EXPECT_EQ(std::get<2>(vertical[0]), c.rows->second);
    } else {
      EXPECT_TRUE(vertical.empty());
    }
    // And what the view reads then is what was written.
    n = 0;
    for (const auto& [col, row] : c.written) {
      // n is counted up before the corner is skipped, so the texts stay in step with those of the
      // writing loop.
      const std::string text = c.name + std::to_string(n++);
      if (col == 0 && row == 0) continue;  // the corner shows nowhere
      EXPECT_EQ(shown(col, row), QString::fromStdString(text));
    }
  }
}

// A listing writes the same rows after every command, so a row written in one batch is written
// again in the next, and a row's fixed cell may come before its body cells: the view is told of
// every batch's body writes all the same. Short texts, so that a row stays inline, but for a fixed
// cell long enough to take its row to the heap between two body writes of the row.
TEST_F(GridTest, ViewIsToldOfRowsWrittenAgain) {
  grid_->RowCount = 6;
  QCoreApplication::processEvents();
  struct Write {
    int col, row;
    const char* text;
  };
  struct Batch {
    const char* name;
    std::vector<Write> written;
    std::optional<std::pair<int, int>> rows;  // one headerDataChanged, vertical, first to last view row
  };
  const std::vector<Batch> batches = {
      {"a body cell", {{2, 3, "a"}}, std::nullopt},
      {"another cell of its row", {{3, 3, "b"}}, std::nullopt},
      {"the same cell again", {{3, 3, "c"}}, std::nullopt},
      {"a row's fixed cell, then a body cell of it", {{0, 4, "4"}, {2, 4, "d"}}, std::pair{3, 3}},
      {"a body cell, its row's fixed cell, another body cell", {{1, 2, "e"}, {0, 2, "2"}, {4, 2, "f"}},
       std::pair{1, 1}},
      {"a body cell, a fixed cell that takes the row to the heap, another body cell",
       {{1, 5, "g"}, {0, 5, "a fixed cell of sixty bytes, more than a row holds inline......"}, {2, 5, "h"}},
       std::pair{4, 4}},
  };
  for (const Batch& b : batches) {
    SCOPED_TRACE(b.name);
    QSignalSpy body(model_, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(model_, &QAbstractItemModel::headerDataChanged);
    for (const Write& w : b.written) grid_->Cells[w.col][w.row] = w.text;
    QCoreApplication::processEvents();

    EXPECT_EQ(body.count(), 1);
    ASSERT_EQ(headers.count(), b.rows ? 1 : 0);
    if (b.rows) {
      EXPECT_EQ(headers[0][0].value<Qt::Orientation>(), Qt::Vertical);
      EXPECT_EQ(headers[0][1].toInt(), b.rows->first);
      EXPECT_EQ(headers[0][2].toInt(), b.rows->second);
    }
    for (const Write& w : b.written) EXPECT_EQ(shown(w.col, w.row), QString(w.text));
  }
}

// Rewriting every row, as the form does after each command, tells the view once, not per cell.
TEST_F(GridTest, RewriteOfManyRowsIsOneChangeForTheView) {
  constexpr int kRows = 2000;
  grid_->RowCount = kRows + 1;
  QCoreApplication::processEvents();
  QSignalSpy changed(model_, &QAbstractItemModel::dataChanged);
  QSignalSpy header_changed(model_, &QAbstractItemModel::headerDataChanged);

  // The second round shows that a flush leaves the model ready to post another: were flush_posted_
  // still set, later writes would never be told.
  for (int batch = 0; batch < 2; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    changed.clear();
    header_changed.clear();
    // Blanks the cells first, so the body cells are written twice within one batch, and still only
    // one change may be told.
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c < 5; ++c) grid_->Cells[c][r] = "";
    for (int r = 1; r <= kRows; ++r) {
      grid_->Cells[0][r] = IntToStr(r);
      // The batch number makes the second round's texts differ: row 2000, column 3 reads 20003,
      // then 20004.
      for (int c = 1; c < 5; ++c) grid_->Cells[c][r] = IntToStr(r * 10 + c + batch);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    const auto top_left = changed[0][0].value<QModelIndex>();
    const auto bottom_right = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(top_left.row(), 0);
    EXPECT_EQ(top_left.column(), 0);
    // One range covers the whole body, from (0, 0) to view row 1999 and view column 3.
    EXPECT_EQ(bottom_right.row(), kRows - 1);
    EXPECT_EQ(bottom_right.column(), 3);
    EXPECT_EQ(header_changed.count(), 1);  // the fixed column of every row, at once
    EXPECT_EQ(shown(3, kRows), QString::number(kRows * 10 + 3 + batch));
  }

  // Writes followed by a shrink in the same batch: the view never hears of a row it no longer has.
  int stale = 0;
  const auto check = QObject::connect(model_, &QAbstractItemModel::dataChanged,
                                      [&](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                                        // Tested while the signal is being sent, against the row
                                        // count the model has at that moment. An index made for a
                                        // dropped row would be invalid, so that counts as stale
                                        // too.
                                        if (!top_left.isValid() || !bottom_right.isValid() ||
                                            bottom_right.row() >= model_->rowCount())
                                          ++stale;
                                      });
  // Stretches the noted span to grid row 2000, which the shrink to 2 rows then drops before the
  // flush runs.
  grid_->Cells[1][kRows] = "gone";
  grid_->Cells[1][1] = "kept";
  grid_->RowCount = 2;
  QCoreApplication::processEvents();
  // The lambda refers to the local stale, while the model lives on until TearDown, so the
  // connection must end within this test.
  QObject::disconnect(check);
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(shown(1, 1), "kept");
  EXPECT_EQ(model_->rowCount(), 1);
}

// What the grid tells a screen reader, as the toolkit's bridge would get it: a screen reader's
// library keeps the states it has read of a cell until told they change, and a table's row count
// until its children change.
struct Heard {
  QAccessible::Event type;
  QAccessible::Role role;
  int row, column;  // -1 in the headings' row or the row headers' column
  bool valid;
  bool operator==(const Heard&) const = default;
  friend void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{event " << h.type << ", role " << h.role << ", " << h.row << ", " << h.column
        << (h.valid ? "" : ", gone") << "}";
  }
};
std::vector<Heard> heard;

void Hear(QAccessibleEvent* event) {
  QAccessibleInterface* a = event->accessibleInterface();
  QAccessibleInterface* table = a == nullptr ? nullptr : a->parent();
  if (table == nullptr || table->tableInterface() == nullptr) {
    heard.push_back({event->type(), QAccessible::NoRole, -2, -2, false});
    return;
  }
  const int columns = table->tableInterface()->columnCount() + 1;
  const int index = table->indexOfChild(a);
  heard.push_back({event->type(), a->role(), index / columns - 1, index % columns - 1, a->isValid()});
}

class GridHeardTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid_->RowCount = 21;
    for (int row = 1; row < 21; ++row) grid_->Cells[1][row] = "r" + std::to_string(row);
    testing_vcl::WindowOf(form_)->show();
    QCoreApplication::processEvents();
    // As a screen reader first reads the grid.
    table_ = QAccessible::queryAccessibleInterface(view_);
    ASSERT_NE(table_->tableInterface(), nullptr);
    heard.clear();
    vcl::internal::WatchGridEvents(&Hear);
  }
  void TearDown() override {
    vcl::internal::WatchGridEvents(nullptr);
    GridTest::TearDown();
  }
  static std::vector<Heard> Of(QAccessible::Event type) {
    std::vector<Heard> of;
    for (const Heard& h : heard)
      if (h.type == type) of.push_back(h);
    return of;
  }
  // Row by row, the columns told of, the row header's (-1) first; every one a cell still there.
  static std::map<int, std::vector<int>> Rows(const std::vector<Heard>& events) {
    std::map<int, std::vector<int>> rows;
    for (const Heard& h : events) {
      EXPECT_TRUE(h.valid) << testing::PrintToString(h);
      rows[h.row].push_back(h.column);
    }
    return rows;
  }
  // On a failure: every event heard, and whether the grid still reads through the table read first
  // (a table made again would have lost what it was told).
  std::string AllHeard() const {
    const bool same = QAccessible::queryAccessibleInterface(view_) == table_;
    return "heard " + testing::PrintToString(heard) + (same ? "" : "; the grid now reads through another table");
  }
  QAccessibleInterface* table_ = nullptr;
};

// Scrolled to the bottom and back, as by the scroll bar: the rows that leave the cells' area are
// hidden, each cell and its row header, the one that goes behind the headings too; those that
// come into it are shown; the headings stay. As they are told, so they read.
TEST_F(GridHeardTest, CellsLeavingAndEnteringTheViewAreHiddenAndShown) {
  QScrollBar* bar = view_->verticalScrollBar();
  auto in_view = [this] {
    const int bottom = view_->rowAt(view_->viewport()->height() - 1);
    return std::pair(view_->rowAt(0), bottom < 0 ? model_->rowCount() - 1 : bottom);
  };
  const auto [top, bottom] = in_view();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  const auto [new_top, new_bottom] = in_view();
  ASSERT_GT(new_top, bottom) << "the grid did not scroll by more than its rows in view";
  const std::vector<int> whole_row = {-1, 0, 1, 2, 3};
  std::map<int, std::vector<int>> left, came;
  for (int r = top; r <= bottom; ++r) left[r] = whole_row;
  for (int r = new_top; r <= new_bottom; ++r) came[r] = whole_row;
  EXPECT_EQ(Rows(Of(QAccessible::ObjectHide)), left);
  EXPECT_EQ(Rows(Of(QAccessible::ObjectShow)), came);
  for (int r = 0; r < model_->rowCount(); ++r) {
    const bool out = r < new_top || r > new_bottom;
    EXPECT_EQ(table_->tableInterface()->cellAt(r, 1)->state().invisible, out) << "row " << r;
    EXPECT_EQ(table_->child((r + 1) * 5)->state().invisible, out) << "row header " << r;
  }
  // The row just above the first in view is behind the headings, inside the view.
  const QRect behind = table_->tableInterface()->cellAt(new_top - 1, 1)->rect();
  EXPECT_TRUE(QRect(view_->mapToGlobal(QPoint()), view_->size()).intersects(behind));

  heard.clear();
  bar->setValue(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(Rows(Of(QAccessible::ObjectShow)), left);
  EXPECT_EQ(Rows(Of(QAccessible::ObjectHide)), came);
}

// A row added or removed is told as a new child of the table, through a cell that is there, so
// that the screen reader can ask for it: the new row's first, or after a removal the last row's.
TEST_F(GridHeardTest, RowsAddedAndRemovedAreToldThroughACellThatIsThere) {
  grid_->RowCount = 22;
  EXPECT_EQ(Of(QAccessible::ObjectCreated), (std::vector<Heard>{{QAccessible::ObjectCreated, QAccessible::Cell, 20, 0, true}}))
      << AllHeard();
  heard.clear();
  grid_->RowCount = 5;
  EXPECT_EQ(Of(QAccessible::ObjectCreated), (std::vector<Heard>{{QAccessible::ObjectCreated, QAccessible::Cell, 3, 0, true}}))
      << AllHeard();
  for (const Heard& h : heard) EXPECT_TRUE(h.valid) << testing::PrintToString(h);
  EXPECT_EQ(table_->tableInterface()->rowCount(), 4);
  EXPECT_EQ(table_->childCount(), 5 * 5);
}

}  // namespace
