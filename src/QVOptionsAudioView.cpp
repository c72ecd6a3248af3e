#include "QVOptionsAudioView.h"

#include "QVOptionsPage.h"
#include "QVStrings.h"

#include "v/v_GUIAudioPreferences.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayout.h"
#include "v/v_GUISection.h"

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

  // The panel, in a section without a title.
  auto *section = Add(*this, new v::GUISection());
  section->titleLabel->SetVisible(false);
  section->contentView->layout->SetDefaultSizeMode(
      {v::GUISizeMode::FILL, section->contentView->layout->defaultSizeMode.v, 1.0f, 1.0f});
  mAudioPreferences = Add(*section->contentView, new v::GUIAudioPreferences());
}

QVOptionsAudioView::~QVOptionsAudioView() = default;
