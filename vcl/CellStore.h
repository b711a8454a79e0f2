#pragma once
// The text of a grid's cells, kept compactly: one 64-byte row holds the five cells of a typical
// record inline, so a grid of a million rows costs 64 MB and writing a cell allocates nothing.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class CellStore {
 public:
  static constexpr int kColumns = 5;

  // Number of rows.
  int rows() const { return static_cast<int>(rows_.size()); }
  // Rows added at the bottom start blank; rows dropped from the bottom are gone with their text.
  void resize(int rows);

  // The text of a cell; valid until the cell's row is next written or dropped.
  // col in [0, kColumns), row in [0, rows()).
  std::string_view get(int col, int row) const;
  void set(int col, int row, std::string_view text);

 private:
  // Cells that do not fit inline move to the heap together, and come back once they fit again.
  class Row {
   public:
    Row() = default;
    Row(Row&& other) noexcept;
    Row& operator=(Row&&) = delete;
    ~Row();

    std::string_view get(int col) const;
    void set(int col, std::string_view text);

   private:
    using Spill = std::array<std::string, kColumns>;
    static constexpr std::size_t kInline = 58;

    Spill* spill() const;
    void set_spill(Spill* s);
    std::size_t offset(int col) const;

    std::uint8_t len_[kColumns] = {};
    bool spilled_ = false;
    char bytes_[kInline] = {};  // the texts back to back; the Spill pointer while spilled_
  };
  static_assert(sizeof(Row) == 64);

  std::deque<Row> rows_;  // a deque grows without moving what it holds
};
