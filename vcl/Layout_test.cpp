// A form's layout: rows its controls do not take are refused by name, before anything is built.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "Layout.h"

namespace {

// A form with one control of each kind, for layouts made up by the test.
class RowsForm : public TForm {
 public:
  explicit RowsForm(TComponent* Owner) : TForm(Owner) {}
  TLabel* Label = nullptr;
  TEdit* Edit = nullptr;
  TButton* Button = nullptr;
  TStringGrid* Grid = nullptr;
  void Click(TObject*) {}
};

struct RefusedRow {
  const char* name;
  TControlLayout<RowsForm> row;
  std::string said;  // what the message says after the form's caption
};

// A row that sets what its control does not take would be dropped without a word: it is refused,
// naming the row, before anything is built.
TEST(LoadLayout, RowWithAFieldItsControlDoesNotTakeIsRefusedByName) {
  using F = RowsForm;
  const TGridLayout grid{80, 2, ssVertical};
  const std::vector<RefusedRow> cases = {
      {"OnClick on a label", {.Control = &F::Label, .Caption = "метка", .OnClick = &F::Click},
       "строка 2 (TLabel «метка»): поле OnClick бывает только у TButton."},
      {"OnClick on an edit", {.Control = &F::Edit, .Text = "e", .OnClick = &F::Click},
       "строка 2 (TEdit «e»): поле OnClick бывает только у TButton."},
      {"OnClick on a grid", {.Control = &F::Grid, .OnClick = &F::Click, .Grid = grid},
       "строка 2 (TStringGrid «»): поле OnClick бывает только у TButton."},
      {"Grid on an edit", {.Control = &F::Edit, .Text = "e", .Grid = grid},
       "строка 2 (TEdit «e»): поле Grid бывает только у TStringGrid."},
      {"Grid on a label", {.Control = &F::Label, .Caption = "метка", .Grid = grid},
       "строка 2 (TLabel «метка»): поле Grid бывает только у TStringGrid."},
      {"Text on a button", {.Control = &F::Button, .Caption = "кнопка", .Text = "t"},
       "строка 2 (TButton «кнопка»): поле Text бывает только у TEdit."},
      {"Caption on an edit", {.Control = &F::Edit, .Caption = "c"},
       "строка 2 (TEdit «»): поле Caption бывает только у TLabel и TButton."},
      {"Caption on a grid", {.Control = &F::Grid, .Caption = "c"},
       "строка 2 (TStringGrid «c»): поле Caption бывает только у TLabel и TButton."},
      {"FocusControl on a button", {.Control = &F::Button, .Caption = "кнопка", .FocusControl = &F::Edit},
       "строка 2 (TButton «кнопка»): поле FocusControl бывает только у TLabel."},
  };
  for (const RefusedRow& c : cases) {
    SCOPED_TRACE(c.name);
    TFormLayout<RowsForm> layout{.Width = 100, .Height = 100, .Caption = "rows", .Font = {"MS Sans Serif", -11}};
    // A row that is right, then the wrong one.
    layout.Controls = {{.Control = &F::Button, .Caption = "ok", .TabOrder = 0, .OnClick = &F::Click}, c.row};
    RowsForm form(nullptr);
    try {
      LoadLayout(form, layout);
      ADD_FAILURE() << "the layout was loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Раскладка формы «rows», " + c.said);
    }
    // Refused before anything was made.
    EXPECT_EQ(form.Button, nullptr);
    EXPECT_EQ(form.Label, nullptr);
    EXPECT_EQ(form.Edit, nullptr);
    EXPECT_EQ(form.Grid, nullptr);
  }

  // Each field on the kind that takes it loads.
  TFormLayout<RowsForm> layout{.Width = 100, .Height = 100, .Caption = "rows", .Font = {"MS Sans Serif", -11}};
  layout.Controls = {
      {.Control = &F::Label, .Caption = "метка", .FocusControl = &F::Edit},
      {.Control = &F::Edit, .Text = "e", .TabOrder = 0},
      {.Control = &F::Button, .Caption = "кнопка", .TabOrder = 1, .OnClick = &F::Click},
      {.Control = &F::Grid, .TabOrder = 2, .Grid = grid, .AccessibleName = "таблица"},
  };
  RowsForm form(nullptr);
  LoadLayout(form, layout);
  ASSERT_NE(form.Grid, nullptr);
  EXPECT_EQ(form.Grid->RowCount, 2);
  EXPECT_TRUE(form.Button->OnClick);
  EXPECT_EQ(static_cast<TControl*>(form.Label->FocusControl), form.Edit);
}

}  // namespace
