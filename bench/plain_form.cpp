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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A row of the designed layout (Unit1/Form1.layout.tsv): name, kind, left, top, width, height,
// font size in pixels, place in the Tab chain, text, ...
struct Place {
  std::string kind;
  int left, top, width, height, font;
  QString text;
};

std::vector<Place> DesignedLayout() {
  std::vector<Place> rows;
  std::ifstream in(DQ_FORM1_LAYOUT);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() < 9) continue;
    rows.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]),
                    QString::fromStdString(f[8])});
  }
  return rows;
}

QFont pixels(int size) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(size);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  const std::vector<Place> layout = DesignedLayout();
  if (layout.empty() || layout[0].kind != "window") {
    std::fprintf(stderr, "plain_form: no window in %s\n", DQ_FORM1_LAYOUT);
    return 1;
  }
  QWidget window;
  const Place& w = layout[0];
  window.setWindowTitle(w.text);
  window.setGeometry(w.left, w.top, w.width, w.height);
  window.setBackgroundRole(QPalette::Button);
  window.setAutoFillBackground(true);
  window.setFont(pixels(w.font));

  for (const Place& p : layout) {
    if (p.kind == "label") {
      // The status line starts blank, one space wide.
      auto* label = new QLabel(p.text.isEmpty() ? QStringLiteral(" ") : p.text, &window);
      if (p.font != w.font) label->setFont(pixels(p.font));
      label->move(p.left, p.top);
      label->adjustSize();
    } else if (p.kind == "edit") {
      (new QLineEdit(p.text, &window))->setGeometry(p.left, p.top, p.width, p.height);
    } else if (p.kind == "button") {
      (new QPushButton(p.text, &window))->setGeometry(p.left, p.top, p.width, p.height);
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
