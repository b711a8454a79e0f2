// The program's entry: a main form that cannot be made, whether its constructor or its FormCreate
// throws, is reported once and no loop runs; a main form that closes ends the loop and WinMain.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Testing.h"
#include "entry.h"

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing_vcl::OnLoop;

// Where the failing form throws, and what; each case sets both.
enum class FailIn { kConstructor, kFormCreate };
FailIn fail_in;
std::function<void()> throw_it;

class TFailingForm : public TForm {
 public:
  explicit TFailingForm(TComponent* Owner) : TForm(Owner) {
    if (fail_in == FailIn::kConstructor) throw_it();
  }
  TLabel* Label1 = nullptr;
  void FormCreate(TObject* /*Sender*/) {
    if (fail_in == FailIn::kFormCreate) throw_it();
  }
  static const TFormLayout<TFailingForm> Layout;
};

const TFormLayout<TFailingForm> TFailingForm::Layout = {
    .Left = 10, .Top = 10, .Width = 200, .Height = 100,
    .Caption = "failing",
    .Color = clBtnFace,
    .Font = {"MS Sans Serif", -11},
    .OnCreate = &TFailingForm::FormCreate,
    .Controls = {{.Control = &TFailingForm::Label1, .Left = 8, .Top = 8, .Width = 40, .Height = 13,
                  .Caption = "метка"}},
};

class TClosingForm : public TForm {
 public:
  explicit TClosingForm(TComponent* Owner) : TForm(Owner) {}
  TButton* Button1 = nullptr;
  static const TFormLayout<TClosingForm> Layout;
};

const TFormLayout<TClosingForm> TClosingForm::Layout = {
    .Left = 10, .Top = 10, .Width = 200, .Height = 100,
    .Caption = "closing",
    .Color = clBtnFace,
    .Font = {"MS Sans Serif", -11},
    .OnCreate = nullptr,
    .Controls = {{.Control = &TClosingForm::Button1, .Left = 8, .Top = 8, .Width = 75, .Height = 25,
                  .Caption = "выход", .TabOrder = 0}},
};

struct FailureCase {
  const char* name;
  std::function<void()> raise;
  ::testing::Matcher<std::string> shown;
};

// Windows titled as the failing form: none once its creation failed.
int FailingWindows() {
  int n = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) n += top->windowTitle() == "failing";
  return n;
}

TEST(WinMain, MainFormThatCannotBeMadeIsReportedOnceAndNoLoopRuns) {
  const std::vector<FailureCase> cases = {
      {"Exception", [] { throw Exception("no window"); }, "no window"},
      {"Exception in Cyrillic", [] { throw Exception("нет окна"); }, "нет окна"},
      // Anything else is shown as an Exception with the empty message; running out of memory
      // keeps the layer's message for it.
      {"int", [] { throw 42; }, ""},
      {"std::runtime_error", [] { throw std::runtime_error("нет окна"); }, ""},
      {"std::out_of_range", [] { throw std::out_of_range("out"); }, ""},
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, HasSubstr("памяти")},
  };
  for (const FailIn where : {FailIn::kConstructor, FailIn::kFormCreate}) {
    for (const FailureCase& c : cases) {
      SCOPED_TRACE(std::string(where == FailIn::kConstructor ? "constructor, " : "FormCreate, ") + c.name);
      fail_in = where;
      throw_it = c.raise;
      testing_vcl::ShownErrors errors;
      bool loop_ran = false;
      // Quits as well, so a loop that wrongly starts ends instead of hanging the test.
      OnLoop probe([&] {
        loop_ran = true;
        QCoreApplication::quit();
      });
      static char not_a_form;
      auto* form = reinterpret_cast<TFailingForm*>(&not_a_form);

      const int code = WinMain(form);

      EXPECT_FALSE(loop_ran);  // read before anything processes events
      EXPECT_EQ(code, 0);
      EXPECT_EQ(form, nullptr);
      EXPECT_EQ(Application->MainForm(), nullptr);
      EXPECT_EQ(FailingWindows(), 0);
      EXPECT_THAT(errors.messages(), ElementsAre(c.shown));
    }
  }
}

struct CloseCase {
  const char* name;
  std::function<void(TClosingForm*)> close;
};

