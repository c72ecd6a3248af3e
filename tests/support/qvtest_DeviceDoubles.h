#pragma once

// Stand-ins for the device and media services: each installs itself where
// the consumers look it up while it lives, and lets a test drive what the
// real device would deliver.

#include "QVSharingClients.h"

#include "v/v_AVPlayer.h"
#include "v/v_App.h"
#include "v/v_Audio.h"
#include "v/v_GamePad.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_Webcam.h"
#include "v/v_Webcams.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

class FakeAudio : public v::Audio {
public:
  explicit FakeAudio(double sampleRate) : sampleRate_(sampleRate) {
    SetInstance(this);
    SetSpectrumEnabled(true);
  }
  double GetSampleRate() const override { return sampleRate_; }
  // Counted, then as the engine does it (the engine drives no device).
  void UnloadFile() override {
    ++unloads;
    v::Audio::UnloadFile();
  }
  int unloads = 0;
  // A new device set-up: the rate changes and the device event fires.
  void ChangeDevice(double sampleRate) {
    sampleRate_ = sampleRate;
    deviceChangedEvent.Notify(this);
  }

private:
  double sampleRate_;
};

class FakeMIDI : public v::MIDI {
public:
  FakeMIDI() { SetInstance(this); }
  v::MIDIEndpoint *AddPort(v::MIDIEndpoint::Direction direction, const std::string &name) {
    auto *endpoint = new v::MIDIEndpoint(direction, name, name, false);
    AddEndpoint(endpoint);
    return endpoint;
  }
  // The port goes away: removal announced, endpoint deleted after that.
  void RemovePort(v::MIDIEndpoint *endpoint) { RemoveEndpoint(endpoint); }
  // The bytes arrive on the input, decoded as the port service decodes
  // them; any thread.
  static void Receive(v::MIDIEndpoint *input, const std::vector<std::uint8_t> &bytes) {
    input->DeliverMessage(
        Poco::SharedPtr<v::MIDIMessage>(new v::MIDIMessage(bytes.data(), bytes.size())));
  }
  using v::MIDI::Send;
  void Send(v::MIDIEndpoint *output, const v::MIDIMessage &message) override {
    if (output && !output->IsInput()) {
      sent.emplace_back(output, message);
    }
  }
  std::vector<std::pair<v::MIDIEndpoint *, v::MIDIMessage>> sent;
};

// Four slots whose records the test writes; the per-frame poll does nothing.
class FakeGamePads : public v::GamePads {
public:
  void Update() override {}
  void Connect(int slot) { SetConnected(slot, "fake-guid", "Fake Pad", true); }
};

// Four slots driven by a script: installed as the process-wide game-pad
// service while it lives, and registered first among the application's
// updateables, so that each frame of the application runs the next step of
// the script before the adapters look at the records. Raw axes and buttons
// are what the test sets per slot.
class ScriptedGamePads : public v::GamePads {
public:
  using Step = std::function<void(ScriptedGamePads &)>;

  ScriptedGamePads() {
    SetInstance(this);
    if (v::App *app = v::App::GetInstance()) {
      app->AddUpdateableFirst(this);
    }
  }
  ~ScriptedGamePads() override {
    v::App *app = v::App::GetInstance();
    if (app && !app->IsExiting()) {
      app->RemoveUpdateable(this);
    }
  }
  // Runs the next step, if any.
  void Update() override {
    if (steps.empty()) {
      return;
    }
    Step step = std::move(steps.front());
    steps.pop_front();
    step(*this);
  }
  void Then(Step step) { steps.push_back(std::move(step)); }

  // A pad plugged into the slot; mapped: the mapping database knows it.
  void Connect(int slot, const std::string &name, const std::string &guid, bool mapped = true) {
    SetConnected(slot, guid.c_str(), name.c_str(), mapped);
  }
  void Disconnect(int slot) {
    if (v::GamePad *pad = GetGamePad(slot)) {
      pad->Reset();
    }
    raw[slot] = {};
  }
  void SetInput(int slot, v::GamePadInput::Type input, float value) {
    GetGamePad(slot)->SetInput(input, value);
  }

  const std::uint8_t *GetJoystickButtons(int slot, int &count) override {
    auto found = raw.find(slot);
    if (found == raw.end() || found->second.buttons.empty()) {
      return nullptr;
    }
    count = static_cast<int>(found->second.buttons.size());
    return found->second.buttons.data();
  }
  const float *GetJoystickAxes(int slot, int &count) override {
    auto found = raw.find(slot);
    if (found == raw.end() || found->second.axes.empty()) {
      return nullptr;
    }
    count = static_cast<int>(found->second.axes.size());
    return found->second.axes.data();
  }

  struct Raw {
    std::vector<float> axes;
    std::vector<std::uint8_t> buttons;
  };
  std::map<int, Raw> raw;
  std::deque<Step> steps;
};

class FakeWebcams : public v::Webcams {
public:
  FakeWebcams() { SetInstance(this); }
  std::vector<v::WebcamDevice> GetDevices() const override { return devices; }
  // Adds the camera to the list and announces it.
  void Plug(const v::WebcamDevice &device) {
    devices.push_back(device);
    v::WebcamDevice added = device;
    DeviceAdded.Notify(this, added);
  }
  // Takes the camera out of the list and announces it.
  void Unplug(const std::string &id) {
    for (auto it = devices.begin(); it != devices.end(); ++it) {
      if (it->id == id) {
        v::WebcamDevice device = *it;
        devices.erase(it);
        DeviceRemoved.Notify(this, device);
        return;
      }
    }
  }
  std::vector<v::WebcamDevice> devices;
};

