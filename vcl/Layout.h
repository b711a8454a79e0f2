#pragma once
// The declarative layout a form is built from, its checker and its loader.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Grids.h"
#include "StdCtrls.h"

// What a grid in a layout sets besides its place.
struct TGridLayout {
  int DefaultColWidth;
  int RowCount;
  TScrollStyle ScrollBars;
};

// One control of a form's layout, its fields named as a form designer lists them, in this order;
// a field left out keeps the default below:
//
//   {.Control = &TForm1::Button1, .Left = 8, .Top = 8, .Width = 75, .Height = 25,
//    .Caption = "добавить", .TabOrder = 1, .OnClick = &TForm1::Button1Click},
template <class Form>
struct TControlLayout {
  // The form's member the control is stored in; its type is the control's class.
  std::variant<TLabel* Form::*, TEdit* Form::*, TButton* Form::*, TStringGrid* Form::*> Control;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  const char* Caption = "";                  // a label's or a button's
  const char* Text = "";                     // an edit's
  std::optional<TFont> Font = std::nullopt;  // none: the form's
  int TabOrder = -1;                         // below zero: not in the Tab chain
  void (Form::*OnClick)(TObject* Sender) = nullptr;  // a button's
  TEdit* Form::*FocusControl = nullptr;      // a label's: the edit whose name its caption is
  std::optional<TGridLayout> Grid = std::nullopt;    // a grid's; none: the grid's defaults
  const char* AccessibleName = nullptr;      // none: the caption, or the caption of the label naming it
  const char* AccessibleDescription = "";    // see TControl::SetAccessibleDescription
  const char* Announcement = "";             // a button's: see TButton::Announcement
};

// A form's whole layout; controls are created in the order listed.
template <class Form>
struct TFormLayout {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  const char* Caption = "";
  TColor Color = clBtnFace;
  TFont Font;
  void (Form::*OnCreate)(TObject* Sender) = nullptr;
  std::vector<TControlLayout<Form>> Controls = {};
};

namespace vcl::internal {

// The class name of a kind of control, as a message about a layout names it.
template <class Control>
constexpr const char* KindName() {
  if constexpr (std::is_same_v<Control, TLabel>) return "TLabel";
  if constexpr (std::is_same_v<Control, TEdit>) return "TEdit";
  if constexpr (std::is_same_v<Control, TButton>) return "TButton";
  if constexpr (std::is_same_v<Control, TStringGrid>) return "TStringGrid";
}

// Throws the Exception that refuses a field of a layout's row, as CheckLayoutRow says.
[[noreturn]] void RefuseLayoutField(const char* form, std::size_t number, const char* kind, const char* shown,
                                    const char* field, const char* taken_by);

// Throws Exception when row sets a field that its kind of control does not take, and that would
// otherwise be dropped without a word. The message names the form, the row (counted from 1), the
// control's kind and caption or text, and the field.
template <class Form>
void CheckLayoutRow(const TFormLayout<Form>& layout, const TControlLayout<Form>& row, std::size_t number) {
  std::visit(
      [&](auto member) {
        using Control = std::remove_pointer_t<std::remove_reference_t<decltype(std::declval<Form&>().*member)>>;
        constexpr bool label = std::is_same_v<Control, TLabel>, edit = std::is_same_v<Control, TEdit>,
                       button = std::is_same_v<Control, TButton>, grid = std::is_same_v<Control, TStringGrid>;
        const auto set = [](const char* text) { return text != nullptr && *text != '\0'; };
        const struct {
          bool refused;
          const char* field;
          const char* taken_by;
        } fields[] = {
            {!button && row.OnClick != nullptr, "OnClick", "TButton"},
            {!button && set(row.Announcement), "Announcement", "TButton"},
            {!grid && row.Grid.has_value(), "Grid", "TStringGrid"},
            {!edit && set(row.Text), "Text", "TEdit"},
            {(edit || grid) && set(row.Caption), "Caption", "TLabel и TButton"},
            {!label && row.FocusControl != nullptr, "FocusControl", "TLabel"},
        };
        for (const auto& f : fields) {
          if (!f.refused) continue;
          RefuseLayoutField(layout.Caption, number, KindName<Control>(), edit ? row.Text : row.Caption, f.field,
                            f.taken_by);
        }
      },
      row.Control);
}

}  // namespace vcl::internal

// Builds form's controls from layout and wires its handlers. A row that sets a field its control
// does not take (an OnClick on a label, a Grid on an edit, ...) throws Exception naming the row,
// before any control is made.
template <class Form>
void LoadLayout(Form& form, const TFormLayout<Form>& layout) {
  for (std::size_t i = 0; i < layout.Controls.size(); ++i)
    vcl::internal::CheckLayoutRow(layout, layout.Controls[i], i + 1);
  form.SetBounds(layout.Left, layout.Top, layout.Width, layout.Height);
  form.Caption = layout.Caption;
  form.SetColor(layout.Color);
  form.SetFont(layout.Font);
  for (const TControlLayout<Form>& row : layout.Controls) {
    std::visit(
        [&](auto member) {
          using Control = std::remove_pointer_t<std::remove_reference_t<decltype(form.*member)>>;
          auto* control = new Control(&form);
          form.*member = control;
          control->SetBounds(row.Left, row.Top, row.Width, row.Height);
          if (row.Font) control->SetFont(*row.Font);
          TControl& hooks = *control;  // the layout's own setters are TControl's
          hooks.SetDesignText(std::is_same_v<Control, TEdit> ? row.Text : row.Caption);
          hooks.SetTabOrder(row.TabOrder);
          if (row.AccessibleName != nullptr) control->SetAccessibleName(row.AccessibleName);
          if (*row.AccessibleDescription != '\0') control->SetAccessibleDescription(row.AccessibleDescription);
          if constexpr (std::is_same_v<Control, TButton>) {
            control->Announcement = row.Announcement;
            if (row.OnClick)
              control->OnClick = [&form, handler = row.OnClick](TObject* Sender) { (form.*handler)(Sender); };
          }
          if constexpr (std::is_same_v<Control, TStringGrid>) {
            if (row.Grid) {
              control->DefaultColWidth = row.Grid->DefaultColWidth;
              control->RowCount = row.Grid->RowCount;
              control->ScrollBars = row.Grid->ScrollBars;
            }
          }
        },
        row.Control);
  }
  // Once every control exists: a label may name a control listed after it.
  for (const TControlLayout<Form>& row : layout.Controls) {
    auto* const label = std::get_if<TLabel* Form::*>(&row.Control);
    if (label != nullptr && row.FocusControl != nullptr) (form.*(*label))->FocusControl = form.*row.FocusControl;
  }
  form.Loaded();
  if (layout.OnCreate)
    form.OnCreate = [&form, handler = layout.OnCreate](TObject* Sender) { (form.*handler)(Sender); };
}
