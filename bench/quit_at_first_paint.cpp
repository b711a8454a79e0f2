// Linked into each whole-program driver: ends the message loop once the first frame of a window
// has been painted, so a driver runs its program from start to first frame and out, with no
// change to the program and no command-line option. Installed as soon as the QApplication exists.

#include <QCoreApplication>
#include <QEvent>

namespace {

class QuitAtFirstPaint final : public QObject {
 public:
  explicit QuitAtFirstPaint(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
      seen_ = true;
      // Queued: the rest of the frame is painted and flushed first.
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool seen_ = false;
};

void install() {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new QuitAtFirstPaint(app));  // goes with the application
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
