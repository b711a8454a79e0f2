// Programs that leave main without running the message loop, one per case named on the command
// line: the toolkit they started must end in time however they leave, so each exits with code 0
// and, in the sanitizer build, with no error. Error boxes are answered as a user would, with OK.
//   early_exit created|shown|error_box|constructor_throws|form_create_throws|form_create_out_of_memory

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "Unit1.h"
#include "entry.h"

namespace {

int boxes = 0;         // error boxes answered
std::string shown;     // the text of the last one
bool gave_up = false;  // a message loop ran on, and was ended from here

// Answers every error box that opens with its OK button. Should a message loop run instead of
// returning, ends it after a while, so that the case fails instead of hanging.
void AnswerBoxes() {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    ++boxes;
    shown = box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  timer->start(10);
  QTimer::singleShot(10'000, [] {
    gave_up = true;
    QCoreApplication::quit();
  });
}
Q_COREAPP_STARTUP_FUNCTION(AnswerBoxes)

// A main form that cannot be made: its constructor throws, or its FormCreate, a std::exception or
// std::bad_alloc.
bool throw_in_constructor = false;
bool out_of_memory = false;
class TBrokenForm : public TForm {
 public:
  explicit TBrokenForm(TComponent* Owner) : TForm(Owner) {
    if (throw_in_constructor) throw Exception("нет окна");
  }
  TLabel* Label1 = nullptr;
  void FormCreate(TObject* /*Sender*/) {
    if (out_of_memory) throw std::bad_alloc();
    throw std::runtime_error("no grid");
  }
  static const TFormLayout<TBrokenForm> Layout;
};
const TFormLayout<TBrokenForm> TBrokenForm::Layout = {
    .Left = 10, .Top = 10, .Width = 200, .Height = 100,
    .Caption = "broken",
    .Font = {"MS Sans Serif", -11},
    .OnCreate = &TBrokenForm::FormCreate,
    .Controls = {{.Control = &TBrokenForm::Label1, .Left = 8, .Top = 8, .Width = 40, .Height = 13,
                  .Caption = "метка"}},
};

// Lets the toolkit show and paint the window: until it is exposed, or a second has passed.
void ShowAndPaint(TForm1* form) {
  form->Show();
  QElapsedTimer waited;
  waited.start();
  bool exposed = false;
  while (!exposed && waited.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (QWidget* top : QApplication::topLevelWidgets())
      exposed = exposed || (top->isVisible() && top->windowHandle() != nullptr && top->windowHandle()->isExposed());
  }
  QCoreApplication::processEvents();
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "early_exit: %s\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string c = argc == 2 ? argv[1] : "";
  if (c == "created" || c == "shown" || c == "error_box") {
    Application->Initialize();
    Application->CreateForm(Form1);
    if (Form1 == nullptr) return Fail("no main form");
    if (c == "shown") {
      Form1->Button1Click(Form1->Button1);  // a record in the queue and in the grid
      ShowAndPaint(Form1);
    }
    if (c == "error_box") {
      Exception e("«x» — не целое число.");
      Application->ShowException(&e);
      if (boxes != 1) return Fail(std::to_string(boxes) + " error boxes, not 1");
    }
    return 0;  // with the window, its controls and the queue still there
  }
  if (c == "constructor_throws" || c == "form_create_throws" || c == "form_create_out_of_memory") {
    throw_in_constructor = c == "constructor_throws";
    out_of_memory = c == "form_create_out_of_memory";
    TBrokenForm* form = nullptr;
    if (WinMain(form) != 0) return Fail("WinMain did not return 0");
    if (gave_up) return Fail("the message loop ran");
    if (form != nullptr) return Fail("the reference to the failed form is not null");
    if (boxes != 1) return Fail(std::to_string(boxes) + " error boxes, not 1");
    // An Exception with its message, running out of memory with the layer's words for it, and
    // any other exception with the empty message.
    const bool as_it_should = throw_in_constructor ? shown == "нет окна"
                              : out_of_memory      ? shown.find("памяти") != std::string::npos
                                                   : shown.empty();
    if (!as_it_should) return Fail("the error box said \"" + shown + "\"");
    return 0;
  }
  return Fail("usage: early_exit created|shown|error_box|constructor_throws|form_create_throws|form_create_out_of_memory");
}
