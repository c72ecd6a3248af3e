// The MIDI and OSC monitors in one frame: 1,000 MIDI and 1,000 OSC messages
// queued by their devices, then delivered at once as the main loop does, each
// becoming a line in its monitor's log (both logs at their 100-line limit,
// so each line also removes the oldest). The reference writes the same
// 2,000 finished lines straight into two logs: the ratio is what the
// monitors add (queue delivery, filters, formatting, sanitising) on top of
// the log's own cost.
#include "qvtest_DeviceDoubles.h"

#include "v/v_EventQueue.h"
#include "v/v_GUILogView.h"
#include "v/v_GUIMIDILogView.h"
#include "v/v_GUIOSCLogView.h"
#include "v/v_OSC.h"

#include <benchmark/benchmark.h>

#include <osc/OscOutboundPacketStream.h>

#include <string>
#include <vector>

namespace {

constexpr int kMessagesEach = 1000;

struct Release {
  void operator()(v::GUIView *view) const { view->Release(); }
};

std::vector<Poco::SharedPtr<v::MIDIMessage>> MIDIMessages() {
  std::vector<Poco::SharedPtr<v::MIDIMessage>> list;
  for (int i = 0; i < kMessagesEach; ++i) {
    list.emplace_back(new v::MIDIMessage(i % 16, i % 2 ? 0x90 : 0xB0, i % 128, (i / 16) % 128));
  }
  return list;
}

std::vector<Poco::SharedPtr<v::OSCReceivedMessage>> OSCMessages() {
  std::vector<Poco::SharedPtr<v::OSCReceivedMessage>> list;
  const Poco::Net::SocketAddress peer("192.168.1.20", 57120);
  char buffer[256];
  for (int i = 0; i < kMessagesEach; ++i) {
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    stream << osc::BeginMessage("/fader/1") << static_cast<float>(i) / 1000.0f << i << "on"
           << osc::EndMessage;
    list.emplace_back(new v::OSCReceivedMessage(stream.Data(), stream.Size(), peer));
  }
  return list;
}

// Fills the log to its limit so that every further line replaces one.
void Prefill(v::GUILogView &log, const std::string &line) {
  for (int i = 0; i < 100; ++i) {
    log.AddLine(line, Poco::Timestamp());
  }
}

void BM_MonitorFrame(benchmark::State &state) {
  v::EventQueue queue;
  qvtest::FakeMIDI midi;
  v::MIDIEndpoint *keys = midi.AddPort(v::MIDIEndpoint::INPUT, "Keys");
  keys->MessageEvent.SetEventQueue(&queue);
  keys->RPNMessageEvent.SetEventQueue(&queue);
  v::OSCUDPSocket socket(0, Poco::Net::SocketAddress::IPv4);
  socket.receiveEvent.SetEventQueue(&queue);

  std::unique_ptr<v::GUIMIDILogView, Release> midiMonitor(new v::GUIMIDILogView(true));
  std::unique_ptr<v::GUIOSCLogView, Release> oscMonitor(new v::GUIOSCLogView(false));
  midiMonitor->SetActive(true);
  oscMonitor->AddSocket(&socket);
  oscMonitor->SetActive(true);
  Prefill(*midiMonitor->mLog, "x");
  Prefill(*oscMonitor->mLog, "x");

  const auto midiMessages = MIDIMessages();
  const auto oscMessages = OSCMessages();
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto &m : midiMessages) {
      keys->DeliverMessage(m);
    }
    for (const auto &m : oscMessages) {
      socket.receiveEvent.Notify(&socket, m);
    }
    state.ResumeTiming();
    queue.Dispatch();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kMessagesEach);
  state.counters["lines/frame"] = 2 * kMessagesEach;
  oscMonitor->ClearSockets();
}
BENCHMARK(BM_MonitorFrame)->Unit(benchmark::kMillisecond);

void BM_ReferenceLogFrame(benchmark::State &state) {
  std::unique_ptr<v::GUILogView, Release> midiLog(new v::GUILogView);
  std::unique_ptr<v::GUILogView, Release> oscLog(new v::GUILogView);
  Prefill(*midiLog, "x");
  Prefill(*oscLog, "x");
  const std::string midiLine =
      "RECEIVE    | ENDPOINT(Keys) TYPE(NOTE_ON) CHANNEL(2) DATA1(1) DATA2(0)";
  const std::string oscLine = "RECEIVE    | ENDPOINT(192.168.1.20:57120) ADDRESS(/fader/1) "
                              "FLOAT(0.001) INT32(1) STRING(on)";
  for (auto _ : state) {
    for (int i = 0; i < kMessagesEach; ++i) {
      midiLog->AddLine(midiLine, Poco::Timestamp());
    }
    for (int i = 0; i < kMessagesEach; ++i) {
      oscLog->AddLine(oscLine, Poco::Timestamp());
    }
  }
  state.SetItemsProcessed(state.iterations() * 2 * kMessagesEach);
  state.counters["lines/frame"] = 2 * kMessagesEach;
}
BENCHMARK(BM_ReferenceLogFrame)->Unit(benchmark::kMillisecond);

} // namespace
