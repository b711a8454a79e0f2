#pragma once
// The base of every control on a form: place, font and tab order.

#include <memory>

#include "Classes.h"
#include "SysUtils.h"

namespace vcl::internal {
struct Access;  // the layer's own way to the toolkit's objects; defined in internal/native.h
}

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
  void SetTabOrder(int order) { tab_order_ = order; }

  // The caption or text a form's layout gives the control.
  virtual void SetDesignText(const AnsiString& text) = 0;

  // The toolkit's widget behind the control; defined inside the layer only.
  struct Native;

 protected:
  TControl(TComponent* Owner, std::unique_ptr<Native> native);

 private:
  friend struct vcl::internal::Access;
  Native& native() const { return *native_; }

  std::unique_ptr<Native> native_;
  int tab_order_ = -1;
};
