// The window as it opens: every control at its place with its text and font, the header row,
// and the Tab chain.

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QProxyStyle>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

#include "Unit1_test_support.h"

namespace {

using testing_vcl::WidgetOf;

// What only the layout sets is set by the layout alone, on every kind of control. (That a form's
// unit reaches nothing of the layer's insides, the Unit1.boundary tests hold, as the compiler and
// the linker do.)
template <class T>
concept SetsWhatTheLayoutSets = requires(T& control) { control.SetTabOrder(0); } ||
                                requires(T& control) { control.SetDesignText(AnsiString()); };
static_assert(!SetsWhatTheLayoutSets<TControl> && !SetsWhatTheLayoutSets<TLabel> && !SetsWhatTheLayoutSets<TEdit> &&
              !SetsWhatTheLayoutSets<TButton> && !SetsWhatTheLayoutSets<TStringGrid>);

QString TextOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

TEST_F(FormTest, EveryControlStandsAtItsPlaceWithItsTextAndFont) {
  ASSERT_EQ(TForm1::Layout.Controls.size(), Controls().size()) << "the layout's controls and the designed ones";
  for (const ControlRow& p : Controls()) {
    SCOPED_TRACE(p.name);
    QWidget* w = WidgetOf(p.control());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(p.qt_class));
    EXPECT_EQ(w->parentWidget(), testing_vcl::WindowOf(Form1));
    EXPECT_EQ(w->pos(), QPoint(p.left, p.top));
    if (p.text) {
      EXPECT_EQ(TextOf(w), QString::fromStdString(*p.text));
    }

    const QFontInfo font(w->font());
    EXPECT_EQ(font.family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), p.font_pixels);

    if (auto* label = dynamic_cast<TLabel*>(p.control())) {
      // A label is as large as the ink of its caption; within a few pixels of the design.
      EXPECT_TRUE(testing_vcl::FitsItsInk(label));
      EXPECT_NEAR(w->width(), p.width, 3);
      EXPECT_NEAR(w->height(), p.height, 3);
    } else {
      EXPECT_EQ(w->size(), QSize(p.width, p.height));
    }
  }
}

TEST_F(FormTest, WindowOpensAtItsPlaceTitledForm1) {
  QWidget* window = testing_vcl::WindowOf(Form1);
  EXPECT_EQ(window->windowTitle(), QString::fromStdString(Window().caption));
  // The offscreen platform draws a pretend frame, and the window fits into its size frame and all.
  // It also pulls a negative x back onto the screen, so the place is checked in a real X server.
  EXPECT_EQ(window->frameGeometry().size(), QSize(Window().width, Window().height));
  EXPECT_EQ(window->frameGeometry().top(), Window().top);
  EXPECT_FALSE(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
  EXPECT_EQ(Application->MainForm(), Form1);
}

TEST_F(FormTest, ControlsKeepTheirPlaceWhenTheWindowIsResized) {
  QWidget* window = testing_vcl::WindowOf(Form1);
  window->resize(500, 200);
  QCoreApplication::processEvents();
  for (const char* name : {"StringGrid1", "Button5"}) {
    const ControlRow& row = Designed(name);
    EXPECT_EQ(WidgetOf(row.control())->geometry(), QRect(row.left, row.top, row.width, row.height)) << name;
  }
}

TEST_F(FormTest, StartsWithHeaderRowAndOneBlankRow) {
  TStringGrid* g = Form1->StringGrid1;
  EXPECT_EQ(g->RowCount, 2);
  for (int c = 0; c < TStringGrid::ColCount; ++c) {
    EXPECT_EQ(AnsiString(g->Cells[c][0]), kHeadings[c]);
    EXPECT_EQ(AnsiString(g->Cells[c][1]), "");
  }
  EXPECT_EQ(AnsiString(Form1->Label9->Caption), "");
  EXPECT_EQ(ResultText(), kResultAtStart);

  // What the view shows: the header row as its fixed header, one blank row, five 80-pixel columns.
  auto* view = qobject_cast<QTableView*>(WidgetOf(g));
  ASSERT_NE(view, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "firma");
  EXPECT_EQ(view->model()->headerData(3, Qt::Horizontal).toString(), "zena");
  EXPECT_EQ(view->verticalHeader()->width(), 81);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(view->columnWidth(c), 81);
  EXPECT_EQ(view->rowHeight(0), 25);
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(FormTest, TabGoesThroughTheControlsInOrder) {
  // The designed Tab chain, and round to its start again.
  std::vector<const ControlRow*> rows;
  for (const ControlRow& row : Controls())
    if (row.tab_order >= 0) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](const ControlRow* a, const ControlRow* b) { return a->tab_order < b->tab_order; });
  ASSERT_FALSE(rows.empty());
  std::vector<TControl*> chain;
  for (const ControlRow* row : rows) chain.push_back(row->control());
  chain.push_back(chain.front());
  EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(chain[0]));
  for (std::size_t i = 1; i < chain.size(); ++i) {
    testing_vcl::PressKey(Qt::Key_Tab);
    EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(chain[i])) << "after " << i << " Tab presses";
  }
}

TEST_F(FormTest, NoButtonIsTheDefaultAndNoCaptionHasAnAccelerator) {
  for (const ControlRow& row : Controls()) {
    auto* w = qobject_cast<QPushButton*>(WidgetOf(row.control()));
    if (w == nullptr) continue;
    EXPECT_FALSE(w->isDefault());
    EXPECT_FALSE(w->autoDefault());
    EXPECT_FALSE(w->text().contains('&'));
  }
}

// The widget style is the one the user names, by QT_STYLE_OVERRIDE or through qt6ct's style
// setting, and Fusion when none is named; every control keeps its place and size whatever the
// style (the tests above run under each, as DQ_EXPECT_STYLE says).
TEST_F(FormTest, StyleIsTheUsersChoiceElseFusion) {
  const QString expected = qEnvironmentVariableIsSet("DQ_EXPECT_STYLE") ? qEnvironmentVariable("DQ_EXPECT_STYLE")
                                                                       : QStringLiteral("fusion");
  QStyle* style = QApplication::style();
  // qt6ct hands its style over wrapped in one of its own.
  if (auto* proxy = qobject_cast<QProxyStyle*>(style); proxy != nullptr && proxy->baseStyle() != nullptr)
    style = proxy->baseStyle();
  EXPECT_EQ(style->name().toLower(), expected.toLower());
  EXPECT_EQ(WidgetOf(Form1->StringGrid1)->style(), QApplication::style());
}

}  // namespace
