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

namespace {

struct Place {
  int left, top, width, height;
  const char* text;
};

QFont pixels(int size) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(size);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Form1"));
  window.setGeometry(-1, 63, 795, 310);
  window.setBackgroundRole(QPalette::Button);
  window.setAutoFillBackground(true);
  window.setFont(pixels(11));

  const Place labels[] = {{96, 8, 34, 13, "фирма"},    {160, 8, 32, 13, "марка"},   {232, 8, 33, 13, "объем"},
                          {288, 8, 24, 13, "цена"},     {232, 120, 39, 13, " поиска"}, {96, 96, 24, 13, "цена"},
                          {168, 120, 51, 13, "результат"}, {296, 120, 39, 13, "по цене"}};
  for (const Place& p : labels) {
    auto* label = new QLabel(QString::fromUtf8(p.text), &window);
    label->move(p.left, p.top);
    label->adjustSize();
  }
  auto* status = new QLabel(QStringLiteral(" "), &window);
  status->setFont(pixels(16));
  status->move(160, 248);
  status->adjustSize();

  const Place edits[] = {{96, 24, 60, 21, "seagate"}, {160, 24, 60, 21, "barracuda"}, {224, 24, 60, 21, "80"},
                         {288, 24, 60, 21, "4000"},   {96, 112, 60, 21, "700"}};
  for (const Place& p : edits) (new QLineEdit(QString::fromUtf8(p.text), &window))->setGeometry(p.left, p.top, p.width, p.height);

  const Place buttons[] = {{8, 8, 75, 25, "добавить"},   {8, 64, 75, 25, "удалить"}, {8, 104, 75, 25, "поиск"},
                           {8, 160, 97, 25, "очистить очередь"}, {8, 232, 75, 25, "выход"}};
  for (const Place& p : buttons)
    (new QPushButton(QString::fromUtf8(p.text), &window))->setGeometry(p.left, p.top, p.width, p.height);

  auto* model = new QStandardItemModel(1, 4, &window);
  model->setHorizontalHeaderLabels({QStringLiteral("firma"), QStringLiteral("marka"), QStringLiteral("objom"),
                                    QStringLiteral("zena")});
  auto* grid = new QTableView(&window);
  grid->setModel(model);
  grid->setGeometry(360, 0, 409, 265);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  grid->horizontalHeader()->setDefaultSectionSize(81);
  grid->verticalHeader()->setDefaultSectionSize(25);
  grid->verticalHeader()->setFixedWidth(81);

  window.show();
  return QApplication::exec();
}
