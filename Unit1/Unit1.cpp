#include "Unit1.h"

#include <cstring>

#include "RecordText.h"

other ochered;
vint vvod;
TForm1* Form1;

// clang-format off
const TFormLayout<TForm1> TForm1::Layout = {
  .Left = -1, .Top = 63, .Width = 795, .Height = 310,
  .Caption = "Form1",
  .Color = clBtnFace,
  .Font = {"MS Sans Serif", -11},
  .OnCreate = &TForm1::FormCreate,
  .Controls = {
    {.Control = &TForm1::Label1,      .Left =  96, .Top =   8, .Width =  34, .Height =  13,
     .Caption = "фирма", .FocusControl = &TForm1::Edit1},
    {.Control = &TForm1::Label2,      .Left = 160, .Top =   8, .Width =  32, .Height =  13,
     .Caption = "марка", .FocusControl = &TForm1::Edit2},
    {.Control = &TForm1::Label3,      .Left = 232, .Top =   8, .Width =  33, .Height =  13,
     .Caption = "объем", .FocusControl = &TForm1::Edit3},
    {.Control = &TForm1::Label4,      .Left = 288, .Top =   8, .Width =  24, .Height =  13,
     .Caption = "цена", .FocusControl = &TForm1::Edit4},
    {.Control = &TForm1::Label7,      .Left = 232, .Top = 120, .Width =  39, .Height =  13,
     .Caption = " поиска"},
    {.Control = &TForm1::Label5,      .Left =  96, .Top =  96, .Width =  24, .Height =  13,
     .Caption = "цена", .FocusControl = &TForm1::Edit5},
    {.Control = &TForm1::Label6,      .Left = 168, .Top = 120, .Width =  51, .Height =  13,
     .Caption = "результат"},
    {.Control = &TForm1::Label8,      .Left = 296, .Top = 120, .Width =  39, .Height =  13,
     .Caption = "по цене"},
    {.Control = &TForm1::Label9,      .Left = 160, .Top = 248, .Width =   4, .Height =  20,
     .Font = TFont{"MS Sans Serif", -16}},
    {.Control = &TForm1::StringGrid1, .Left = 360, .Top =   0, .Width = 409, .Height = 265,
     .TabOrder = 0, .Grid = TGridLayout{.DefaultColWidth = 80, .RowCount = 2, .ScrollBars = ssVertical},
     .AccessibleName = "очередь"},
    {.Control = &TForm1::Button1,     .Left =   8, .Top =   8, .Width =  75, .Height =  25,
     .Caption = "добавить", .TabOrder = 1, .OnClick = &TForm1::Button1Click, .Announcement = "dobavleno"},
    {.Control = &TForm1::Edit1,       .Left =  96, .Top =  24, .Width =  60, .Height =  21,
     .Text = "seagate", .TabOrder = 2},
    {.Control = &TForm1::Edit2,       .Left = 160, .Top =  24, .Width =  60, .Height =  21,
     .Text = "barracuda", .TabOrder = 3},
    {.Control = &TForm1::Edit3,       .Left = 224, .Top =  24, .Width =  60, .Height =  21,
     .Text = "80", .TabOrder = 4},
    {.Control = &TForm1::Edit4,       .Left = 288, .Top =  24, .Width =  60, .Height =  21,
     .Text = "4000", .TabOrder = 5},
    {.Control = &TForm1::Button2,     .Left =   8, .Top =  64, .Width =  75, .Height =  25,
     .Caption = "удалить", .TabOrder = 6, .OnClick = &TForm1::Button2Click, .Announcement = "udaleno"},
    {.Control = &TForm1::Button3,     .Left =   8, .Top = 104, .Width =  75, .Height =  25,
     .Caption = "поиск", .TabOrder = 7, .OnClick = &TForm1::Button3Click},
    {.Control = &TForm1::Edit5,       .Left =  96, .Top = 112, .Width =  60, .Height =  21,
     .Text = "700", .TabOrder = 8, .AccessibleDescription = "для поиска"},
    {.Control = &TForm1::Button4,     .Left =   8, .Top = 160, .Width =  97, .Height =  25,
     .Caption = "очистить очередь", .TabOrder = 9, .OnClick = &TForm1::Button4Click,
     .Announcement = "ochishcheno"},
    {.Control = &TForm1::Button5,     .Left =   8, .Top = 232, .Width =  75, .Height =  25,
     .Caption = "выход", .TabOrder = 10, .OnClick = &TForm1::Button5Click},
  },
};
// clang-format on

