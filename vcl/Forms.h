#pragma once
// Forms, the declarative layout they are built from, and the application object.

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Grids.h"
#include "StdCtrls.h"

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
          const char* shown = edit ? row.Text : row.Caption;
          throw Exception(std::string("Раскладка формы «") + (layout.Caption != nullptr ? layout.Caption : "") +
                          "», строка " + std::to_string(number) + " (" + KindName<Control>() + " «" +
                          (shown != nullptr ? shown : "") + "»): поле " + f.field + " бывает только у " +
                          f.taken_by + ".");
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

using TExceptionEvent = std::function<void(TObject* Sender, Exception* E)>;

// The program's application object: owns the forms and runs the message loop.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Starts the toolkit, unless a QApplication exists already; call once, before any form exists.
  // Throws Exception when no display is set; when the display set does not answer, prints which
  // one it tried and ends the program with code 0. The toolkit it starts ends as the thread that
  // called it ends (for the main thread: when main returns or exit is called), whether or not Run
  // was reached. Forms left then are destroyed as the toolkit ends, whoever started it. The
  // toolkit's own texts (context menus, the error box's button) come in the user's language where
  // Qt has a translation for it.
  void Initialize();

  // Creates a form of class Form, owned by the application, from Form::Layout, and runs its
  // OnCreate. Reference points at the form before its construction starts, so code run while it
  // is built can reach it. The first form created is the main form. When the constructor, the
  // layout or OnCreate throws, the form is destroyed, Reference becomes null, it is not the main
  // form, and the exception goes on.
  template <class Form>
  void CreateForm(Form*& Reference);

  // Shows the main form and runs the message loop until the main form closes.
  void Run();

  // Shows E's message in a modal error box titled with Title, and returns.
  void ShowException(Exception* E);

  // Reports the exception being handled (call it inside a catch): through OnException when it is
  // set, otherwise through ShowException. An Exception is shown as it is; other exceptions are
  // shown with their own text, an unknown one with an empty message. Never throws.
  void HandleException(TObject* Sender) noexcept;

  // Called instead of ShowException for every exception HandleException reports.
  TExceptionEvent OnException;

  // The program's name, for the title of message boxes.
  AnsiString Title = "Очередь дисков";

  TForm* MainForm() const { return main_form_; }

 private:
  friend class TForm;
  void FormCreated(TForm* form);
  void FormDestroyed(TForm* form);

  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

extern TApplication* Application;

template <class Form>
void TApplication::CreateForm(Form*& Reference) {
  void* storage = ::operator new(sizeof(Form));
  Reference = static_cast<Form*>(storage);
  Form* form;
  try {
    form = ::new (storage) Form(this);
  } catch (...) {
    Reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  try {
    LoadLayout(*form, Form::Layout);
    FormCreated(form);
    if (form->OnCreate) form->OnCreate(form);
  } catch (...) {
    Reference = nullptr;
    delete form;  // no longer the main form either
    throw;
  }
}
