// The window as assistive technology reads it through Qt's accessibility interfaces: every control
// named, each field named by the label above it, the grid's headings and cells readable; and every
// command reachable from the keyboard alone.

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Unit1_test_support.h"

namespace {

using testing_vcl::WidgetOf;

QAccessibleInterface* Accessible(const TControl* control) {
  return QAccessible::queryAccessibleInterface(WidgetOf(control));
}

QString Name(QAccessibleInterface* a) { return a->text(QAccessible::Name); }

// The grid as a screen reader reads it now. The offscreen platform runs no accessibility bridge,
// so the view sends no change events and its interface keeps cells of rows that are gone: drop it
// and ask again, as a bridge would after the events.
QAccessibleInterface* FreshGrid() {
  QCoreApplication::processEvents();  // the grid tells its view of writes on the next loop pass
  QWidget* view = WidgetOf(Form1->StringGrid1);
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(view)));
  return QAccessible::queryAccessibleInterface(view);
}

TEST_F(FormTest, EveryControlHasARoleAndAName) {
  for (const ControlRow& n : Controls()) {
    SCOPED_TRACE(n.name);
    QAccessibleInterface* a = Accessible(n.control());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), n.role);
    EXPECT_EQ(Name(a), QString::fromStdString(n.accessible_name));
    // A field's label is its label relation too, which is how a screen reader finds it.
    const auto labels = a->relations(QAccessible::Label);
    if (n.label) {
      ASSERT_EQ(labels.size(), 1);
      EXPECT_EQ(labels[0].first->object(), WidgetOf(n.label()));
      EXPECT_EQ(n.label()->FocusControl, n.control());
    } else {
      EXPECT_TRUE(labels.isEmpty());
    }
  }
  // The window is the parent of them all: nothing is left out of the tree.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(testing_vcl::WindowOf(Form1));
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(Name(window), "Form1");
  EXPECT_EQ(window->childCount(), static_cast<int>(Controls().size()));
  for (const ControlRow& n : Controls()) EXPECT_GE(window->indexOfChild(Accessible(n.control())), 0) << n.name;
}

TEST_F(FormTest, NamesFollowCaptionsAndFieldsShowWhatIsTyped) {
  testing_vcl::Type(Form1->Edit1, "Хитачи");
  EXPECT_EQ(Accessible(Form1->Edit1)->text(QAccessible::Value), "Хитачи");
  EXPECT_EQ(Name(Accessible(Form1->Edit1)), "фирма");

  testing_vcl::Click(Form1->Button4);  // the status line says the queue is empty
  EXPECT_EQ(Name(Accessible(Form1->Label9)), "ochered pusta");
  Search("123");
  EXPECT_EQ(Name(Accessible(Form1->Label6)), "net");
  EXPECT_EQ(Name(Accessible(Form1->Label7)), "takogo");
  EXPECT_EQ(Name(Accessible(Form1->Label8)), "vinta");

  // The name is the label's caption as it is now.
  Form1->Label1->Caption = "фирма-изготовитель";
  EXPECT_EQ(Name(Accessible(Form1->Edit1)), "фирма-изготовитель");
}

TEST_F(FormTest, LabelForgetsItsFocusControlOnceThatIsGone) {
  Form1->Label2->FocusControl = nullptr;
  EXPECT_EQ(Name(Accessible(Form1->Edit2)), "");
  Form1->Label2->FocusControl = Form1->Edit2;
  EXPECT_EQ(Name(Accessible(Form1->Edit2)), "марка");

  delete Form1->Edit1;
  Form1->Edit1 = nullptr;
  EXPECT_EQ(static_cast<TControl*>(Form1->Label1->FocusControl), nullptr);
}

