// What one click of the main form costs with n records already queued, beside the physical floor
// of any listing of n records (one memcpy of the bytes it must read and write), the cell writes
// alone, and a QTableView over a plain std::string model doing the same full rewrite; and what the
// first paint of the grid after a click costs. Offscreen, on the real Form1, shown.
//
// A click is its handler called directly, as the button's OnClick calls it; what the event loop
// does after it (telling the view, laying it out, painting) is the first paint, timed apart. Every
// sample is one click from the same state: n records in ochered, RowCount n + 2, listed once; the
// state is put back untimed after each. Counters: median_us is the median sample (real_time is
// their mean) and cpu_us the median of the thread's CPU time; for a click, the peer and the cell
// writes, floor_us is the median of floor samples taken between its samples, and x_floor (wall)
// and x_floor_cpu (CPU time) the ratios of the medians.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CellStore.h"
#include "RecordText.h"
#include "Unit1.h"
#include "string_model_peer.h"

namespace {

using vcl::internal::CellStore;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The calling thread's CPU time: what the core spent on it, without the time it was given to
// others. This machine is shared, so every sample carries both.
double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Sample {
  double wall;  // seconds
  double cpu;   // seconds of the thread's CPU time
};

class Stopwatch {
 public:
  Sample stop() const { return {seconds_since(wall_), thread_seconds() - cpu_}; }

 private:
  Clock::time_point wall_ = Clock::now();
  double cpu_ = thread_seconds();
};

struct Samples {
  std::vector<double> wall, cpu;
  void add(Sample s) {
    wall.push_back(s.wall);
    cpu.push_back(s.cpu);
  }
  bool empty() const { return wall.empty(); }
};

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t m = samples.size() / 2;
  return samples.size() % 2 ? samples[m] : (samples[m - 1] + samples[m]) / 2;
}

// Records as a user types them: Latin and Russian names; the nine-letter Russian model is longer
// than a string's inline buffer once in UTF-8, the others are not.
const std::vector<vint>& records() {
  static const std::vector<vint> all = [] {
    const char* const firms[] = {"seagate", "WD", "Toshiba", "Самсунг"};
    const char* const models[] = {"barracuda", "Blue", "P300", "Барракуда"};
    vint kinds[4];
    for (int k = 0; k < 4; ++k) {
      kinds[k] = vint{};
      StrToField(kinds[k].firma, firms[k], "firma");
      StrToField(kinds[k].marka, models[k], "marka");
    }
    std::vector<vint> v(1000000);
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = kinds[i % 4];
      v[i].objom = static_cast<std::int32_t>(40 + i % 4000);
      v[i].zena = static_cast<std::int32_t>(i);
    }
    return v;
  }();
  return all;
}

// Samples per benchmark: enough for a steady median, few enough that putting the state back
// (refilling a million records for the clear click) stays within a minute.
int samples_for(std::size_t n) {
  if (n <= 1000) return 201;
  if (n <= 10000) return 61;
  if (n <= 100000) return 25;
  return 9;
}

// A paint after a click at a million records costs the click's time again to set up; paints are
// short and vary with what the machine is doing meanwhile, so they get more samples.
int paint_samples_for(std::size_t n) { return n <= 1000 ? 201 : 31; }

