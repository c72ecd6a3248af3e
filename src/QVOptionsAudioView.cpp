#include "QVOptionsAudioView.h"

#include "QVOptionsPage.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_GUIAudioPreferences.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayout.h"
#include "v/v_GUISection.h"
#include "v/v_Preferences.h"

#include <Poco/Format.h>

using namespace QVOptionsPage;

QVOptionsAudioView::QVOptionsAudioView() {
  // The page frame.
  SetUpFrame(*this);

  // The panel's captions in the interface language; English stays as
  // the program started.
  if (QVLanguage.load() > 0) {
    const std::pair<const char *, QVStringId> labels[] = {
        {"driver", kDriver},
        {"output", kAudioOutput},
        {"output_channels", kOutputChannels},
        {"input", kInput},
        {"input_channels", kInputChannels},
        {"sample_rate", kSampleRate},
        {"latency", kLatency},
        {"none", kNoneChoice},
        {"test", kTest},
        {"buffer_size", kSamplesLatency},
    };
    v::GUIAudioPreferences::LabelTable &table = v::GUIAudioPreferences::Labels();
    table.clear();
    for (const auto &[key, id] : labels)
      table[key] = QVText(id);
  }

  // The application's engine, made from the saved set-up on first use;
  // none while audio is switched off, and then nothing may open a device
  // or replace the set-up that the next start reads.
  Quorvane *app = Quorvane::GetInstance();
  v::Audio *engine = app != nullptr ? app->GetAudio(true) : nullptr;

  // The panel, in a section without a title; switched off, the title says
  // so over the greyed panel.
  auto *section = Add(*this, new v::GUISection());
  if (engine != nullptr) {
    section->titleLabel->SetVisible(false);
  } else {
    section->titleLabel->SetText(
        NoteTitle(QVText(kAudio), Poco::format(std::string(QVText(kSwitchedOffBy)),
                                               std::string(v::Pref::GeneralAudioEnable))));
  }
  section->contentView->layout->SetDefaultSizeMode(
      {v::GUISizeMode::FILL, section->contentView->layout->defaultSizeMode.v, 1.0f, 1.0f});
  mAudioPreferences = Add(*section->contentView, new v::GUIAudioPreferences(engine));
}

QVOptionsAudioView::~QVOptionsAudioView() = default;