TEST_F(FormTest, GridShowsItsHeadingsAndCells) {
  Add("Сигейт", "Баракуда", "80", "4500");
  Add("WD", "Caviar", "250", "2500");
  const std::vector<std::vector<std::string>> shown = {
      {"Сигейт", "Баракуда", "80", "4500"}, {"WD", "Caviar", "250", "2500"}, {"", "", "", ""}};

  QAccessibleTableInterface* table = FreshGrid()->tableInterface();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columnCount(), 4);
  ASSERT_EQ(table->rowCount(), 3);
  // The view shows the grid's columns 1 to 4; column 0 and row 0 are its headers.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(table->columnDescription(c), kHeadings[c + 1]) << "column " << c;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
      QAccessibleInterface* cell = table->cellAt(r, c);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(Name(cell), QString::fromStdString(shown[r][c]));
      // Each cell knows its heading, so a screen reader can say "marka: Баракуда".
      const auto header = cell->tableCellInterface()->columnHeaderCells();
      ASSERT_EQ(header.size(), 1);
      EXPECT_EQ(Name(header[0]), kHeadings[c + 1]);
      // Qt makes a new header cell on every call and keeps no hold of it; hand it to its cache
      // so that it is deleted.
      QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(header[0]));
    }
  }

  testing_vcl::Click(Form1->Button2);  // the front record goes
  table = FreshGrid()->tableInterface();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(Name(table->cellAt(0, 0)), "WD");
  EXPECT_EQ(Name(table->cellAt(1, 3)), "");
}

