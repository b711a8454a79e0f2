// Forms and the application object: creating forms, errors thrown by handlers, the error box,
// labels, edits, the Tab chain and the end of the message loop. (A layout's checker: Layout_test.cpp.)

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QMessageLogger>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "Messages.h"
#include "Testing.h"

namespace {

using testing_vcl::WidgetOf;
using testing_vcl::WindowOf;

class TestForm : public TForm {
 public:
  explicit TestForm(TComponent* Owner) : TForm(Owner), reference_in_constructor(Instance == this) {}

  TLabel* Label = nullptr;
  TEdit* EditA = nullptr;
  TButton* Button = nullptr;
  TEdit* EditOff = nullptr;
  TEdit* EditB = nullptr;
  TLabel* BigLabel = nullptr;
  TLabel* EmptyLabel = nullptr;
  TLabel* TabLabel = nullptr;
  TStringGrid* Grid = nullptr;

  void ButtonClick(TObject* Sender) {
    ++clicks;
    EXPECT_EQ(Sender, Button);
    if (on_click) on_click();
  }
  void FormCreate(TObject* Sender) {
    ++creates;
    reference_in_on_create = Instance == this && Sender == this && Grid != nullptr;
  }

  std::function<void()> on_click;
  int clicks = 0;
  int creates = 0;
  bool reference_in_constructor;
  bool reference_in_on_create = false;

  static TestForm* Instance;
  static const TFormLayout<TestForm> Layout;
};

TestForm* TestForm::Instance = nullptr;

// clang-format off
const TFormLayout<TestForm> TestForm::Layout = {
  .Left = 0, .Top = 0, .Width = 480, .Height = 240,
  .Caption = "test",
  .Color = clBtnFace,
  .Font = {"MS Sans Serif", -11},
  .OnCreate = &TestForm::FormCreate,
  .Controls = {
    // Created in an order unlike the Tab chain.
    {.Control = &TestForm::Label,      .Left =  10, .Top =  20, .Width =   4, .Height =  13, .Caption = "метка"},
    {.Control = &TestForm::EditA,      .Left = 100, .Top =  10, .Width =  60, .Height =  21, .Text = "a", .TabOrder = 2},
    {.Control = &TestForm::Button,     .Left =  10, .Top =  50, .Width =  75, .Height =  25, .Caption = "кнопка",
     .TabOrder = 0, .OnClick = &TestForm::ButtonClick},
    {.Control = &TestForm::EditOff,    .Left = 100, .Top =  40, .Width =  60, .Height =  21, .Text = "off"},
    {.Control = &TestForm::EditB,      .Left = 100, .Top =  70, .Width =  60, .Height =  21, .Text = "b", .TabOrder = 1},
    {.Control = &TestForm::BigLabel,   .Left =  10, .Top = 100, .Width =   4, .Height =  20,
     .Font = TFont{"MS Sans Serif", -16}},
    {.Control = &TestForm::EmptyLabel, .Left =  10, .Top = 130, .Width =   4, .Height =  20},
    {.Control = &TestForm::TabLabel,   .Left =  10, .Top = 160, .Width =  30, .Height =  13, .Caption = "tab",
     .TabOrder = 4},
    {.Control = &TestForm::Grid,       .Left = 200, .Top =  10, .Width = 250, .Height = 150, .TabOrder = 3,
     .Grid = TGridLayout{.DefaultColWidth = 80, .RowCount = 2, .ScrollBars = ssVertical}},
  },
};
// clang-format on

// Throws while it is constructed, after noting whether CreateForm had set the reference.
class ThrowingForm : public TForm {
 public:
  explicit ThrowingForm(TComponent* Owner) : TForm(Owner) {
    reference_in_constructor = Instance == this;
    throw std::runtime_error("no form");
  }
  static inline ThrowingForm* Instance = nullptr;
  static inline bool reference_in_constructor = false;
  static const TFormLayout<ThrowingForm> Layout;
};
const TFormLayout<ThrowingForm> ThrowingForm::Layout = {0, 0, 100, 100, "x", clBtnFace, {"MS Sans Serif", -11}, nullptr, {}};

// Its layout asks for a grid without rows, which the grid refuses.
class BadLayoutForm : public TForm {
 public:
  explicit BadLayoutForm(TComponent* Owner) : TForm(Owner) {}
  TLabel* Label = nullptr;
  TStringGrid* Grid = nullptr;
  void FormCreate(TObject*) { created = true; }
  static inline bool created = false;
  static const TFormLayout<BadLayoutForm> Layout;
};
const TFormLayout<BadLayoutForm> BadLayoutForm::Layout = {
    0, 0, 100, 100, "x", clBtnFace, {"MS Sans Serif", -11}, &BadLayoutForm::FormCreate,
    {{.Control = &BadLayoutForm::Label, .Left = 0, .Top = 0, .Width = 10, .Height = 10, .Caption = "l"},
     {.Control = &BadLayoutForm::Grid, .Left = 0, .Top = 20, .Width = 90, .Height = 70, .TabOrder = 0,
      .Grid = TGridLayout{64, 0, ssBoth}}}};

class TFormTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Application->MainForm(), nullptr) << "a form of another test is still there";
    Application->CreateForm(TestForm::Instance);
    form_ = TestForm::Instance;
    ASSERT_NE(form_, nullptr);
  }
  void TearDown() override {
    delete TestForm::Instance;
    TestForm::Instance = nullptr;
    EXPECT_EQ(Application->MainForm(), nullptr);
  }

  void ShowForm() {
    form_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowOf(form_)));
  }

  TestForm* form_ = nullptr;
};

