/*
 * Lists the senders of the sharing registry in a popup and turns a pick into the server name
 * stored in the parameter. The constructor and the registry's added and removed events end in
 * RebuildItems, which fills the popup and names_ side by side. A pick goes from the popup's index
 * to names_, a settings change from the name back to an index. Item 0 is "None", so item i belongs
 * to names_[i - 1].
 */
#include "QVParameterViewShared.h"

#include "QVParameterShared.h"
#include "QVSharingClients.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"
#include "v/v_Text.h"

namespace {

using ServerHandler = v::EventHandler<QVParameterViewShared, QVSharingClientServerInfo *>;

// Titles come from other programs: one clean line of bounded length.
constexpr std::size_t kTitleCodePoints = 256;

// The limit applies to label and detail separately, so a title with both can be longer than
// kTitleCodePoints.
std::string Title(const QVSharingClientServerInfo &info) {
  std::string title = v::Utf8LogField(info.mDisplayName, kTitleCodePoints);
  if (!info.mDetail.empty())
    title += " - " + v::Utf8LogField(info.mDetail, kTitleCodePoints);
  return title;
}

} // namespace

QVParameterViewShared::QVParameterViewShared(QVParameter *parameter)
    : QVParameterView(parameter) {
  if (QVSharingClients *clients = QVSharingClients::GetInstance(true)) {
    clients->mServerAddedEvent.AddHandler(
        ServerHandler(this, &QVParameterViewShared::OnServersChanged));
    clients->mServerRemovedEvent.AddHandler(
        ServerHandler(this, &QVParameterViewShared::OnServersChanged));
  }
  mPopup = AddPopupRow(QVText(kServer), {QVText(kNone)});
  mPopup->selectionChangedEvent.AddHandler(v::EventHandler<QVParameterViewShared, v::VoidEventArg>(
      this, &QVParameterViewShared::OnPopupChanged));
  mTextureView = AddTextureView(false);
  // Senders that registered before the subscriptions above raise no event for this view, so the
  // first list is built by hand.
  RebuildItems();
}

QVParameterViewShared::~QVParameterViewShared() {
  // The handlers point at this view, so they must come off before it is gone.
  if (QVSharingClients *clients = QVSharingClients::GetInstance(false)) {
    clients->mServerAddedEvent.RemoveHandler(
        ServerHandler(this, &QVParameterViewShared::OnServersChanged));
    clients->mServerRemovedEvent.RemoveHandler(
        ServerHandler(this, &QVParameterViewShared::OnServersChanged));
  }
}

void QVParameterViewShared::RebuildItems() {
  mPopup->RemoveAllItems();
  mPopup->AddItem(QVText(kNone), "");
  mPopup->SetSelectedIndex(0);
  names_.clear();
  const auto *shared = dynamic_cast<const QVParameterShared *>(GetParameter());
  QVSharingClients *clients = QVSharingClients::GetInstance(false);
  // Without a registry the popup keeps "None" alone and names_ stays empty.
  if (clients == nullptr)
    return;
  for (const QVSharingClientServerInfo *info : clients->GetServers()) {
    if (info == nullptr)
      continue;
    names_.push_back(info->mName);
    mPopup->AddItem(Title(*info), "");
    // names_ already holds this sender, so its size is the item's index: the first sender gives
    // size 1 and item 1.
    if (shared != nullptr && !shared->GetServerName().empty() &&
        info->mName == shared->GetServerName())
      mPopup->SetSelectedIndex(static_cast<std::int32_t>(names_.size()));
  }
}

bool QVParameterViewShared::OnServersChanged(void *, QVSharingClientServerInfo *&) {
  RebuildItems();
  return false;
}

bool QVParameterViewShared::OnSettingsChanged(void *, v::VoidEventArg &) {
  const auto *shared = dynamic_cast<const QVParameterShared *>(GetParameter());
  if (shared == nullptr)
    return false;
  const std::string &name = shared->GetServerName();
  if (name.empty()) {
    mPopup->SetSelectedIndex(0);
    return false;
  }
  // The first match wins; names_[0] is item 1, because "None" takes item 0.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) {
      mPopup->SetSelectedIndex(static_cast<std::int32_t>(i + 1));
      break;
    }
  }
  return false;
}

bool QVParameterViewShared::OnPopupChanged(void *, v::VoidEventArg &) {
  auto *shared = dynamic_cast<QVParameterShared *>(GetParameter());
  if (shared == nullptr)
    return true;
  // The sender the picked item was built from; "None", no selection and an
  // index the list does not reach store the empty name.
  const std::int32_t index = mPopup->selectedIndex;
  // With three names, index 3 reads names_[2] and index 4 counts as unlisted. The sign is tested
  // before the cast, which would turn -1 into a huge number.
  const bool listed = index > 0 && static_cast<std::size_t>(index) <= names_.size();
  shared->SetServerName(listed ? names_[static_cast<std::size_t>(index) - 1] : std::string());
  return true;
}
