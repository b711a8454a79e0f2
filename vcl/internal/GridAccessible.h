#pragma once
// Inside the layer only: the grid's view as a screen reader reads it. A table of the view's
// cells, its headings and the row headers, as the toolkit's own table lays them out (child 0 the
// corner, then a row of headings, then each row with its row header first), but:
// - a cell that is not in the cells' area (scrolled out, or behind the heading row or the fixed
//   column) is neither showing nor visible, so a review of the screen leaves it out;
// - a point on the table's frame is answered with the cell in view nearest to it, so a screen
//   reader that looks for the first and last cells in view at the table's corners finds them;
// - a cell is a place in the grid: it keeps its identity while the rows change, and only the
//   cells of rows that are gone are dropped.

class QAccessibleEvent;
class QTableView;

namespace vcl::internal {

// Makes view read as above, from now on. Called before the view has a model, and before the
// toolkit is told of any change to it.
void ReadAsGrid(QTableView* view);

// Tells a screen reader that view's rows have changed in number from row on: the table's
// children have changed, told as a new child, the first cell of that row or of the last row left
// (a cell of a removed row would be asked for once gone, and be ignored). A screen reader keeps
// a table's row count until its children change (Orca 48).
void TellRowsChanged(QTableView* view, int row);

// Tells a screen reader which cells came into view and which went out of it since the last time
// (a screen reader's library keeps the states it has read of a cell until told they change).
void TellScrolled(QTableView* view);

// For the layer's tests: watch is shown every event the grid's interface sends, also where no
// screen reader listens (the offscreen platform has none, and the toolkit then drops events);
// null to stop.
void WatchGridEvents(void (*watch)(QAccessibleEvent*));

}  // namespace vcl::internal
