#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>

#include "native.h"

namespace {

template <class Widget>
std::unique_ptr<TControl::Native> make_native(TComponent* Owner) {
  auto* widget = new Widget(ParentWindow(Owner));
  return std::make_unique<TControl::Native>(TControl::Native{widget});
}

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

TEdit::TEdit(TComponent* Owner) : TControl(Owner, make_native<QLineEdit>(Owner)) {
  edit(*this)->setMaxLength(std::numeric_limits<int>::max());
}

AnsiString TEdit::GetText() const { return edit(*this)->text().toStdString(); }

void TEdit::SetText(AnsiString text) { edit(*this)->setText(QString::fromStdString(text)); }

TButton::TButton(TComponent* Owner) : TControl(Owner, make_native<QPushButton>(Owner)) {
  QPushButton* b = button(*this);
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, b, [this] { CallEvent(OnClick, this); });
}

AnsiString TButton::GetCaption() const { return button(*this)->text().toStdString(); }

void TButton::SetCaption(AnsiString caption) { button(*this)->setText(QString::fromStdString(caption)); }
