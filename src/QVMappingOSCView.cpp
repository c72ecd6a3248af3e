/*
 * Lists the engine's OSC mappings and keeps the monitor attached to whichever socket the engine
 * currently uses. OnOSCSocketChanged does the attaching, both for the first socket, called
 * directly from the constructor, and for later ones, called by the engine's event; mWatchedSocket
 * remembers what to detach next time. Mapping changes arrive through the base page and end in
 * UpdateList, while edits leave by mapping id.
 */
#include "QVMappingOSCView.h"

#include "QVMapping.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIList.h"
#include "v/v_GUILogView.h"
#include "v/v_GUIOSCLogView.h"
#include "v/v_Text.h"
#include "v/v_UDPSocket.h"

#include <Poco/Format.h>
#include <Poco/Timestamp.h>

namespace {
using View = QVMappingOSCView;
using SocketHandler = v::EventHandler<View, v::OSCUDPSocket *>;
using ChangedHandler = v::EventHandler<QVMappingPage, v::VoidEventArg>;
} // namespace

QVMappingOSCView::QVMappingOSCView()
    : QVMappingPage(GetEngine() == nullptr || GetEngine()->oscEnabled, false) {
  name = "osc";
  mMonitor = new v::GUIOSCLogView(false);
  SetMonitor(mMonitor, mMonitor->mLog);
  mMonitor->Release();
  if (QVMapping *engine = GetEngine()) {
    v::OSCUDPSocket *socket = engine->GetOSCSocket();
    // Called by hand to pick up the socket the engine already has; the event covers later ones.
    // mWatchedSocket is still null here, so nothing is detached.
    OnOSCSocketChanged(engine, socket);
    engine->OSCSocketChanged.AddHandler(SocketHandler(this, &View::OnOSCSocketChanged));
    engine->OSCMappingsChanged.AddHandler(ChangedHandler(this, &QVMappingPage::OnMappingsChanged));
  }
}

QVMappingOSCView::~QVMappingOSCView() {
  if (QVMapping *engine = GetEngine()) {
    engine->OSCMappingsChanged.RemoveHandler(
        ChangedHandler(this, &QVMappingPage::OnMappingsChanged));
    engine->OSCSocketChanged.RemoveHandler(SocketHandler(this, &View::OnOSCSocketChanged));
  }
}

bool QVMappingOSCView::OnOSCSocketChanged(void *, v::OSCUDPSocket *&socket) {
  // The old socket is detached while mWatchedSocket still names it. A null new socket is allowed:
  // the monitor then gets no replacement.
  if (mWatchedSocket != nullptr)
    mMonitor->RemoveSocket(mWatchedSocket);
  mWatchedSocket = socket;
  if (socket != nullptr)
    mMonitor->AddSocket(socket);
  return false;
}

void QVMappingOSCView::UpdateList() {
  // Cleared before the engine check, so the table is empty when there is no engine.
  mList->RemoveAllRows();
  QVMapping *engine = GetEngine();
  if (engine == nullptr)
    return;
  for (const auto &entry : engine->GetOSCByTarget()) {
    for (const auto &record : entry.second) {
      auto *endpoint = new v::GUILabel(v::AddressText(record->peer));
      auto *message = new v::GUILabel(v::Utf8LogField(record->address));
      auto *target = new v::GUILabel(TargetText(*record));
      v::GUIView *mode = NewModePopup(record->mode);
      v::VarMap tags;
      tags["hash"] = static_cast<Poco::UInt64>(QVMapping::MappingId(*record));
      mList->AddRow({endpoint, message, target, mode}, tags);
      // The row holds its own references once added, so those from new are dropped here.
      for (v::GUIView *cell : std::initializer_list<v::GUIView *>{endpoint, message, target, mode})
        cell->Release();
    }
  }
}

void QVMappingOSCView::LogSentMessage(const Poco::Net::SocketAddress &target,
                                      const std::string &address, float value) {
  // Checked first, so nothing is formatted for a monitor that is off.
  if (!mMonitor->mActive || !mMonitor->mLogKinds.test(3))
    return;
  mMonitor->mLog->AddLine(Poco::format("SEND       | ENDPOINT(%s) ADDRESS(%s) FLOAT(%s)",
                                       v::AddressText(target), v::Utf8LogField(address),
                                       v::FloatToText(value)),
                          Poco::Timestamp());
}

void QVMappingOSCView::SetSourceEnabled(bool enabled) {
  if (QVMapping *engine = GetEngine())
    engine->oscEnabled = enabled;
}

void QVMappingOSCView::SetMonitorActive(bool active) {
  mMonitor->SetActive(active);
}

void QVMappingOSCView::RemoveMapping(std::uint64_t id) {
  if (QVMapping *engine = GetEngine())
    engine->RemoveOSCMapping(id);
}

void QVMappingOSCView::SetMappingMode(std::uint64_t id, std::int32_t mode) {
  if (QVMapping *engine = GetEngine())
    engine->SetOSCMappingMode(id, mode);
}
