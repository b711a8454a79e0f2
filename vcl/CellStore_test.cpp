// The grid's cell store: rows inline or spilled to the heap must read back exactly what was written.

#include "CellStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using vcl::internal::CellStore;

constexpr int kCols = CellStore::kColumns;
using Row = std::array<std::string, kCols>;

// A text of n bytes that differs per cell and per write, and holds NULs and high bytes, so a cell
// read from the wrong offset or cut at a NUL shows.
std::string text(std::size_t n, int col, int salt = 0) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + col * 31 + salt * 13) & 0xFF);
  if (n > 0) s[0] = static_cast<char>('A' + col);
  return s;
}

testing::AssertionResult RowIs(const CellStore& store, int row, const Row& expected) {
  for (int c = 0; c < kCols; ++c) {
    if (store.get(c, row) != expected[c])
      return testing::AssertionFailure() << "row " << row << " col " << c << ": " << store.get(c, row).size()
                                         << " bytes, expected " << expected[c].size();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult Matches(const CellStore& store, const std::vector<Row>& model) {
  if (store.rows() != static_cast<int>(model.size()))
    return testing::AssertionFailure() << store.rows() << " rows, expected " << model.size();
  for (int r = 0; r < store.rows(); ++r)
    if (auto ok = RowIs(store, r, model[r]); !ok) return ok;
  return testing::AssertionSuccess();
}

const Row kBlank{};

TEST(CellStore, NewRowsAreBlankAndCellsReadBack) {
  CellStore store;
  EXPECT_EQ(store.rows(), 0);
  store.resize(3);
  ASSERT_EQ(store.rows(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(RowIs(store, r, kBlank));

  store.set(1, 0, "seagate");
  store.set(4, 2, "4000");
  store.set(0, 1, std::string_view("a\0b", 3));
  EXPECT_EQ(store.get(1, 0), "seagate");
  EXPECT_EQ(store.get(4, 2), "4000");
  EXPECT_EQ(store.get(0, 1), std::string_view("a\0b", 3));
  EXPECT_EQ(store.get(0, 0), "");
  EXPECT_EQ(store.get(1, 2), "");

  store.resize(-5);  // below zero is no rows
  EXPECT_EQ(store.rows(), 0);
}

TEST(CellStore, DroppedRowsComeBackBlank) {
  CellStore store;
  store.resize(6);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < kCols; ++c) store.set(c, r, text(r % 2 ? 100 : 8, c, r));  // odd rows spill
  store.resize(2);
  EXPECT_EQ(store.rows(), 2);
  EXPECT_TRUE(RowIs(store, 1, {text(100, 0, 1), text(100, 1, 1), text(100, 2, 1), text(100, 3, 1), text(100, 4, 1)}));
  store.resize(6);
  for (int r = 2; r < 6; ++r) EXPECT_TRUE(RowIs(store, r, kBlank));
  store.resize(0);
  store.resize(1);
  EXPECT_TRUE(RowIs(store, 0, kBlank));
}

// Rows are kept in chunks, and a shrink keeps a spare chunk: rows dropped on either side of a
// chunk's edge, or in any chunk kept, come back blank.
TEST(CellStore, DroppedRowsComeBackBlankAcrossChunkEdges) {
  constexpr int K = CellStore::kChunkRows;
  struct Shrink {
    int from, to;
  };
  const std::vector<Shrink> shrinks = {
      {K + 1, K},       {K + 1, K - 1},   {2 * K, K + 1},   {2 * K + 1, 2 * K}, {K + 2000, K + 1000},
      {3 * K + 5, 1},   {3 * K + 5, 0},   {3 * K + 5, K},   {3 * K + 5, 2 * K - 1}, {4 * K, 3 * K + 1}};
  for (const Shrink& s : shrinks) {
    SCOPED_TRACE("from " + std::to_string(s.from) + " to " + std::to_string(s.to) + " rows");
    CellStore store;
    store.resize(s.from);
    for (int r = 0; r < s.from; ++r)
      for (int c = 0; c < kCols; ++c) store.set(c, r, text(r % 7 == 0 ? 100 : 6, c, r));  // some spill
    store.resize(s.to);
    ASSERT_EQ(store.rows(), s.to);
    store.resize(s.from + K);  // past every chunk the store had
    for (int r = 0; r < s.from + K; ++r) {
      if (r < s.to) {
        const std::size_t n = r % 7 == 0 ? 100 : 6;
        ASSERT_TRUE(RowIs(store, r, {text(n, 0, r), text(n, 1, r), text(n, 2, r), text(n, 3, r), text(n, 4, r)}));
      } else {
        ASSERT_TRUE(RowIs(store, r, kBlank));
      }
    }
    // The row written last before the shrink, written again: its chunk may be a new one.
    store.set(1, s.from - 1, "again");
    ASSERT_EQ(store.get(1, s.from - 1), "again");
  }
}

// What a row holds inline, in all.
constexpr std::size_t L = CellStore::kInline;
static_assert(L == 48, "the cases below split 48 bytes into five cells");

// The edges of what fits in a row: L bytes in all, 255 in one cell.
TEST(CellStore, RowsSpillAndComeBackAcrossTheInlineLimits) {
  struct Step {
    int col;
    std::size_t len;
  };
  const std::vector<std::vector<Step>> paths = {
      // L bytes fit; one more spills; back to L fits again.
      {{0, 10}, {1, 10}, {2, 10}, {3, 9}, {4, 9}, {4, 10}, {4, 9}, {0, 9}, {4, 10}},
      // A single cell across L, 255, 256 and back to nothing.
      {{2, L}, {2, L + 1}, {2, 255}, {2, 256}, {2, 300}, {2, 255}, {2, 0}, {3, L}},
      // Spilled by one long cell while the others are short; shortening it brings them all back.
      {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 7}, {2, 290}, {1, 0}, {2, 5}, {1, 4}},
      // Every cell long, then all short again, first to last and last to first.
      {{0, 300}, {1, 300}, {2, 300}, {3, 300}, {4, 300}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1},
       {4, 256}, {3, 256}, {4, 2}, {3, 2}},
      // Spilled while growing a middle cell step by step.
      {{0, 20}, {4, 20}, {2, 13}, {2, 14}, {2, 15}, {2, 14}, {2, 13}},
      // A listed record filling the row to its last byte, short texts last where 8 or 16 bytes
      // no longer fit after them; blanked and listed again.
      {{1, 18}, {2, 18}, {3, 6}, {4, 5}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0},
       {1, 9}, {2, 9}, {3, 16}, {4, 8}, {0, 6}},
      {{1, 20}, {2, 20}, {3, 7}, {4, 1}, {0, 0}},
  };
  // Each path twice: with plain texts, and with texts read from a buffer that may be read past
  // them (as a grid cell takes IntToStr's), whose bytes past the text must never show.
  for (const bool padded : {false, true})
  for (std::size_t p = 0; p < paths.size(); ++p) {
    CellStore store;
    store.resize(3);
    Row model[3];
    // Neighbour rows on both sides keep their own text through all of it: the one before on the
    // heap, the one after inline, where a write past the end of this row would show.
    for (int c = 0; c < kCols; ++c) {
      model[0][c] = text(60, c, 100);
      model[2][c] = text(9, c, 200);
      store.set(c, 0, model[0][c]);
      store.set(c, 2, model[2][c]);
    }
    int salt = 0;
    for (const Step& s : paths[p]) {
      SCOPED_TRACE("path " + std::to_string(p) + (padded ? " padded" : "") + ", col " + std::to_string(s.col) +
                   " to " + std::to_string(s.len) + " bytes");
      model[1][s.col] = text(s.len, s.col, ++salt);
      char buffer[32];
      if (padded && s.len < sizeof buffer) {
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, model[1][s.col].data(), s.len);
        store.set(s.col, 1, std::string_view(buffer, s.len), sizeof buffer);
      } else {
        store.set(s.col, 1, model[1][s.col]);
      }
      for (int r = 0; r < 3; ++r) ASSERT_TRUE(RowIs(store, r, model[r]));
    }
  }
}

