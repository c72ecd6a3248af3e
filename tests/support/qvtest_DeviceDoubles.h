#pragma once

// Stand-ins for the device and media services: each installs itself where
// the consumers look it up while it lives, and lets a test drive what the
// real device would deliver.

#include "QVSharingClients.h"

#include "v/v_AVPlayer.h"
#include "v/v_Audio.h"
#include "v/v_GamePad.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_Webcam.h"
#include "v/v_Webcams.h"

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

class FakeWebcams : public v::Webcams {
public:
  FakeWebcams() { SetInstance(this); }
  std::vector<v::WebcamDevice> GetDevices() const override { return devices; }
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
  int starts = 0;
  int updates = 0;
  v::Texture2D *texture = nullptr;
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

// A player that remembers what it opened and shows the texture it is given.
class FakeAVPlayerImpl : public v::AVPlayerImpl {
public:
  using v::AVPlayerImpl::AVPlayerImpl;
  void Open(const std::string &path) override {
    path_ = path;
    opened.push_back(path);
    owner_.Notify(&owner_);
  }
  void Update() override { ++updates; }
  v::Texture2D *GetTexture() const override { return texture; }
  std::vector<std::string> opened;
  int updates = 0;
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

// Senders by name with the texture each one delivers.
class FakeSharingClients : public QVSharingClients {
public:
  FakeSharingClients() { SetInstance(this); }
  v::Texture2D *GetTexture(const std::string &name) override {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
  }
  // Forgets the sender and announces it with an info the registry owns
  // until the delivery is over, as the real registry does.
  void RemoveServer(const std::string &name) {
    textures.erase(name);
    auto info = std::make_unique<QVSharingClientServerInfo>();
    info->mName = name;
    info->mDisplayName = name;
    mServerRemovedEvent.Notify(this, info.get());
    removed.push_back(std::move(info));
  }
  std::map<std::string, v::Texture2D *> textures;
  std::vector<std::unique_ptr<QVSharingClientServerInfo>> removed;
};

} // namespace qvtest