// ---- Creating forms

TEST_F(TFormTest, ReferenceIsSetWhileTheFormIsBuiltAndFirstFormIsMain) {
  EXPECT_TRUE(form_->reference_in_constructor);
  EXPECT_TRUE(form_->reference_in_on_create);
  EXPECT_EQ(form_->creates, 1);
  EXPECT_EQ(Application->MainForm(), form_);
  EXPECT_EQ(form_->Owner(), Application);
  EXPECT_EQ(AnsiString(form_->Caption), "test");

  TestForm* second = nullptr;
  Application->CreateForm(second);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->creates, 1);
  EXPECT_EQ(Application->MainForm(), form_);

  delete TestForm::Instance;
  TestForm::Instance = nullptr;
  EXPECT_EQ(Application->MainForm(), nullptr);
  delete second;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(CreateForm, FailedFormLeavesReferenceNullAndIsNotMain) {
  ASSERT_EQ(Application->MainForm(), nullptr);

  // Not null before, so that the test sees CreateForm clear it.
  ThrowingForm::Instance = reinterpret_cast<ThrowingForm*>(&ThrowingForm::Instance);
  EXPECT_THROW(Application->CreateForm(ThrowingForm::Instance), std::runtime_error);
  EXPECT_TRUE(ThrowingForm::reference_in_constructor);
  EXPECT_EQ(ThrowingForm::Instance, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);

  BadLayoutForm* bad = reinterpret_cast<BadLayoutForm*>(&bad);
  EXPECT_THROW(Application->CreateForm(bad), Exception);
  EXPECT_EQ(bad, nullptr);
  EXPECT_FALSE(BadLayoutForm::created);
  EXPECT_EQ(Application->MainForm(), nullptr);

  // The failures took no place: the next form is the main one.
  Application->CreateForm(TestForm::Instance);
  EXPECT_EQ(Application->MainForm(), TestForm::Instance);
  delete TestForm::Instance;
  TestForm::Instance = nullptr;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

// Its FormCreate throws.
class FailingCreateForm : public TForm {
 public:
  explicit FailingCreateForm(TComponent* Owner) : TForm(Owner) {}
  TLabel* Label = nullptr;
  void FormCreate(TObject*) {
    main_in_on_create = Application->MainForm() == this;
    throw Exception("no header");
  }
  static inline bool main_in_on_create = false;
  static const TFormLayout<FailingCreateForm> Layout;
};
const TFormLayout<FailingCreateForm> FailingCreateForm::Layout = {
    .Width = 100, .Height = 100,
    .Caption = "failing create",
    .Font = {"MS Sans Serif", -11},
    .OnCreate = &FailingCreateForm::FormCreate,
    .Controls = {{.Control = &FailingCreateForm::Label, .Width = 10, .Height = 10, .Caption = "l"}},
};

TEST(CreateForm, FormCreateThatThrowsFailsTheCreation) {
  ASSERT_EQ(Application->MainForm(), nullptr);
  testing_vcl::ShownErrors errors;
  FailingCreateForm* form = reinterpret_cast<FailingCreateForm*>(&form);
  EXPECT_THROW(Application->CreateForm(form), Exception);
  EXPECT_TRUE(FailingCreateForm::main_in_on_create);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_TRUE(errors.messages().empty()) << "the caller reports it, not CreateForm";
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_NE(top->windowTitle(), "failing create");
}

// ---- Errors thrown by event handlers

struct HandlerCase {
  const char* name;
  std::function<void()> raise;
  std::optional<std::string> shown;  // none: any non-empty Cyrillic text
};

bool has_cyrillic(const std::string& utf8) {
  for (QChar ch : QString::fromStdString(utf8))
    if (ch.unicode() >= 0x0400 && ch.unicode() <= 0x04FF) return true;
  return false;
}

TEST_F(TFormTest, ErrorOfAClickHandlerIsShownAndTheProgramGoesOn) {
  const std::vector<HandlerCase> cases = {
      {"Exception", [] { throw Exception("boom"); }, "boom"},
      {"Exception in Cyrillic", [] { throw Exception("«x» — не целое число."); }, "«x» — не целое число."},
      {"runtime_error", [] { throw std::runtime_error("x"); }, "x"},
      {"out_of_range", [] { throw std::out_of_range("out"); }, "out"},
      {"bad_alloc", [] { throw std::bad_alloc(); }, std::nullopt},
      {"int", [] { throw 42; }, ""},
  };
  testing_vcl::ShownErrors errors;
  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    form_->clicks = 0;
    form_->on_click = c.raise;
    testing_vcl::Click(form_->Button);
    testing_vcl::Click(form_->Button);
    EXPECT_EQ(form_->clicks, 2);
    ASSERT_EQ(errors.messages().size(), 2u);
    for (const std::string& m : errors.messages()) {
      if (c.shown) {
        EXPECT_EQ(m, *c.shown);
      } else {
        EXPECT_FALSE(m.empty());
        EXPECT_TRUE(has_cyrillic(m)) << m;
      }
    }
  }
  // A handler that no longer throws runs quietly.
  errors.clear();
  form_->on_click = nullptr;
  testing_vcl::Click(form_->Button);
  EXPECT_EQ(form_->clicks, 3);
  EXPECT_TRUE(errors.messages().empty());
}

