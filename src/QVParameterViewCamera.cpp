/*
 * Offers the cameras present and the formats of the parameter's capture in two popups, and writes
 * a pick back to the parameter. Registry and settings events refresh both lists, the capture's own
 * event the formats alone. Item 0 is the default and item i + 1 stands for entry i of devices_ or
 * formats_, which a refresh and a pick must both respect. A refresh only reads the parameter;
 * OnControlChanged is the place that writes to it.
 */
#include "QVParameterViewCamera.h"

#include "QVParameterCamera.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"
#include "v/v_Text.h"
#include "v/v_Webcam.h"
#include "v/v_Webcams.h"

#include <cstdlib>
#include <utility>

namespace {

using Self = QVParameterViewCamera;
using VoidHandler = v::EventHandler<Self, v::VoidEventArg>;
using DeviceHandler = v::EventHandler<Self, v::WebcamDevice>;

// Names come from device descriptors: one clean line of bounded length.
constexpr std::size_t kTitleCodePoints = 128;

// One given part is enough to count as a request: 0 x 0 at 30 asks for a rate alone. A format with
// none of them is shown as "Default".
bool IsSet(const v::WebcamFormat &format) {
  return format.width >= 1 || format.height >= 1 || format.frameRate > 0.0f;
}

// The listed format nearest the wanted one, by size first when a width or
// height is asked for, else by rate first; the earlier of two equal ones;
// -1 for an empty list.
std::int32_t BestFormat(const std::vector<v::WebcamFormat> &formats,
                        const v::WebcamFormat &wanted) {
  const bool sizeFirst = wanted.width > 0 || wanted.height > 0;
  // Pairs compare by their first member and use the second only to break ties. For a wanted 1280 x
  // 720 at 30, a listed 1280 x 720 at 60 gives (0, 30) and 640 x 480 at 30 gives (880, 0), so the
  // first wins. The subtraction is done in double, so integer sizes cannot wrap.
  const auto distance = [&](const v::WebcamFormat &f) {
    const double size = std::abs(static_cast<double>(f.width) - wanted.width) +
                        std::abs(static_cast<double>(f.height) - wanted.height);
    const double rate = std::abs(static_cast<double>(f.frameRate) - wanted.frameRate);
    return sizeFirst ? std::make_pair(size, rate) : std::make_pair(rate, size);
  };
  std::int32_t best = -1;
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (best < 0 || distance(formats[i]) < distance(formats[static_cast<std::size_t>(best)]))
      best = static_cast<std::int32_t>(i);
  return best;
}

} // namespace

QVParameterViewCamera::QVParameterViewCamera(QVParameter *parameter)
    : QVParameterView(parameter) {
  mDevicePopup = AddPopupRow(QVText(kDevice), {QVText(kDefault)});
  mDevicePopup->selectionChangedEvent.AddHandler(VoidHandler(this, &Self::OnControlChanged));
  mFormatPopup = AddPopupRow(QVText(kFormat), {QVText(kDefault)});
  mFormatPopup->selectionChangedEvent.AddHandler(VoidHandler(this, &Self::OnControlChanged));
  // Records the single item each popup already holds, so a first refresh that finds nothing else
  // does not rebuild them.
  deviceTitles_ = {QVText(kDefault)};
  formatTitles_ = {QVText(kDefault)};
  mTextureView = AddTextureView(false);
  RefreshDevices();
  RefreshFormats();
  if (v::Webcams *webcams = v::Webcams::GetInstance(true)) {
    webcams->DeviceAdded.AddHandler(DeviceHandler(this, &Self::OnDeviceListChanged));
    webcams->DeviceRemoved.AddHandler(DeviceHandler(this, &Self::OnDeviceListChanged));
  }
  // For another kind of parameter camera_ stays null, and the destructor skips the capture.
  if (auto *camera = dynamic_cast<QVParameterCamera *>(parameter)) {
    camera_ = &camera->GetCamera();
    camera_->AddHandler(VoidHandler(this, &Self::OnCameraChanged));
  }
}

QVParameterViewCamera::~QVParameterViewCamera() {
  // Handlers are removed through values built from the same object and methods as those added, so
  // no handler objects have to be kept.
  if (v::Webcams *webcams = v::Webcams::GetInstance(false)) {
    webcams->DeviceAdded.RemoveHandler(DeviceHandler(this, &Self::OnDeviceListChanged));
    webcams->DeviceRemoved.RemoveHandler(DeviceHandler(this, &Self::OnDeviceListChanged));
  }
  // The capture lives in the parameter: gone with it.
  if (camera_ != nullptr && GetParameter() != nullptr)
    camera_->RemoveHandler(VoidHandler(this, &Self::OnCameraChanged));
}

