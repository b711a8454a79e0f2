#include "Unit1_test_support.h"

#include <QCoreApplication>
#include <QTest>

#include "RecordText.h"

const std::vector<ControlRow>& Controls() {
  using QAccessible::EditableText, QAccessible::PushButton, QAccessible::StaticText, QAccessible::Table;
  // clang-format off
  static const std::vector<ControlRow> controls = {
      {"Label1", [] { return Form1->Label1; }, "QLabel", 96, 8, 34, 13, "фирма", StaticText, "фирма", nullptr},
      {"Label2", [] { return Form1->Label2; }, "QLabel", 160, 8, 32, 13, "марка", StaticText, "марка", nullptr},
      {"Label3", [] { return Form1->Label3; }, "QLabel", 232, 8, 33, 13, "объем", StaticText, "объем", nullptr},
      {"Label4", [] { return Form1->Label4; }, "QLabel", 288, 8, 24, 13, "цена", StaticText, "цена", nullptr},
      {"Label7", [] { return Form1->Label7; }, "QLabel", 232, 120, 39, 13, " поиска", StaticText, " поиска", nullptr},
      {"Label5", [] { return Form1->Label5; }, "QLabel", 96, 96, 24, 13, "цена", StaticText, "цена", nullptr},
      {"Label6", [] { return Form1->Label6; }, "QLabel", 168, 120, 51, 13, "результат", StaticText, "результат", nullptr},
      {"Label8", [] { return Form1->Label8; }, "QLabel", 296, 120, 39, 13, "по цене", StaticText, "по цене", nullptr},
      // The status line, empty at start.
      {"Label9", [] { return Form1->Label9; }, "QLabel", 160, 248, 4, 20, "", StaticText, "", nullptr},
      {"StringGrid1", [] { return Form1->StringGrid1; }, "QTableView", 360, 0, 409, 265, nullptr, Table, "очередь", nullptr},
      {"Button1", [] { return Form1->Button1; }, "QPushButton", 8, 8, 75, 25, "добавить", PushButton, "добавить", nullptr},
      {"Edit1", [] { return Form1->Edit1; }, "QLineEdit", 96, 24, 60, 21, "seagate", EditableText, "фирма", [] { return Form1->Label1; }},
      {"Edit2", [] { return Form1->Edit2; }, "QLineEdit", 160, 24, 60, 21, "barracuda", EditableText, "марка", [] { return Form1->Label2; }},
      {"Edit3", [] { return Form1->Edit3; }, "QLineEdit", 224, 24, 60, 21, "80", EditableText, "объем", [] { return Form1->Label3; }},
      {"Edit4", [] { return Form1->Edit4; }, "QLineEdit", 288, 24, 60, 21, "4000", EditableText, "цена", [] { return Form1->Label4; }},
      {"Button2", [] { return Form1->Button2; }, "QPushButton", 8, 64, 75, 25, "удалить", PushButton, "удалить", nullptr},
      {"Button3", [] { return Form1->Button3; }, "QPushButton", 8, 104, 75, 25, "поиск", PushButton, "поиск", nullptr},
      {"Edit5", [] { return Form1->Edit5; }, "QLineEdit", 96, 112, 60, 21, "700", EditableText, "цена", [] { return Form1->Label5; }},
      {"Button4", [] { return Form1->Button4; }, "QPushButton", 8, 160, 97, 25, "очистить очередь", PushButton, "очистить очередь", nullptr},
      {"Button5", [] { return Form1->Button5; }, "QPushButton", 8, 232, 75, 25, "выход", PushButton, "выход", nullptr},
  };
  // clang-format on
  return controls;
}

void FormTest::SetUp() {
  ochered.clear();
  vvod = {};
  Application->CreateForm(Form1);
  Form1->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(testing_vcl::WindowOf(Form1)));
}

void FormTest::TearDown() {
  delete Form1;
  Form1 = nullptr;
  ochered.clear();
}

void FormTest::Add(const std::string& firma, const std::string& marka, const std::string& objom,
                   const std::string& zena) {
  testing_vcl::Type(Form1->Edit1, firma);
  testing_vcl::Type(Form1->Edit2, marka);
  testing_vcl::Type(Form1->Edit3, objom);
  testing_vcl::Type(Form1->Edit4, zena);
  testing_vcl::Click(Form1->Button1);
}

void FormTest::Search(const std::string& zena) {
  testing_vcl::Type(Form1->Edit5, zena);
  testing_vcl::Click(Form1->Button3);
}

std::deque<Disk> FormTest::Listed() {
  std::deque<Disk> listed;
  TStringGrid* g = Form1->StringGrid1;
  // A record may have an empty firm or model, never an empty capacity.
  for (int r = 1; r < g->RowCount && !AnsiString(g->Cells[3][r]).empty(); ++r)
    listed.push_back({g->Cells[1][r], g->Cells[2][r], std::stoi(AnsiString(g->Cells[3][r])),
                      std::stoi(AnsiString(g->Cells[4][r]))});
  return listed;
}

void FormTest::ExpectShows(const std::deque<Disk>& queue, int rows) {
  TStringGrid* g = Form1->StringGrid1;
  ASSERT_EQ(g->RowCount, rows);
  ASSERT_GE(rows, static_cast<int>(queue.size()) + 1);
  for (int r = 1; r < rows; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const bool filled = r <= static_cast<int>(queue.size());
    const Disk* d = filled ? &queue[r - 1] : nullptr;
    EXPECT_EQ(AnsiString(g->Cells[0][r]), "");
    EXPECT_EQ(AnsiString(g->Cells[1][r]), filled ? d->firma : "");
    EXPECT_EQ(AnsiString(g->Cells[2][r]), filled ? d->marka : "");
    EXPECT_EQ(AnsiString(g->Cells[3][r]), filled ? std::to_string(d->objom) : "");
    EXPECT_EQ(AnsiString(g->Cells[4][r]), filled ? std::to_string(d->zena) : "");
  }
  EXPECT_EQ(AnsiString(Form1->Label9->Caption), queue.empty() ? "ochered pusta" : " ");
}

std::deque<Disk> FormTest::Held() {
  std::deque<Disk> held;
  other copy(ochered);
  while (!copy.empty()) {
    const node n = copy.pop();
    held.push_back({FieldToStr(n.firma), FieldToStr(n.marka), n.objom, n.zena});
  }
  return held;
}

std::string FormTest::ResultText() {
  return AnsiString(Form1->Label6->Caption) + "|" + AnsiString(Form1->Label7->Caption) + "|" +
         AnsiString(Form1->Label8->Caption);
}