TEST_F(TFormTest, ErrorThatCannotBeShownDoesNotEndTheProgram) {
  const TExceptionEvent previous = Application->OnException;
  Application->OnException = [](TObject*, Exception*) { throw std::runtime_error("cannot show"); };
  form_->on_click = [] { throw Exception("boom"); };
  // It says so where errors go, and nowhere else.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  testing_vcl::Click(form_->Button);
  testing_vcl::Click(form_->Button);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  Application->OnException = previous;
  EXPECT_EQ(form_->clicks, 2);
  EXPECT_EQ(err, "diskqueue: an error could not be shown\ndiskqueue: an error could not be shown\n");
  EXPECT_EQ(out, "");
}

// ---- The error box

// Answers the modal message box that opens next with its OK button, noting what it showed.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      ++boxes;
      text = box->text();
      title = box->windowTitle();
      format = box->textFormat();
      icon = box->iconPixmap().deviceIndependentSize().toSize();
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        ADD_FAILURE() << "the box has no OK button";
        box->reject();
      }
    });
    timer_.start();
  }

  int boxes = 0;
  QString text, title;
  Qt::TextFormat format = Qt::AutoText;
  QSize icon;  // of the box's icon, in the units the layout is in

 private:
  QTimer timer_;
};

TEST_F(TFormTest, WithoutOnExceptionTheErrorIsShownInAModalBox) {
  ASSERT_FALSE(Application->OnException);
  const std::string message = "Строка 1: <b>не</b> & число\nстрока 2";
  {
    BoxAnswerer answer;
    Exception e(message);
    Application->ShowException(&e);
    EXPECT_EQ(answer.boxes, 1);
    EXPECT_EQ(answer.text, QString::fromStdString(message));
    EXPECT_EQ(answer.title, QString::fromStdString(Application->Title));
    EXPECT_EQ(answer.format, Qt::PlainText);
    // The size a Windows message box draws its icon in, whatever sizes the toolkit's icons come
    // in: Qt 6.8's go up to 128 px and would fill the 48 px that Fusion asks for; Qt 6.4's stop
    // at 32 px.
    EXPECT_EQ(answer.icon, QSize(32, 32)) << "the icon is " << answer.icon.width() << "x" << answer.icon.height();
  }
  {
    BoxAnswerer answer;
    try {
      throw std::runtime_error("x");
    } catch (...) {
      Application->HandleException(form_);
    }
    EXPECT_EQ(answer.boxes, 1);
    EXPECT_EQ(answer.text, "x");
    EXPECT_EQ(answer.title, QString::fromStdString(Application->Title));
  }
  {
    // A click handler's error reaches the box the same way, and the click returns after it.
    const AnsiString title = Application->Title;
    Application->Title = "Другое имя";
    BoxAnswerer answer;
    form_->on_click = [] { throw Exception("boom"); };
    testing_vcl::Click(form_->Button);
    Application->Title = title;
    EXPECT_EQ(form_->clicks, 1);
    EXPECT_EQ(answer.boxes, 1);
    EXPECT_EQ(answer.text, "boom");
    EXPECT_EQ(answer.title, "Другое имя");
  }
}

