/*
 * Feeds a texture uniform from a webcam capture and keeps the chosen device in step with the
 * device registry. The getters read device and format back from the capture, so the parameter
 * holds no second copy of them. Settings changes are announced through settingsChanged, whereas
 * each Update pulls a frame and fires valueChanged.
 */
#include "QVParameterCamera.h"

#include "v/v_EventHandler.h"
#include "v/v_Webcam.h"
#include "v/v_Webcams.h"

QVParameterCamera::QVParameterCamera(const std::string &displayName,
                                     const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName), camera_(std::make_unique<v::Webcam>()),
      webcams_(v::Webcams::GetInstance(true)) {
  kind_ = 40;
  if (webcams_) {
    webcams_->DeviceRemoved.AddHandler(v::EventHandler<QVParameterCamera, v::WebcamDevice>(
        this, &QVParameterCamera::OnDeviceRemoved));
  }
}

QVParameterCamera::~QVParameterCamera() {
  // The handler points at this object and the registry lives longer, so it has to be detached
  // here, named by the same object and method as in the constructor.
  if (webcams_) {
    webcams_->DeviceRemoved.RemoveHandler(v::EventHandler<QVParameterCamera, v::WebcamDevice>(
        this, &QVParameterCamera::OnDeviceRemoved));
  }
  camera_.reset();
}

bool QVParameterCamera::OnDeviceRemoved(void *, v::WebcamDevice &device) {
  if (device.id == GetDeviceID()) {
    SetDeviceID(std::string());
  }
  return false;
}

const std::string &QVParameterCamera::GetDeviceID() const {
  return camera_->impl->GetDeviceID();
}

const v::WebcamFormat &QVParameterCamera::GetFormat() const {
  return camera_->impl->GetFormat();
}

void QVParameterCamera::SetDeviceID(const std::string &id) {
  std::string chosen;
  if (!id.empty() && webcams_) {
    for (const v::WebcamDevice &device : webcams_->GetDevices()) {
      if (device.id == id) {
        chosen = id;
        break;
      }
    }
  }
  // Compared after the lookup: an unlisted id while the default camera is already selected
  // resolves to empty and ends here without a notification.
  if (chosen == GetDeviceID()) {
    return;
  }
  // The old camera's texture is dropped before the capture switches; the next Update links one
  // again.
  SetTexture(nullptr);
  camera_->impl->SetDeviceID(chosen);
  settingsChanged.Notify(this);
}

void QVParameterCamera::SetFormat(const v::WebcamFormat &format) {
  const v::WebcamFormat &current = GetFormat();
  if (format.width == current.width && format.height == current.height &&
      format.frameRate == current.frameRate) {
    return;
  }
  camera_->impl->SetFormat(format);
  settingsChanged.Notify(this);
}

void QVParameterCamera::Update() {
  if (!started_) {
    started_ = true;
    camera_->impl->Start();
  }
  camera_->impl->Update();
  SetTexture(camera_->impl->GetTexture());
  valueChanged.Notify(this);
}
