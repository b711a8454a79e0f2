#pragma once
// Labels, edits and buttons.

#include "Controls.h"

// Static text that sizes itself to its caption, keeping its left and top edges.
class TLabel : public TControl {
  AnsiString GetCaption() const;
  void SetCaption(AnsiString caption);
  TControl* GetFocusControl() const;
  void SetFocusControl(TControl* control);
  void AdjustBounds();

  TControl* focus_control_ = nullptr;

 public:
  explicit TLabel(TComponent* Owner);

  TProperty<TLabel, AnsiString, &TLabel::GetCaption, &TLabel::SetCaption> Caption{this};
  // The control the label names: assistive technology reads the caption as that control's name.
  // Null when none, or once that control is destroyed.
  TProperty<TLabel, TControl*, &TLabel::GetFocusControl, &TLabel::SetFocusControl> FocusControl{this};

  void SetFont(const TFont& Font) override;

 private:
  void SetDesignText(const AnsiString& text) override {
    SetCaption(text);
    AdjustBounds();  // also when the caption was already the one given
  }
};

// A one-line text field with no length limit.
class TEdit : public TControl {
  AnsiString GetText() const;
  void SetText(AnsiString text);

 public:
  explicit TEdit(TComponent* Owner);

  // What the user typed, as UTF-8.
  TProperty<TEdit, AnsiString, &TEdit::GetText, &TEdit::SetText> Text{this};

 private:
  void SetDesignText(const AnsiString& text) override { SetText(text); }
};

// A push button; OnClick runs on a mouse click, or on Space, Return or keypad Enter while it has
// the focus (once per key press; a key held down does not repeat it).
class TButton : public TControl {
  AnsiString GetCaption() const;
  void SetCaption(AnsiString caption);

 public:
  explicit TButton(TComponent* Owner);

  TProperty<TButton, AnsiString, &TButton::GetCaption, &TButton::SetCaption> Caption{this};
  TNotifyEvent OnClick;
  // What a screen reader says once OnClick has returned, before the captions OnClick set (a
  // caption changed is not read aloud by itself); empty: only those captions.
  AnsiString Announcement;

 private:
  void SetDesignText(const AnsiString& text) override { SetCaption(text); }
};
