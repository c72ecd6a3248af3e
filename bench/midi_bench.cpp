// The MIDI port service over the tests' stand-in port library, each figure
// against a reference of the same run:
// - decode and queue: the bytes of a note from the library's callback to a
//   message waiting on the application's event queue, per message, against
//   a receiver that only decodes (the one allocation the path must make);
// - receive to delivery: a note sent from another thread at a random moment
//   while a 60 Hz main loop dispatches the queue; the time until its
//   handler runs, against the frame period (max_over_frame at most 1);
// - a refresh of 16 inputs and 16 outputs, which holds the service lock
//   throughout, against the stand-in's enumeration alone;
// - a Send while refreshes run back to back on another thread, against a
//   Send with none running (how long a send waits for the lock);
// - only where the system's MIDI sequencer is reachable: a virtual input
//   published and withdrawn through JUCE (skipped elsewhere).
#include "qvtest_FakeMIDIPorts.h"

#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"
#include "v/v_MIDIEndpoint.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 1000;
const std::vector<std::uint8_t> kNote = {0x90, 60, 100};

struct Sink {
  bool OnMessage(void *, Poco::SharedPtr<v::MIDIMessage> &message) {
    last = message->data1;
    at = Clock::now();
    delivered.store(true);
    return false;
  }
  int last = 0;
  Clock::time_point at;
  std::atomic<bool> delivered{false};
};
using SinkHandler = v::EventHandler<Sink, Poco::SharedPtr<v::MIDIMessage>>;

// One input "Keys" (stand-in "hw:1") whose messages wait on a queue of
// the main thread's, as the application's event queue holds them.
struct QueuedInput {
  QueuedInput() {
    ports.SetInputs({{"Keys", "hw:1"}});
    midi = ports.MakeService();
    keys = midi->FindInput("Keys");
    keys->MessageEvent.AddHandler(SinkHandler(&sink, &Sink::OnMessage));
    keys->MessageEvent.SetEventQueue(&queue);
  }
  ~QueuedInput() { keys->MessageEvent.SetEventQueue(nullptr); }

  qvtest::FakeMIDIPorts ports;
  std::unique_ptr<v::PdrMIDI> midi;
  v::EventQueue queue;
  Sink sink;
  v::MIDIEndpoint *keys = nullptr;
};

std::vector<qvtest::FakeMIDIPorts::Device> Devices(const std::string &prefix, int count) {
  std::vector<qvtest::FakeMIDIPorts::Device> devices;
  for (int i = 0; i < count; ++i)
    devices.push_back({prefix + " " + std::to_string(i), prefix + ":" + std::to_string(i)});
  return devices;
}

void PerMessage(benchmark::State &state) {
  state.counters["per_message"] = benchmark::Counter(
      kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MIDIDecodeAndQueue(benchmark::State &state) {
  QueuedInput in;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      in.ports.Receive("hw:1", kNote);
    state.PauseTiming();
    in.queue.Dispatch();
    state.ResumeTiming();
  }
  PerMessage(state);
}
BENCHMARK(BM_MIDIDecodeAndQueue);

// The reference: the same stand-in callback into a receiver that decodes
// the bytes into a shared message and drops it.
void BM_MIDIDecodeOnlyReference(benchmark::State &state) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs({{"Keys", "hw:1"}});
  std::unique_ptr<v::MIDIPortLibrary> library = ports.MakeLibrary();
  int last = 0;
  auto port = library->OpenInput("hw:1", [&](const std::uint8_t *bytes, std::size_t size) {
    Poco::SharedPtr<v::MIDIMessage> message(new v::MIDIMessage(bytes, size));
    last = message->data1;
  });
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      ports.Receive("hw:1", kNote);
    benchmark::DoNotOptimize(last);
  }
  PerMessage(state);
}
BENCHMARK(BM_MIDIDecodeOnlyReference);

void BM_MIDIReceiveToMainThreadDelivery(benchmark::State &state) {
  QueuedInput in;
  const auto frame = std::chrono::microseconds(16667);
  std::mt19937 random(7);
  double worst = 0.0;
  for (auto _ : state) {
    in.sink.delivered.store(false);
    const auto wait = std::chrono::microseconds(random() % 16667);
    std::atomic<Clock::rep> sentAt{0};
    std::thread library([&] {
      std::this_thread::sleep_for(wait);
      sentAt.store(Clock::now().time_since_epoch().count());
      in.ports.Receive("hw:1", kNote);
    });
    // The main loop: one dispatch a frame.
    auto next = Clock::now();
    while (!in.sink.delivered.load()) {
      next += frame;
      std::this_thread::sleep_until(next);
      in.queue.Dispatch();
    }
    library.join();
    const double seconds = std::chrono::duration<double>(
                               in.sink.at - Clock::time_point(Clock::duration(sentAt.load())))
                               .count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["max_over_frame"] =
      worst / std::chrono::duration<double>(frame).count();
}
BENCHMARK(BM_MIDIReceiveToMainThreadDelivery)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_MIDIRefreshHoldsTheLock(benchmark::State &state) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs(Devices("In", 16));
  ports.SetOutputs(Devices("Out", 16));
  auto midi = ports.MakeService();
  for (auto _ : state)
    midi->Refresh();
}
BENCHMARK(BM_MIDIRefreshHoldsTheLock)->Unit(benchmark::kMicrosecond);

void BM_MIDIEnumerationReference(benchmark::State &state) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs(Devices("In", 16));
  ports.SetOutputs(Devices("Out", 16));
  std::unique_ptr<v::MIDIPortLibrary> library = ports.MakeLibrary();
  for (auto _ : state) {
    benchmark::DoNotOptimize(library->GetInputDevices());
    benchmark::DoNotOptimize(library->GetOutputDevices());
  }
}
BENCHMARK(BM_MIDIEnumerationReference)->Unit(benchmark::kMicrosecond);

// Arg 1: refreshes run back to back on another thread; arg 0 (the
// reference): none.
void BM_MIDISendDuringRefresh(benchmark::State &state) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs(Devices("In", 16));
  ports.SetOutputs(Devices("Out", 16));
  auto midi = ports.MakeService();
  v::MIDIEndpoint *output = midi->FindOutput("Out 0");
  std::atomic<bool> done{false};
  std::thread refresher;
  if (state.range(0) != 0)
    refresher = std::thread([&] {
      while (!done.load())
        midi->Refresh();
    });
  const v::MIDIMessage note(0, 0x90, 60, 100);
  std::int64_t sends = 0;
  for (auto _ : state) {
    midi->Send(output, note);
    if (++sends % 4096 == 0) {
      state.PauseTiming();
      ports.ClearSent();
      state.ResumeTiming();
    }
  }
  done.store(true);
  if (refresher.joinable())
    refresher.join();
}
BENCHMARK(BM_MIDISendDuringRefresh)->Arg(0)->Arg(1)->ArgName("refreshing");

void BM_MIDIVirtualPortCreateAndDestroy(benchmark::State &state) {
  v::PdrMIDI midi(v::CreateJUCEMIDIPortLibrary(), 3600000000LL);
  if (!midi.IsAvailable()) {
    state.SkipWithError("no MIDI sequencer on this machine");
    return;
  }
  for (auto _ : state) {
    midi.CreateInput("Quorvane bench");
    midi.DestroyInput("Quorvane bench");
  }
}
BENCHMARK(BM_MIDIVirtualPortCreateAndDestroy)->Unit(benchmark::kMillisecond);

} // namespace
