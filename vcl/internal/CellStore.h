#pragma once
// Inside the layer only. The text of a grid's cells, kept compactly: one 60-byte row holds the five
// cells of a typical record inline, so a grid of a million rows costs 60 MB and writing a cell
// allocates nothing.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::internal {

class CellStore {
 public:
  static constexpr int kColumns = 5;
  // Bytes of text a row holds without the heap, its five cells together; one cell holds at most 255.
  // Two fields of nine Cyrillic letters (18 bytes each) and two numbers of six digits fit.
  static constexpr std::size_t kInline = 48;
  // Rows live in chunks of this many that never move, so growing by a row touches one row. A chunk
  // is 64 KB, small enough to come from the allocator's heap rather than as pages of its own,
  // each mapping a page more for the allocator's header.
  static constexpr int kChunkShift = 10;
  static constexpr int kChunkRows = 1 << kChunkShift;
  // Bytes of one row: its cells' places and text.
  static constexpr std::size_t kRowBytes = 60;

  CellStore() = default;
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;

  // Number of rows.
  int rows() const { return rows_; }
  // Rows added at the bottom start blank; rows dropped from the bottom are gone with their text.
  void resize(int rows);

  // The text of a cell; valid until the cell's row is next written or dropped.
  // col in [0, kColumns), row in [0, rows()).
  std::string_view get(int col, int row) const { return at(row).get(col); }
  // Inline: a listing writes millions of cells, and the usual write is a few byte copies.
  // readable: bytes that may be read from text.data(), at least text.size(); more lets a short
  // text be copied as one word.
  [[gnu::always_inline]] void set(int col, int row, std::string_view text, std::size_t readable = 0) {
    if (!is_last(row) && !keep(row)) return set_apart(col, row, text);
    set_last(col, text, readable);
  }

  // A listing writes a row's cells one after the other, so the row found last is kept, unless it
  // is on the heap: its next writes neither find it nor ask whether it is.
  // Whether row is the row kept.
  bool is_last(int row) const { return row == last_row_; }
  // Keeps row, in [0, rows()), unless it is on the heap; whether it does.
  [[gnu::always_inline]] bool keep(int row) {
    // A listing goes down the rows: the row after the one kept is mostly the next in its chunk.
    Row* r;
    if (row == last_row_ + 1 && (row & (kChunkRows - 1)) != 0) [[likely]]
      r = last_ + 1;
    else
      r = &at(row);
    if (r->spilled()) return false;
    last_row_ = row;
    last_ = r;
    return true;
  }
  // set(col, row, text, readable) for the row kept.
  [[gnu::always_inline]] void set_last(int col, std::string_view text, std::size_t readable) {
    if (!last_->set_inline(col, text, readable)) [[unlikely]] {
      last_row_ = -1;  // the row may go to the heap
      slow_(*last_, col, text);
    }
  }
  // set(col, row, text) for a row not kept, which stays so.
  void set_apart(int col, int row, std::string_view text) {
    if (is_last(row)) last_row_ = -1;
    slow_(at(row), col, text);
  }
  // Keeps no row.
  void forget_last() { last_row_ = -1; }

 private:
  // Each cell has its own place in the row's bytes, so writing one never moves the others: a text
  // goes after the last byte in use, and blanking the last non-blank cell frees the row's bytes for
  // the next writes, as a listing blanks every row before it writes it again. Only when the end
  // is reached are the cells packed together again. Cells that do not fit inline move to the heap
  // together, and come back once they fit again.
  class Row {
   public:
    Row() = default;
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    ~Row() {
      if (spilled()) delete spill();
    }

    std::string_view get(int col) const {
      if (spilled()) return (*spill())[col];
      if ((meta_ & cell_bit(col)) == 0) return {};
      return {bytes_ + off_[col], len_[col]};
    }

