// Copying from the grid, by the keys and by its menu: Ctrl+C puts the selected block on the
// clipboard as tab-separated lines, Ctrl+A selects the records (not the blank row a listing keeps
// below them), and the grid's context menu offers both, in Qt's own words, which Qt's Russian
// translations give in Russian. Real key and mouse events; the clipboard read back in-process.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <string>
#include <vector>

#include "Unit1_test_support.h"

namespace {

using testing_vcl::WidgetOf;
using testing_vcl::WindowOf;

QTableView* View() { return qobject_cast<QTableView*>(WidgetOf(Form1->StringGrid1)); }

// The cell at grid column col, row row (both from 1), as the view knows it.
QModelIndex Cell(int col, int row) { return View()->model()->index(row - 1, col - 1); }

// A mouse click on the cell, through the window, as the window system delivers it.
void ClickCell(int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
  QTableView* view = View();
  const QPoint at = view->viewport()->mapTo(WindowOf(Form1), view->visualRect(Cell(col, row)).center());
  QTest::mouseClick(WindowOf(Form1)->windowHandle(), button, modifiers, at);
}

void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(View(), Qt::Key(key), modifiers); }

// The grid's menu, opened by a right click on the cell: the popup that shows then, or null.
QMenu* MenuAt(int col, int row) {
  ClickCell(col, row, Qt::NoModifier, Qt::RightButton);
  if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2000))
    return nullptr;
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The menu's entries as they read, without the key shown after a tab.
std::vector<QString> Entries(QMenu* menu) {
  std::vector<QString> entries;
  for (QAction* a : menu->actions()) entries.push_back(a->text().section(QLatin1Char('\t'), 0, 0));
  return entries;
}

// Chooses the entry of the menu that reads text, with a click, and waits for the menu to close.
void Choose(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text().section(QLatin1Char('\t'), 0, 0) == text) {
      ASSERT_TRUE(a->isEnabled()) << text.toStdString();
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
      ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
      return;
    }
  FAIL() << "no entry " << text.toStdString();
}

// The selected cells, as "col,row" from 1, row by row.
std::vector<std::string> Selected() {
  std::vector<std::string> cells;
  QTableView* view = View();
  for (int r = 0; r < view->model()->rowCount(); ++r)
    for (int c = 0; c < view->model()->columnCount(); ++c)
      if (view->selectionModel()->isSelected(view->model()->index(r, c)))
        cells.push_back(std::to_string(c + 1) + "," + std::to_string(r + 1));
  return cells;
}

// Every cell of rows first..last, columns 1 to 4.
std::vector<std::string> Rows(int first, int last) {
  std::vector<std::string> cells;
  for (int r = first; r <= last; ++r)
    for (int c = 1; c <= 4; ++c) cells.push_back(std::to_string(c) + "," + std::to_string(r));
  return cells;
}

const QString kAll = QStringLiteral(
    "seagate\tbarracuda\t80\t4000\n"
    "WD\tCaviar\t250\t2500\n"
    "Хитачи\tДеск\t500\t-100");

struct CopyCase {
  const char* name;
  std::function<void()> act;  // on the grid listing kSeagate, kWd, kHitachi and a blank row, focused
  QString copied;             // what the clipboard then holds
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
};

class GridCopyTest : public FormTest, public ::testing::WithParamInterface<CopyCase> {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    for (const Disk& d : {kSeagate, kWd, kHitachi}) Add(d);
    ASSERT_EQ(Listed().size(), 3u);
    View()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(testing_vcl::FocusWidget(), View());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }
};

TEST_P(GridCopyTest, CopiesTheSelectedBlock) {
  GetParam().act();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), GetParam().copied);
}

