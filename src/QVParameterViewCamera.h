#pragma once

#include "QVParameterView.h"

#include "v/v_WebcamDevice.h"
#include "v/v_WebcamFormat.h"

#include <string>
#include <vector>

namespace v {
class GUIPopup;
class Webcam;
} // namespace v

// The camera parameter: "Device" ("Default", then the cameras present) and
// "Format" ("Default", then the formats the camera offers, as "1280 x 720
// @ 30.00"), then the texture (without the "File" row).
//
// The view keeps the devices and formats its popups were built from, so a
// pick names the device or format the user saw; the popups are rebuilt
// only when their titles change (an open menu survives a refresh). A
// stored format the camera does not list (yet) shows as an item of its own
// after "Default", selected; picking it changes nothing. Camera names come
// from USB descriptors: they are cleaned of control bytes and cut short
// before they become titles.
//
// Devices are refreshed when cameras come or go and on the parameter's
// settings change, formats also when the capture announces a change. The
// view creates the camera registry when there is none; its destructor looks
// it up without creating one.
class QVParameterViewCamera : public QVParameterView {
public:
  // The parameter is a QVParameterCamera.
  explicit QVParameterViewCamera(QVParameter *parameter);
  ~QVParameterViewCamera() override;

  bool OnSettingsChanged(void *sender, v::VoidEventArg &arg) override;
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  bool OnDeviceListChanged(void *sender, v::WebcamDevice &device);
  bool OnCameraChanged(void *sender, v::VoidEventArg &arg);

  void RefreshDevices();
  void RefreshFormats();

  // The title of a format: "W x H @ F.FF".
  static std::string FormatTitle(const v::WebcamFormat &format);

  v::GUIPopup *mDevicePopup = nullptr; // "value" of the "Device" row
  v::GUIPopup *mFormatPopup = nullptr; // "value" of the "Format" row
  QVEditViewTexture2D *mTextureView = nullptr;

private:
  // Rebuilds the popup when the titles differ from those it shows, then
  // selects the index (no event).
  static void UpdatePopup(v::GUIPopup &popup, std::vector<std::string> &current,
                          std::vector<std::string> titles, std::int32_t index);

  // The capture the handler is attached to; it lives in the parameter.
  v::Webcam *camera_ = nullptr;
  // Item i + 1 of each popup is entry i.
  std::vector<v::WebcamDevice> devices_;
  std::vector<v::WebcamFormat> formats_;
  std::vector<std::string> deviceTitles_;
  std::vector<std::string> formatTitles_;
};
