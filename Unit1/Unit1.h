#pragma once
// The main form: a queue of disk records, typed in on the left, listed in the grid on the right.
//
// Deliberately so, and to stay so: the unit keeps its state in globals (ochered, vvod, Form1), and
// its handlers reach the grid through Form1, not through this. show takes its queue by value, a
// copy, and lists it with nothing but empty, pop and push, moving every record through a second
// queue and back, and writes every cell of every row. It is the program's design, not an
// accident to tidy away; what makes it fast lives below it (the queue's pool of nodes, the grid's
// cell store), measured in bench/.

#include "queue.h"
#include "vcl.h"

class TForm1 : public TForm {
 public:
  TStringGrid* StringGrid1 = nullptr;
  TButton* Button1 = nullptr;
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TEdit* Edit3 = nullptr;
  TEdit* Edit4 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Button3 = nullptr;
  TEdit* Edit5 = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label5 = nullptr;
  TButton* Button4 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* Label9 = nullptr;
  TButton* Button5 = nullptr;

  // Adds the typed record at the back of the queue.
  void Button1Click(TObject* Sender);
  // Removes the front record.
  void Button2Click(TObject* Sender);
  // Shows the first record with the typed price, or "net takogo vinta".
  void Button3Click(TObject* Sender);
  // Empties the queue.
  void Button4Click(TObject* Sender);
  // Writes the grid's header row.
  void FormCreate(TObject* Sender);
  // Empties the queue and closes the window, which ends the program.
  void Button5Click(TObject* Sender);

  explicit TForm1(TComponent* Owner) : TForm(Owner) {}

  static const TFormLayout<TForm1> Layout;
};

extern TForm1* Form1;
extern other ochered;  // the program's queue
extern vint vvod;      // the record the add command read last

// Lists q front to back in Form1's grid, blanks the rows below, and says in Label9 when q is empty.
// The grid's row count must exceed the number of records.
void show(other q);
