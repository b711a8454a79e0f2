// The window as it opens: every control at its place with its text and font, the header row,
// and the Tab chain.

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>

#include "Unit1_test_support.h"

namespace {

using testing_vcl::WidgetOf;

struct Place {
  const char* name;
  std::function<TControl*()> control;
  const char* kind;  // the Qt class behind it
  int left, top, width, height;
  const char* text;
};

const std::vector<Place>& Places() {
  static const std::vector<Place> places = {
      {"Label1", [] { return Form1->Label1; }, "QLabel", 96, 8, 34, 13, "фирма"},
      {"Label2", [] { return Form1->Label2; }, "QLabel", 160, 8, 32, 13, "марка"},
      {"Label3", [] { return Form1->Label3; }, "QLabel", 232, 8, 33, 13, "объем"},
      {"Label4", [] { return Form1->Label4; }, "QLabel", 288, 8, 24, 13, "цена"},
      {"Label7", [] { return Form1->Label7; }, "QLabel", 232, 120, 39, 13, " поиска"},
      {"Label5", [] { return Form1->Label5; }, "QLabel", 96, 96, 24, 13, "цена"},
      {"Label6", [] { return Form1->Label6; }, "QLabel", 168, 120, 51, 13, "результат"},
      {"Label8", [] { return Form1->Label8; }, "QLabel", 296, 120, 39, 13, "по цене"},
      {"Label9", [] { return Form1->Label9; }, "QLabel", 160, 248, 4, 20, ""},
      {"StringGrid1", [] { return Form1->StringGrid1; }, "QTableView", 360, 0, 409, 265, nullptr},
      {"Button1", [] { return Form1->Button1; }, "QPushButton", 8, 8, 75, 25, "добавить"},
      {"Edit1", [] { return Form1->Edit1; }, "QLineEdit", 96, 24, 60, 21, "seagate"},
      {"Edit2", [] { return Form1->Edit2; }, "QLineEdit", 160, 24, 60, 21, "barracuda"},
      {"Edit3", [] { return Form1->Edit3; }, "QLineEdit", 224, 24, 60, 21, "80"},
      {"Edit4", [] { return Form1->Edit4; }, "QLineEdit", 288, 24, 60, 21, "4000"},
      {"Button2", [] { return Form1->Button2; }, "QPushButton", 8, 64, 75, 25, "удалить"},
      {"Button3", [] { return Form1->Button3; }, "QPushButton", 8, 104, 75, 25, "поиск"},
      {"Edit5", [] { return Form1->Edit5; }, "QLineEdit", 96, 112, 60, 21, "700"},
      {"Button4", [] { return Form1->Button4; }, "QPushButton", 8, 160, 97, 25, "очистить очередь"},
      {"Button5", [] { return Form1->Button5; }, "QPushButton", 8, 232, 75, 25, "выход"},
  };
  return places;
}

QString TextOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

TEST_F(FormTest, EveryControlStandsAtItsPlaceWithItsTextAndFont) {
  for (const Place& p : Places()) {
    SCOPED_TRACE(p.name);
    QWidget* w = WidgetOf(p.control());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(p.kind));
    EXPECT_EQ(w->parentWidget(), testing_vcl::WindowOf(Form1));
    EXPECT_EQ(w->pos(), QPoint(p.left, p.top));
    if (p.text != nullptr) {
      EXPECT_EQ(TextOf(w), QString::fromUtf8(p.text));
    }

    const QFontInfo font(w->font());
    EXPECT_EQ(font.family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), std::string(p.name) == "Label9" ? 16 : 11);

    if (std::string(p.kind) == "QLabel") {
      // A label is as large as its caption in the font drawn; within a few pixels of the design.
      const QFontMetrics m(w->font());
      const QString text = TextOf(w).isEmpty() ? " " : TextOf(w);
      EXPECT_EQ(w->width(), std::max(m.horizontalAdvance(text), m.boundingRect(text).right() + 1));
      EXPECT_EQ(w->height(), m.height());
      EXPECT_NEAR(w->width(), p.width, 3);
      EXPECT_NEAR(w->height(), p.height, 3);
    } else {
      EXPECT_EQ(w->size(), QSize(p.width, p.height));
    }
  }
}

TEST_F(FormTest, WindowOpensAtItsPlaceTitledForm1) {
  QWidget* window = testing_vcl::WindowOf(Form1);
  EXPECT_EQ(window->windowTitle(), "Form1");
  // The offscreen platform draws a pretend frame, and the window fits into 795x310 frame and all.
  // It also pulls a negative x back onto the screen, so the place is checked in a real X server.
  EXPECT_EQ(window->frameGeometry().size(), QSize(795, 310));
  EXPECT_EQ(window->frameGeometry().top(), 63);
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_FALSE(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
  EXPECT_EQ(Application->MainForm(), Form1);
}

TEST_F(FormTest, ControlsKeepTheirPlaceWhenTheWindowIsResized) {
  QWidget* window = testing_vcl::WindowOf(Form1);
  window->resize(500, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(WidgetOf(Form1->StringGrid1)->geometry(), QRect(360, 0, 409, 265));
  EXPECT_EQ(WidgetOf(Form1->Button5)->geometry(), QRect(8, 232, 75, 25));
}

TEST_F(FormTest, StartsWithHeaderRowAndOneBlankRow) {
  TStringGrid* g = Form1->StringGrid1;
  EXPECT_EQ(g->RowCount, 2);
  const char* header[] = {"", "firma", "marka", "objom", "zena"};
  for (int c = 0; c < TStringGrid::ColCount; ++c) {
    EXPECT_EQ(AnsiString(g->Cells[c][0]), header[c]);
    EXPECT_EQ(AnsiString(g->Cells[c][1]), "");
  }
  EXPECT_EQ(AnsiString(Form1->Label9->Caption), "");
  EXPECT_EQ(ResultText(), "результат| поиска|по цене");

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
  const std::vector<TControl*> chain = {Form1->StringGrid1, Form1->Button1, Form1->Edit1, Form1->Edit2,
                                        Form1->Edit3,       Form1->Edit4,   Form1->Button2, Form1->Button3,
                                        Form1->Edit5,       Form1->Button4, Form1->Button5, Form1->StringGrid1};
  EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(chain[0]));
  for (std::size_t i = 1; i < chain.size(); ++i) {
    testing_vcl::PressKey(Qt::Key_Tab);
    EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(chain[i])) << "after " << i << " Tab presses";
  }
}

TEST_F(FormTest, NoButtonIsTheDefaultAndNoCaptionHasAnAccelerator) {
  for (TButton* b : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4, Form1->Button5}) {
    auto* w = qobject_cast<QPushButton*>(WidgetOf(b));
    EXPECT_FALSE(w->isDefault());
    EXPECT_FALSE(w->autoDefault());
    EXPECT_FALSE(w->text().contains('&'));
  }
}

}  // namespace
