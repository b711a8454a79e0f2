#include "Unit1_test_support.h"

#include <QCoreApplication>
#include <QTest>

#include <map>
#include <stdexcept>
#include <variant>

#include "DesignedLayout.h"
#include "RecordText.h"

namespace {

// The product's control made by the layout's row i, or null past its last row.
TControl* ControlAt(std::size_t i) {
  if (i >= TForm1::Layout.Controls.size()) return nullptr;
  // The table stores pointers to members of several control types; visit applies the right one to
  // the current Form1, which must not be null.
  return std::visit([](auto member) -> TControl* { return Form1->*member; }, TForm1::Layout.Controls[i].Control);
}

struct Golden {
  DesignedWindow window;
  std::vector<ControlRow> controls;
};

const Golden& ReadGolden() {
  static const Golden golden = [] {
    struct Kind {
      const char* qt_class;
      QAccessible::Role role;
    };
    const std::map<std::string, Kind> kinds = {{"label", {"QLabel", QAccessible::StaticText}},
                                               {"edit", {"QLineEdit", QAccessible::EditableText}},
                                               {"button", {"QPushButton", QAccessible::PushButton}},
                                               {"grid", {"QTableView", QAccessible::Table}}};
    Golden g;
    std::vector<std::string> labelled_by;
    for (const LayoutRow& row : ReadLayoutFile(DQ_FORM1_LAYOUT)) {
      if (row.kind == "window") {
        g.window = {row.left, row.top, row.width, row.height, row.text};
        continue;
      }
      const auto kind = kinds.find(row.kind);
      if (kind == kinds.end()) throw std::runtime_error(DQ_FORM1_LAYOUT ": no kind " + row.kind);
      const std::size_t i = g.controls.size();
      g.controls.push_back({row.name, [i] { return ControlAt(i); }, kind->second.qt_class, row.left, row.top, row.width,
                            row.height, row.font_pixels, row.tab_order,
                            row.kind == "grid" ? std::nullopt : std::optional<std::string>(row.text), kind->second.role,
                            row.accessible_name, nullptr});
      labelled_by.push_back(row.label);
    }
    for (std::size_t i = 0; i < g.controls.size(); ++i) {
      if (labelled_by[i].empty()) continue;
      std::size_t j = 0;
      while (j < g.controls.size() && g.controls[j].name != labelled_by[i]) ++j;
      if (j == g.controls.size()) throw std::runtime_error(DQ_FORM1_LAYOUT ": no label " + labelled_by[i]);
      g.controls[i].label = [j] { return dynamic_cast<TLabel*>(ControlAt(j)); };
    }
    return g;
  }();
  return golden;
}

}  // namespace

const std::vector<ControlRow>& Controls() { return ReadGolden().controls; }

const DesignedWindow& Window() { return ReadGolden().window; }

// By value: GCC 14 warns of a dangling reference when a temporary string binds to a reference
// parameter of a function that returns one.
const ControlRow& Designed(std::string_view name) {
  for (const ControlRow& row : Controls())
    if (row.name == name) return row;
  throw std::runtime_error(DQ_FORM1_LAYOUT ": no control " + std::string(name));
}

QRect BlankPart(int width, int height) {
  const QRect client(0, 0, Window().width, Window().height);
  // Tries positions 4 pixels apart, row by row from the top left, and returns the first that is
  // clear. Controls are widened by 4 pixels on each side: one at left 96 counts from 92, so beside
  // it a part 40 wide fits at x 52 but not at 56.
  for (int y = 4; y + height + 4 <= client.height(); y += 4)
    for (int x = 4; x + width + 4 <= client.width(); x += 4) {
      const QRect part(x, y, width, height);
      bool clear = true;
      for (const ControlRow& c : Controls())
        clear = clear && !part.intersects(QRect(c.left, c.top, c.width, c.height).adjusted(-4, -4, 4, 4));
      if (clear) return part;
    }
  throw std::runtime_error("no blank part of the designed window");
}

void FormTest::SetUp() {
  // The queue and vvod are globals that outlive the form, so what an earlier test left in them is
  // wiped before the new form is made.
  ochered.clear();
  vvod = {};
  Application->CreateForm(Form1);
  Form1->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(testing_vcl::WindowOf(Form1)));
}

void FormTest::TearDown() {
  delete Form1;
  // The handlers and helpers go through this global, so it must not keep pointing at the deleted
  // form.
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
  // The loop below relies on both checks, so they end the function on failure. Three records need
  // at least 4 rows, counting the headings.
  ASSERT_EQ(g->RowCount, rows);
  ASSERT_GE(rows, static_cast<int>(queue.size()) + 1);
  for (int r = 1; r < rows; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const bool filled = r <= static_cast<int>(queue.size());
    // Row r shows queue[r - 1]. With two records and four rows, rows 1 and 2 are compared with
    // records, while row 3 has a null d and must be blank.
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
  // Popping is the way to read the records in order, so it is done on a copy.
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
