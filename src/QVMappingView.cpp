#include "QVMappingView.h"

#include "QVMappingMIDIView.h"
#include "QVMappingOSCView.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIGamePadLogView.h"
#include "v/v_GUIMIDILogView.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUILogView.h"
#include "v/v_GUITabPanel.h"

#include <Poco/Timestamp.h>

namespace {

constexpr v::GUISizeMode kFillBoth{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};

} // namespace

QVMappingView::QVMappingView() {
  name = "mapping";
  SetSizeMode(kFillBoth);
  auto *stack = new v::GUILayoutVertical;
  stack->SetDefaultSizeMode(kFillBoth);
  SetLayout(stack);

  mPages = new v::GUITabPanel;
  mPages->name = "pages";
  mPages->SetSizeMode(kFillBoth);
  mMIDIPage = new QVMappingMIDIView;
  mOSCPage = new QVMappingOSCView;
  v::GUIView *gamePads = NewGamePadPage();
  const std::pair<const char *, v::GUIView *> pages[] = {
      {"MIDI", mMIDIPage}, {"OSC", mOSCPage}, {"Game Pad", gamePads}};
  for (const auto &[title, page] : pages) {
    mPages->AddTab(title, page);
    page->Release();
  }
  mPages->SelectTab(0);
  AddView(mPages);
  mPages->Release();
}

QVMappingView::~QVMappingView() = default;

v::GUIView *QVMappingView::NewGamePadPage() {
  mGamePadMonitor = new v::GUIGamePadLogView;
  mGamePadMonitor->SetRawEnabled(0, false);
  mGamePadMonitor->SetRawEnabled(1, false);
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr && app->mFontMono >= 0)
    mGamePadMonitor->mLog->SetFont(app->mFontMono);

  auto *page = new v::GUIView;
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  page->SetLayout(column);
  page->SetSizeMode(kFillBoth);

  auto *row = new v::GUIView;
  row->name = "log";
  auto *line = new v::GUILayoutHorizontal;
  line->SetSpacing({4.0f, 0.0f});
  line->SetDefaultSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetLayout(line);
  row->SetFrame({0.0f, 0.0f, 300.0f, 24.0f});

  auto *label = new v::GUILabel("LOG");
  label->SetFrame({0.0f, 0.0f, 40.0f, 24.0f});
  row->AddView(label);
  label->Release();

  auto *enabled = new v::GUICheckbox(false);
  enabled->name = "enabled";
  enabled->title = "Enabled";
  enabled->SetFrame({0.0f, 0.0f, 90.0f, 24.0f});
  enabled->toggledEvent.AddHandler(
      v::EventHandler<QVMappingView, v::VoidEventArg>(this, &QVMappingView::OnEnabled));
  row->AddView(enabled);
  enabled->Release();

  for (const auto &[text, id] : {std::pair{"Marker", "marker"}, std::pair{"Clear", "clear"}}) {
    auto *button = new v::GUIButton;
    button->name = id;
    button->label->SetText(text);
    button->SetFrame({0.0f, 0.0f, 70.0f, 24.0f});
    button->clickedEvent.AddHandler(
        v::EventHandler<QVMappingView, bool>(this, &QVMappingView::OnButton));
    row->AddView(button);
    button->Release();
  }
  page->AddView(row);
  row->Release();

  mGamePadMonitor->SetSizeMode(kFillBoth);
  page->AddView(mGamePadMonitor);
  mGamePadMonitor->Release();
  return page;
}

bool QVMappingView::OnEnabled(void *sender, v::VoidEventArg &) {
  mGamePadMonitor->SetActive(static_cast<v::GUICheckbox *>(sender)->isChecked);
  return true;
}

bool QVMappingView::OnButton(void *sender, bool &pressed) {
  auto *button = static_cast<v::GUIButton *>(sender);
  v::GUILogView *log = mGamePadMonitor->mLog;
  if (pressed)
    return true;
  if (button->name == "marker")
    log->AddLine("MARKER", Poco::Timestamp());
  else if (button->name == "clear")
    log->Clear();
  return true;
}

void QVMappingView::LogMIDIMessage(const std::string &endpointName, const v::MIDIMessage &message) {
  mMIDIPage->mMonitor->LogMessage(endpointName, message, false);
}

void QVMappingView::LogOSCMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                                  float value) {
  mOSCPage->LogSentMessage(target, address, value);
}
