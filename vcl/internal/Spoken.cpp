#include "Spoken.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <tuple>
#include <vector>

namespace vcl::internal {

namespace {

// The notice of a window: no size, so it draws nothing; shown again for each thing said.
class Notice final : public QWidget {
 public:
  using QWidget::QWidget;
};

QAccessibleInterface* notice_accessible(const QString&, QObject* object) {
  if (auto* notice = dynamic_cast<Notice*>(object)) return new QAccessibleWidget(notice, QAccessible::Notification);
  return nullptr;
}

struct Caption {
  QPointer<const QWidget> label;
  QString text;
};

int depth = 0;
std::vector<Caption> captions;  // of the outermost click being handled

// The class has no meta-object of its own, so it is found by its name.
const QString kNoticeName = QStringLiteral("vcl-notice");
const QString kOldNoticeName = QStringLiteral("vcl-notice-said");
// A screen reader that falls behind takes the events of a burst of quick clicks seconds after
// they were said, and asks about each notice then: a dozen must still be there.
constexpr qsizetype kOldNotices = 16;

// Says text through a new notice of window, in place of the last one: a screen reader reads a
// notice as it shows, and may still hold the name an earlier one had when it reads it.
void say(QWidget* window, const QString& text) {
  static const bool installed = (QAccessible::installFactory(notice_accessible), true);
  (void)installed;
  QWidget* notice = window->findChild<QWidget*>(kNoticeName, Qt::FindDirectChildrenOnly);
  if (notice != nullptr) {
    // Hidden, and kept while kOldNotices newer ones are said: a screen reader may still ask
    // about it, and a new notice made in its place now and then went untold by the toolkit.
    notice->hide();
    notice->setObjectName(kOldNoticeName);
    const QList<QWidget*> old = window->findChildren<QWidget*>(kOldNoticeName, Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i + kOldNotices < old.size(); ++i) old[i]->deleteLater();
  }
  notice = new Notice(window);
  notice->setObjectName(kNoticeName);
  notice->setGeometry(0, 0, 0, 0);
  notice->setFocusPolicy(Qt::NoFocus);
  notice->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice->setAccessibleName(text);
  notice->show();
}

}  // namespace

void BeginClick() {
  if (depth++ == 0) captions.clear();
}

void CaptionSet(const QWidget* label, const QString& text) {
  if (depth == 0) return;
  for (Caption& c : captions)
    if (c.label == label) {
      c.text = text;
      return;
    }
  captions.push_back({label, text});
}

void EndClick(QWidget* window, const QString& word, bool handled) {
  if (--depth > 0) return;
  std::vector<Caption> set = std::move(captions);
  captions.clear();
  if (!handled || window == nullptr) return;
  std::erase_if(set, [](const Caption& c) { return c.label.isNull() || c.text.trimmed().isEmpty(); });
  std::stable_sort(set.begin(), set.end(), [](const Caption& a, const Caption& b) {
    return std::tuple(a.label->y(), a.label->x()) < std::tuple(b.label->y(), b.label->x());
  });
  QStringList parts;
  if (!word.isEmpty()) parts << word;
  for (const Caption& c : set) parts << c.text.trimmed();
  if (parts.isEmpty()) return;
  say(window, parts.join(QLatin1Char(' ')));
}

}  // namespace vcl::internal