// A capture that counts what it is asked and shows the texture it is given.
class FakeWebcamImpl : public v::WebcamImpl {
public:
  using v::WebcamImpl::WebcamImpl;
  void Start() override { ++starts; }
  void Update() override { ++updates; }
  v::Texture2D *GetTexture() const override { return texture; }
  std::vector<v::WebcamFormat> GetFormats() override { return formats; }
  // The camera offers other formats now: the capture's event fires.
  void Offer(const std::vector<v::WebcamFormat> &offered) {
    formats = offered;
    owner_.Notify(&owner_);
  }
  int starts = 0;
  int updates = 0;
  v::Texture2D *texture = nullptr;
  std::vector<v::WebcamFormat> formats;
};

// Makes every capture of its lifetime a FakeWebcamImpl and keeps the last.
class FakeWebcamFactory {
public:
  FakeWebcamFactory() {
    v::Webcam::SetImplFactory([this](v::Webcam &owner) {
      auto impl = std::make_unique<FakeWebcamImpl>(owner);
      last = impl.get();
      return impl;
    });
  }
  ~FakeWebcamFactory() { v::Webcam::SetImplFactory(nullptr); }
  FakeWebcamImpl *last = nullptr;
};

// A player that remembers what it opened, keeps the rate and position it
// is given (a new file starts paused at its start) and shows the texture it
// is given. Each open, rate and seek fires the player's event, as a real
// player does, also a refused reverse rate.
class FakeAVPlayerImpl : public v::AVPlayerImpl {
public:
  using v::AVPlayerImpl::AVPlayerImpl;
  void Open(const std::string &path) override {
    path_ = path;
    opened.push_back(path);
    rate = 0.0f;
    position = 0.0f;
    owner_.Notify(&owner_);
  }
  void Update() override { ++updates; }
  v::Texture2D *GetTexture() const override { return texture; }
  float GetRate() const override { return rate; }
  void SetRate(float newRate) override {
    rates.push_back(newRate);
    if (newRate >= 0.0f || reverse)
      rate = newRate;
    owner_.Notify(&owner_);
  }
  float GetPosition() const override { return position; }
  void SetPosition(float newPosition) override {
    seeks.push_back(newPosition);
    position = newPosition;
    owner_.Notify(&owner_);
  }
  std::vector<std::string> opened;
  // Every rate and position asked for, in order.
  std::vector<float> rates;
  std::vector<float> seeks;
  int updates = 0;
  float rate = 0.0f;
  float position = 0.0f;
  // Whether a negative rate is taken.
  bool reverse = true;
  v::Texture2D *texture = nullptr;
};

class FakeAVPlayerFactory {
public:
  FakeAVPlayerFactory() {
    v::AVPlayer::SetImplFactory([this](v::AVPlayer &owner) {
      auto impl = std::make_unique<FakeAVPlayerImpl>(owner);
      last = impl.get();
      return impl;
    });
  }
  ~FakeAVPlayerFactory() { v::AVPlayer::SetImplFactory(nullptr); }
  FakeAVPlayerImpl *last = nullptr;
};

// Senders by name with the texture each one delivers, listed in the order
// they were added.
class FakeSharingClients : public QVSharingClients {
public:
  FakeSharingClients() : QVSharingClients(Inert{}) { SetInstance(this); }
  std::vector<QVSharingClientServerInfo *> GetServers() override {
    std::vector<QVSharingClientServerInfo *> list;
    for (const auto &info : servers)
      list.push_back(info.get());
    return list;
  }
  v::Texture2D *GetTexture(const std::string &name) override {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
  }
  // Lists a sender (its name is its label) and announces it.
  void AddServer(const std::string &name, const std::string &detail = std::string()) {
    auto info = std::make_unique<QVSharingClientServerInfo>();
    info->mName = name;
    info->mDisplayName = name;
    info->mDetail = detail;
    QVSharingClientServerInfo *added = info.get();
    servers.push_back(std::move(info));
    mServerAddedEvent.Notify(this, added);
  }
  // Forgets the sender and announces it with an info the registry owns
  // until the delivery is over, as the real registry does.
  void RemoveServer(const std::string &name) {
    textures.erase(name);
    std::unique_ptr<QVSharingClientServerInfo> info;
    for (auto it = servers.begin(); it != servers.end(); ++it) {
      if ((*it)->mName == name) {
        info = std::move(*it);
        servers.erase(it);
        break;
      }
    }
    if (!info) {
      info = std::make_unique<QVSharingClientServerInfo>();
      info->mName = name;
      info->mDisplayName = name;
    }
    QVSharingClientServerInfo *gone = info.get();
    mServerRemovedEvent.Notify(this, gone);
    removed.push_back(std::move(info));
  }
  std::map<std::string, v::Texture2D *> textures;
  std::vector<std::unique_ptr<QVSharingClientServerInfo>> servers;
  std::vector<std::unique_ptr<QVSharingClientServerInfo>> removed;
};

} // namespace qvtest
