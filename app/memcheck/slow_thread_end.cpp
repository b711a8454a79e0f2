// Preloaded into the program under valgrind, this makes one race of its end happen every time:
// a thread of Qt's thread pool still ending when Qt's own at-exit teardown runs. Each task the
// program gives a pool leaves its thread something to do as the thread ends (two seconds of
// sleep); and when a thread-specific key is deleted (Qt deletes the key of its thread data at
// exit), the deleting thread waits until those threads have ended, five seconds at most. A
// program that ends before its pool threads have lets them end after the key is gone.

#include <QThreadPool>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

std::atomic<int> ending{0};  // threads whose slow end has begun and not finished

struct SlowEnd {
  SlowEnd() { ++ending; }
  ~SlowEnd() {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    --ending;
  }
};

}  // namespace

// Qt's raster paint engine hands its fill segments to the pool through this.
void QThreadPool::start(std::function<void()> functionToRun, int priority) {
  using Start = void (*)(QThreadPool*, std::function<void()>, int);
  static const auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "_ZN11QThreadPool5startESt8functionIFvvEEi"));
  real(
      this,
      [f = std::move(functionToRun)] {
        thread_local SlowEnd slow;
        f();
      },
      priority);
}

extern "C" int pthread_key_delete(pthread_key_t key) {
  using Delete = int (*)(pthread_key_t);
  static const auto real = reinterpret_cast<Delete>(dlsym(RTLD_NEXT, "pthread_key_delete"));
  const int result = real(key);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ending > 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return result;
}
