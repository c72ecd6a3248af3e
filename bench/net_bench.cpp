// OSC intake over UDP against liblo's oscdump on the same machine, the
// delay from a datagram's arrival to its handler on the dispatching thread,
// and SLIP decoding of a large frame arriving in pieces.

#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"
#include "v/v_OSC.h"
#include "v/v_OSCTCPServerSocket.h"

#include <Poco/FIFOBuffer.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Pipe.h>
#include <Poco/Process.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string FaderMessage() {
  char buffer[64];
  osc::OutboundPacketStream stream(buffer, sizeof(buffer));
  stream << osc::BeginMessage("/fader/1") << 0.5f << osc::EndMessage;
  return std::string(stream.Data(), stream.Size());
}

std::string FaderBundle(int count) {
  std::vector<char> buffer(static_cast<std::size_t>(count) * 40 + 64);
  osc::OutboundPacketStream stream(buffer.data(), buffer.size());
  stream << osc::BeginBundleImmediate;
  for (int i = 0; i < count; ++i)
    stream << osc::BeginMessage("/fader/1") << 0.5f << osc::EndMessage;
  stream << osc::EndBundle;
  return std::string(stream.Data(), stream.Size());
}

// Sends `total` messages (single or in bundles of `perDatagram`) to the port
// while at most `window` messages are unaccounted for, so neither receiver
// loses datagrams to a full socket buffer: intake is measured, not drops.
// `received` is called by the sending thread to learn the receiver's count.
template <class Received>
void Feed(std::uint16_t port, int total, int perDatagram, int window, Received received) {
  Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress::IPv4);
  const Poco::Net::SocketAddress to("127.0.0.1", port);
  const std::string datagram = perDatagram == 1 ? FaderMessage() : FaderBundle(perDatagram);
  int sent = 0;
  while (sent < total) {
    if (sent - received() >= window) {
      std::this_thread::yield();
      continue;
    }
    sender.sendTo(datagram.data(), static_cast<int>(datagram.size()), to);
    sent += perDatagram;
  }
}

struct Counter {
  bool On(void *, Poco::SharedPtr<v::OSCReceivedMessage> &) {
    count.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  std::atomic<int> count{0};
};

constexpr int kMessages = 20000;
// Messages in flight: well inside the default socket buffer of either
// receiver, so that intake is measured rather than the kernel's drops.
constexpr int kWindow = 100;

// The program's path: parsed on the UDP thread, queued, handled where the
// queue is dispatched (here a thread that does nothing else).
void BM_OSCUDPIntake(benchmark::State &state) {
  const int perDatagram = static_cast<int>(state.range(0));
  v::EventQueue queue;
  v::OSCUDPSocket socket(0, Poco::Net::SocketAddress::IPv4);
  socket.receiveEvent.SetEventQueue(&queue);
  Counter counter;
  socket.receiveEvent.AddHandler(
      v::EventHandler<Counter, Poco::SharedPtr<v::OSCReceivedMessage>>(&counter, &Counter::On));
  std::atomic<int> dropped{0};
  for (auto _ : state) {
    const int base = counter.count.load();
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
      Feed(socket.GetAddress().port(), kMessages, perDatagram, kWindow,
           [&] { return counter.count.load() - base + dropped.load(); });
      fed.store(true);
    });
    // A lost datagram would stall the window: after a quiet 200 ms it is
    // counted as dropped and the window moves on.
    auto lastProgress = Clock::now();
    int last = base;
    while (counter.count.load() - base + dropped.load() < kMessages || !fed.load()) {
      queue.Dispatch();
      const int now = counter.count.load();
      // Nothing new: the dispatching thread rests as a main loop does,
      // leaving the processor to the receive thread.
      if (now == last)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (now != last) {
        last = now;
        lastProgress = Clock::now();
      } else if (Clock::now() - lastProgress > std::chrono::milliseconds(200)) {
        dropped.fetch_add(perDatagram);
        lastProgress = Clock::now();
      }
    }
    feeder.join();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.counters["dropped"] = dropped.load();
}
BENCHMARK(BM_OSCUDPIntake)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: oscdump printing each message as a line to a pipe read
// here.
void BM_ReferenceOscdumpIntake(benchmark::State &state) {
  if (access("/usr/bin/oscdump", X_OK) != 0) {
    state.SkipWithError("oscdump missing (scripts/install-deps.sh)");
    return;
  }
  const int perDatagram = static_cast<int>(state.range(0));
  std::uint16_t port;
  {
    Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    port = probe.address().port();
  }
  Poco::Pipe out;
  Poco::ProcessHandle dump =
      Poco::Process::launch("/usr/bin/oscdump", {"-L", std::to_string(port)}, nullptr, &out, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200)); // bound
  std::atomic<int> lines{0};
  std::atomic<int> dropped{0};
  char buffer[65536];
  for (auto _ : state) {
    const int base = lines.load();
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
      Feed(port, kMessages, perDatagram, kWindow, [&] { return lines.load() - base + dropped.load(); });
      fed.store(true);
    });
    while (lines.load() - base + dropped.load() < kMessages || !fed.load()) {
      pollfd pfd{out.readHandle(), POLLIN, 0};
      if (poll(&pfd, 1, 200) <= 0) {
        dropped.fetch_add(perDatagram); // quiet: a datagram was lost
        continue;
      }
      const int n = out.readBytes(buffer, sizeof(buffer));
      if (n <= 0)
        break;
      lines.fetch_add(static_cast<int>(std::count(buffer, buffer + n, '\n')));
    }
    feeder.join();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.counters["dropped"] = dropped.load();
  Poco::Process::kill(dump);
  dump.wait();
}
BENCHMARK(BM_ReferenceOscdumpIntake)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Receive to handler: one message at a time, the handler on a thread that
// dispatches the queue as fast as it can; the p99 over the run, against a
// frame of 16.7 ms.
struct Stamps {
  bool On(void *, Poco::SharedPtr<v::OSCReceivedMessage> &message) {
    delays.push_back(Clock::now() - sent);
    (void)message;
    done.store(true);
    return false;
  }
  Clock::time_point sent;
  std::vector<Clock::duration> delays;
  std::atomic<bool> done{false};
};