// Each case makes a new main form, so this also shows that a second Run after a closed main form
// runs again.
TEST(WinMain, RunsTheLoopUntilTheMainFormCloses) {
  const std::vector<CloseCase> cases = {
      {"the form's Close", [](TClosingForm* form) { form->Close(); }},
      {"the window system's close", [](TClosingForm* form) { testing_vcl::WindowOf(form)->close(); }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_vcl::ShownErrors errors;
    TClosingForm* form = nullptr;
    bool visible_in_loop = false;
    bool closed = false;
    OnLoop close_it([&] {
      visible_in_loop = testing_vcl::WindowOf(form)->isVisible();
      closed = true;
      c.close(form);
    });
    testing_vcl::Watchdog watchdog(30'000);  // the close did not end the loop

    const int code = WinMain(form);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(watchdog.fired());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_TRUE(visible_in_loop);
    EXPECT_FALSE(testing_vcl::WindowOf(form)->isVisible());
    EXPECT_THAT(errors.messages(), IsEmpty());
    delete form;
    EXPECT_EQ(Application->MainForm(), nullptr);
  }
}

// A main form whose button's handler throws whatever raise_it throws.
std::function<void()> raise_it;
class TRaisingForm : public TForm {
 public:
  explicit TRaisingForm(TComponent* Owner) : TForm(Owner) {}
  TButton* Button1 = nullptr;
  void Button1Click(TObject* /*Sender*/) { raise_it(); }
  static const TFormLayout<TRaisingForm> Layout;
};

const TFormLayout<TRaisingForm> TRaisingForm::Layout = {
    .Left = 10, .Top = 10, .Width = 200, .Height = 100,
    .Caption = "raising",
    .Color = clBtnFace,
    .Font = {"MS Sans Serif", -11},
    .OnCreate = nullptr,
    .Controls = {{.Control = &TRaisingForm::Button1, .Left = 8, .Top = 8, .Width = 75, .Height = 25,
                  .Caption = "добавить", .TabOrder = 0, .OnClick = &TRaisingForm::Button1Click}},
};

// While the loop runs, what a handler throws is shown with its message, whatever it is, and the
// loop goes on until the main form closes.
TEST(WinMain, ErrorOfAHandlerIsShownAndTheLoopGoesOn) {
  const std::vector<FailureCase> cases = {
      {"Exception", [] { throw Exception("«abc» — не целое число."); }, "«abc» — не целое число."},
      {"std::runtime_error", [] { throw std::runtime_error("нет записи"); }, "нет записи"},
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, HasSubstr("памяти")},
      {"int", [] { throw 42; }, ""},
  };
  testing_vcl::ShownErrors errors;
  TRaisingForm* form = nullptr;
  std::vector<std::string> after_each;  // the last message shown after each click
  bool still_shown = false;
  OnLoop session([&] {
    for (const FailureCase& c : cases) {
      raise_it = c.raise;
      testing_vcl::Click(form->Button1);
      after_each.push_back(errors.messages().empty() ? "(none)" : errors.messages().back());
    }
    still_shown = testing_vcl::WindowOf(form)->isVisible();
    form->Close();
  });
  testing_vcl::Watchdog watchdog(30'000);

  const int code = WinMain(form);

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(watchdog.fired());
  EXPECT_TRUE(still_shown);
  ASSERT_EQ(errors.messages().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_THAT(errors.messages()[i], cases[i].shown);
    EXPECT_EQ(after_each[i], errors.messages()[i]) << "shown only after a later click";
  }
  delete form;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

// The program itself, started where no window system answers: it says so once on stderr, which
// is where a terminal or a desktop's journal shows errors, in one line and nothing else (none of
// Qt's own notes of the same failure), prints nothing on stdout, and ends with code 0. DQ_PROGRAM
// is the program's path, given by the build.
struct NoDisplayCase {
  const char* name;
  std::vector<std::pair<const char*, QString>> env;  // set over an environment with no display
  const char* named;                                 // what the message says it tried
};

QString DeadXDisplay() {
  for (int n = 4000 + QCoreApplication::applicationPid() % 1000; n < 6000; ++n)
    if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
      return QStringLiteral(":%1").arg(n);
  return {};
}

TEST(Program, WithNoDisplayItSaysSoOnStandardErrorOnly) {
  const QString dead_x = DeadXDisplay();
  ASSERT_FALSE(dead_x.isEmpty());
  const std::vector<NoDisplayCase> cases = {
      {"no display at all", {}, "DISPLAY"},
      {"a display with no server", {{"DISPLAY", dead_x}}, "DISPLAY=:"},
      {"a Wayland socket nobody listens on",
       {{"WAYLAND_DISPLAY", "wayland-nobody"}, {"QT_QPA_PLATFORM", "wayland"}},
       "WAYLAND_DISPLAY=wayland-nobody"},
      // Qt tries Wayland, then X, and has a note of each failure.
      {"a Wayland socket nobody listens on, the window system left to Qt",
       {{"WAYLAND_DISPLAY", "wayland-nobody"}},
       "WAYLAND_DISPLAY=wayland-nobody"},
      {"neither display answering", {{"DISPLAY", dead_x}, {"WAYLAND_DISPLAY", "wayland-nobody"}}, "DISPLAY=:"},
  };
  for (const NoDisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : c.env) env.insert(QString::fromLatin1(name), value);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(DQ_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10'000)) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForFinished(30'000)) << "it did not end by itself";
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(out, "");
    std::vector<std::string> said;
    for (const QString& line : QString::fromStdString(err).split(u'\n', Qt::SkipEmptyParts))
      said.push_back(line.toStdString());
    EXPECT_THAT(said, ElementsAre(AllOf(StartsWith("Очередь дисков: "), HasSubstr(c.named)))) << err;
    EXPECT_THAT(err, EndsWith("\n"));
  }
}

}  // namespace
