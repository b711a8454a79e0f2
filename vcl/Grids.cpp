#include <QHeaderView>
#include <QTableView>

#include "GridModel.h"
#include "native.h"

using vcl::internal::GridModel;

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
  cells_ = &model->cells();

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

void TStringGrid::NoCell(int col, int row) {
  throw Exception("Нет ячейки (" + IntToStr(col) + ", " + IntToStr(row) + ") в таблице.");
}

void TStringGrid::SetRowCount(int count) {
  if (count < 1) throw Exception("В таблице должна быть хотя бы одна строка.");
  const int old_count = GetRowCount();
  data_->model->resize(count);
  // Rows added make the toolkit's row header work out where every row starts, on the next
  // question about positions: a pass over all rows. Asked here, that pass is part of the change
  // of row count, which costs as much anyway, and not of the next paint.
  if (count > old_count && count > 1) (void)data_->view->verticalHeader()->sectionPosition(count - 2);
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