[[gnu::flatten]] void show(other q) {
  other t;
  for (int i = 1; i < Form1->StringGrid1->RowCount; i++) {
    Form1->StringGrid1->Cells[1][i] = "";
    Form1->StringGrid1->Cells[2][i] = "";
    Form1->StringGrid1->Cells[3][i] = "";
    Form1->StringGrid1->Cells[4][i] = "";
  }
  int i = 1;
  if (q.empty()) {
    Form1->Label9->Caption = "ochered pusta";
    return;
  }
  Form1->Label9->Caption = " ";
  do {
    node n = q.pop();
    t.push(n);
    Form1->StringGrid1->Cells[1][i] = FieldToStr(n.firma);
    Form1->StringGrid1->Cells[2][i] = FieldToStr(n.marka);
    Form1->StringGrid1->Cells[3][i] = IntToStr(n.objom);
    Form1->StringGrid1->Cells[4][i] = IntToStr(n.zena);
    i++;
  } while (!q.empty());
  do {
    q.push(t.pop());
  } while (!t.empty());
}

// Reaches the grid through the global Form1, which must therefore be set before OnCreate runs.
void TForm1::FormCreate(TObject* /*Sender*/) {
  Form1->StringGrid1->Cells[1][0] = "firma";
  Form1->StringGrid1->Cells[2][0] = "marka";
  Form1->StringGrid1->Cells[3][0] = "objom";
  Form1->StringGrid1->Cells[4][0] = "zena";
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  // The grid grows first because show adds no rows itself. The first add takes the count from 2 to
  // 3: headings, the record, a blank row.
  Form1->StringGrid1->RowCount = Form1->StringGrid1->RowCount + 1;
  StrToField(vvod.firma, Edit1->Text, "firma");
  StrToField(vvod.marka, Edit2->Text, "marka");
  vvod.objom = StrToInt(Edit3->Text);
  vvod.zena = StrToInt(Edit4->Text);
  ochered.push(vvod);
  show(ochered);
}

void TForm1::Button2Click(TObject* /*Sender*/) {
  ochered.pop();
  // Two is the floor: the headings and one blank row. Removing the only record takes the count
  // from 3 to 2, and a further click leaves it there.
  if (Form1->StringGrid1->RowCount > 2) Form1->StringGrid1->RowCount = Form1->StringGrid1->RowCount - 1;
  show(ochered);
}

void TForm1::Button3Click(TObject* /*Sender*/) {
  const int key = StrToInt(Edit5->Text);
  if (!ochered.empty()) {
    const node found = ochered.find(key);
    // The price decides whether find succeeded; a node with another price falls through to the
    // same answer as an empty queue.
    if (found.zena == key) {
      Label6->Caption = FieldToStr(found.firma);
      Label7->Caption = FieldToStr(found.marka);
      Label8->Caption = IntToStr(found.objom);
      return;
    }
  }
  Label6->Caption = "net";
  Label7->Caption = "takogo";
  Label8->Caption = "vinta";
}

void TForm1::Button4Click(TObject* /*Sender*/) {
  ochered.clear();
  // Back to the smallest grid in one step, since every record is gone; show then blanks row 1 and
  // reports the empty queue.
  Form1->StringGrid1->RowCount = 2;
  show(ochered);
}

void TForm1::Button5Click(TObject* /*Sender*/) {
  if (!ochered.empty()) ochered.clear();
  Form1->Close();
}
