// Mapped MIDI input: 10,000 control changes through the mapping engine
// against a reference that does only the unavoidable work (one hash look-up
// of channel and controller, the normalisation and the target call). The
// ratio of the two times per message is the engine's overhead.
#include "QVMapping.h"

#include "v/v_GUIView.h"
#include "v/v_MIDIEndpoint.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMessages = 10000;
constexpr int kControllers = 16;

class Target : public QVMappable {
public:
  void SetMappableValue(QVMappableFunction function, float value) override {
    sum += value + static_cast<float>(function);
    ++calls;
  }
  float sum = 0.0f;
  std::int64_t calls = 0;
};

// Controllers 0..15 on channel 0, values stepping so that each message
// changes its controller's value; `mapped` false moves them to controllers
// no mapping has.
std::vector<Poco::SharedPtr<v::MIDIMessage>> Messages(bool mapped) {
  std::vector<Poco::SharedPtr<v::MIDIMessage>> list;
  for (int i = 0; i < kMessages; ++i) {
    const int controller = (i % kControllers) + (mapped ? 0 : 64);
    const int value = (i / kControllers) % 128;
    list.emplace_back(new v::MIDIMessage(0, 0xB0, controller, value));
  }
  return list;
}

void BM_EngineControlChange(benchmark::State &state) {
  const bool mapped = state.range(0) != 0;
  Target target;
  v::MIDIEndpoint port(v::MIDIEndpoint::INPUT, "Port", "port", false);
  QVMapping engine;
  for (int c = 0; c < kControllers; ++c) {
    QVMIDIMappingKey key;
    key.message = v::MIDIMessage(0, 0xB0, c, 0);
    key.endpointName = "Port";
    engine.AddMIDIMapping(key, QVMappingTarget{&target, static_cast<QVMappableFunction>(c % 4 + 1),
                                               QVMappingMode::DIRECT});
  }
  auto messages = Messages(mapped);
  for (auto _ : state) {
    for (auto &message : messages) {
      engine.OnMIDIMessage(&port, message);
    }
  }
  benchmark::DoNotOptimize(target.sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.counters["applied"] = static_cast<double>(target.calls);
}
BENCHMARK(BM_EngineControlChange)->Arg(1)->Arg(0)->ArgName("mapped");

void BM_ReferenceControlChange(benchmark::State &state) {
  const bool mapped = state.range(0) != 0;
  Target target;
  std::unordered_map<std::uint32_t, std::pair<QVMappable *, QVMappableFunction>> table;
  for (int c = 0; c < kControllers; ++c) {
    table[static_cast<std::uint32_t>(c)] = {&target, static_cast<QVMappableFunction>(c % 4 + 1)};
  }
  auto messages = Messages(mapped);
  for (auto _ : state) {
    for (auto &message : messages) {
      auto found = table.find(static_cast<std::uint32_t>(message->channel << 8 | message->data1));
      if (found != table.end()) {
        found->second.first->SetMappableValue(found->second.second,
                                              static_cast<float>(message->data2) / 127.0f);
      }
    }
  }
  benchmark::DoNotOptimize(target.sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ReferenceControlChange)->Arg(1)->Arg(0)->ArgName("mapped");

} // namespace
