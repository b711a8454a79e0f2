#include "WindowIcon.h"

#include <QDir>
#include <QFileInfo>

QIcon WindowIcon() {
  QIcon icon;
  // Each file's size is read from its header; its pixels only when a window asks for them.
  for (const QFileInfo& file : QDir(QStringLiteral(":/window-icon")).entryInfoList(QDir::Files))
    icon.addFile(file.filePath());
  return icon;
}