// ---- The toolkit's own texts in the user's language

// What the toolkit shows of its own: a field's context menu, opened by a right click, and the
// error box's button.
struct ToolkitTexts {
  std::vector<std::string> menu;  // the actions' texts, separators left out
  std::string ok;
};

ToolkitTexts ShownByTheToolkit(TEdit* edit) {
  ToolkitTexts texts;
  QWidget* w = WidgetOf(edit);
  w->setFocus(Qt::OtherFocusReason);
  // Through the window, as the window system delivers a click: the toolkit makes the context menu
  // event of it there.
  QTest::mouseClick(w->window()->windowHandle(), Qt::RightButton, Qt::NoModifier,
                    w->mapTo(w->window(), w->rect().center()));
  if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; })) {
    ADD_FAILURE() << "no context menu";
  } else {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) texts.menu.push_back(action->text().toStdString());
    menu->close();
  }
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->button(QMessageBox::Ok) == nullptr) return;
    texts.ok = box->button(QMessageBox::Ok)->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  answer.start();
  Exception e("boom");
  Application->ShowException(&e);
  return texts;
}

// Run by the build once for each locale, DQ_EXPECT_LOCALE and LANG set to it and the other
// locale variables unset (see CMakeLists.txt): Russian, which the C library here need not have, and C.
TEST_F(TFormTest, ToolkitTextsAreInTheUserLanguage) {
  const char* expected = std::getenv("DQ_EXPECT_LOCALE");
  if (expected == nullptr) GTEST_SKIP() << "run by CTest with DQ_EXPECT_LOCALE set";
  ShowForm();
  const ToolkitTexts shown = ShownByTheToolkit(form_->EditA);
  ASSERT_FALSE(shown.menu.empty());
  if (std::string(expected) == "C") {
    // Qt's own words; the keys after them differ by release.
    std::vector<std::string> words;
    for (const std::string& text : shown.menu) words.push_back(text.substr(0, text.find('\t')));
    EXPECT_EQ(words, (std::vector<std::string>{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}))
        << testing::PrintToString(shown.menu);
    EXPECT_EQ(shown.ok, "OK");
    return;
  }
  ASSERT_EQ(std::string(expected), "ru_RU.UTF-8");
  // Seven actions, each in Russian: Cyrillic letters, and none of the English ones.
  EXPECT_EQ(shown.menu.size(), 7u) << testing::PrintToString(shown.menu);
  for (const std::string& text : shown.menu) {
    const QString words = QString::fromStdString(text).section(u'\t', 0, 0);
    EXPECT_TRUE(has_cyrillic(words.toStdString())) << text;
    for (QChar ch : words) EXPECT_FALSE(ch.isLetter() && ch.unicode() < 0x80) << text;
  }
  EXPECT_EQ(shown.ok, "ОК");  // in Cyrillic letters
}