void BM_OSCReceiveToHandler(benchmark::State &state) {
  v::EventQueue queue;
  v::OSCUDPSocket socket(0, Poco::Net::SocketAddress::IPv4);
  socket.receiveEvent.SetEventQueue(&queue);
  Stamps stamps;
  socket.receiveEvent.AddHandler(
      v::EventHandler<Stamps, Poco::SharedPtr<v::OSCReceivedMessage>>(&stamps, &Stamps::On));
  Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress::IPv4);
  const Poco::Net::SocketAddress to("127.0.0.1", socket.GetAddress().port());
  const std::string message = FaderMessage();
  for (auto _ : state) {
    stamps.done.store(false);
    stamps.sent = Clock::now();
    sender.sendTo(message.data(), static_cast<int>(message.size()), to);
    while (!stamps.done.load())
      queue.Dispatch();
  }
  std::sort(stamps.delays.begin(), stamps.delays.end());
  const auto p99 = stamps.delays[stamps.delays.size() * 99 / 100];
  const double p99us = std::chrono::duration<double, std::micro>(p99).count();
  state.counters["p99_us"] = p99us;
  state.counters["p99_per_frame"] = p99us / 16667.0;
}
BENCHMARK(BM_OSCReceiveToHandler)->Iterations(5000)->UseRealTime();

// The reference: the same datagram read by a thread blocked in a plain
// receive, no parsing, no queue.
void BM_ReferencePlainReceive(benchmark::State &state) {
  Poco::Net::DatagramSocket receiver(Poco::Net::SocketAddress("127.0.0.1", 0), false);
  Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress::IPv4);
  const std::string message = FaderMessage();
  std::vector<Clock::duration> delays;
  char buffer[256];
  for (auto _ : state) {
    const auto sent = Clock::now();
    sender.sendTo(message.data(), static_cast<int>(message.size()), receiver.address());
    receiver.receiveBytes(buffer, sizeof(buffer));
    delays.push_back(Clock::now() - sent);
  }
  std::sort(delays.begin(), delays.end());
  state.counters["p99_us"] =
      std::chrono::duration<double, std::micro>(delays[delays.size() * 99 / 100]).count();
}
BENCHMARK(BM_ReferencePlainReceive)->Iterations(5000)->UseRealTime();

// A 60 KB SLIP frame (a message with a blob holding every byte value, so
// escapes included) decoded as it arrives in 1 KB pieces.
std::string SlipFrame(std::size_t blobSize) {
  std::vector<char> blob(blobSize);
  for (std::size_t i = 0; i < blobSize; ++i)
    blob[i] = static_cast<char>(i * 13);
  std::vector<char> buffer(blobSize + 64);
  osc::OutboundPacketStream stream(buffer.data(), buffer.size());
  stream << osc::BeginMessage("/blob") << osc::Blob(blob.data(), static_cast<osc::osc_bundle_element_size_t>(blobSize))
         << osc::EndMessage;
  std::string frame = "\xC0";
  for (std::size_t i = 0; i < stream.Size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(stream.Data()[i]);
    if (c == 0xC0)
      frame += "\xDB\xDC";
    else if (c == 0xDB)
      frame += "\xDB\xDD";
    else
      frame += static_cast<char>(c);
  }
  return frame + "\xC0";
}

constexpr std::size_t kPiece = 1024;

void BM_SLIPFrameInPieces(benchmark::State &state) {
  const std::string frame = SlipFrame(60 * 1024);
  v::OSCTCPServerSocket socket(0, Poco::Net::AddressFamily::IPv4, v::OSCTCPSocket::kModeSLIP);
  Counter counter;
  socket.receiveEvent.AddHandler(
      v::EventHandler<Counter, Poco::SharedPtr<v::OSCReceivedMessage>>(&counter, &Counter::On));
  Poco::FIFOBuffer buffer(65536);
  const Poco::Net::SocketAddress sender("127.0.0.1", 9000);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::size_t at = 0; at < frame.size(); at += kPiece) {
      buffer.write(frame.data() + at, std::min(kPiece, frame.size() - at));
      socket.OnReceiveEvent(buffer, sender);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (counter.count.load() != static_cast<int>(state.iterations()))
    state.SkipWithError("a frame was lost");
  // The 99th percentile: single outliers are the scheduler's, not ours.
  std::sort(ms.begin(), ms.end());
  const double p99 = ms[ms.size() * 99 / 100];
  state.counters["p99_ms"] = p99;
  state.counters["over_1ms"] = p99 > 1.0 ? 1 : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_SLIPFrameInPieces)->Unit(benchmark::kMicrosecond);

// The reference: the same pieces only copied through the same buffer.
void BM_ReferenceCopyInPieces(benchmark::State &state) {
  const std::string frame = SlipFrame(60 * 1024);
  Poco::FIFOBuffer buffer(65536);
  std::vector<char> sink(65536);
  for (auto _ : state) {
    for (std::size_t at = 0; at < frame.size(); at += kPiece) {
      const std::size_t n = std::min(kPiece, frame.size() - at);
      buffer.write(frame.data() + at, n);
      buffer.read(sink.data(), n);
    }
    benchmark::DoNotOptimize(sink.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_ReferenceCopyInPieces)->Unit(benchmark::kMicrosecond);

} // namespace
