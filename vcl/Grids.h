#pragma once
// A grid of text cells with one fixed row and one fixed column that never scroll away.

#include <memory>
#include <string_view>

#include "Controls.h"
// The layer's own, by this header's path: a cell write inlines down to the store. A form's unit
// compiles it but cannot include it (it is not on its include path); what it declares is in
// vcl::internal, which a form's unit does not name, by convention.
#include "internal/CellStore.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Five columns of DefaultColWidth pixels and rows of 24 pixels, plus one-pixel grid lines; cells
// can be selected but not edited. Writing a cell costs the same at any row count, and painting
// reads only the rows in view.
class TStringGrid : public TControl {
  int GetRowCount() const { return Cells.cells_.rows(); }
  void SetRowCount(int count);
  int GetDefaultColWidth() const;
  void SetDefaultColWidth(int width);
  TScrollStyle GetScrollBars() const;
  void SetScrollBars(TScrollStyle style);

 public:
  explicit TStringGrid(TComponent* Owner);
  ~TStringGrid() override;

  static constexpr int ColCount = 5;
  static_assert(ColCount == vcl::internal::CellStore::kColumns);
  static constexpr int DefaultRowHeight = 24;

  // One cell, as `Grid->Cells[col][row]`: reads and writes its text. Outside the grid both throw
  // Exception.
  class TCell {
   public:
    // Always inline: the call would cost as much as the write.
    [[gnu::always_inline]] TCell& operator=(std::string_view text) {
      SetCell(*cells_, col_, row_, text);
      return *this;
    }
    // A converted number or field: its buffer may be read past the text.
    TCell& operator=(const ShortText& text) {
      SetCell(*cells_, col_, row_, text, ShortText::kCapacity);
      return *this;
    }
    TCell& operator=(const TCell& other) { return *this = std::string_view(AnsiString(other)); }
    operator AnsiString() const { return AnsiString(GetCell(*cells_, col_, row_)); }

   private:
    friend class TStringGrid;
    TCell(vcl::internal::GridCells* cells, int col, int row) : cells_(cells), col_(col), row_(row) {}
    vcl::internal::GridCells* cells_;
    int col_;
    int row_;
  };
  class TCellColumn {
   public:
    TCell operator[](int row) const { return TCell(cells_, col_, row); }

   private:
    friend class TStringGrid;
    TCellColumn(vcl::internal::GridCells* cells, int col) : cells_(cells), col_(col) {}
    vcl::internal::GridCells* cells_;
    int col_;
  };
  // Holds the grid's cells themselves, in the grid: a cell write loads nothing between the grid
  // and its row.
  class TCells {
   public:
    TCells() = default;
    TCells(const TCells&) = delete;
    TCellColumn operator[](int col) { return TCellColumn(&cells_, col); }

   private:
    friend class TStringGrid;
    vcl::internal::GridCells cells_;
  };

  TCells Cells;
  // Rows, the fixed row included; at least 1. Setting it adds blank rows or drops rows at the bottom.
  TProperty<TStringGrid, int, &TStringGrid::GetRowCount, &TStringGrid::SetRowCount> RowCount{this};
  TProperty<TStringGrid, int, &TStringGrid::GetDefaultColWidth, &TStringGrid::SetDefaultColWidth>
      DefaultColWidth{this};
  TProperty<TStringGrid, TScrollStyle, &TStringGrid::GetScrollBars, &TStringGrid::SetScrollBars>
      ScrollBars{this};

  // Inline: a listing writes millions of cells.
  std::string_view GetCell(int col, int row) const { return GetCell(Cells.cells_, col, row); }
  [[gnu::always_inline]] void SetCell(int col, int row, std::string_view text) { SetCell(Cells.cells_, col, row, text); }

 private:
  void SetDesignText(const AnsiString&) override {}
  struct Data;  // the cells and the view's model
  [[noreturn]] static void NoCell(int col, int row);
  static std::string_view GetCell(const vcl::internal::GridCells& cells, int col, int row) {
    if (!cells.contains(col, row)) [[unlikely]]
      NoCell(col, row);
    return cells.store().get(col, row);
  }
  [[gnu::always_inline]] static void SetCell(vcl::internal::GridCells& cells, int col, int row, std::string_view text,
                                             std::size_t readable = 0) {
    if (!cells.is_last(col, row)) [[unlikely]] {
      if (!cells.contains(col, row)) [[unlikely]]
        NoCell(col, row);
      if (!cells.keep(col, row)) return cells.set_apart(col, row, text);
    }
    cells.set_last(col, text, readable);
  }

  std::unique_ptr<Data> data_;
  TScrollStyle scroll_bars_ = ssBoth;
};
