#include <QHeaderView>
#include <QTableView>

#include "GridModel.h"
#include "native.h"

// The grid lines: each column and row is one pixel wider than its cells.
constexpr int kLine = 1;

struct TStringGrid::Data {
  QTableView* view;
  GridModel* model;  // a child of the view
  int col_width = 64;
};

namespace {

std::unique_ptr<TControl::Native> make_view(TComponent* Owner) {
  auto* view = new QTableView(ParentWindow(Owner));
  return std::make_unique<TControl::Native>(TControl::Native{view});
}

}  // namespace

TStringGrid::TStringGrid(TComponent* Owner) : TControl(Owner, make_view(Owner)) {
  auto* view = static_cast<QTableView*>(native().widget);
  auto* model = new GridModel;
  model->setParent(view);
  model->resize(5);
  data_ = std::make_unique<Data>(Data{view, model});

  view->setModel(model);
  view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  view->setLineWidth(2);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::ContiguousSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  view->setTabKeyNavigation(false);  // Tab moves on to the next control, as on any form
  view->setCornerButtonEnabled(false);
  view->setWordWrap(false);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  view->horizontalHeader()->setStretchLastSection(false);
  view->verticalHeader()->setDefaultSectionSize(DefaultRowHeight + kLine);
  view->horizontalHeader()->setFixedHeight(DefaultRowHeight + kLine);
  SetDefaultColWidth(64);
  SetScrollBars(ssBoth);
}

TStringGrid::~TStringGrid() = default;

std::string_view TStringGrid::GetCell(int col, int row) const {
  if (col < 0 || col >= ColCount || row < 0 || row >= GetRowCount())
    throw Exception("Нет ячейки (" + IntToStr(col) + ", " + IntToStr(row) + ") в таблице.");
  return data_->model->cells().get(col, row);
}

void TStringGrid::SetCell(int col, int row, std::string_view text) {
  if (col < 0 || col >= ColCount || row < 0 || row >= GetRowCount())
    throw Exception("Нет ячейки (" + IntToStr(col) + ", " + IntToStr(row) + ") в таблице.");
  data_->model->set(col, row, text);
}

int TStringGrid::GetRowCount() const { return data_->model->cells().rows(); }

void TStringGrid::SetRowCount(int count) {
  if (count < 1) throw Exception("В таблице должна быть хотя бы одна строка.");
  data_->model->resize(count);
}

int TStringGrid::GetDefaultColWidth() const { return data_->col_width; }

void TStringGrid::SetDefaultColWidth(int width) {
  data_->col_width = width;
  data_->view->horizontalHeader()->setDefaultSectionSize(width + kLine);
  data_->view->verticalHeader()->setFixedWidth(width + kLine);
}

TScrollStyle TStringGrid::GetScrollBars() const { return scroll_bars_; }

void TStringGrid::SetScrollBars(TScrollStyle style) {
  scroll_bars_ = style;
  const bool h = style == ssHorizontal || style == ssBoth;
  const bool v = style == ssVertical || style == ssBoth;
  data_->view->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  data_->view->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