// ---- Labels and edits

TEST_F(TFormTest, LabelSizesItselfToItsCaptionKeepingLeftAndTop) {
  using testing_vcl::FitsItsInk;
  EXPECT_TRUE(FitsItsInk(form_->Label));
  EXPECT_EQ(WidgetOf(form_->BigLabel)->font().pixelSize(), 16);  // measured in its own font
  // An empty caption still takes a line: as tall as one with a letter that reaches up and one
  // that reaches down.
  for (TLabel* empty : {form_->BigLabel, form_->EmptyLabel}) {
    SCOPED_TRACE("label at " + std::to_string(empty->Top()));
    EXPECT_TRUE(FitsItsInk(empty));
    const int height = empty->Height();
    empty->Caption = "Ёу";
    EXPECT_TRUE(FitsItsInk(empty));
    EXPECT_EQ(empty->Height(), height);
    empty->Caption = "";
  }
  EXPECT_EQ(form_->BigLabel->Left(), 10);
  EXPECT_EQ(form_->BigLabel->Top(), 100);

  const auto* l = static_cast<const QLabel*>(WidgetOf(form_->Label));
  EXPECT_EQ(l->textFormat(), Qt::PlainText);
  const int line = form_->Label->Height();
  const std::vector<std::string> captions = {
      "net", "результат", "", "W", "<b>x</b>", "a&b", " поиска", "ochered pusta", "очень длинная подпись метки",
      "",    "x",
  };
  for (const std::string& caption : captions) {
    SCOPED_TRACE("caption \"" + caption + "\"");
    form_->Label->Caption = caption;
    EXPECT_EQ(AnsiString(form_->Label->Caption), caption);
    EXPECT_EQ(l->text(), QString::fromStdString(caption));  // shown as it is, markup and all
    EXPECT_EQ(form_->Label->Left(), 10);
    EXPECT_EQ(form_->Label->Top(), 20);
    EXPECT_TRUE(FitsItsInk(form_->Label));
    EXPECT_EQ(form_->Label->Height(), line);  // one line, whatever its caption
  }
  // Markup is not drawn as markup: the tags take room.
  form_->Label->Caption = "x";
  const int plain = form_->Label->Width();
  form_->Label->Caption = "<b>x</b>";
  EXPECT_GT(form_->Label->Width(), 2 * plain);
}

TEST_F(TFormTest, EditKeepsTextOfAnyLength) {
  std::string latin(100000, 'q');
  latin[0] = 'a';
  latin.back() = 'z';
  std::string cyrillic;
  for (int i = 0; i < 100000; ++i) cyrillic += "ж";
  for (const std::string* text : {&latin, &cyrillic}) {
    form_->EditA->Text = *text;
    EXPECT_EQ(AnsiString(form_->EditA->Text).size(), text->size());
    EXPECT_TRUE(AnsiString(form_->EditA->Text) == *text);
    form_->EditA->Text = "";
    testing_vcl::Type(form_->EditA, *text);
    EXPECT_EQ(AnsiString(form_->EditA->Text).size(), text->size());
    EXPECT_TRUE(AnsiString(form_->EditA->Text) == *text);
  }
  EXPECT_EQ(AnsiString(form_->EditB->Text), "b");  // the layout's text
}

