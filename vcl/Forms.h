#pragma once
// A form: a top-level window, and the controls it owns.

#include <memory>

#include "Controls.h"

class TForm;

namespace vcl::internal {
// The toolkit's window behind a form; defined inside the layer only (internal/native.h).
struct FormNative;
// The layer's one way to it; defined once, in Forms.cpp, as NativeOf of a control is.
FormNative& NativeOf(const TForm& form);
}  // namespace vcl::internal

// A top-level window. Its controls are owned by it and built from its class's layout.
class TForm : public TComponent {
  AnsiString GetCaption() const;
  void SetCaption(AnsiString caption);

 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  // Shows the window at its place, giving the focus to the first control in the Tab chain.
  void Show();
  // Closes the window; closing the application's main form ends Application->Run.
  void Close();

  // Called once by CreateForm, after every control of the layout exists. What it throws makes
  // CreateForm fail: the form is destroyed and the exception goes on to CreateForm's caller.
  TNotifyEvent OnCreate;
  TProperty<TForm, AnsiString, &TForm::GetCaption, &TForm::SetCaption> Caption{this};

  // The window's outer place and size: the frame the window system draws is included.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // The window's background: the desktop theme's colour of that name, and its controls' captions
  // in the theme's text colour for it. Follows the theme when it changes.
  void SetColor(TColor color);
  // The font every control takes unless it has its own.
  void SetFont(const TFont& font);
  // Links the controls into the Tab chain by their TabOrder; called once the layout is built.
  void Loaded();

  using Native = vcl::internal::FormNative;  // the toolkit's window; complete inside the layer only

 private:
  friend Native& vcl::internal::NativeOf(const TForm& form);

  std::unique_ptr<Native> native_;
};
