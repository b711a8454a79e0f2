#pragma once
// The base of every control on a form: place, font and tab order.

#include <memory>

#include "Classes.h"
#include "SysUtils.h"

class TControl;
template <class Form>
struct TFormLayout;
template <class Form>
void LoadLayout(Form& form, const TFormLayout<Form>& layout);

namespace vcl::internal {
// The toolkit's widget behind a control; defined inside the layer only (internal/native.h).
struct ControlNative;
// The layer's one way to it, the only friend that reaches it. Defined once, in Controls.cpp: a
// second definition elsewhere does not link (the Unit1.boundary tests try it). Kept out by
// convention only, as neither the compiler nor the linker can refuse them: a call from outside the
// layer, which gets a type it has no definition of; a definition of ControlNative there; and a
// second NativeOf declared inline, which C++ lets slip past the linker.
ControlNative& NativeOf(const TControl& control);
}  // namespace vcl::internal

// The desktop's colours by what they are for, not by value: the face of a button, the text of a
// window. What they look like is the desktop theme's.
enum TColor { clBtnFace, clWindowText };

// A font as a form asks for it. Height below zero is the character height in pixels.
struct TFont {
  const char* Name;
  int Height;
};

class TControl : public TComponent {
 public:
  ~TControl() override;

  // Place and size in device-independent pixels within the owner's client area.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

  // Replaces the font the control takes from its form.
  virtual void SetFont(const TFont& Font);

  // What assistive technology calls a control that shows no caption of its own and has no label
  // naming it; empty: its caption or its label's.
  void SetAccessibleName(const AnsiString& name);
  // What assistive technology says of the control after its name and role: tells apart two
  // controls of one name.
  void SetAccessibleDescription(const AnsiString& description);

  // Position in the form's Tab chain; below zero, the control takes no focus from Tab.
  int TabOrder() const { return tab_order_; }

  // The toolkit's widget behind the control; complete inside the layer only.
  using Native = vcl::internal::ControlNative;

 protected:
  TControl(TComponent* Owner, std::unique_ptr<Native> native);

 private:
  // What only a form's layout sets, as LoadLayout builds the form. (An explicit specialization of
  // LoadLayout would reach them too: there is none, by convention.)
  template <class Form>
  friend void LoadLayout(Form& form, const TFormLayout<Form>& layout);
  void SetTabOrder(int order) { tab_order_ = order; }
  // The caption or text a form's layout gives the control.
  virtual void SetDesignText(const AnsiString& text) = 0;

  friend Native& vcl::internal::NativeOf(const TControl& control);

  std::unique_ptr<Native> native_;
  int tab_order_ = -1;
};
