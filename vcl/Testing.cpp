#include "Testing.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "native.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testing_vcl {

QWidget* WidgetOf(const TControl* control) { return control->native().widget; }
QWidget* WindowOf(const TForm* form) { return form->native().window.get(); }

void Click(const TButton* button) {
  QWidget* w = WidgetOf(button);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void Type(const TEdit* edit, std::string_view utf8) {
  auto* line = static_cast<QLineEdit*>(WidgetOf(edit));
  line->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(line, Qt::Key_Delete);
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // A keyboard cannot type control characters (or broken bytes); those texts arrive by paste.
  bool typeable = true;
  for (QChar ch : text) typeable = typeable && ch.unicode() >= 0x20 && ch.unicode() != 0x7F;
  if (!typeable || text.size() > 200) {
    line->insert(text);
    return;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A character outside the Basic Multilingual Plane is one event of two UTF-16 units.
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, n);
    const auto key = n == 1 ? Qt::Key(ch.toUpper().at(0).unicode()) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, line, key, ch, Qt::NoModifier);
    i += n - 1;
  }
}

void PressKey(int qt_key) {
  QWidget* w = QApplication::focusWidget();
  if (w != nullptr) QTest::keyClick(w, Qt::Key(qt_key));
}

QWidget* FocusWidget() { return QApplication::focusWidget(); }

ShownErrors::ShownErrors() : previous_(Application->OnException) {
  Application->OnException = [this](TObject*, Exception* E) { messages_.push_back(E->Message); };
}

ShownErrors::~ShownErrors() { Application->OnException = previous_; }

}  // namespace testing_vcl
