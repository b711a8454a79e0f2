#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Spoken.h"
#include "native.h"

using vcl::internal::CallEvent;
using vcl::internal::NativeOf;
using vcl::internal::ParentWindow;

namespace {

template <class Widget>
std::unique_ptr<TControl::Native> make_native(TComponent* Owner) {
  auto* widget = new Widget(ParentWindow(Owner));
  return std::make_unique<TControl::Native>(TControl::Native{widget});
}

// A rectangle's outline, one pixel wide, inside rect.
void Outline(QPainter& p, const QRect& r, const QColor& colour) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

// The focus of a button and of an edit is a ring over their outer two pixels, each pixel in the
// colour of the text drawn on what that pixel touches: the outer one the caption colour of the
// window around the control, the inner one the text colour of the control's own face. Each
// stands out from its neighbour as much as a text does from its background, under any palette;
// the style's own focus frame is too faint on many.
void FocusRing(QWidget* w, QPalette::ColorRole inner) {
  QPainter p(w);
  const QPalette& palette = w->palette();
  const QRect r = w->rect();
  Outline(p, r, palette.color(QPalette::ButtonText));  // the form is the button face
  Outline(p, r.adjusted(1, 1, -1, -1), palette.color(inner));
}

// Return and keypad Enter press the focused button as Space does, once per key press; the
// toolkit does that only for a dialog's buttons.
class Button final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (is_enter(e)) {
      if (!e->isAutoRepeat()) click();
      return;
    }
    QPushButton::keyPressEvent(e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!is_enter(e)) QPushButton::keyReleaseEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_HasFocus;
    {
      QStylePainter p(this);
      p.drawControl(QStyle::CE_PushButton, option);
    }
    if (hasFocus()) FocusRing(this, QPalette::ButtonText);
  }

 private:
  static bool is_enter(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  }
};

// A button as assistive technology sees it. Its Press action clicks it once per press, after the
// request has been answered: the toolkit's own press animates the click for 0.1 s, and presses
// closer together than that merged into one click.
class AccessibleButton final : public QAccessibleWidget {
 public:
  explicit AccessibleButton(QPushButton* b) : QAccessibleWidget(b, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty()) return QAccessibleWidget::text(t);
    return static_cast<QPushButton*>(widget())->text();
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.pressed = static_cast<QPushButton*>(widget())->isDown();
    return s;
  }
  QStringList actionNames() const override { return QStringList(pressAction()) << QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (!widget()->isEnabled()) return;
    // Queued: the click may open a modal box, which would hold the request's answer.
    QMetaObject::invokeMethod(
        widget(), [b = QPointer<QPushButton>(static_cast<QPushButton*>(widget()))] {
          if (b != nullptr) b->click();
        },
        Qt::QueuedConnection);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* button_accessible(const QString&, QObject* object) {
  if (auto* b = dynamic_cast<Button*>(object)) return new AccessibleButton(b);
  return nullptr;
}

class Edit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QLineEdit::paintEvent(e);
    if (hasFocus()) FocusRing(this, QPalette::Text);
  }
};

// The field whose Text was read last; null once it is gone.
QPointer<QLineEdit> last_read;

QLabel* label(const TControl& c) { return static_cast<QLabel*>(NativeOf(c).widget); }
QLineEdit* edit(const TControl& c) { return static_cast<QLineEdit*>(NativeOf(c).widget); }
QPushButton* button(const TControl& c) { return static_cast<QPushButton*>(NativeOf(c).widget); }

}  // namespace

TLabel::TLabel(TComponent* Owner) : TControl(Owner, make_native<QLabel>(Owner)) {
  // A caption is shown as it is: never as markup, never with an accelerator.
  label(*this)->setTextFormat(Qt::PlainText);
  label(*this)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

AnsiString TLabel::GetCaption() const { return label(*this)->text().toStdString(); }

void TLabel::SetCaption(AnsiString caption) {
  const QString text = QString::fromStdString(caption);
  vcl::internal::CaptionSet(label(*this), text);
  if (text == label(*this)->text()) return;
  label(*this)->setText(text);
  AdjustBounds();
}

TControl* TLabel::GetFocusControl() const {
  // The toolkit forgets a buddy that is deleted; so does the label.
  return label(*this)->buddy() != nullptr ? focus_control_ : nullptr;
}

void TLabel::SetFocusControl(TControl* control) {
  focus_control_ = control;
  label(*this)->setBuddy(control != nullptr ? NativeOf(*control).widget : nullptr);
}

void TLabel::SetFont(const TFont& Font) {
  TControl::SetFont(Font);
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  QLabel* l = label(*this);
  const QFontMetrics metrics(l->font());
  // An empty caption measures as one blank, so the label never shrinks to nothing.
  const QString text = l->text().isEmpty() ? QStringLiteral(" ") : l->text();
  const int width = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
  int height = metrics.height();
  if (l->devicePixelRatioF() != 1) {
    // There the toolkit draws text unhinted, and a descender reaches a fraction of a pixel below
    // the whole-pixel descent.
    const QFontMetricsF exact(l->font());
    height = std::max(height, static_cast<int>(std::ceil(exact.ascent() + exact.boundingRect(text).bottom())));
  }
  l->resize(width, height);
}

TEdit::TEdit(TComponent* Owner) : TControl(Owner, make_native<Edit>(Owner)) {
  edit(*this)->setMaxLength(std::numeric_limits<int>::max());
}

AnsiString TEdit::GetText() const {
  last_read = edit(*this);
  return edit(*this)->text().toStdString();
}

AnsiString vcl::internal::NameOfFieldHolding(const AnsiString& text) {
  if (last_read.isNull() || last_read->text().toStdString() != text) return {};
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(last_read.data());
  return accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : AnsiString();
}

void TEdit::SetText(AnsiString text) { edit(*this)->setText(QString::fromStdString(text)); }

TButton::TButton(TComponent* Owner) : TControl(Owner, make_native<Button>(Owner)) {
  static const bool installed = (QAccessible::installFactory(button_accessible), true);
  (void)installed;
  QPushButton* b = button(*this);
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, b, [this, b] {
    vcl::internal::BeginClick();
    const bool handled = CallEvent(OnClick, this);
    vcl::internal::EndClick(b->window(), QString::fromStdString(Announcement), handled);
  });
}

AnsiString TButton::GetCaption() const { return button(*this)->text().toStdString(); }

void TButton::SetCaption(AnsiString caption) { button(*this)->setText(QString::fromStdString(caption)); }
