#include "Unit1_test_support.h"

#include <QCoreApplication>
#include <QTest>

#include "RecordText.h"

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