std::string QVParameterViewCamera::FormatTitle(const v::WebcamFormat &format) {
  std::string rate;
  v::FixedToText(format.frameRate, 2, 0, rate);
  return std::to_string(format.width) + " x " + std::to_string(format.height) + " @ " + rate;
}

void QVParameterViewCamera::UpdatePopup(v::GUIPopup &popup, std::vector<std::string> &current,
                                        std::vector<std::string> titles, std::int32_t index) {
  if (titles != current) {
    current = std::move(titles);
    popup.RemoveAllItems();
    for (const std::string &title : current)
      popup.AddItem(title, "");
  }
  // Done even when the titles are unchanged, because the parameter's choice can move while the
  // list stays the same.
  popup.SetSelectedIndex(index);
}

void QVParameterViewCamera::RefreshDevices() {
  const v::Webcams *webcams = v::Webcams::GetInstance(true);
  // Replaced on each refresh, even when the popup is left alone, so the ids behind unchanged
  // titles are the current ones. Without a registry the list is empty and only "Default" remains.
  devices_ = webcams != nullptr ? webcams->GetDevices() : std::vector<v::WebcamDevice>();
  const auto *camera = dynamic_cast<const QVParameterCamera *>(GetParameter());
  const std::string id = camera != nullptr ? camera->GetDeviceID() : std::string();
  std::vector<std::string> titles{QVText(kDefault)};
  std::int32_t index = 0;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    titles.push_back(v::Utf8LogField(devices_[i].name, kTitleCodePoints));
    // Matching goes by id and not by title, so cameras with equal names stay apart. The first
    // match wins: entry 1 selects item 2. An empty or absent id leaves "Default" selected, while
    // the parameter keeps the id it has.
    if (index == 0 && !id.empty() && devices_[i].id == id)
      index = static_cast<std::int32_t>(i + 1);
  }
  UpdatePopup(*mDevicePopup, deviceTitles_, std::move(titles), index);
}

void QVParameterViewCamera::RefreshFormats() {
  auto *camera = dynamic_cast<QVParameterCamera *>(GetParameter());
  formats_ = camera != nullptr ? camera->GetCamera().impl->GetFormats()
                               : std::vector<v::WebcamFormat>();
  std::vector<std::string> titles{QVText(kDefault)};
  for (const v::WebcamFormat &format : formats_)
    titles.push_back(FormatTitle(format));
  const v::WebcamFormat wanted = camera != nullptr ? camera->GetFormat() : v::WebcamFormat();
  std::int32_t index = 0;
  if (IsSet(wanted)) {
    // Entry 2 as the nearest selects item 3. An empty list gives -1 and so index 0, which the
    // block below replaces. The nearest format is only displayed; the parameter keeps the wanted
    // one.
    index = 1 + BestFormat(formats_, wanted);
    // A stored format the camera does not list (yet) shows as it is.
    if (formats_.empty()) {
      // The title gets no entry in formats_, so picking this item fails the range check in
      // OnControlChanged and the stored format stays.
      titles.push_back(FormatTitle(wanted));
      index = 1;
    }
  }
  UpdatePopup(*mFormatPopup, formatTitles_, std::move(titles), index);
}

bool QVParameterViewCamera::OnControlChanged(void *sender, v::VoidEventArg &) {
  auto *camera = dynamic_cast<QVParameterCamera *>(GetParameter());
  if (camera == nullptr)
    return true;
  if (sender == mDevicePopup) {
    // Item 2 stands for devices_[1]. A negative index or one past the list changes nothing.
    const std::int32_t i = mDevicePopup->selectedIndex;
    if (i == 0)
      camera->SetDeviceID(std::string());
    else if (i >= 1 && static_cast<std::size_t>(i) <= devices_.size())
      camera->SetDeviceID(devices_[static_cast<std::size_t>(i) - 1].id);
  } else if (sender == mFormatPopup) {
    // The same mapping as for devices; an empty format asks for the default again.
    const std::int32_t i = mFormatPopup->selectedIndex;
    if (i == 0)
      camera->SetFormat(v::WebcamFormat{});
    else if (i >= 1 && static_cast<std::size_t>(i) <= formats_.size())
      camera->SetFormat(formats_[static_cast<std::size_t>(i) - 1]);
  }
  return true;
}

bool QVParameterViewCamera::OnSettingsChanged(void *, v::VoidEventArg &) {
  RefreshDevices();
  // Formats are read again with the devices, since another camera may offer other ones.
  RefreshFormats();
  return false;
}

// The device passed in is not needed: the list is read anew from the registry, which lets adding
// and removing share this handler.
bool QVParameterViewCamera::OnDeviceListChanged(void *, v::WebcamDevice &) {
  RefreshDevices();
  RefreshFormats();
  return false;
}

bool QVParameterViewCamera::OnCameraChanged(void *, v::VoidEventArg &) {
  // The device list comes from the registry and not from the capture, so it needs no refresh here.
  RefreshFormats();
  return false;
}
