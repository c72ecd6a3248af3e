#include "QVMappingView.h"

#include "QVMapping.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIGamePadLogView.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUILogView.h"
#include "v/v_GUIMIDILogView.h"
#include "v/v_GUIOSCLogView.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Text.h"

#include <Poco/Format.h>
#include <Poco/Timestamp.h>

namespace {

constexpr v::GUISizeMode kFillBoth{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};

v::GUILogView *LogOf(v::GUIView *monitor) {
  if (auto *midi = dynamic_cast<v::GUIMIDILogView *>(monitor))
    return midi->mLog;
  if (auto *osc = dynamic_cast<v::GUIOSCLogView *>(monitor))
    return osc->mLog;
  if (auto *pads = dynamic_cast<v::GUIGamePadLogView *>(monitor))
    return pads->mLog;
  return nullptr;
}

} // namespace

QVMappingView::QVMappingView() {
  name = "mapping";
  SetSizeMode(kFillBoth);
  auto *stack = new v::GUILayoutVertical;
  stack->SetDefaultSizeMode(kFillBoth);
  SetLayout(stack);

  Quorvane *app = Quorvane::GetInstance();
  mMIDIMonitor = new v::GUIMIDILogView(true);
  mOSCMonitor = new v::GUIOSCLogView(false);
  if (QVMapping *engine = app != nullptr ? app->GetMapping() : nullptr) {
    v::OSCUDPSocket *socket = engine->GetOSCSocket();
    OnOSCSocketChanged(engine, socket);
    engine->OSCSocketChanged.AddHandler(v::EventHandler<QVMappingView, v::OSCUDPSocket *>(
        this, &QVMappingView::OnOSCSocketChanged));
  }
  mGamePadMonitor = new v::GUIGamePadLogView;
  mGamePadMonitor->SetRawEnabled(0, false);
  mGamePadMonitor->SetRawEnabled(1, false);

  mPages = new v::GUITabPanel;
  mPages->name = "pages";
  mPages->SetSizeMode(kFillBoth);
  const std::pair<const char *, v::GUIView *> pages[] = {
      {"MIDI", mMIDIMonitor}, {"OSC", mOSCMonitor}, {"Game Pad", mGamePadMonitor}};
  for (const auto &[title, monitor] : pages) {
    if (app != nullptr && app->mFontUI >= 0)
      if (v::GUILogView *log = LogOf(monitor))
        log->SetFont(app->mFontUI);
    v::GUIView *page = NewPage(monitor);
    monitor->Release();
    mPages->AddTab(title, page);
    page->Release();
  }
  AddView(mPages);
  mPages->Release();
}

QVMappingView::~QVMappingView() {
  Quorvane *app = Quorvane::GetInstance();
  if (QVMapping *engine = app != nullptr ? app->GetMapping() : nullptr)
    engine->OSCSocketChanged.RemoveHandler(v::EventHandler<QVMappingView, v::OSCUDPSocket *>(
        this, &QVMappingView::OnOSCSocketChanged));
}

bool QVMappingView::OnOSCSocketChanged(void *, v::OSCUDPSocket *&socket) {
  // The old socket is about to go: the monitor lets go of it first.
  if (mWatchedSocket != nullptr)
    mOSCMonitor->RemoveSocket(mWatchedSocket);
  mWatchedSocket = socket;
  if (socket != nullptr)
    mOSCMonitor->AddSocket(socket);
  return false;
}

v::GUIView *QVMappingView::NewPage(v::GUIView *monitor) {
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

  monitor->SetSizeMode(kFillBoth);
  page->AddView(monitor);
  return page;
}

v::GUIView *QVMappingView::MonitorOf(const v::GUIView *control) const {
  const v::GUIView *row = control != nullptr ? control->parent : nullptr;
  const v::GUIView *page = row != nullptr ? row->parent : nullptr;
  if (page == nullptr || page->children.size() < 2)
    return nullptr;
  return page->children.back();
}

bool QVMappingView::OnEnabled(void *sender, v::VoidEventArg &) {
  auto *box = static_cast<v::GUICheckbox *>(sender);
  v::GUIView *monitor = MonitorOf(box);
  if (auto *midi = dynamic_cast<v::GUIMIDILogView *>(monitor))
    midi->SetActive(box->isChecked);
  else if (auto *osc = dynamic_cast<v::GUIOSCLogView *>(monitor))
    osc->SetActive(box->isChecked);
  else if (auto *pads = dynamic_cast<v::GUIGamePadLogView *>(monitor))
    pads->SetActive(box->isChecked);
  return true;
}

bool QVMappingView::OnButton(void *sender, bool &pressed) {
  auto *button = static_cast<v::GUIButton *>(sender);
  v::GUILogView *log = LogOf(MonitorOf(button));
  if (pressed || log == nullptr)
    return true;
  if (button->name == "marker")
    log->AddLine("MARKER", Poco::Timestamp());
  else if (button->name == "clear")
    log->Clear();
  return true;
}

void QVMappingView::LogMIDIMessage(const std::string &endpointName, const v::MIDIMessage &message) {
  mMIDIMonitor->LogMessage(endpointName, message, false);
}

void QVMappingView::LogOSCMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                                  float value) {
  if (!mOSCMonitor->mActive || !mOSCMonitor->mLogKinds.test(3))
    return;
  mOSCMonitor->mLog->AddLine(Poco::format("SEND       | ENDPOINT(%s) ADDRESS(%s) FLOAT(%s)",
                                          target.toString(), v::Utf8LogField(address),
                                          v::FloatToText(value)),
                             Poco::Timestamp());
}
