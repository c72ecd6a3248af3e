// DNS-SD against a private avahi daemon: from avahi-publish to the browser's
// ServiceAdded, beside avahi-browse seeing the same publication, and how
// long the browser's Stop takes.

#include "qvtest_Avahi.h"

#include "v/v_EventHandler.h"
#include "v/v_ZeroConf.h"

#include <Poco/Pipe.h>
#include <Poco/Process.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Holds the name of the latest service the browser reported. The mutex lets the handler write on
// one thread while the benchmark's loop polls Last from its own.
struct Arrivals {
  bool OnAdded(void *, v::ZeroConfServiceInfo &info) {
    std::lock_guard<std::mutex> lock(mutex);
    last = info.name;
    return false;
  }
  std::string Last() {
    std::lock_guard<std::mutex> lock(mutex);
    return last;
  }
  std::mutex mutex;
  std::string last;
};

// One daemon for the whole run, ended at exit.
qvtest::AvahiWorld *World() {
  // Constructed on the first call, by whichever benchmark runs first; later calls share the same
  // object.
  static qvtest::AvahiWorld world;
  return &world;
}

void BM_ZeroConfPublishToAdded(benchmark::State &state) {
  if (!World()->Ready()) {
    state.SkipWithError(("no private avahi daemon: " + World()->Why()).c_str());
    return;
  }
  v::ZeroConfBrowser browser("_osc._udp.");
  Arrivals arrivals;
  // Added before Start, so that no arrival can come before the handler is in place.
  browser.ServiceAdded.AddHandler(
      v::EventHandler<Arrivals, v::ZeroConfServiceInfo>(&arrivals, &Arrivals::OnAdded));
  browser.Start();
  int serial = 0;
  for (auto _ : state) {
    // A fresh name each round: Last still holds "added1" when the second wait begins, so only
    // "added2" may end it.
    const std::string name = "added" + std::to_string(++serial);
    const auto start = Clock::now();
    const pid_t peer = World()->Spawn({"/usr/bin/avahi-publish", "-s", name, "_osc._udp", "9100"});
    // Polls about once a millisecond, which bounds the resolution of the result. After 10 seconds
    // it gives up and that round records the time waited.
    while (arrivals.Last() != name && Clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    World()->Kill(peer);
  }
  // arrivals is declared after browser and so is destroyed first; stopping here ends the browser's
  // work before its handler's target goes away.
  browser.Stop();
}
BENCHMARK(BM_ZeroConfPublishToAdded)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference: avahi's own browser, resolving, reading the same kind of
// publication from its output.
void BM_ReferenceAvahiBrowsePublishToSeen(benchmark::State &state) {
  if (!World()->Ready()) {
    state.SkipWithError(("no private avahi daemon: " + World()->Why()).c_str());
    return;
  }
  // One avahi-browse serves all rounds, so its launch lies outside the timed part.
  Poco::Pipe out;
  Poco::ProcessHandle browse = Poco::Process::launch(
      "/usr/bin/avahi-browse", {"-rpk", "_osc._udp"}, nullptr, &out, nullptr);
  std::string text;
  char buffer[4096];
  int serial = 0;
  for (auto _ : state) {
    const std::string name = "seen" + std::to_string(++serial);
    const auto start = Clock::now();
    const pid_t peer = World()->Spawn({"/usr/bin/avahi-publish", "-s", name, "_osc._udp", "9100"});
    // In this output a resolved line starts with "=". A line such as "+;...;seen1;..." holds the
    // name but no "=;", so reading goes on.
    while (text.find("=;") == std::string::npos || text.find(";" + name + ";") == std::string::npos) {
      pollfd pfd{out.readHandle(), POLLIN, 0};
      // The 10 seconds apply to each wait for output, not to the whole round; a timeout or an
      // error ends the round.
      if (poll(&pfd, 1, 10000) <= 0)
        break;
      const int n = out.readBytes(buffer, sizeof(buffer));
      if (n <= 0)
        break;
      text.append(buffer, static_cast<std::size_t>(n));
      // Only resolved lines of this publication count.
      const std::size_t at = text.find(";" + name + ";");
      // Searching backwards from the name ties the "=;" to text before it, and the newline shows
      // that the line has arrived whole.
      if (at != std::string::npos && text.rfind("=;", at) != std::string::npos &&
          text.find('\n', at) != std::string::npos)
        break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    World()->Kill(peer);
    // A "=;" left from this round would already meet half of the next round's condition.
    text.clear();
  }
  Poco::Process::kill(browse);
  browse.wait();
}
BENCHMARK(BM_ReferenceAvahiBrowsePublishToSeen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Stop with a service known: frees the resolvers and the client, ends the
// poll thread. Against the 200 ms the browser promises.
void BM_ZeroConfStop(benchmark::State &state) {
  if (!World()->Ready()) {
    state.SkipWithError(("no private avahi daemon: " + World()->Why()).c_str());
    return;
  }
  // One publication outlives all rounds, while each round makes, starts and stops its own browser.
  const pid_t peer = World()->Spawn({"/usr/bin/avahi-publish", "-s", "stopping", "_osc._udp", "9100"});
  double worst = 0;
  for (auto _ : state) {
    v::ZeroConfBrowser browser("_osc._udp.");
    browser.Start();
    const auto until = Clock::now() + std::chrono::seconds(5);
    // Waits up to 5 seconds for a service to be known. Only the Stop below is timed, not this
    // wait.
    while (browser.GetServices().empty() && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = Clock::now();
    browser.Stop();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    worst = std::max(worst, took);
    state.SetIterationTime(took);
  }
  // 1.0 means the slowest Stop took exactly 200 ms; a worst case of 50 ms gives 0.25.
  state.counters["worst_per_200ms"] = worst / 0.2;
  World()->Kill(peer);
}
BENCHMARK(BM_ZeroConfStop)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