const CopyCase kCopyCases[] = {
    {"one_cell", [] { ClickCell(2, 1); Key(Qt::Key_C, Qt::ControlModifier); }, "barracuda"},
    {"one_cell_by_ctrl_insert", [] { ClickCell(4, 3); Key(Qt::Key_Insert, Qt::ControlModifier); }, "-100"},
    {"shift_down", [] { ClickCell(1, 1); Key(Qt::Key_Down, Qt::ShiftModifier); Key(Qt::Key_C, Qt::ControlModifier); },
     "seagate\nWD"},
    {"shift_click_block",
     [] {
       ClickCell(2, 1);
       ClickCell(3, 2, Qt::ShiftModifier);
       Key(Qt::Key_C, Qt::ControlModifier);
     },
     "barracuda\t80\nCaviar\t250"},
    // Into the blank row: its cells are copied blank, nothing between the tabs.
    {"into_the_blank_row",
     [] {
       ClickCell(3, 3);
       ClickCell(4, 4, Qt::ShiftModifier);
       Key(Qt::Key_C, Qt::ControlModifier);
     },
     "500\t-100\n\t"},
    {"ctrl_a", [] { Key(Qt::Key_A, Qt::ControlModifier); Key(Qt::Key_C, Qt::ControlModifier); }, kAll},
    // With nothing selected, as when the grid has just taken the focus: the current cell.
    {"nothing_selected",
     [] {
       View()->selectionModel()->setCurrentIndex(Cell(1, 2), QItemSelectionModel::Clear);
       Key(Qt::Key_C, Qt::ControlModifier);
     },
     "WD"},
    {"menu_copy",
     [] {
       ClickCell(1, 2);
       ClickCell(2, 3, Qt::ShiftModifier);
       QMenu* menu = MenuAt(2, 2);  // within the selection, which stays as it is
       ASSERT_NE(menu, nullptr);
       Choose(menu, QStringLiteral("&Copy"));
     },
     "WD\tCaviar\nХитачи\tДеск"},
    {"menu_select_all_then_copy",
     [] {
       QMenu* menu = MenuAt(3, 2);
       ASSERT_NE(menu, nullptr);
       Choose(menu, QStringLiteral("Select All"));
       menu = MenuAt(3, 2);
       ASSERT_NE(menu, nullptr);
       Choose(menu, QStringLiteral("&Copy"));
     },
     kAll},
};

INSTANTIATE_TEST_SUITE_P(Copy, GridCopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// Ctrl+A selects the records, every cell of them, and not the blank row below; the current cell
// stays where it was. With no record, nothing.
TEST_F(FormTest, GridCtrlASelectsTheRecords) {
  View()->setFocus(Qt::OtherFocusReason);
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), std::vector<std::string>{});
  for (const Disk& d : {kSeagate, kWd}) Add(d);
  View()->setFocus(Qt::OtherFocusReason);
  ClickCell(2, 3);  // the blank row
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), Rows(1, 2));
  EXPECT_EQ(View()->currentIndex(), Cell(2, 3));
}

// The menu reads as Qt's own menus do: in English without translations, in Russian with Qt's.
TEST_F(FormTest, GridMenuInTheUsersLanguage) {
  Add(kSeagate);
  QMenu* menu = MenuAt(1, 1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Entries(menu), (std::vector<QString>{"&Copy", "Select All"}));
  menu->close();

  QTranslator qt;
  const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
  ASSERT_TRUE(qt.load(catalogue)) << catalogue.toStdString() << " (package qt6-translations-l10n)";
  ASSERT_TRUE(QCoreApplication::installTranslator(&qt));
  menu = MenuAt(1, 1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Entries(menu), (std::vector<QString>{"&Копировать", "Выделить всё"}));
  // The keys shown beside them are the ones that do the same.
  EXPECT_EQ(menu->actions()[0]->text().section(QLatin1Char('\t'), 1), QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
  menu->close();
  QCoreApplication::removeTranslator(&qt);
}

// By the keyboard's menu key the menu opens at the current cell, wherever the pointer is. The
// window system tells of that key as a menu request from the keyboard at the pointer (X does;
// the offscreen platform has no such key), sent here as the window delivers it.
TEST_F(FormTest, GridMenuByTheKeyboardOpensAtTheCurrentCell) {
  Add(kSeagate);
  View()->setFocus(Qt::OtherFocusReason);
  ClickCell(3, 1);
  const QPoint pointer = WindowOf(Form1)->mapToGlobal(QPoint(5, 5));
  QContextMenuEvent request(QContextMenuEvent::Keyboard, View()->mapFromGlobal(pointer), pointer);
  QApplication::sendEvent(View(), &request);
  ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2000));
  QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  const QRect cell(View()->viewport()->mapToGlobal(View()->visualRect(Cell(3, 1)).topLeft()), View()->visualRect(Cell(3, 1)).size());
  EXPECT_TRUE(cell.contains(menu->pos())) << "the menu at " << menu->pos().x() << "," << menu->pos().y();
  menu->close();
}

}  // namespace
