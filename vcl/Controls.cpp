#include <QFont>

#include <algorithm>
#include <string_view>

#include "native.h"

using vcl::internal::NativeOf;
using vcl::internal::ToQFont;

vcl::internal::ControlNative& vcl::internal::NativeOf(const TControl& control) { return *control.native_; }

QWidget* vcl::internal::ParentWindow(TComponent* Owner) {
  auto* form = dynamic_cast<TForm*>(Owner);
  return form != nullptr ? NativeOf(*form).window.get() : nullptr;
}

QFont vcl::internal::ToQFont(const TFont& font) {
  // Nothing here has the family the layouts ask for; Liberation Sans has its metrics. Named
  // directly rather than as a substitute: asked for a family it lacks, the toolkit first has
  // fontconfig sort every font for fallbacks, which start-up would wait for.
  const std::string_view name(font.Name);
  QFont f(name == "MS Sans Serif" ? QStringLiteral("Liberation Sans") : QString::fromUtf8(name));
  // Below zero the height is in pixels, as the layout gives it; above zero in points.
  if (font.Height < 0)
    f.setPixelSize(-font.Height);
  else if (font.Height > 0)
    f.setPointSize(font.Height);
  return f;
}

TControl::TControl(TComponent* Owner, std::unique_ptr<Native> native)
    : TComponent(Owner), native_(std::move(native)) {
  if (auto* form = dynamic_cast<TForm*>(Owner)) NativeOf(*form).controls.push_back(this);
}

TControl::~TControl() {
  if (auto* form = dynamic_cast<TForm*>(Owner())) std::erase(NativeOf(*form).controls, this);
  delete native_->widget;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  native_->widget->setGeometry(ALeft, ATop, AWidth, AHeight);
}

int TControl::Left() const { return native_->widget->x(); }
int TControl::Top() const { return native_->widget->y(); }
int TControl::Width() const { return native_->widget->width(); }
int TControl::Height() const { return native_->widget->height(); }

void TControl::SetFont(const TFont& Font) { native_->widget->setFont(ToQFont(Font)); }

void TControl::SetAccessibleName(const AnsiString& name) {
  native_->widget->setAccessibleName(QString::fromStdString(name));
}

void TControl::SetAccessibleDescription(const AnsiString& description) {
  native_->widget->setAccessibleDescription(QString::fromStdString(description));
}
