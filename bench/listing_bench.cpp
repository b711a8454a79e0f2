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
    store.set(1, row, FieldToStr(r[i].firma));
    store.set(2, row, FieldToStr(r[i].marka));
    store.set(3, row, IntToStr(r[i].objom));
    store.set(4, row, IntToStr(r[i].zena));
  }
  benchmark::ClobberMemory();
  const Sample t = watch.stop();
  benchmark::DoNotOptimize(store.get(4, static_cast<int>(n)));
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
  const std::pair<const char*, Sample (*)(std::size_t)> floors[] = {{"Floor", floor_sample}, {"Cells", cells_sample}};
  for (const auto& [name, sample] : floors)
    each_size(sizes, samples_for, [&] { return benchmark::RegisterBenchmark(name, Floor, sample); });
  const std::pair<const char*, PeerWork> peers[] = {{"Peer/Rewrite", PeerWork::kRewrite},
                                                     {"Peer/Listing", PeerWork::kListing}};
  for (const auto& [name, work] : peers)
    each_size(sizes, samples_for, [&] { return benchmark::RegisterBenchmark(name, Peer, work); });
  const std::pair<const char*, const ClickKind*> kinds[] = {{"Add", &kAdd}, {"Remove", &kRemove}, {"Clear", &kClear}};
  for (const auto& [name, kind] : kinds) {
    each_size(sizes, samples_for,
              [&] { return benchmark::RegisterBenchmark((std::string("Click/") + name).c_str(), Click, *kind); });
    each_size({100, 1000000}, paint_samples_for,
              [&] { return benchmark::RegisterBenchmark((std::string("FirstPaint/") + name).c_str(), FirstPaint, *kind); });
  }
}

const bool registered = (register_all(), true);

}  // namespace