// Writing one cell leaves the other four as they were, whatever the lengths and write order.
TEST(CellStore, WritingACellKeepsTheOthers) {
  const std::vector<std::array<std::size_t, kCols>> lengths = {
      {0, 0, 0, 0, 0},     {1, 2, 3, 4, 5},     {L, 0, 0, 0, 0},     {0, 0, 0, 0, L},
      {0, 0, L, 0, 0},     {11, 11, 10, 10, 10}, {11, 11, 10, 10, 11}, {26, 0, 26, 0, 0}, {27, 0, 26, 0, 0},
      {255, 0, 0, 0, 1},   {0, 256, 0, 0, 0},   {300, 300, 300, 300, 300}, {7, 300, 7, 0, 7},
      {9, 9, 0, 9, 9},
  };
  const std::vector<std::array<int, kCols>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {1, 3, 0, 4, 2}};
  const std::vector<std::size_t> rewrites = {0, 1, 5, 40, L, L + 1, 255, 256, 300};
  for (const auto& lens : lengths) {
    for (const auto& order : orders) {
      SCOPED_TRACE("lengths " + std::to_string(lens[0]) + "," + std::to_string(lens[1]) + "," +
                   std::to_string(lens[2]) + "," + std::to_string(lens[3]) + "," + std::to_string(lens[4]) +
                   " written from col " + std::to_string(order[0]));
      CellStore store;
      store.resize(1);
      Row model;
      for (int c : order) {
        model[c] = text(lens[c], c);
        store.set(c, 0, model[c]);
        ASSERT_TRUE(RowIs(store, 0, model));
      }
      int salt = 0;
      for (int c : order) {
        for (std::size_t n : rewrites) {
          model[c] = text(n, c, ++salt);
          store.set(c, 0, model[c]);
          ASSERT_TRUE(RowIs(store, 0, model)) << "after col " << c << " became " << n << " bytes";
        }
        // Back to where it started, so the next column is rewritten among the original lengths.
        model[c] = text(lens[c], c);
        store.set(c, 0, model[c]);
        ASSERT_TRUE(RowIs(store, 0, model));
      }
    }
  }
}