    bool spilled() const { return (meta_ & kSpilled) != 0; }
    // Writes a cell of a row that is not spilled when that takes none of the slow path's work;
    // false, with the row unchanged, when it does (set_slow).
    [[gnu::always_inline]] bool set_inline(int col, std::string_view text, std::size_t readable) {
      const std::size_t n = text.size();
      const unsigned bit = cell_bit(col);
      // Blanking: half of a listing's writes, one bit cleared. The cell's bytes stay in use until
      // every cell of the row is blank, which frees them all.
      if (n == 0) {
        const unsigned meta = meta_ & ~bit;
        meta_ = static_cast<std::uint16_t>((meta & kCells) != 0 ? meta : 0);
        return true;
      }
      // A text goes after the bytes in use, which no cell holds, so the text may be another cell
      // of this row, or this one. Once they are used up, the slow path packs the cells together.
      // Most texts of a listing are converted ones of at most 16 bytes, with room for 16 after
      // them: those take one copy and one question about the room. The copy is as wide as the
      // conversion's own store where it can be: a wider load of fewer bytes just stored waits for
      // them to reach the cache.
      const std::size_t at = meta_byte(kUsedByte);
      if (n <= 16 && readable >= 16 && at + 16 <= kInline) {
        if (n <= 8)
          std::memcpy(bytes_ + at, text.data(), 8);
        else
          std::memcpy(bytes_ + at, text.data(), 16);
      } else if (at + n <= kInline)
        append(bytes_ + at, text.data(), n, readable, kInline - at);
      else
        return false;
      off_[col] = static_cast<std::uint8_t>(at);
      len_[col] = static_cast<std::uint8_t>(n);
      // Bytes of the word, stored as such: a text's copy has just stored characters anyway.
      meta_byte(kUsedByte) = static_cast<unsigned char>(at + n);
      meta_byte(1 - kUsedByte) |= static_cast<unsigned char>(bit >> 8);
      return true;
    }
    // Whatever set_inline leaves: a spilled row, or a text with no room after the bytes in use,
    // which fits once the cells are packed together, or not at all. The text may be a cell of this
    // row.
    void set_slow(int col, std::string_view text);

    // Back to five blank cells.
    void clear() {
      if (spilled()) delete spill();
      std::memset(len_, 0, sizeof len_);
      std::memset(off_, 0, sizeof off_);
      meta_ = 0;
    }

   private:
    using Spill = std::array<std::string, kColumns>;

    Spill* spill() const {
      Spill* s;
      std::memcpy(&s, bytes_, sizeof s);
      return s;
    }
    void set_spill(Spill* s) { std::memcpy(bytes_, &s, sizeof s); }
    // Whether p points into this row's bytes; one compare, as addresses.
    bool inside(const char* p) const {
      return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(bytes_) < kInline;
    }
    // Puts the texts back to back from the first byte; none of them may lie in this row.
    void pack(const std::array<std::string_view, kColumns>& cells);

    // Copies n <= 64 bytes; the ranges may overlap, since every byte is read before any is written.
    // A cell is a few bytes: this beats a call to memmove.
    [[gnu::always_inline]] static void move_small(char* to, const char* from, std::size_t n) {
      if (n >= 16) {
        if (n > 32)
          move_ends<32>(to, from, n);
        else
          move_ends<16>(to, from, n);
      } else if (n >= 8) {
        move_ends<8>(to, from, n);
      } else if (n >= 4) {
        move_ends<4>(to, from, n);
      } else if (n > 0) {
        const char first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
      }
    }
    // Copies n bytes after the bytes in use, where room bytes are free. From a source that may be
    // read further, a short text goes as one word: the bytes past its end land in free room.
    static void append(char* to, const char* from, std::size_t n, std::size_t readable, std::size_t room) {
      if (n <= 8 && readable >= 8 && room >= 8) {
        std::memcpy(to, from, 8);
      } else if (n <= 16 && readable >= 16 && room >= 16) {
        std::memcpy(to, from, 16);
      } else {
        move_small(to, from, n);
      }
    }
    // The first and the last K bytes of n, K <= n <= 2K, which between them cover all n.
    template <std::size_t K>
    static void move_ends(char* to, const char* from, std::size_t n) {
      char head[K], end[K];
      std::memcpy(head, from, K);
      std::memcpy(end, from + n - K, K);
      std::memcpy(to, head, K);
      std::memcpy(to + n - K, end, K);
    }

    // Inline, a cell whose bit is set is bytes_[off_[c], off_[c] + len_[c]), all of them below
    // the bytes in use, and no two such cells share a byte; a blank cell's place is left as it was.
    // The low byte of meta_'s value is the bytes in use, 0 once no bit is set. Blankness is kept
    // apart from the lengths, since reading five lengths back right after writing one stalls, and
    // in a 16-bit word, which is no character type: a store of one may change anything as far as
    // the compiler knows, and a listing's way from the form to the row would be loaded again after
    // every blank.
    static constexpr unsigned kCells = 0x1F00;    // bit 8 + c: cell c is not blank
    static constexpr unsigned kSpilled = 0x8000;  // on the heap
    static constexpr unsigned cell_bit(int col) { return 0x100u << col; }
    // Where the bytes in use are among meta_'s two bytes.
    static constexpr int kUsedByte = std::endian::native == std::endian::little ? 0 : 1;
    unsigned char& meta_byte(int i) { return reinterpret_cast<unsigned char*>(&meta_)[i]; }
    std::uint8_t len_[kColumns] = {};
    std::uint8_t off_[kColumns] = {};
    std::uint16_t meta_ = 0;
    char bytes_[kInline];  // the texts; the Spill pointer while spilled
  };
  static_assert(sizeof(Row) == kRowBytes);

  Row& at(int row) { return chunks_[row >> kChunkShift][row & (kChunkRows - 1)]; }
  const Row& at(int row) const { return chunks_[row >> kChunkShift][row & (kChunkRows - 1)]; }