std::size_t size_of(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// ---- The floors ---------------------------------------------------------------------------------

// The physical floor: one memcpy of the bytes any listing of n records must read and write. It
// reads every record where the queue holds it, a node (sizeof(node), the link included), and
// writes every record's row of cells, a row of the grid's storage (CellStore::kRowBytes, its five
// cells' text and places). A copy reads each byte once and writes each once, so it is the least a
// single pass over that memory costs. Both buffers are kept between samples and written once
// before the first, so that no sample counts the kernel's first touch of a page.
Sample floor_sample(std::size_t n) {
  struct Buffers {
    std::size_t bytes = 0;
    std::unique_ptr<char[]> from, to;
  };
  static Buffers b;
  const std::size_t bytes = n * (sizeof(node) + CellStore::kRowBytes);
  if (b.bytes != bytes) {
    b.from = std::make_unique<char[]>(bytes);  // value-initialised: every page written
    b.to = std::make_unique<char[]>(bytes);
    std::memset(b.from.get(), 'x', bytes);
    b.bytes = bytes;
  }
  const Stopwatch watch;
  std::memcpy(b.to.get(), b.from.get(), bytes);
  benchmark::ClobberMemory();
  const Sample t = watch.stop();
  benchmark::DoNotOptimize(b.to[bytes - 1]);
  return t;
}

// The cell writes alone: walk n records held in a vector and write each one's four cells as text
// into the grid's kind of storage, rows 1..n of n + 2 as in the grid. The store is kept between
// samples, as the grid keeps its cells, and its data cells are blanked before each; only the
// writing is timed.
Sample cells_sample(std::size_t n) {
  const std::vector<vint>& r = records();
  static std::unique_ptr<CellStore> kept;
  const int rows = static_cast<int>(n) + 2;
  if (kept == nullptr || kept->rows() != rows) {
    kept = std::make_unique<CellStore>();
    kept->resize(rows);
  }
  CellStore& store = *kept;
  for (int row = 1; row < rows; ++row)
    for (int c = 1; c < CellStore::kColumns; ++c) store.set(c, row, "");
  const Stopwatch watch;
  for (std::size_t i = 0; i < n; ++i) {
    const int row = static_cast<int>(i) + 1;
    // As a grid's cell takes a converted text: its buffer may be read past the text.
    store.set(1, row, FieldToStr(r[i].firma), ShortText::kCapacity);
    store.set(2, row, FieldToStr(r[i].marka), ShortText::kCapacity);
    store.set(3, row, IntToStr(r[i].objom), ShortText::kCapacity);
    store.set(4, row, IntToStr(r[i].zena), ShortText::kCapacity);
  }
  benchmark::ClobberMemory();
  const Sample t = watch.stop();
  benchmark::DoNotOptimize(store.get(4, static_cast<int>(n)));
  return t;
}

// ---- The design's floor ------------------------------------------------------------------------

// What show asks for, in plain C++ with no layer and no toolkit, as tight as it can be written: the
// deep copy of a queue of n, rows 1..n+1 blanked, every record popped and pushed onto a second
// queue with its four cells written straight into packed rows (the fields from
// Windows-1251 by a 256-entry table, ASCII copied as it is; the numbers two digits at a time), the
// second queue poured back, both destroyed. Nodes come from a free list carved from blocks, and
// the list's head stays in a register. Its ratio to a click is what the layer and the queue's
// interface cost on top of the design's own work.
namespace design {

struct Node {
  char firma[10];
  char marka[10];
  std::int32_t objom;
  std::int32_t zena;
  Node* next;
};
static_assert(sizeof(Node) == sizeof(node));

// A row as CellStore keeps it: five lengths, five offsets, the bytes in use, which cells are not
// blank, then the texts.
struct Row {
  std::uint8_t len[5];
  std::uint8_t off[5];
  std::uint8_t used;
  std::uint8_t state;
  char bytes[CellStore::kInline];
};
static_assert(sizeof(Row) == CellStore::kRowBytes);

struct Utf8 {
  char bytes[3];
  std::uint8_t size;
};

// UTF-8 of every Windows-1251 byte: ASCII as it is, 0xC0..0xFF the letters А..я, the rest U+FFFD
// (the records here hold only ASCII and those letters).
const Utf8* table() {
  static const auto t = [] {
    std::array<Utf8, 256> t{};
    for (int b = 0; b < 256; ++b) {
      unsigned cp = b < 0x80 ? static_cast<unsigned>(b) : b >= 0xC0 ? 0x410u + static_cast<unsigned>(b - 0xC0) : 0xFFFDu;
      if (cp < 0x80) {
        t[b] = {{static_cast<char>(cp), 0, 0}, 1};
      } else if (cp < 0x800) {
        t[b] = {{static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
      } else {
        t[b] = {{static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                 static_cast<char>(0x80 | (cp & 0x3F))}, 3};
      }
    }
    return t;
  }();
  return t.data();
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A field's UTF-8 at p; returns its length. Reads 16 bytes from the field (inside its node).
[[gnu::always_inline]] inline std::size_t field(const char* f, char* p, const Utf8* t) {
  std::uint64_t w;
  std::memcpy(&w, f, 8);
  const std::uint64_t zero = (w - 0x0101010101010101u) & ~w & 0x8080808080808080u;
  std::size_t length = zero != 0 ? static_cast<std::size_t>(std::countr_zero(zero)) / 8 : (f[8] == 0 ? 8 : f[9] == 0 ? 9 : 10);
  const std::uint64_t below = length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
  if ((w & below & 0x8080808080808080u) == 0 && (length <= 8 || ((f[8] | (length > 9 ? f[9] : 0)) & 0x80) == 0)) {
    std::memcpy(p, f, 16);
    return length;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < length; ++i) {
    std::memcpy(p + at, &t[static_cast<unsigned char>(f[i])], 4);
    at += t[static_cast<unsigned char>(f[i])].size;
  }
  return at;
}

// A non-negative number's digits at p; returns how many.
[[gnu::always_inline]] inline std::size_t number(std::int32_t value, char* p) {
  std::uint32_t u = static_cast<std::uint32_t>(value);
  const std::size_t digits = u < 10 ? 1 : u < 100 ? 2 : u < 1000 ? 3 : u < 10000 ? 4 : u < 100000 ? 5 : u < 1000000 ? 6
                           : u < 10000000 ? 7 : u < 100000000 ? 8 : u < 1000000000 ? 9 : 10;
  char* e = p + digits;
  while (u >= 100) {
    e -= 2;
    std::memcpy(e, kPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10)
    std::memcpy(e - 2, kPairs + 2 * u, 2);
  else
    e[-1] = static_cast<char>('0' + u);
  return digits;
}

struct State {
  Node* head = nullptr;  // the queue listed, as ochered
  Node* free = nullptr;
  std::vector<std::unique_ptr<Node[]>> blocks;
  std::vector<Row> rows;
  std::size_t n = 0;
};

State& state_for(std::size_t n) {
  static State s;
  if (s.n == n && s.head != nullptr) return s;
  s = State{};
  // Enough nodes for the queue, its copy and the second queue's front, in blocks of 4096.
  constexpr std::size_t kBlock = 4096;
  for (std::size_t made = 0; made < 2 * n + 2; made += kBlock) {
    s.blocks.push_back(std::make_unique<Node[]>(kBlock));
    Node* b = s.blocks.back().get();
    for (std::size_t i = 0; i < kBlock; ++i) {
      b[i].next = s.free;
      s.free = &b[i];
    }
  }
  const std::vector<vint>& r = records();
  Node** link = &s.head;
  for (std::size_t i = 0; i < n; ++i) {
    Node* m = s.free;
    s.free = m->next;
    std::memcpy(static_cast<void*>(m), &r[i], sizeof(vint));
    m->next = nullptr;
    *link = m;
    link = &m->next;
  }
  s.rows.assign(n + 2, Row{});
  s.n = n;
  return s;
}

// On 64 bytes: at the 16 it would get, where it lands moves with the program code around it, and
// its time with that, by up to 5 % between builds.
[[gnu::noinline, gnu::aligned(64)]] void list(State& s) {
  Node* free = s.free;
  const Utf8* const t8 = table();
  // The copy, taken by value.
  Node* qh = nullptr;
  Node* qt = nullptr;
  {
    Node** link = &qh;
    for (const Node* m = s.head; m != nullptr; m = m->next) {
      Node* c = free;
      free = c->next;
      std::memcpy(static_cast<void*>(c), m, offsetof(Node, next));
      *link = c;
      link = &c->next;
      qt = c;
    }
    *link = nullptr;
  }
  Row* const rows = s.rows.data();
  const std::size_t row_count = s.rows.size();
  // A blank clears its cell's bit, and the row's last blank its bytes in use; lengths and offsets
  // stay, as in CellStore.
  for (std::size_t i = 1; i < row_count; ++i) {
    rows[i].state = 0;
    rows[i].used = 0;
  }
  // Pops the front of the queue from and pushes its record onto the queue (to, to_back), through
  // a copy on the stack, as show does.
  const auto move_front = [&free](Node*& from, Node*& to, Node*& to_back) {
    Node* front = from;
    from = front->next;
    Node rec;
    std::memcpy(static_cast<void*>(&rec), front, offsetof(Node, next));
    front->next = free;
    free = front;
    Node* m = free;
    free = m->next;
    std::memcpy(static_cast<void*>(m), &rec, offsetof(Node, next));
    m->next = nullptr;
    if (to == nullptr)
      to = m;
    else
      to_back->next = m;
    to_back = m;
  };
  Node* th = nullptr;
  Node* tt = nullptr;
  std::size_t i = 1;
  while (qh != nullptr) {
    const Node* front = qh;
    // Its cells first, from the node itself: its bytes were stored long before, where the
    // popped copy's were stored just now, in words that a field's first word straddles.
    Row& row = rows[i];
    char* p = row.bytes;
    std::size_t at = 0, l;
    l = field(front->firma, p + at, t8);
    row.off[1] = static_cast<std::uint8_t>(at);
    row.len[1] = static_cast<std::uint8_t>(l);
    at += l;
    l = field(front->marka, p + at, t8);
    row.off[2] = static_cast<std::uint8_t>(at);
    row.len[2] = static_cast<std::uint8_t>(l);
    at += l;
    l = number(front->objom, p + at);
    row.off[3] = static_cast<std::uint8_t>(at);
    row.len[3] = static_cast<std::uint8_t>(l);
    at += l;
    l = number(front->zena, p + at);
    row.off[4] = static_cast<std::uint8_t>(at);
    row.len[4] = static_cast<std::uint8_t>(l);
    at += l;
    row.used = static_cast<std::uint8_t>(at);
    row.state = 0x1E;
    move_front(qh, th, tt);
    ++i;
  }
  // Poured back into the copy, node by node.
  qt = nullptr;
  while (th != nullptr) move_front(th, qh, qt);
  // Both destroyed: the second queue is empty, the copy's nodes go back to the list.
  while (qh != nullptr) {
    Node* next = qh->next;
    qh->next = free;
    free = qh;
    qh = next;
  }
  s.free = free;
}

}  // namespace design

Sample design_sample(std::size_t n) {
  design::State& s = design::state_for(n);
  const Stopwatch watch;
  design::list(s);
  benchmark::ClobberMemory();
  const Sample t = watch.stop();
  benchmark::DoNotOptimize(s.rows[n].bytes[0]);
  return t;
}

// median_us and cpu_us: the median sample, in wall and the thread's CPU time; with floors, the
// same of the floor samples taken between them, and the ratios of the medians.
void report(benchmark::State& state, const Samples& samples, const Samples* floors = nullptr) {
  state.counters["median_us"] = median(samples.wall) * 1e6;
  state.counters["cpu_us"] = median(samples.cpu) * 1e6;
  state.counters["samples"] = static_cast<double>(samples.wall.size());
  if (floors == nullptr) return;
  state.counters["floor_us"] = median(floors->wall) * 1e6;
  state.counters["x_floor"] = median(samples.wall) / median(floors->wall);
  state.counters["x_floor_cpu"] = median(samples.cpu) / median(floors->cpu);
}

// A row of samples of sample(n), with the same columns as the clicks', so one table holds all.
// The cell writes get a floor sample before each of theirs, as a click does.
void Floor(benchmark::State& state, Sample (*sample)(std::size_t)) {
  const std::size_t n = size_of(state);
  Samples samples, floors;
  for (auto _ : state) {
    if (sample != floor_sample) floors.add(floor_sample(n));
    const Sample t = sample(n);
    samples.add(t);
    state.SetIterationTime(t.wall);
  }
  report(state, samples, floors.empty() ? &samples : &floors);
}

// ---- The form ----------------------------------------------------------------------------------

// Counts the paint events the grid's rows receive.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct Shown {
  QTableView* view = nullptr;
  PaintCounter counter;
};

// Form1, created as the program creates it and shown, once for the whole run.
Shown& shown() {
  static Shown* s = [] {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
      std::string dir = (std::filesystem::temp_directory_path() / "dq-bench-XXXXXX").string();
      if (mkdtemp(dir.data()) != nullptr) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Show();
    auto* result = new Shown;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowTitle() == QStringLiteral("Form1")) {
        (void)QTest::qWaitForWindowExposed(top);
        result->view = top->findChild<QTableView*>();
      }
    if (result->view != nullptr) result->view->viewport()->installEventFilter(&result->counter);
    return result;
  }();
  return *s;
}

// Runs the event loop until the grid's rows have been painted once more; false after 60 s without.
bool wait_for_paint() {
  Shown& s = shown();
  const int before = s.counter.paints;
  const Clock::time_point start = Clock::now();
  while (s.counter.paints == before) {
    if (seconds_since(start) > 60) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

// Lets the event loop catch up with everything the last change posted, painting included.
void settle() {
  shown().view->viewport()->update();
  (void)wait_for_paint();
  QCoreApplication::processEvents();
}

// n records in ochered, the grid's RowCount n + 2, listed once.
void load(std::size_t n) {
  ochered.clear();
  const std::vector<vint>& r = records();
  for (std::size_t i = 0; i < n; ++i) ochered.push(r[i]);
  Form1->StringGrid1->RowCount = static_cast<int>(n) + 2;
  show(ochered);
  settle();
}

struct ClickKind {
  void (TForm1::*handler)(TObject* Sender);
  TButton* TForm1::*button;
  // From the state the click left back to n records listed, untimed.
  void (*restore)(std::size_t n);
};

void click(const ClickKind& kind) { (Form1->*kind.handler)(Form1->*kind.button); }

const ClickKind kAdd{&TForm1::Button1Click, &TForm1::Button1, [](std::size_t n) {
                       ochered.pop();
                       Form1->StringGrid1->RowCount = static_cast<int>(n) + 2;
                       settle();
                     }};
const ClickKind kRemove{&TForm1::Button2Click, &TForm1::Button2, [](std::size_t n) {
                          ochered.push(records()[n - 1]);
                          Form1->StringGrid1->RowCount = static_cast<int>(n) + 2;
                          settle();
                        }};
const ClickKind kClear{&TForm1::Button4Click, &TForm1::Button4, [](std::size_t n) { load(n); }};

bool ready(benchmark::State& state) {
  if (shown().view != nullptr) return true;
  state.SkipWithError("Form1's grid not found");
  return false;
}

void Click(benchmark::State& state, const ClickKind& kind) {
  const std::size_t n = size_of(state);
  if (!ready(state)) return;
  load(n);
  Samples samples, floors;
  for (auto _ : state) {
    // A floor sample right before each click: this machine's cores run slower at times, whenever
    // something else shares them, and the two see it alike.
    floors.add(floor_sample(n));
    const Stopwatch watch;
    click(kind);
    const Sample t = watch.stop();
    samples.add(t);
    state.SetIterationTime(t.wall);
    kind.restore(n);
  }
  report(state, samples, &floors);
  ochered.clear();
}

// From the handler's return until the grid's rows have been painted: the event loop tells the
// view of the writes, lays it out and paints it.
void FirstPaint(benchmark::State& state, const ClickKind& kind) {
  const std::size_t n = size_of(state);
  if (!ready(state)) return;
  load(n);
  Samples samples;
  for (auto _ : state) {
    click(kind);
    const Stopwatch watch;
    if (!wait_for_paint()) {
      state.SkipWithError("no paint within 60 s");
      break;
    }
    const Sample t = watch.stop();
    samples.add(t);
    state.SetIterationTime(t.wall);
    kind.restore(n);
  }
  if (!samples.empty()) report(state, samples);
  ochered.clear();
}

// The peers: a QTableView over a plain std::string model, shown beside Form1
// (string_model_peer.h). Rewrite: the grid's full rewrite alone, from n records in a vector.
// Listing: the same listing as show's, from a queue of n records.
enum class PeerWork { kRewrite, kListing };

void Peer(benchmark::State& state, PeerWork work) {
  const std::size_t n = size_of(state);
  if (!ready(state)) return;
  StringModelPeer peer(static_cast<int>(n) + 2);
  other queue;
  for (std::size_t i = 0; i < n; ++i) queue.push(records()[i]);
  const auto run = [&] {
    if (work == PeerWork::kRewrite)
      peer.rewrite(records(), n);
    else
      peer.list(queue);
  };
  run();
  settle();
  Samples samples, floors;
  for (auto _ : state) {
    floors.add(floor_sample(n));
    const Stopwatch watch;
    run();
    const Sample t = watch.stop();
    samples.add(t);
    state.SetIterationTime(t.wall);
    settle();
  }
  report(state, samples, &floors);
}

// Each size takes its own number of samples, so every size is a registration of its own.
void register_all() {
  const std::vector<long> sizes = {100, 1000, 10000, 100000, 1000000};
  // One benchmark per size, timed by hand, with the size's own number of samples.
  const auto each_size = [](const std::vector<long>& ns, int (*samples)(std::size_t), auto add) {
    for (long n : ns)
      add()->Arg(n)->Iterations(samples(static_cast<std::size_t>(n)))->UseManualTime()->Unit(benchmark::kMicrosecond);
  };
  // The loops name their pair's halves: clang 14 captures no structured binding in a lambda.
  const std::pair<const char*, Sample (*)(std::size_t)> floors[] = {
      {"Floor", floor_sample}, {"Floor/Design", design_sample}, {"Cells", cells_sample}};
  for (const auto& floor : floors)
    each_size(sizes, samples_for, [&] { return benchmark::RegisterBenchmark(floor.first, Floor, floor.second); });
  const std::pair<const char*, PeerWork> peers[] = {{"Peer/Rewrite", PeerWork::kRewrite},
                                                     {"Peer/Listing", PeerWork::kListing}};
  for (const auto& peer : peers)
    each_size(sizes, samples_for, [&] { return benchmark::RegisterBenchmark(peer.first, Peer, peer.second); });
  const std::pair<const char*, const ClickKind*> kinds[] = {{"Add", &kAdd}, {"Remove", &kRemove}, {"Clear", &kClear}};
  for (const auto& name_kind : kinds) {
    const char* const name = name_kind.first;
    const ClickKind* const kind = name_kind.second;
    each_size(sizes, samples_for,
              [&] { return benchmark::RegisterBenchmark((std::string("Click/") + name).c_str(), Click, *kind); });
    each_size({100, 1000000}, paint_samples_for,
              [&] { return benchmark::RegisterBenchmark((std::string("FirstPaint/") + name).c_str(), FirstPaint, *kind); });
  }
}

const bool registered = (register_all(), true);

}  // namespace