// A cell written with the text another cell of the same row holds, passed as the view get gives:
// TStringGrid::SetCell(c, r, GetCell(c2, r)) does this.
TEST(CellStore, CopyingACellWithinItsRow) {
  for (std::size_t from_len : {0, 2, 10, 40, 100}) {
    for (int from = 0; from < kCols; ++from) {
      for (int to = 0; to < kCols; ++to) {
        SCOPED_TRACE("from col " + std::to_string(from) + " (" + std::to_string(from_len) + " bytes) to col " +
                     std::to_string(to));
        CellStore store;
        store.resize(1);
        Row model;
        for (int c = 0; c < kCols; ++c) {
          model[c] = text(c == from ? from_len : 3, c);
          store.set(c, 0, model[c]);
        }
        model[to] = model[from];
        store.set(to, 0, store.get(from, 0));
        ASSERT_TRUE(RowIs(store, 0, model));
      }
    }
  }
}

// What a listing does to its rows, again and again: every data cell blanked, then written anew,
// longer or shorter than before, in the columns' order; column 0 and row 0 are left alone. A
// blanked cell's old bytes must never show through, nor be overwritten while another cell holds
// them.
TEST(CellStore, ListingsOneAfterAnother) {
  const std::vector<std::array<std::size_t, kCols>> listings = {
      {0, 7, 9, 2, 4},   {0, 9, 7, 4, 2},  {0, 18, 18, 11, 11}, {0, 1, 1, 1, 1},   {0, 0, 9, 0, 4},
      {0, 18, 18, 11, 6}, {0, 30, 30, 11, 11}, {0, 7, 9, 2, 4},  {0, 0, 0, 0, 0},   {0, 14, 18, 4, 7},
  };
  constexpr int kRows = 6;
  CellStore store;
  store.resize(kRows);
  std::vector<Row> model(kRows);
  for (int c = 0; c < kCols; ++c) {
    model[0][c] = text(5, c, 900);
    store.set(c, 0, model[0][c]);
  }
  for (int r = 1; r < kRows; ++r) {
    model[r][0] = text(r, 0, 800);
    store.set(0, r, model[r][0]);
  }
  int salt = 0;
  for (std::size_t l = 0; l < listings.size(); ++l) {
    SCOPED_TRACE("listing " + std::to_string(l));
    for (int r = 1; r < kRows; ++r)
      for (int c = 1; c < kCols; ++c) {
        model[r][c].clear();
        store.set(c, r, "");
      }
    ASSERT_TRUE(Matches(store, model)) << "blanked";
    // The rows a listing fills: all but the last, as the grid keeps a blank row below the records.
    for (int r = 1; r + 1 < kRows; ++r)
      for (int c = 1; c < kCols; ++c) {
        model[r][c] = text(listings[l][c] + static_cast<std::size_t>(r % 2), c, ++salt);
        store.set(c, r, model[r][c]);
      }
    ASSERT_TRUE(Matches(store, model)) << "written";
  }
}

// Against a plain model: random writes of 0..300 bytes, mostly short as real records are, with
// the row count going up and down.
TEST(CellStore, AgreesWithAPlainModel) {
  for (unsigned seed : {1u, 2u, 3u, 42u, 20240501u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    CellStore store;
    std::vector<Row> model;
    for (int step = 0; step < 4000; ++step) {
      if (below(20) == 0 || model.empty()) {
        const int rows = below(static_cast<int>(model.size()) + 30);
        store.resize(rows);
        model.resize(rows);  // rows it adds are blank, as the store's must be
        ASSERT_TRUE(Matches(store, model)) << "after resize to " << rows << " at step " << step;
        continue;
      }
      const int row = below(static_cast<int>(model.size()));
      const int col = below(kCols);
      const std::size_t len = below(3) == 0 ? below(301) : below(16);
      model[row][col] = text(len, col, step);
      store.set(col, row, model[row][col]);
      ASSERT_TRUE(RowIs(store, row, model[row])) << "at step " << step;
      if (step % 100 == 0) {
        ASSERT_TRUE(Matches(store, model)) << "at step " << step;
      }
    }
    ASSERT_TRUE(Matches(store, model));
  }
}

}  // namespace
