// The program's entry: a main form that cannot be made is reported once and no loop runs; a main
// form that closes ends the loop and WinMain.

#include <QCoreApplication>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Testing.h"
#include "entry.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_vcl::OnLoop;

// What the failing form's constructor throws; each case sets it.
std::function<void()> throw_from_constructor;

class TFailingForm : public TForm {
 public:
  explicit TFailingForm(TComponent* Owner) : TForm(Owner) { throw_from_constructor(); }
  static const TFormLayout<TFailingForm> Layout;
};

const TFormLayout<TFailingForm> TFailingForm::Layout = {
    .Left = 10, .Top = 10, .Width = 200, .Height = 100,
    .Caption = "failing",
    .Color = clBtnFace,
    .Font = {"MS Sans Serif", -11},
    .OnCreate = nullptr,
    .Controls = {},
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
  std::string shown;
};

TEST(WinMain, MainFormThatCannotBeMadeIsReportedOnceAndNoLoopRuns) {
  const std::vector<FailureCase> cases = {
      {"Exception", [] { throw Exception("no window"); }, "no window"},
      {"int", [] { throw 42; }, ""},
      {"std::runtime_error", [] { throw std::runtime_error("нет окна"); }, "нет окна"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    throw_from_constructor = c.raise;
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
    EXPECT_THAT(errors.messages(), ElementsAre(c.shown));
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

}  // namespace
