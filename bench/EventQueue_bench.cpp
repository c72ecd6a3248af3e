// Queued event notification from worker threads and its delivery on the
// main thread.
#include "v/v_Event.h"
#include "v/v_EventQueue.h"
#include "v/v_NotificationQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

struct Sink {
  bool OnValue(void *, std::int64_t &value) {
    sum += value;
    ++count;
    return false;
  }
  std::int64_t sum = 0;
  std::int64_t count = 0;
};

// Four threads notify one queued event N times each while the benchmark
// thread plays the main thread. Dispatch mode 0: the pairs pile up and are
// delivered after the threads finish (outside the timing); 1: it delivers
// every millisecond, a frame-like cadence; 2: it delivers continuously, the
// worst contention on the event's pending lock.
void BM_QueuedNotify4Threads(benchmark::State &state) {
  constexpr int kThreads = 4;
  const std::int64_t each = state.range(0);
  const int dispatch = static_cast<int>(state.range(1));
  v::EventQueue queue;
  v::Event<std::int64_t> event;
  event.SetEventQueue(&queue);
  Sink sink;
  event.AddHandler(v::EventHandler<Sink, std::int64_t>(&sink, &Sink::OnValue));

  for (auto _ : state) {
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (std::int64_t i = 0; i < each; ++i) {
          event.Notify(nullptr, i);
        }
        ++done;
      });
    }
    if (dispatch != 0) {
      while (done.load() < kThreads) {
        queue.Dispatch();
        if (dispatch == 1) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    }
    for (auto &thread : threads) {
      thread.join();
    }
    state.PauseTiming();
    queue.Dispatch();
    state.ResumeTiming();
  }
  if (sink.count != static_cast<std::int64_t>(state.iterations()) * kThreads * each) {
    state.SkipWithError("values lost");
  }
  state.SetItemsProcessed(state.iterations() * kThreads * each);
}
BENCHMARK(BM_QueuedNotify4Threads)
    ->ArgsProduct({{100000}, {0, 1, 2}})
    ->ArgNames({"each", "dispatch"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Main-thread cost of one EventQueue::Dispatch delivering `pairs` values
// spread over `events` events with one handler each. Items are pairs.
void BM_EventQueueDispatch(benchmark::State &state) {
  const int events = static_cast<int>(state.range(0));
  const int pairs = static_cast<int>(state.range(1));
  v::EventQueue queue;
  std::vector<v::Event<std::int64_t>> list(events);
  Sink sink;
  for (auto &event : list) {
    event.SetEventQueue(&queue);
    event.AddHandler(v::EventHandler<Sink, std::int64_t>(&sink, &Sink::OnValue));
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < pairs; ++i) {
      list[i % events].Notify(nullptr, i);
    }
    state.ResumeTiming();
    queue.Dispatch();
  }
  state.SetItemsProcessed(state.iterations() * pairs);
}
BENCHMARK(BM_EventQueueDispatch)
    ->Args({1, 1024})
    ->Args({16, 1024})
    ->Args({256, 256})
    ->ArgNames({"events", "pairs"});

// One thread: cost of a single queued notify (batches of 1024, delivered
// outside the timing) and of an immediate notify with one handler.
void BM_NotifyQueuedSingleThread(benchmark::State &state) {
  v::EventQueue queue;
  v::Event<std::int64_t> event;
  event.SetEventQueue(&queue);
  Sink sink;
  event.AddHandler(v::EventHandler<Sink, std::int64_t>(&sink, &Sink::OnValue));
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      event.Notify(nullptr, i);
    }
    state.PauseTiming();
    queue.Dispatch();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_NotifyQueuedSingleThread);

void BM_NotifyImmediate(benchmark::State &state) {
  v::Event<std::int64_t> event;
  Sink sink;
  event.AddHandler(v::EventHandler<Sink, std::int64_t>(&sink, &Sink::OnValue));
  std::int64_t i = 0;
  for (auto _ : state) {
    event.Notify(nullptr, ++i);
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotifyImmediate);

// Notification queue: post plus dispatch to 14 observers that filter by
// class (as the standard notification helper registers them).
struct Observer {
  void OnFile(v::FileNotification *) { ++count; }
  void OnQuit(v::QuitNotification *) { ++count; }
  int count = 0;
};

void BM_NotificationPostDispatch(benchmark::State &state) {
  v::NotificationQueue queue;
  Observer observer;
  for (int i = 0; i < 13; ++i) {
    queue.AddObserver(
        v::NotificationHandler<Observer, v::QuitNotification>(&observer, &Observer::OnQuit));
  }
  queue.AddObserver(
      v::NotificationHandler<Observer, v::FileNotification>(&observer, &Observer::OnFile));
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      queue.Post(new v::FileNotification(0, "path"));
    }
    queue.Dispatch();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_NotificationPostDispatch);

} // namespace
