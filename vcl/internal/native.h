#pragma once
// Inside the layer only: the toolkit's objects behind the layer's classes.

#include <QWidget>

#include <memory>
#include <vector>

#include "Application.h"

class QAccessibleInterface;
class QTableView;

// What stands behind a control and a form: complete here only. NativeOf, declared with their
// classes, is the one way to them.
struct vcl::internal::ControlNative {
  QWidget* widget;  // a child of the owner form's window; deleted with the control
};

struct vcl::internal::FormNative {
  std::unique_ptr<QWidget> window;
  std::vector<TControl*> controls;  // in creation order
  QRect outer;                      // the place and size the layout asks for, frame included
};

namespace vcl::internal {

// The one place that runs the handlers of the events the toolkit delivers (clicks): an exception
// a handler throws is reported by Application->HandleException and goes no further, so nothing
// is thrown through the toolkit. (OnCreate is run by CreateForm, not by the toolkit; what it
// throws goes to CreateForm's caller.) False when the handler threw.
bool CallEvent(const TNotifyEvent& event, TObject* Sender) noexcept;

// The name of the field whose Text was read last, as assistive technology reads it (the caption of
// the label naming it), if it still holds text; empty otherwise. An error about a text read from
// a field names the field by it.
AnsiString NameOfFieldHolding(const AnsiString& text);

// Reads a form's window as a window, not as a plain client area (see Forms.cpp); the application
// installs it among the toolkit's accessibility factories as it starts.
QAccessibleInterface* FormAccessible(const QString& key, QObject* object);

// The window a control of Owner is placed in.
QWidget* ParentWindow(TComponent* Owner);

// The font a layout names, with the family the toolkit should draw it in.
QFont ToQFont(const TFont& font);

}  // namespace vcl::internal
