// The window on a high-density screen, run with QT_SCALE_FACTOR set (CTest sets it): everything
// keeps its place in device-independent pixels, and no caption or default text is cut off.

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Unit1_test_support.h"

namespace {

using testing_vcl::InkIn;
using testing_vcl::InkOf;
using testing_vcl::Shown;
using testing_vcl::WidgetOf;

double ScaleFactor() {
  const char* f = std::getenv("QT_SCALE_FACTOR");
  return f != nullptr ? std::atof(f) : 0;
}

// What a layout row shows: a label's or button's caption, an edit's text.
const char* TextOf(const TControlLayout<TForm1>& row) { return *row.Caption != '\0' ? row.Caption : row.Text; }

class HighDensityTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_GT(ScaleFactor(), 0) << "run with QT_SCALE_FACTOR set";
    dpr_ = testing_vcl::WindowOf(Form1)->devicePixelRatioF();
  }
  qreal dpr_ = 0;
};

TEST_F(HighDensityTest, RunsAtTheScaleAsked) {
  EXPECT_DOUBLE_EQ(dpr_, ScaleFactor());
  // The window's pixels are the scale times its size.
  const QPixmap shot = testing_vcl::WindowOf(Form1)->grab();
  EXPECT_EQ(shot.size(), testing_vcl::WindowOf(Form1)->size() * dpr_);
}

TEST_F(HighDensityTest, EveryControlKeepsItsPlaceAndTheWindowItsSize) {
  QWidget* window = testing_vcl::WindowOf(Form1);
  EXPECT_EQ(window->frameGeometry().size(), QSize(Window().width, Window().height));
  for (const TControlLayout<TForm1>& row : TForm1::Layout.Controls) {
    std::visit(
        [&](auto member) {
          TControl* control = Form1->*member;
          SCOPED_TRACE(TextOf(row));
          QWidget* w = WidgetOf(control);
          EXPECT_DOUBLE_EQ(w->devicePixelRatioF(), dpr_);
          EXPECT_EQ(w->pos(), QPoint(row.Left, row.Top));
          // A label takes its caption's size, which the next test checks.
          if constexpr (!std::is_same_v<decltype(member), TLabel* TForm1::*>) {
            EXPECT_EQ(w->size(), QSize(row.Width, row.Height));
          }
        },
        row.Control);
  }
}

TEST_F(HighDensityTest, NoCaptionOrDefaultTextIsCutOff) {
  QCoreApplication::processEvents();
  for (const TControlLayout<TForm1>& row : TForm1::Layout.Controls) {
    if (*TextOf(row) == '\0') continue;
    std::visit(
        [&](auto member) {
          QWidget* w = WidgetOf(Form1->*member);
          const QString text = QString::fromUtf8(TextOf(row));
          SCOPED_TRACE(TextOf(row));
          const QRect ink = InkOf(w->font(), text, dpr_);
          ASSERT_FALSE(ink.isEmpty());
          QRect room;  // where the widget draws its text
          if (auto* b = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
            // Centred in it: only the width counts.
            EXPECT_LE(ink.width(), room.width() * dpr_);
            EXPECT_LE(b->fontMetrics().horizontalAdvance(text), room.width());
          } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(e->text(), text);
            QStyleOptionFrame option;
            option.initFrom(e);
            option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
            room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
            room.adjust(2, 0, -2, 0);  // the line edit's own margin on both sides
            // With the cursor at its end, a text as wide as this or wider scrolls and loses its start.
            EXPECT_LT(e->fontMetrics().horizontalAdvance(text), room.width());
            EXPECT_LE(ink.width(), room.width() * dpr_);
          } else {
            // A label draws from its top left corner.
            EXPECT_GE(ink.left(), 0);
            EXPECT_GE(ink.top(), 0);
            EXPECT_LE(ink.right(), w->width() * dpr_ - 1);
            EXPECT_LE(ink.bottom(), w->height() * dpr_ - 1);
          }
        },
        row.Control);
  }
}

