#include "Testing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "native.h"

using vcl::internal::NativeOf;

// In the global namespace, as QString is, because GoogleTest finds PrintTo by argument-dependent
// lookup.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testing_vcl {

QWidget* WidgetOf(const TControl* control) { return NativeOf(*control).widget; }
QWidget* WindowOf(const TForm* form) { return NativeOf(*form).window.get(); }

void Click(const TButton* button) {
  QWidget* w = WidgetOf(button);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void Type(const TEdit* edit, std::string_view utf8) {
  auto* line = static_cast<QLineEdit*>(WidgetOf(edit));
  line->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
  // Deletes the selection by itself, so that an empty text leaves the edit empty.
  QTest::keyClick(line, Qt::Key_Delete);
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // A keyboard cannot type control characters (or broken bytes); those texts arrive by paste.
  bool typeable = true;
  for (QChar ch : text) typeable = typeable && ch.unicode() >= 0x20 && ch.unicode() != 0x7F;
  if (!typeable || text.size() > 200) {
    line->insert(text);
    return;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A character outside the Basic Multilingual Plane is one event of two UTF-16 units.
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, n);
    // Qt's key codes for Latin letters are those of the capitals, so "a" is sent as Key_A while
    // its case travels in ch.
    const auto key = n == 1 ? Qt::Key(ch.toUpper().at(0).unicode()) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, line, key, ch, Qt::NoModifier);
    // For a pair, steps over the second unit: at i = 1 with n = 2 the next character is read at 3.
    i += n - 1;
  }
}

void PressKey(int qt_key) {
  QWidget* w = QApplication::focusWidget();
  if (w != nullptr) QTest::keyClick(w, Qt::Key(qt_key));
}

QWidget* FocusWidget() { return QApplication::focusWidget(); }

// The bounding box of the pixels of image that are not transparent.
QRect InkIn(const QImage& image) {
  // Starts null and stays so if every pixel is transparent; the first inked pixel then becomes the
  // whole box.
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    // Needs a format of 32 bits per pixel, which both callers' images have.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != 0) ink |= QRect(x, y, 1, 1);
  }
  return ink;
}

std::string Shown(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at (" + std::to_string(r.left()) + ", " +
         std::to_string(r.top()) + ")";
}

QRect InkOf(const QFont& font, const QString& text, qreal dpr) {
  const QFontMetrics metrics(font);
  const QSize logical(metrics.horizontalAdvance(text) + 40, metrics.height() + 20);
  QImage image(logical * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  // The margin is a whole number of device pixels, as a control's own origin is: at 1.25, ten
  // pixels would be 12.5 device pixels, and text drawn half a pixel over puts its ink elsewhere.
  constexpr int kMargin = 16;  // device pixels
  p.drawText(QRectF(QPointF(kMargin, kMargin) / dpr, QSizeF(logical)), Qt::AlignLeft | Qt::AlignTop, text);
  p.end();
  return InkIn(image).translated(-kMargin, -kMargin);
}

testing::AssertionResult FitsItsInk(const TLabel* label) {
  const auto* w = static_cast<const QLabel*>(WidgetOf(label));
  const qreal dpr = w->devicePixelRatioF();
  const QRect ink = InkOf(w->font(), w->text(), dpr);
  // What the label itself draws, in its own pixels: only where it has room.
  QImage drawn(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(dpr);
  drawn.fill(Qt::transparent);
  // Without DrawWindowBackground the background stays transparent, so only what the label draws
  // counts as ink.
  const_cast<QLabel*>(w)->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  const QRect drawn_ink = InkIn(drawn);
  const QRect room(QPoint(0, 0), w->size() * dpr);
  const std::string what = "label \"" + w->text().toStdString() + "\" is " + Shown(room) + ", its ink " +
                           Shown(ink) + ", of which it draws " + Shown(drawn_ink);
  // Has to come before the comparison below: QRect::contains is false for a null rectangle, so a
  // blank caption would be reported as cut off.
  if (ink.isEmpty()) {
    // Nothing drawn (an empty caption, or blanks): the label still takes a little room.
    if (room.isEmpty() || room.width() > std::ceil(w->font().pixelSize() * dpr))
      return testing::AssertionFailure() << what << ": too wide for a caption that draws nothing";
    return testing::AssertionSuccess() << what;
  }
  if (drawn_ink != ink || !room.contains(ink)) return testing::AssertionFailure() << what << ": ink cut off";
  // QRect's right and bottom are the last pixels inside, so the difference is the spare count:
  // room 50 wide ends at 49, and ink ending at 47 leaves 2.
  const int right = room.right() - ink.right();
  const int below = room.bottom() - ink.bottom();
  // At dpr 1 and a 13 pixel font the limits are 2 and 6 (5.2 rounded up). The font must be sized
  // in pixels, as pixelSize() is -1 for one sized in points.
  if (right > std::ceil(2 * dpr) || below > std::ceil(0.4 * w->font().pixelSize() * dpr))
    return testing::AssertionFailure() << what << ": " << right << " px spare on the right, " << below << " below";
  return testing::AssertionSuccess() << what;
}

OnLoop::OnLoop(std::function<void()> f, int ms) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, std::move(f));
  timer_.start(ms);
}

// The callback holds this, so the object must stay where it was built. fired_ is declared before
// timer_ and thus is set before the timer starts.
Watchdog::Watchdog(int ms)
    : timer_(
          [this] {
            fired_ = true;
            QCoreApplication::quit();
          },
          ms) {}

// Replaces the handler without calling the previous one. Nested recorders must end in reverse
// order, or a handler pointing to a dead one is put back.
ShownErrors::ShownErrors() : previous_(Application->OnException) {
  Application->OnException = [this](TObject*, Exception* E) { messages_.push_back(E->Message); };
}

ShownErrors::~ShownErrors() { Application->OnException = previous_; }

}  // namespace testing_vcl
