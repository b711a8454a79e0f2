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
    // control             left  top  width height caption or text      tab  on click
    //                     then: font, grid, the control a label names, a name for screen readers
    {&TForm1::Label1,        96,   8,  34,   13,   "фирма",             -1,  nullptr,
     std::nullopt, std::nullopt, &TForm1::Edit1},
    {&TForm1::Label2,       160,   8,  32,   13,   "марка",             -1,  nullptr,
     std::nullopt, std::nullopt, &TForm1::Edit2},
    {&TForm1::Label3,       232,   8,  33,   13,   "объем",             -1,  nullptr,
     std::nullopt, std::nullopt, &TForm1::Edit3},
    {&TForm1::Label4,       288,   8,  24,   13,   "цена",              -1,  nullptr,
     std::nullopt, std::nullopt, &TForm1::Edit4},
    {&TForm1::Label7,       232, 120,  39,   13,   " поиска"},
    {&TForm1::Label5,        96,  96,  24,   13,   "цена",              -1,  nullptr,
     std::nullopt, std::nullopt, &TForm1::Edit5},
    {&TForm1::Label6,       168, 120,  51,   13,   "результат"},
    {&TForm1::Label8,       296, 120,  39,   13,   "по цене"},
    {&TForm1::Label9,       160, 248,   4,   20,   "",                  -1,  nullptr,
     TFont{"MS Sans Serif", -16}},
    {&TForm1::StringGrid1,  360,   0, 409,  265,   "",                   0,  nullptr,
     std::nullopt, TGridLayout{.DefaultColWidth = 80, .RowCount = 2, .ScrollBars = ssVertical},
     nullptr, "очередь"},
    {&TForm1::Button1,        8,   8,  75,   25,   "добавить",           1,  &TForm1::Button1Click},
    {&TForm1::Edit1,         96,  24,  60,   21,   "seagate",            2},
    {&TForm1::Edit2,        160,  24,  60,   21,   "barracuda",          3},
    {&TForm1::Edit3,        224,  24,  60,   21,   "80",                 4},
    {&TForm1::Edit4,        288,  24,  60,   21,   "4000",               5},
    {&TForm1::Button2,        8,  64,  75,   25,   "удалить",            6,  &TForm1::Button2Click},
    {&TForm1::Button3,        8, 104,  75,   25,   "поиск",              7,  &TForm1::Button3Click},
    {&TForm1::Edit5,         96, 112,  60,   21,   "700",                8},
    {&TForm1::Button4,        8, 160,  97,   25,   "очистить очередь",   9,  &TForm1::Button4Click},
    {&TForm1::Button5,        8, 232,  75,   25,   "выход",             10,  &TForm1::Button5Click},
  },
};
// clang-format on

namespace {

vint record_of(const node& n) {
  // The node begins with the record's fields, laid out alike (queue.h checks it), so they are
  // copied as one block, in the halves pop just stored them in.
  vint r;
  std::memcpy(&r, &n, sizeof r);
  return r;
}

}  // namespace

void show(other q) {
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
    t.push(record_of(n));
    Form1->StringGrid1->Cells[1][i] = FieldToStr(n.firma);
    Form1->StringGrid1->Cells[2][i] = FieldToStr(n.marka);
    Form1->StringGrid1->Cells[3][i] = IntToStr(n.objom);
    Form1->StringGrid1->Cells[4][i] = IntToStr(n.zena);
    i++;
  } while (!q.empty());
  do {
    q.push(record_of(t.pop()));
  } while (!t.empty());
}

void TForm1::FormCreate(TObject* /*Sender*/) {
  Form1->StringGrid1->Cells[1][0] = "firma";
  Form1->StringGrid1->Cells[2][0] = "marka";
  Form1->StringGrid1->Cells[3][0] = "objom";
  Form1->StringGrid1->Cells[4][0] = "zena";
}

void TForm1::Button1Click(TObject* /*Sender*/) {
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
  if (Form1->StringGrid1->RowCount > 2) Form1->StringGrid1->RowCount = Form1->StringGrid1->RowCount - 1;
  show(ochered);
}

void TForm1::Button3Click(TObject* /*Sender*/) {
  const int key = StrToInt(Edit5->Text);
  if (!ochered.empty()) {
    const node found = ochered.find(key);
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
  Form1->StringGrid1->RowCount = 2;
  show(ochered);
}

void TForm1::Button5Click(TObject* /*Sender*/) {
  if (!ochered.empty()) ochered.clear();
  Form1->Close();
}