// ---- Focus

TEST_F(TFormTest, TabFollowsTabOrderAndSkipsControlsOutsideTheChain) {
  ShowForm();
  // Show gives the focus to the start of the chain.
  EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(form_->Button));
  const std::vector<const TControl*> chain = {form_->EditB, form_->EditA, form_->Grid, form_->Button,
                                              form_->EditB};
  for (const TControl* next : chain) {
    testing_vcl::PressKey(Qt::Key_Tab);
    EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(next)) << "expected " << next;
  }
  testing_vcl::PressKey(Qt::Key_Backtab);
  EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(form_->Button));
  testing_vcl::PressKey(Qt::Key_Backtab);
  EXPECT_EQ(testing_vcl::FocusWidget(), WidgetOf(form_->Grid));

  for (const TControl* never : std::vector<const TControl*>{form_->Label, form_->EditOff, form_->BigLabel,
                                                             form_->EmptyLabel, form_->TabLabel})
    EXPECT_EQ(WidgetOf(never)->focusPolicy() & Qt::TabFocus, 0) << "control at " << never->Top();

  // Space on the focused button clicks it.
  testing_vcl::PressKey(Qt::Key_Tab);
  ASSERT_EQ(testing_vcl::FocusWidget(), WidgetOf(form_->Button));
  testing_vcl::PressKey(Qt::Key_Space);
  EXPECT_EQ(form_->clicks, 1);
}

// ---- What the toolkit says

struct Said {
  QtMsgType type;
  std::string category, message;
  bool operator==(const Said&) const = default;
  friend void PrintTo(const Said& s, std::ostream* os) {
    *os << "{type " << s.type << ", " << s.category << ": \"" << s.message << "\"}";
  }
};

std::vector<Said> passed_on;  // what reached the handler under the filter

void Record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  passed_on.push_back({type, context.category != nullptr ? context.category : "", message.toStdString()});
}

// Says what s says, as the toolkit's own code does.
void Say(const Said& s) {
  const QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, s.category.c_str());
  switch (s.type) {
    case QtDebugMsg: logger.debug("%s", s.message.c_str()); break;
    case QtInfoMsg: logger.info("%s", s.message.c_str()); break;
    case QtWarningMsg: logger.warning("%s", s.message.c_str()); break;
    case QtCriticalMsg: logger.critical("%s", s.message.c_str()); break;
    case QtFatalMsg: ADD_FAILURE() << "not said: it would end the test"; break;
  }
}

// The program's own filter, installed over a handler that records what reaches it.
class MessageFilterTest : public testing::Test {
 protected:
  void SetUp() override {
    passed_on.clear();
    before_ = qInstallMessageHandler(Record);
  }
  void TearDown() override { qInstallMessageHandler(before_); }

 private:
  QtMessageHandler before_ = nullptr;
};

const Said kLocaleSwitched{
    QtWarningMsg, "default",
    "Detected locale \"C\" with character encoding \"ANSI_X3.4-1968\", which is not UTF-8.\nQt depends on a UTF-8 "
    "locale, and has switched to \"C.UTF-8\" instead.\nIf this causes problems, reconfigure your locale. See the "
    "locale(1) manual for more information."};
