// Beside the bare window, for start-up: the main form's twenty controls made directly with Qt, in
// the same places, fonts and style, with no layer in between and no icon, ending at its first
// painted frame (quit_at_first_paint.cpp). What the program costs above this is the layer's.

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>

#include <cstdio>
#include <exception>
#include <vector>

#include "DesignedLayout.h"

namespace {

QFont pixels(int size) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(size);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  std::vector<LayoutRow> layout;
  try {
    layout = ReadLayoutFile(DQ_FORM1_LAYOUT);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plain_form: %s\n", e.what());
    return 1;
  }
  if (layout.empty() || layout[0].kind != "window") {
    std::fprintf(stderr, "plain_form: no window in %s\n", DQ_FORM1_LAYOUT);
    return 1;
  }
  QWidget window;
  const LayoutRow& w = layout[0];
  window.setWindowTitle(QString::fromStdString(w.text));
  window.setGeometry(w.left, w.top, w.width, w.height);
  window.setBackgroundRole(QPalette::Button);
  window.setAutoFillBackground(true);
  window.setFont(pixels(w.font_pixels));

  for (const LayoutRow& p : layout) {
    const QString text = QString::fromStdString(p.text);
    if (p.kind == "label") {
      // The status line starts blank, one space wide.
      auto* label = new QLabel(text.isEmpty() ? QStringLiteral(" ") : text, &window);
      if (p.font_pixels != w.font_pixels) label->setFont(pixels(p.font_pixels));
      label->move(p.left, p.top);
      label->adjustSize();
    } else if (p.kind == "edit") {
      (new QLineEdit(text, &window))->setGeometry(p.left, p.top, p.width, p.height);
    } else if (p.kind == "button") {
      (new QPushButton(text, &window))->setGeometry(p.left, p.top, p.width, p.height);
    } else if (p.kind == "grid") {
      auto* model = new QStandardItemModel(1, 4, &window);
      model->setHorizontalHeaderLabels({QStringLiteral("firma"), QStringLiteral("marka"), QStringLiteral("objom"),
                                        QStringLiteral("zena")});
      auto* grid = new QTableView(&window);
      grid->setModel(model);
      grid->setGeometry(p.left, p.top, p.width, p.height);
      grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
      grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      }
      grid->horizontalHeader()->setDefaultSectionSize(81);
      grid->verticalHeader()->setDefaultSectionSize(25);
      grid->verticalHeader()->setFixedWidth(81);
    }
  }

  window.show();
  return QApplication::exec();
}
