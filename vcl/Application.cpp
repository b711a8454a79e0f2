#include <QAccessible>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Messages.h"
#include "WindowIcon.h"
#include "native.h"

using vcl::internal::NativeOf;

namespace {

// The message handler in place before the filter.
QtMessageHandler outer_handler = nullptr;

// Passes every message on but two notes that tell the program's user nothing:
// - Qt 6.8 switches a locale whose characters are not UTF-8 (the "C" locale, when LANG is unset)
//   to UTF-8 and says so at every start; Qt 6.4 says nothing. The program's text is UTF-8 in any
//   locale. That it could not switch still shows.
// - Qt's Wayland client, on a system without EGL (no libegl-mesa0), says so at the first window
//   it shows and draws into shared memory instead; the program draws nothing with OpenGL.
void without_toolkit_notes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("Detected locale ")) &&
      message.contains(QLatin1String("has switched to")))
    return;
  if (type == QtWarningMsg && qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
      message == QLatin1String("EGL not available"))
    return;
  outer_handler(type, context, message);
}

// The toolkit, when the layer starts it, and the one place where it ends. Qt's own statics must
// outlive it, and they go with the program's other statics once main has returned. An object
// thread_local to the main thread ends before any static does, when main returns or exit is
// called, so this one ends the toolkit in time however the program leaves main: after Run, or
// before reaching it. What Qt keeps per thread is made while the QApplication is built, before
// this object is complete, and so ends after it.
class OwnToolkit {
 public:
  OwnToolkit() : app_(argc_, argv_) {}

 private:
  int argc_ = 1;  // the toolkit keeps references to both
  char* argv_[2] = {const_cast<char*>("diskqueue"), nullptr};
  QApplication app_;
};

// Whether the user chose the widget style, which then wins over the program's Fusion: by
// QT_STYLE_OVERRIDE, or through a platform theme asked for by name (QT_QPA_PLATFORMTHEME, as
// qt6ct is used with its style setting), whose style the toolkit has already taken. A theme the
// desktop implies without being asked keeps Fusion, so the window looks the same everywhere by
// default. The command line is not read: the program has no options, and Qt's own (-reverse,
// -qwindowgeometry, -platform) would undo the layout.
bool UserNamedAStyle() {
  return !qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME");
}

// In Russian a box's button reads «ОК», in Cyrillic letters; Qt's Russian translation leaves it
// as "OK", in Latin ones.
class RussianOk final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    (void)disambiguation;
    (void)n;
    if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(source, "OK") == 0) return QStringLiteral("ОК");
    return {};
  }
  bool isEmpty() const override { return false; }
};

// Qt's own texts (a field's context menu, the buttons of the error box) in the user's language,
// from Qt's translations (Debian's qt6-translations-l10n), which Qt reads from the locale's
// variables itself (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), whether or not the C library has that
// locale. Where there is no translation they stay in English.
void load_toolkit_translations() {
  QCoreApplication* app = QCoreApplication::instance();
  const QString name = QStringLiteral("diskqueue-qtbase");
  if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
  auto* translator = new QTranslator(app);
  translator->setObjectName(name);
  if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return;
  }
  QCoreApplication::installTranslator(translator);
  // Asked before Qt's, as the one installed last.
  if (translator->language().startsWith(QLatin1String("ru"))) QCoreApplication::installTranslator(new RussianOk(app));
}

// The text to show for the exception being handled.
Exception current_exception() {
  if (!std::current_exception()) return Exception("");
  try {
    throw;
  } catch (const EConvertError& e) {
    // A text read from a field: the message says which field.
    return Exception(e.InField(vcl::internal::NameOfFieldHolding(e.Text)));
  } catch (const Exception& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return Exception("Недостаточно памяти для этого действия.");
  } catch (const std::exception& e) {
    return Exception(e.what());
  } catch (...) {
    return Exception("");
  }
}

// The value of an environment variable as a message shows it.
std::string shown_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(name) + "=" + value : std::string(name) + " не задана";
}

// A message held back while the toolkit starts, with copies of its context's texts: they may live
// in a platform plugin that is unloaded once it has failed.
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString message;
};
std::vector<HeldMessage> held;

// What Qt says while it tries a window system that does not answer: that it could not connect,
// and that the plugin therefore did not load (Qt 6.8 adds, on any failed load of the xcb plugin
// where libxcb-cursor is not installed, that it may be the cause; Debian's plugin does not need
// it). The program's own message says which display it tried. Anything else it says then (a
// library the plugin lacks) is news, and goes on. Qt says them as information, warnings or
// errors, by release and by note.
bool connection_note(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtInfoMsg && type != QtWarningMsg && type != QtCriticalMsg) return false;
  const char* category = context.category != nullptr ? context.category : "";
  if (qstrcmp(category, "qt.qpa.xcb") == 0 && message.startsWith(QLatin1String("could not connect to display")))
    return true;
  if (message.startsWith(QLatin1String("Failed to create wl_display ("))) return true;  // with errno's text
  if (qstrcmp(category, "qt.qpa.plugin") != 0) return false;
  return (message.startsWith(QLatin1String("Could not load the Qt platform plugin \"")) &&
          message.endsWith(QLatin1String("even though it was found."))) ||
         message == QLatin1String("From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt xcb platform plugin.");
}

