#pragma once

// The preferences dialog in the application: a real OpenGL 3 device, the
// application object with its defaults, a GUI of its own (a fake display,
// drawn for real) that the application presents its dialogs in, an audio
// engine with only the fake device type (the Audio page never reaches for
// a sound card), a counter of the store's change notifications per key, and
// an updater whose back-end counts the checks it is asked for.

#include "QVAppGLTestSupport.h"
#include "QVOptionsView.h"
#include "QVStrings.h"
#include "QVUpdater.h"
#include "Quorvane.h"

#include "qvtest_FakeAudioDevice.h"
#include "qvtest_FakeDisplay.h"
#include "qvtest_ViewSnapshot.h"

#include "v/v_Audio.h"
#include "v/v_BuiltInResources.h"
#include "v/v_GUI.h"
#include "v/v_GUIAudioPreferences.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace optionstest {

// Counts, per key, the change notifications the store posts while it lives.
class ChangeCounter {
public:
  explicit ChangeCounter(v::Config &config) : config_(config) {
    config_.AddNotificationQueue(&queue_);
    queue_.AddObserver(Handler(this, &ChangeCounter::On));
  }
  ~ChangeCounter() { config_.RemoveNotificationQueue(&queue_); }
  ChangeCounter(const ChangeCounter &) = delete;
  ChangeCounter &operator=(const ChangeCounter &) = delete;

  int Count(const std::string &key) {
    queue_.Dispatch();
    return counts_[key];
  }
  int Total() {
    queue_.Dispatch();
    int total = 0;
    for (const auto &entry : counts_)
      total += entry.second;
    return total;
  }

private:
  using Handler = v::NotificationHandler<ChangeCounter, v::ConfigNotification>;
  void On(v::ConfigNotification *notification) { ++counts_[notification->GetKey()]; }
  v::Config &config_;
  v::NotificationQueue queue_;
  std::map<std::string, int> counts_;
};

class CountingUpdateBackend : public UpdateBackend {
public:
  explicit CountingUpdateBackend(int &interactive) : interactive_(interactive) {}
  void SetFeedURL(const std::string &) override {}
  void Init() override {}
  void CheckWithoutUI() override {}
  void CheckWithUI() override { ++interactive_; }

private:
  int &interactive_;
};

class TestAudio : public v::Audio {
public:
  double GetSampleRate() const override { return 0.0; }
};

class OptionsTest : public rendertest::AppGLTest {
protected:
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 700;

  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    juce::MessageManager::getInstance();
    v::Audio::SetInstance(&audio);
    audio.deviceManager->addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
    audio.deviceManager->setCurrentAudioDeviceType("Fake", true);
    DrainAudioMessages();
    v::LoadBuiltInResources();
    display = std::make_unique<qvtest::FakeDisplay>(kWidth, kHeight);
    display->SetCurrent();
    gui = display->GetGUI();
    app->mGUI = gui;
    app->mUpdater = std::make_unique<QVUpdater>(
        app->GetConfig(), std::make_unique<CountingUpdateBackend>(interactiveChecks),
        [] { return 1000u; });
    changes = std::make_unique<ChangeCounter>(app->GetConfig());
  }
  void BeforeTearDown() override {
    changes.reset();
    if (app != nullptr)
      app->mGUI = nullptr;
    display.reset();
    if (v::GUIView *hovered = v::GUIView::hoveredView) {
      v::GUIView::hoveredView = nullptr;
      hovered->Release();
    }
  }
  void TearDown() override {
    rendertest::AppGLTest::TearDown();
    DrainAudioMessages();
    v::Audio::SetInstance(nullptr);
    juce::MessageManager::deleteInstance();
    QVLanguage.store(0);
    v::GUIAudioPreferences::Labels() = v::GUIAudioPreferences::EnglishLabels();
  }
  static void DrainAudioMessages() {
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
    }
  }

  // Edit > Preferences, optionally naming a page; the dialog the
  // application keeps, laid out.
  QVOptionsView *Open(const std::string &page = "") {
    v::PreferencesNotification request(page);
    app->OnPreferences(&request);
    Settle();
    return app->mOptionsView;
  }
  // The dialog opened on the page named, as its class.
  template <class Page> Page *OpenOn(const std::string &name, QVOptionsView::Page tab) {
    QVOptionsView *dialog = Open(name);
    return dialog == nullptr ? nullptr : dynamic_cast<Page *>(dialog->GetPage(tab));
  }
  void SelectTab(std::int32_t index) {
    app->mOptionsView->tabPanel->SelectTab(index);
    Settle();
  }
  // The frame's work between two inputs: queued events, then the
  // application's own notifications.
  void Pump() {
    app->DispatchEvents();
    app->GetNotificationQueue().Dispatch();
  }
  // Enough frames for label widths and wrapped heights to settle.
  void Settle() {
    for (int i = 0; i < 3; ++i)
      gui->RenderFrame();
  }
  qvtest::ViewSnapshot Draw(const std::string &name) {
    return qvtest::SnapshotGUI(*gui, kWidth, kHeight, *context, name);
  }
  static glm::vec2 Centre(const v::GUIView *view) {
    return view->ConvertPointToRoot(
        {view->frame.x + view->frame.z * 0.5f, view->frame.y + view->frame.w * 0.5f});
  }
  // Scrolls the page's panel the least that shows the view's bottom edge,
  // as a user scrolls to a control before clicking it.
  static void Reveal(const v::GUIView *view) {
    float bottom = view->frame.y + view->frame.w;
    for (const v::GUIView *a = view; a->parent != nullptr; a = a->parent) {
      if (a->parent->parent != nullptr)
        if (auto *panel = dynamic_cast<v::GUIScrollPanel *>(a->parent->parent))
          if (panel->contentView == a) {
            panel->ScrollToPoint({0.0f, bottom - a->frame.y});
            return;
          }
      bottom += a->parent->frame.y;
    }
  }
  // A click of the first button on the view's centre, delivered; the view
  // is scrolled into sight first.
  void Click(const v::GUIView *view) {
    Reveal(view);
    const glm::vec2 p = Centre(view);
    display->Press(p.x, p.y);
    display->Release(p.x, p.y);
    app->DispatchEvents();
  }
  v::Config &Config() { return app->GetConfig(); }

  TestAudio audio;
  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  int interactiveChecks = 0;
  std::unique_ptr<ChangeCounter> changes;
};

} // namespace optionstest