// Scrolled to its last rows, the grid's cells and row headers out of the cells' area are neither
// showing nor visible, those behind the heading row too (they are inside the view), and those in
// it are: a screen reader's review of the screen reads only what is seen.
TEST_F(FormTest, GridCellsOutOfViewAreNotShowing) {
  for (int i = 0; i < 12; ++i) Add(kSeagate);
  auto* view = qobject_cast<QTableView*>(WidgetOf(Form1->StringGrid1));
  view->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::processEvents();
  ASSERT_GT(view->rowAt(0), 1) << "the grid did not scroll";
  QAccessibleInterface* grid = FreshGrid();
  QAccessibleTableInterface* table = grid->tableInterface();
  const QRect port(view->viewport()->mapToGlobal(QPoint()), view->viewport()->size());
  const QRect whole(view->mapToGlobal(QPoint()), view->size());
  int behind_headings = 0;
  for (int r = 0; r < table->rowCount(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    QAccessibleInterface* cell = table->cellAt(r, 0);
    ASSERT_NE(cell, nullptr);
    const bool seen = cell->rect().intersects(port);
    if (!seen && cell->rect().intersects(whole)) ++behind_headings;
    EXPECT_EQ(cell->state().invisible, !seen);
    EXPECT_EQ(cell->state().offscreen, !seen);
    const auto header = cell->tableCellInterface()->rowHeaderCells();
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0]->state().invisible, !seen);
    EXPECT_EQ(Name(header[0]), QString::number(r + 1));
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(header[0]));
  }
  EXPECT_GE(behind_headings, 1);

  // The first and last cells in view, as a screen reader looks for them: just inside the
  // table's corners, on its frame.
  const QRect frame = grid->rect();
  QAccessibleInterface* first = grid->childAt(frame.left() + 1, frame.top() + 1);
  QAccessibleInterface* last = grid->childAt(frame.right() - 1, frame.bottom() - 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(first->tableCellInterface(), nullptr);
  ASSERT_NE(last->tableCellInterface(), nullptr);
  EXPECT_EQ(first->tableCellInterface()->rowIndex(), view->rowAt(0));
  EXPECT_EQ(first->tableCellInterface()->columnIndex(), 0);
  EXPECT_EQ(last->tableCellInterface()->rowIndex(), table->rowCount() - 1);
  EXPECT_EQ(last->tableCellInterface()->columnIndex(), view->columnAt(view->viewport()->width() - 1));
  // A point on a cell is that cell, on a heading that heading.
  const QRect cell = table->cellAt(view->rowAt(0), 1)->rect();
  EXPECT_EQ(grid->childAt(cell.center().x(), cell.center().y()), table->cellAt(view->rowAt(0), 1));
  QHeaderView* top = view->horizontalHeader();
  const QPoint heading = top->mapToGlobal(QPoint(top->sectionViewportPosition(1) + 5, 5));
  QAccessibleInterface* at_heading = grid->childAt(heading.x(), heading.y());
  ASSERT_NE(at_heading, nullptr);
  EXPECT_EQ(at_heading->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(Name(at_heading), kHeadings[2]);
}

// A cell is a place in the grid: the one a screen reader holds stays while records come and go,
// and the cells of rows that are gone are dropped, with the grid's children as the toolkit lays
// them out (the current cell is named by that index).
TEST_F(FormTest, GridCellsKeepTheirPlaceAsRowsComeAndGo) {
  Add(kSeagate);
  Add(kWd);
  QAccessibleInterface* grid = FreshGrid();
  QAccessibleTableInterface* table = grid->tableInterface();
  ASSERT_EQ(table->rowCount(), 3);
  const QAccessible::Id held = QAccessible::uniqueId(table->cellAt(0, 1));
  const QAccessible::Id dropped = QAccessible::uniqueId(table->cellAt(2, 1));
  EXPECT_EQ(grid->childCount(), 4 * 5);
  EXPECT_EQ(grid->indexOfChild(table->cellAt(1, 2)), 2 * 5 + 3);
  EXPECT_EQ(grid->child(2 * 5 + 3), table->cellAt(1, 2));
  EXPECT_EQ(grid->child(0)->role(), QAccessible::Pane);
  EXPECT_EQ(grid->child(1)->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(grid->child(5)->role(), QAccessible::RowHeader);

  testing_vcl::Click(Form1->Button2);
  QCoreApplication::processEvents();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(QAccessible::uniqueId(table->cellAt(0, 1)), held);
  EXPECT_EQ(Name(table->cellAt(0, 1)), "Caviar");
  EXPECT_EQ(QAccessible::accessibleInterface(dropped), nullptr);
  EXPECT_EQ(grid->childCount(), 3 * 5);
}

// A record typed from the keyboard alone, where the window opens: Tab to the first field, each text
// typed into whatever field has the focus and Tab on to the next, Shift+Tab back to "добавить",
// Space. The texts land in the fields in the order of the Tab chain, and the record is added.
TEST_F(FormTest, RecordTypedWithTheKeyboardAloneIsAdded) {
  ASSERT_EQ(testing_vcl::FocusWidget(), WidgetOf(Form1->StringGrid1));
  testing_vcl::PressKey(Qt::Key_Tab);
  testing_vcl::PressKey(Qt::Key_Tab);
  for (const char* text : {"WD", "Caviar", "250", "2500"}) {
    QWidget* field = testing_vcl::FocusWidget();
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    testing_vcl::PressKey(Qt::Key_Tab);
  }
  for (int i = 0; i < 5; ++i) testing_vcl::PressKey(Qt::Key_Backtab);
  ASSERT_EQ(testing_vcl::FocusWidget(), WidgetOf(Form1->Button1));
  testing_vcl::PressKey(Qt::Key_Space);
  EXPECT_TRUE(errors_.messages().empty());
  EXPECT_EQ(Held(), std::deque<Disk>{kWd});
  ExpectShows({kWd}, 3);
}

// Tab from the grid, where the window starts, to the button, then Space, Return or keypad Enter:
// the command runs.
struct SpaceCase;

struct KeyToPress {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  friend void PrintTo(const KeyToPress& k, std::ostream* os) { *os << k.name; }
};
const KeyToPress kPressKeys[] = {
    {"space", Qt::Key_Space, Qt::NoModifier},
    {"return", Qt::Key_Return, Qt::NoModifier},
    {"keypad_enter", Qt::Key_Enter, Qt::KeypadModifier},
};

class SpaceTest : public FormTest, public ::testing::WithParamInterface<std::tuple<SpaceCase, KeyToPress>> {
 public:
  using FormTest::Add;
  using FormTest::Held;
  using FormTest::ResultText;
};

struct SpaceCase {
  const char* name;
  int tabs;  // Tab presses from the grid to the button
  std::function<TButton*()> button;
  std::function<void(SpaceTest&)> before;
  std::function<void()> check;
  friend void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }
};


TEST_P(SpaceTest, KeyOnTheFocusedButtonRunsItsCommand) {
  const auto& [c, key] = GetParam();
  c.before(*this);
  errors_.clear();
  WidgetOf(Form1->StringGrid1)->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < c.tabs; ++i) testing_vcl::PressKey(Qt::Key_Tab);
  ASSERT_EQ(testing_vcl::FocusWidget(), WidgetOf(c.button()));
  QTest::keyClick(testing_vcl::FocusWidget(), key.key, key.modifiers);
  c.check();
  EXPECT_TRUE(errors_.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SpaceTest,
    ::testing::Combine(::testing::Values(
        SpaceCase{"dobavit", 1, [] { return Form1->Button1; }, [](SpaceTest&) {},
                  [] { EXPECT_EQ(SpaceTest::Held(), std::deque<Disk>{kSeagate}); }},
        SpaceCase{"udalit", 6, [] { return Form1->Button2; },
                  [](SpaceTest& t) {
                    t.Add(kSeagate);
                    t.Add(kWd);
                  },
                  [] { EXPECT_EQ(SpaceTest::Held(), std::deque<Disk>{kWd}); }},
        SpaceCase{"poisk", 7, [] { return Form1->Button3; },
                  [](SpaceTest& t) {
                    t.Add(kWd);
                    testing_vcl::Type(Form1->Edit5, "2500");
                  },
                  [] { EXPECT_EQ(SpaceTest::ResultText(), "WD|Caviar|250"); }},
        SpaceCase{"ochistit", 9, [] { return Form1->Button4; },
                  [](SpaceTest& t) {
                    t.Add(kSeagate);
                    t.Add(kWd);
                  },
                  [] {
                    EXPECT_TRUE(SpaceTest::Held().empty());
                    EXPECT_EQ(Form1->StringGrid1->RowCount, 2);
                  }},
        SpaceCase{"vyhod", 10, [] { return Form1->Button5; }, [](SpaceTest&) {},
                  [] { EXPECT_FALSE(testing_vcl::WindowOf(Form1)->isVisible()); }}),
                       ::testing::ValuesIn(kPressKeys)),
    [](const ::testing::TestParamInfo<std::tuple<SpaceCase, KeyToPress>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// What a screen reader is told after each command: the notice's name, shown anew, or nothing.
class NoticeTest;
struct NoticeCase {
  const char* name;
  std::function<void(NoticeTest&)> command;
  const char* said;  // null: nothing new
};

class NoticeTest : public FormTest, public ::testing::WithParamInterface<NoticeCase> {
 public:
  using FormTest::Add;
  using FormTest::Search;
};

QAccessibleInterface* Notice() {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(testing_vcl::WindowOf(Form1));
  for (int i = 0; i < window->childCount(); ++i)
    if (window->child(i)->role() == QAccessible::Notification && !window->child(i)->state().invisible)
      return window->child(i);  // an old one is hidden until the event loop takes it away
  return nullptr;
}

TEST_P(NoticeTest, EachCommandSaysItsAnswerOnceAndShowsNothingNew) {
  Add(kSeagate);
  // By the id the bridge names it with: a new notice may take the place the last one freed.
  const QAccessible::Id before = QAccessible::uniqueId(Notice());
  const QRect shown = testing_vcl::WindowOf(Form1)->childrenRect();
  GetParam().command(*this);
  QAccessibleInterface* notice = Notice();
  ASSERT_NE(notice, nullptr);
  // Each thing said is a new notice, the one before gone: a screen reader reads it as it shows.
  if (GetParam().said == nullptr) {
    EXPECT_EQ(QAccessible::uniqueId(notice), before) << Name(notice).toStdString();
  } else {
    EXPECT_NE(QAccessible::uniqueId(notice), before);
    EXPECT_EQ(Name(notice), QString::fromUtf8(GetParam().said));
  }
  EXPECT_TRUE(notice->rect().isEmpty());
  EXPECT_TRUE(static_cast<QWidget*>(notice->object())->isVisible());
  const QObjectList& children = testing_vcl::WindowOf(Form1)->children();
  EXPECT_EQ(std::count_if(children.begin(), children.end(),
                          [](const QObject* c) { return c->objectName() == QLatin1String("vcl-notice"); }),
            1);
  EXPECT_EQ(testing_vcl::WindowOf(Form1)->childrenRect(), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NoticeTest,
    ::testing::Values(
        NoticeCase{"dobavit", [](NoticeTest& t) { t.Add(kWd); }, "dobavleno"},
        NoticeCase{"dobavit_oshibka", [](NoticeTest& t) { t.Add("WD", "Caviar", "mnogo", "2500"); }, nullptr},
        NoticeCase{"udalit", [](NoticeTest&) { testing_vcl::Click(Form1->Button2); }, "udaleno ochered pusta"},
        NoticeCase{"poisk_est", [](NoticeTest& t) { t.Search(std::to_string(kSeagate.zena)); },
                   "seagate barracuda 80"},
        NoticeCase{"poisk_net", [](NoticeTest& t) { t.Search("1"); }, "net takogo vinta"},
        NoticeCase{"poisk_dvazhdy",  // the same answer again is said again
                   [](NoticeTest& t) {
                     t.Search("1");
                     const QAccessible::Id first = QAccessible::uniqueId(Notice());
                     t.Search("1");
                     EXPECT_NE(QAccessible::uniqueId(Notice()), first);
                   },
                   "net takogo vinta"},
        NoticeCase{"ochistit", [](NoticeTest&) { testing_vcl::Click(Form1->Button4); }, "ochishcheno ochered pusta"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// A screen reader that falls behind a burst of clicks asks about each notice when it comes to
// it, after the event loop has run: the last dozen are still there, and no more than a few more.
TEST_F(FormTest, NoticesOfAQuickBurstOfClicksStayForAScreenReaderThatFallsBehind) {
  std::vector<QAccessible::Id> said;
  for (int i = 0; i < 40; ++i) {
    Add(kSeagate);
    said.push_back(QAccessible::uniqueId(Notice()));
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (size_t i = said.size() - 12; i < said.size(); ++i)
    EXPECT_NE(QAccessible::accessibleInterface(said[i]), nullptr) << "notice " << i;
  const QObjectList& children = testing_vcl::WindowOf(Form1)->children();
  EXPECT_LE(std::count_if(children.begin(), children.end(),
                          [](const QObject* c) { return c->objectName().startsWith(QLatin1String("vcl-notice")); }),
            20);
}

// Presses through the accessibility interface, as a screen reader's user or a test tool sends
// them: each press is one click, with the text the fields held when it came.
TEST_F(FormTest, EachPressActionIsOneClick) {
  QAccessibleInterface* add = Accessible(Form1->Button1);
  ASSERT_NE(add->actionInterface(), nullptr);
  ASSERT_TRUE(add->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  std::deque<Disk> want;
  for (int i = 0; i < 10; ++i) {
    Form1->Edit1->Text = "firm" + std::to_string(i);
    add->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    want.push_back({"firm" + std::to_string(i), "barracuda", 80, 4000});
  }
  EXPECT_EQ(Listed(), want);
}

}  // namespace