const Said kNoEgl{QtWarningMsg, "qt.qpa.wayland", "EGL not available"};
// Said when no window system answers, Qt 6.4's way.
const std::vector<Said> kNotConnected = {
    {QtWarningMsg, "qt.qpa.xcb", "could not connect to display :4999"},
    {QtCriticalMsg, "default", "Failed to create wl_display (No such file or directory)"},
    {QtInfoMsg, "qt.qpa.plugin", "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."},
    // Qt 6.8's, where libxcb-cursor is not installed
    {QtInfoMsg, "qt.qpa.plugin", "From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt xcb platform plugin."},
};
// Everything else: messages like the notes but not them, and others.
const std::vector<Said> kNews = {
    {QtWarningMsg, "default",
     "Detected locale \"C\" with character encoding \"ANSI_X3.4-1968\", which is not UTF-8.\nQt depends on a UTF-8 "
     "locale, but has failed to switch to one.\nIf this causes problems, reconfigure your locale. See the locale(1) "
     "manual for more information."},
    {QtCriticalMsg, "default", kLocaleSwitched.message},
    {QtWarningMsg, "qt.qpa.egl", "EGL not available"},
    {QtCriticalMsg, "qt.qpa.wayland", "EGL not available"},
    {QtWarningMsg, "qt.qpa.wayland", "EGL not available for this surface"},
    {QtWarningMsg, "default", "EGL not available"},
    {QtInfoMsg, "qt.qpa.plugin", "From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt plugin."},
    {QtWarningMsg, "qt.qpa.plugin", "Could not find the Qt platform plugin \"wayland\" in \"\""},
    {QtWarningMsg, "qt.qpa.xcb", "QXcbConnection: XCB error: 3 (BadWindow)"},
    {QtWarningMsg, "default", "QWidget::setTabOrder: 'first' and 'second' must be in the same window"},
    {QtDebugMsg, "qt.accessibility", "could not connect to display"},
    {QtCriticalMsg, "default", "Ошибка: «нет окна»"},
    {QtWarningMsg, "default", ""},
};

TEST_F(MessageFilterTest, HidesItsTwoNotesAndPassesEverythingElseOnAsItCame) {
  vcl::internal::InstallMessageFilter();
  vcl::internal::ToolkitStarted();
  std::vector<Said> expected;
  for (const Said& s : kNews) expected.push_back(s);
  for (const Said& s : kNotConnected) expected.push_back(s);  // only a start holds them back
  Say(kLocaleSwitched);
  for (const Said& s : kNews) Say(s);
  Say(kNoEgl);
  for (const Said& s : kNotConnected) Say(s);
  Say(kLocaleSwitched);
  EXPECT_EQ(passed_on, expected);
}

TEST_F(MessageFilterTest, WhileStartingHoldsBackOnlyTheNotesOfAWindowSystemThatDoesNotAnswer) {
  vcl::internal::InstallMessageFilter();
  for (const Said& s : kNotConnected) Say(s);
  Say(kLocaleSwitched);
  for (const Said& s : kNews) Say(s);
  Say(kNoEgl);
  EXPECT_EQ(passed_on, kNews) << "held back, hidden or passed on, as they came";
  // Started after all (another window system answered): what was held goes on.
  vcl::internal::ToolkitStarted();
  std::vector<Said> expected = kNews;
  for (const Said& s : kNotConnected) expected.push_back(s);
  EXPECT_EQ(passed_on, expected);
  // And from then on nothing is held back.
  Say(kNotConnected[0]);
  Say(kNoEgl);
  expected.push_back(kNotConnected[0]);
  EXPECT_EQ(passed_on, expected);
}

// ---- The message loop

struct RunResult {
  bool shown = false;  // the main form was on screen inside the loop
  bool timed_out = false;
};

// Runs the application, closing form from inside the loop; never waits more than a few seconds.
RunResult RunClosing(TForm* form) {
  RunResult result;
  testing_vcl::OnLoop close([&] {
    result.shown = WindowOf(form)->isVisible();
    form->Close();
  });
  testing_vcl::Watchdog watchdog(5000);
  Application->Run();
  result.timed_out = watchdog.fired();
  return result;
}

// The only test that calls Run.
TEST_F(TFormTest, ClosingTheMainFormEndsRunAndANewMainFormRunsAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) {
      delete TestForm::Instance;
      Application->CreateForm(TestForm::Instance);
      form_ = TestForm::Instance;
    }
    const RunResult run = RunClosing(form_);
    EXPECT_FALSE(run.timed_out) << "Run did not return when the main form closed";
    EXPECT_TRUE(run.shown) << "Run did not show the main form";
    EXPECT_FALSE(WindowOf(form_)->isVisible());
  }
  // Once its main form is closed, Run has nothing to run.
  EXPECT_FALSE(RunClosing(form_).shown);
}

}  // namespace