// While the toolkit starts. When no window system answers (DISPLAY names a server that is not
// running, WAYLAND_DISPLAY a socket nobody listens on) Qt's fatal message aborts the process with a
// core dump and tells the user to reinstall. Instead the program says which display it tried and
// ends at once, as the entry does after any failed start, without the notes held back before.
// Other messages go to without_toolkit_notes.
void start_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (connection_note(type, context, message))
      held.push_back({type, context.file, context.function, context.category, context.line, message});
    else
      without_toolkit_notes(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s: Не удалось подключиться к графическому сеансу (%s, %s): запустите программу в нём.\n",
               Application->Title.c_str(), shown_variable("DISPLAY").c_str(), shown_variable("WAYLAND_DISPLAY").c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace

void vcl::internal::InstallMessageFilter() {
  held.clear();
  outer_handler = qInstallMessageHandler(start_messages);
}

void vcl::internal::ToolkitStarted() {
  qInstallMessageHandler(without_toolkit_notes);
  std::vector<HeldMessage> notes;
  notes.swap(held);
  for (const HeldMessage& m : notes) {
    const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                     m.category.isNull() ? nullptr : m.category.constData());
    without_toolkit_notes(m.type, context, m.message);
  }
}

bool vcl::internal::CallEvent(const TNotifyEvent& event, TObject* Sender) noexcept {
  if (!event) return true;
  try {
    event(Sender);
    return true;
  } catch (...) {
    Application->HandleException(Sender);
    return false;
  }
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      throw Exception("Не найден дисплей: запустите программу в графическом сеансе (переменная DISPLAY не задана).");
    vcl::internal::InstallMessageFilter();
    // The toolkit asks once, as it starts, whether accessibility is on, and Qt 6.4 never hears it
    // switched on later: a screen reader started after the program would find nothing. So the
    // program joins the accessibility bus whenever one runs, as GTK's programs do.
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    thread_local OwnToolkit toolkit;
    (void)toolkit;
    vcl::internal::ToolkitStarted();
  }
  load_toolkit_translations();
  // The forms go as the toolkit ends, whoever ends it, while all of it is still there.
  qAddPostRoutine([] { Application->DestroyComponents(); });
  QAccessible::installFactory(vcl::internal::FormAccessible);
  if (!UserNamedAStyle()) QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setQuitOnLastWindowClosed(false);
  // A display name would be appended to every window title; the name alone is not.
  QCoreApplication::setApplicationName(QStringLiteral("diskqueue"));
  // The name of the desktop entry the program is installed with, and the icon installed with it.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.diskqueue"));
  QIcon icon;
  for (int i = 0; i < kWindowIconCount; ++i) {
    const WindowIconImage& image = kWindowIcon[i];
    icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels), image.size, image.size,
                                             QImage::Format_ARGB32_Premultiplied)));
  }
  QApplication::setWindowIcon(icon);
}

void TApplication::Run() {
  if (QCoreApplication::instance() == nullptr) throw Exception("Приложение не инициализировано.");
  if (main_form_ == nullptr || terminated_) return;
  main_form_->Show();
  QApplication::exec();
}

void TApplication::ShowException(Exception* E) {
  const AnsiString message = E != nullptr ? E->Message : AnsiString();
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), message.c_str());
    return;
  }
  QWidget* parent = main_form_ != nullptr ? NativeOf(*main_form_).window.get() : nullptr;
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title), QString::fromStdString(message),
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  // 32 px, the size a Windows message box draws its icon in. Fusion asks for 48: Qt 6.8's icons go
  // up to 128 px and fill that, Qt 6.4's stop at 32, and the boxes would differ between the two.
  const QIcon icon = box.style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, &box);
  box.setIconPixmap(icon.pixmap(QSize(32, 32), box.devicePixelRatioF()));
  box.exec();
}

void TApplication::HandleException(TObject* Sender) noexcept {
  try {
    Exception shown = current_exception();
    if (OnException)
      OnException(Sender, &shown);
    else
      ShowException(&shown);
  } catch (...) {
    std::fputs("diskqueue: an error could not be shown\n", stderr);
  }
}

void TApplication::FormCreated(TForm* form) {
  if (main_form_ == nullptr) {
    main_form_ = form;
    terminated_ = false;  // a new main form runs again
  }
}

void TApplication::FormDestroyed(TForm* form) {
  if (main_form_ == form) main_form_ = nullptr;
}

static TApplication application;
TApplication* Application = &application;
