// The real program, for valgrind: the real entry WinMain(Form1) with the real main form, on the
// offscreen platform, through a scripted session. The program takes no input but the window's, so
// the session is a chain of timers started as the toolkit comes up; each step does what a user
// does (types, clicks, closes an error box) and checks what the window shows. The last step clicks
// "выход". Exits 0 when every step ran and every check held, 2 otherwise.

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Testing.h"
#include "Unit1.h"
#include "entry.h"

namespace {

using testing_vcl::Click;
using testing_vcl::Type;

int failures = 0;
bool finished = false;

void Expect(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "memcheck session: %s\n", what.c_str());
  ++failures;
}

struct Step {
  std::string what;
  std::function<void()> run;
  bool refused = false;  // the step ends in an error box, which the user closes
};

void Add(std::vector<Step>& s, const std::string& firma, const std::string& marka, const std::string& objom,
         const std::string& zena, bool refused = false) {
  s.push_back({"add " + firma,
               [=] {
                 Type(Form1->Edit1, firma);
                 Type(Form1->Edit2, marka);
                 Type(Form1->Edit3, objom);
                 Type(Form1->Edit4, zena);
                 Click(Form1->Button1);
               },
               refused});
}

void Search(std::vector<Step>& s, const std::string& key, const std::string& shown, bool refused = false) {
  s.push_back({"search " + key,
               [=] {
                 Type(Form1->Edit5, key);
                 Click(Form1->Button3);
                 const AnsiString result = Form1->Label6->Caption;
                 if (!refused) Expect(result == shown, "search " + key + " shows " + result);
               },
               refused});
}

void ExpectRows(std::vector<Step>& s, int rows, const std::string& status) {
  s.push_back({"rows " + std::to_string(rows), [=] {
                 Expect(Form1->StringGrid1->RowCount == rows,
                        "the grid has " + std::to_string(Form1->StringGrid1->RowCount) + " rows, not " +
                            std::to_string(rows));
                 const AnsiString shown = Form1->Label9->Caption;
                 Expect(shown == status, "the status line reads \"" + shown + "\"");
               }});
}

std::vector<Step> Session() {
  std::vector<Step> s;
  s.push_back({"add the record typed at start", [] { Click(Form1->Button1); }});
  Add(s, "WD", "Caviar", "250", "2500");
  Add(s, "Хитачи", "Деск", "500", "-100");
  Add(s, "Квантумов", "Фуджицууу", "2147483647", "-2147483648");
  ExpectRows(s, 6, " ");
  // Every refusal shows its box; the grid grows a row each time, the queue does not.
  Add(s, "WD", "Caviar", "abc", "1", true);
  Add(s, "WD", "Caviar", "1", "2147483648", true);
  Add(s, "Квантумово", "x", "1", "2", true);
  Add(s, "disk\xF0\x9F\x92\xBE", "x", "1", "2", true);
  Add(s, std::string("a\0b", 3), "x", "1", "2", true);
  Add(s, "x", "y", std::string(20000, '7'), "1", true);  // a long paste
  Add(s, "", " \t", "1", "2", true);
  ExpectRows(s, 13, " ");
  Search(s, "2500", "WD");
  Search(s, " -100 ", "Хитачи");
  Search(s, "7", "net");
  Search(s, "", "", true);
  Search(s, "x7", "", true);
  for (int i = 0; i < 3; ++i) s.push_back({"remove", [] { Click(Form1->Button2); }});
  ExpectRows(s, 10, " ");
  s.push_back({"clear", [] { Click(Form1->Button4); }});
  ExpectRows(s, 2, "ochered pusta");
  s.push_back({"remove from the empty queue", [] { Click(Form1->Button2); }});
  Search(s, "4000", "net");
  // Records left in the queue for the exit command to release.
  for (int i = 0; i < 40; ++i)
    Add(s, "disk" + std::to_string(i), "model", std::to_string(i), std::to_string(i % 7));
  ExpectRows(s, 42, " ");
  Search(s, "6", "disk6");
  s.push_back({"exit", [] {
                 finished = true;
                 Click(Form1->Button5);
               }});
  return s;
}

std::vector<Step> steps;
std::size_t next_step = 0;

void RunNextStep() {
  if (next_step == steps.size()) return;
  const Step& step = steps[next_step++];
  if (!step.refused) {
    step.run();
    QTimer::singleShot(0, RunNextStep);
    return;
  }
  // The error box is modal: the step waits in its loop while the user closes it with Enter.
  bool closed = false;
  QTimer closer;
  closer.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    closed = true;
    QTest::keyClick(box, Qt::Key_Return);
  });
  closer.start(0);
  step.run();
  Expect(closed, step.what + ": no error box was shown");
  QTimer::singleShot(0, RunNextStep);
}

// Runs from the toolkit's own start, inside WinMain: the session begins once the message loop runs.
void StartSession() {
  steps = Session();
  QTimer::singleShot(0, RunNextStep);
  // Should a step hang, end the program rather than the test's time.
  auto* guard = new QTimer(QCoreApplication::instance());
  guard->setSingleShot(true);
  QObject::connect(guard, &QTimer::timeout, [] {
    Expect(false, "the session did not end in time, at step " + std::to_string(next_step));
    if (Form1 != nullptr) Form1->Close();
  });
  guard->start(300000);
}
Q_COREAPP_STARTUP_FUNCTION(StartSession)

}  // namespace

int main() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int code = WinMain(Form1);
  Expect(code == 0, "WinMain returned " + std::to_string(code));
  Expect(finished, "the session stopped at step " + std::to_string(next_step) + " of " +
                       std::to_string(steps.size()));
  Expect(ochered.empty(), "records are left in the queue after exit");
  return failures == 0 ? 0 : 2;
}
