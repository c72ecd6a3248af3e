/*
 * Creates one page per input source, hands them to the tab panel, and passes outgoing MIDI and OSC
 * messages on to the matching page's monitor.
 */
#include "QVMappingView.h"

#include "QVMappingGamePadView.h"
#include "QVMappingMIDIView.h"
#include "QVMappingOSCView.h"

#include "v/v_GUIMIDILogView.h"

QVMappingView::QVMappingView() {
  name = "mapping";
  SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  mMIDIPage = new QVMappingMIDIView;
  mOSCPage = new QVMappingOSCView;
  mGamePadPage = new QVMappingGamePadView;
  AddTab("MIDI", mMIDIPage);
  AddTab("OSC", mOSCPage);
  AddTab("GAMEPAD", mGamePadPage);
  // AddTab comes before these releases: each gives up the constructor's own reference, and by then
  // the panel must already hold the page.
  mMIDIPage->Release();
  mOSCPage->Release();
  mGamePadPage->Release();
  SelectTab(0);
}

QVMappingView::~QVMappingView() = default;

void QVMappingView::LogMIDIMessage(const std::string &endpointName, const v::MIDIMessage &message) {
  mMIDIPage->mMonitor->LogMessage(endpointName, message, false);
}

void QVMappingView::LogOSCMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                                  float value) {
  mOSCPage->LogSentMessage(target, address, value);
}