// The captions that change while the program runs fit as well as those it starts with.
TEST_F(HighDensityTest, ChangedCaptionsFitTheirLabels) {
  Add("Хитачи", "Дескстар", "500", "700");
  Search("700");
  testing_vcl::Click(Form1->Button2);
  for (TLabel* label : {Form1->Label6, Form1->Label7, Form1->Label8, Form1->Label9}) {
    QWidget* w = WidgetOf(label);
    const QString text = QString::fromStdString(label->Caption);
    SCOPED_TRACE(AnsiString(label->Caption));
    const QRect ink = InkOf(w->font(), text, dpr_);
    EXPECT_LE(ink.right(), w->width() * dpr_ - 1);
    EXPECT_LE(ink.bottom(), w->height() * dpr_ - 1);
    EXPECT_TRUE(testing_vcl::FitsItsInk(label));
  }
  EXPECT_EQ(ResultText(), "Хитачи|Дескстар|500");
  EXPECT_EQ(AnsiString(Form1->Label9->Caption), "ochered pusta");
}

// Where a label's caption puts ink in its window, in the window's device pixels, as the user sees
// it: read from the window's own pixels, around the label and two device pixels beyond (nothing else
// is drawn that near a label), against the window's background.
QRect InkShownAround(const QImage& window, const QLabel* label, qreal dpr) {
  const QRect place(label->mapTo(label->window(), QPoint(0, 0)), label->size());
  const QRect around = QRectF(QPointF(place.topLeft()) * dpr, QSizeF(place.size()) * dpr)
                           .toAlignedRect()
                           .adjusted(-2, -2, 2, 2)
                           .intersected(window.rect());
  const QPoint blank = (QPointF(BlankPart(4, 4).center()) * dpr).toPoint();
  const QRgb background = window.pixel(blank);
  QRect ink;
  for (int y = around.top(); y <= around.bottom(); ++y)
    for (int x = around.left(); x <= around.right(); ++x)
      if (window.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
  return ink;
}

// Where the caption would put ink drawn at the label's place with nothing to stop it.
QRect InkUncut(const QLabel* label, qreal dpr) {
  const QPoint at = label->mapTo(label->window(), QPoint(0, 0));
  const QSize size = label->window()->size();
  QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setFont(label->font());
  p.setPen(Qt::black);
  p.drawText(QRect(at, size), Qt::AlignLeft | Qt::AlignTop, label->text());
  p.end();
  return InkIn(image);
}

// Every caption as the window shows it, the designed ones and those a search and an emptied queue
// put there: its ink in the window's pixels is all the ink it draws, none of it cut off by the
// label's edges, whatever the scale.
TEST_F(HighDensityTest, EveryCaptionIsDrawnWholeInTheWindow) {
  std::vector<TLabel*> labels;
  for (const TControlLayout<TForm1>& row : TForm1::Layout.Controls)
    if (auto* member = std::get_if<TLabel* TForm1::*>(&row.Control)) labels.push_back(Form1->**member);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    QCoreApplication::processEvents();
    const QImage window = testing_vcl::WindowOf(Form1)->grab().toImage();
    for (TLabel* label : labels) {
      const auto* w = static_cast<const QLabel*>(WidgetOf(label));
      if (w->text().trimmed().isEmpty()) continue;
      SCOPED_TRACE(w->text().toStdString());
      const QRect uncut = InkUncut(w, dpr_);
      const QRect shown = InkShownAround(window, w, dpr_);
      EXPECT_EQ(shown, uncut) << "the window shows " << Shown(shown) << " of the caption's " << Shown(uncut);
    }
  };
  check("as the window opens");
  Add("Хитачи", "Дескстар", "500", "700");
  Search("700");
  testing_vcl::Click(Form1->Button2);
  ASSERT_EQ(ResultText(), "Хитачи|Дескстар|500");
  check("after a search and with the queue emptied");
}

}  // namespace
