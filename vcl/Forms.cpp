#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPalette>

#include <algorithm>
#include <vector>

#include "native.h"

using vcl::internal::NativeOf;
using vcl::internal::ToQFont;

namespace {

// The main window of a form: tells the application when the main form closes, and keeps the
// outer size the layout asks for once the window system has put a frame around it.
class FormWindow final : public QWidget {
 public:
  explicit FormWindow(TForm* form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    if (Application->MainForm() == form_) QCoreApplication::quit();
  }

  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    const auto type = event->type();
    if (!framed_ && isVisible() && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize))
      fit_into_frame();
    return handled;
  }

 private:
  // Once: the client area shrinks by the frame, so that frame and all take the outer size.
  void fit_into_frame() {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    if (frame == client) return;
    framed_ = true;
    const QRect& outer = NativeOf(*form_).outer;
    resize(outer.width() - (frame.width() - client.width()),
           outer.height() - (frame.height() - client.height()));
    move(outer.topLeft());
  }

  TForm* form_;
  bool framed_ = false;
};

// A colour names what the desktop's palette calls it, never a fixed value: under a dark theme
// the face of a button is dark and its text light.
QPalette::ColorRole role_of(TColor color) {
  switch (color) {
    case clBtnFace: return QPalette::Button;
    case clWindowText: return QPalette::WindowText;
  }
  return QPalette::Window;
}

}  // namespace

// A form's window reads as a window, not as a plain client area, so a screen reader announces it
// as one when it opens.
QAccessibleInterface* vcl::internal::FormAccessible(const QString&, QObject* object) {
  if (auto* window = dynamic_cast<FormWindow*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
  return nullptr;
}

vcl::internal::FormNative& vcl::internal::NativeOf(const TForm& form) { return *form.native_; }

TForm::TForm(TComponent* Owner) : TComponent(Owner), native_(std::make_unique<Native>()) {
  native_->window = std::make_unique<FormWindow>(this);
  native_->window->setAttribute(Qt::WA_QuitOnClose, false);
}

TForm::~TForm() {
  DestroyComponents();  // the controls' widgets go before the window they sit in
  native_->window.reset();
  if (auto* app = dynamic_cast<TApplication*>(Owner())) app->FormDestroyed(this);
}

AnsiString TForm::GetCaption() const { return native_->window->windowTitle().toStdString(); }

void TForm::SetCaption(AnsiString caption) {
  native_->window->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  native_->outer = QRect(ALeft, ATop, AWidth, AHeight);
  // Until a frame shows up the window is the whole outer size.
  native_->window->resize(AWidth, AHeight);
  native_->window->move(ALeft, ATop);
}

void TForm::SetColor(TColor color) {
  // A role, not a colour: the controls take the window's background role, and with it the text
  // role that goes with it (on Button, ButtonText), so captions are drawn in the colour the
  // theme made for that background, and both follow the theme when it changes.
  QWidget* window = native_->window.get();
  window->setBackgroundRole(role_of(color));
  window->setAutoFillBackground(true);  // a window fills with Window otherwise
}

void TForm::SetFont(const TFont& font) { native_->window->setFont(ToQFont(font)); }

void TForm::Loaded() {
  std::vector<TControl*> chain;
  for (TControl* c : native_->controls) {
    if (c->TabOrder() >= 0)
      chain.push_back(c);
    else
      NativeOf(*c).widget->setFocusPolicy(Qt::NoFocus);
  }
  std::stable_sort(chain.begin(), chain.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < chain.size(); ++i)
    QWidget::setTabOrder(NativeOf(*chain[i - 1]).widget, NativeOf(*chain[i]).widget);
}

void TForm::Show() {
  QWidget* window = native_->window.get();
  window->show();
  window->activateWindow();
  TControl* first = nullptr;
  for (TControl* c : native_->controls)
    if (c->TabOrder() >= 0 && (first == nullptr || c->TabOrder() < first->TabOrder())) first = c;
  if (first != nullptr) NativeOf(*first).widget->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::Close() {
  if (Application->MainForm() == this) Application->terminated_ = true;
  native_->window->close();
}