  // Rows from rows_ to the end of the last chunk are blank.
  std::vector<std::unique_ptr<Row[]>> chunks_;
  int rows_ = 0;
  int last_row_ = -1;    // the row kept (is_last), or -1; never a spilled row; forgotten on resize
  Row* last_ = nullptr;  // its place

  // The slow path is called through a pointer the store holds, which no caller can see through:
  // a listing that inlines all it calls keeps only the inline writes in its loop, not the slow
  // path's packing and strings at every write of a cell.
  static void set_slow(Row& row, int col, std::string_view text) { row.set_slow(col, text); }
  void (*slow_)(Row&, int, std::string_view) = &set_slow;
};

// A grid's cells, and which of them were written since the grid's view last heard. The first
// write after that calls the notifier, once, so a listing of millions of cells costs the view one
// change. Qt-free and inline, so that a loop writing cells compiles down to the writes themselves.
class GridCells {
 public:
  // Called with context on the first write after take(); expected to arrange a later take().
  using Notifier = void (*)(void* context);
  GridCells() = default;
  GridCells(const GridCells&) = delete;
  GridCells& operator=(const GridCells&) = delete;

  // Who hears of the first write after take(); set before the first write.
  void set_notifier(Notifier notify, void* context) {
    notify_ = notify;
    context_ = context;
  }

  const CellStore& store() const { return store_; }
  int rows() const { return store_.rows(); }
  // Whether (col, row) is a cell; one compare a side, as a negative index wraps to a huge one.
  bool contains(int col, int row) const {
    return static_cast<unsigned>(col) < static_cast<unsigned>(CellStore::kColumns) &&
           static_cast<unsigned>(row) < static_cast<unsigned>(store_.rows());
  }

  // A write of a cell that contains(col, row): set_last when is_last, or else after keep; set_apart
  // when keep keeps no row for it (TStringGrid::SetCell).

  // Whether (col, row) is a body cell (row and column above 0) of the row the store keeps. A row
  // is kept only by a body write of this batch, so writing it again needs no note: a listing's
  // next three writes of a row go straight to it. Such a cell is one the grid has.
  bool is_last(int col, int row) const {
    return static_cast<unsigned>(col - 1) < static_cast<unsigned>(CellStore::kColumns - 1) && store_.is_last(row);
  }
  // Keeps the row of (col, row), a cell that contains(col, row), for a write that needs no note:
  // a body cell of a row not on the heap, once the batch has a body write. Whether it does.
  [[gnu::always_inline]] bool keep(int col, int row) {
    // Every write that needs a note goes apart, where the note's call is the last thing before
    // the write returns: a call in the middle of the inline way makes the compiler load a
    // listing's way from the form to the row again after every write.
    if ((col == 0) | (row == 0) | !body_) [[unlikely]]
      return false;
    return store_.keep(row);
  }
  // Writes a cell that is_last, or whose row keep has just kept.
  [[gnu::always_inline]] void set_last(int col, std::string_view text, std::size_t readable) {
    store_.set_last(col, text, readable);
  }
  // Writes a cell that keep, just called, kept no row for.
  // Body cells are noted as a whole, once a batch: a view repaints what it shows of them either
  // way. Header cells are few, and the row header's are noted by row.
  void set_apart(int col, int row, std::string_view text) {
    store_.set_apart(col, row, text);
    note(col, row);
  }
  // Rows added at the bottom start blank; rows dropped are gone. Not a write.
  void resize(int rows) { store_.resize(rows); }

  // What was written since the last take: whether any body cell (row and column above 0), whether
  // any cell of row 0, and the rows of column 0 written, top to bottom inclusive (none when
  // top > bottom). Starts the next batch.
  struct Written {
    bool body;
    bool top_row;
    int first;
    int last;
  };
  Written take() {
    const Written written{body_, top_row_, first_, last_};
    store_.forget_last();  // its next write is the batch's first
    body_ = top_row_ = notified_ = false;
    first_ = kNoRow;
    last_ = -1;
    return written;
  }

 private:
  static constexpr int kNoRow = 0x7FFFFFFF;
  void note(int col, int row) {
    if ((col == 0) | (row == 0))
      note_header(col, row);
    else
      body_ = true;
    if (!notified_) {
      notified_ = true;
      notify_(context_);
    }
  }
  void note_header(int col, int row) {
    if (row == 0) top_row_ = true;
    if (col == 0) {
      first_ = row < first_ ? row : first_;
      last_ = row > last_ ? row : last_;
    }
  }

  CellStore store_;
  Notifier notify_ = nullptr;
  void* context_ = nullptr;
  bool notified_ = false;
  bool body_ = false;
  bool top_row_ = false;
  int first_ = kNoRow;
  int last_ = -1;
};

}  // namespace vcl::internal
