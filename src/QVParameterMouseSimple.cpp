#include "QVParameterMouseSimple.h"

#include "Quorvane.h"

namespace {

// A position over a size of 0 has no meaningful fraction.
float Normalized(float value, float size) {
  return size != 0.0f ? value / size : 0.0f;
}

} // namespace

QVParameterMouseSimple::QVParameterMouseSimple(const std::string &displayName,
                                               const std::string &variableName)
    : QVParameter(displayName, variableName, 5, v::ShaderParameterType::Float2) {}

QVParameterMouseSimple::~QVParameterMouseSimple() = default;

void QVParameterMouseSimple::SetVariant(std::int32_t variant) {
  if (variant == variant_) {
    return;
  }
  variant_ = variant;
  if (variant == 0) {
    SetValueType(v::ShaderParameterType::Float2);
  } else if (variant == 1) {
    SetValueType(v::ShaderParameterType::Float4);
  }
  settingsChanged.Notify(this);
}

void QVParameterMouseSimple::SetNormalize(bool normalize) {
  if (normalize == normalize_) {
    return;
  }
  normalize_ = normalize;
  settingsChanged.Notify(this);
}

void QVParameterMouseSimple::SetInvert(bool x, bool y) {
  if (x == invertX_ && y == invertY_) {
    return;
  }
  invertX_ = x;
  invertY_ = y;
  settingsChanged.Notify(this);
}

void QVParameterMouseSimple::Update() {
  Quorvane *app = Quorvane::GetInstance();
  if (!app || (variant_ != 0 && variant_ != 1)) {
    return;
  }
  const QVOutputPointer &pointer = app->outputPointer;
  float w = 0.0f;
  float h = 0.0f;
  pointer.GetReferenceSize(w, h);
  float v[4] = {pointer.x, pointer.y, pointer.pressX, pointer.pressY};
  if (invertX_) {
    v[0] = w - v[0];
    v[2] = w - v[2];
  }
  if (invertY_) {
    v[1] = h - v[1];
    v[3] = h - v[3];
  }
  if (normalize_) {
    v[0] = Normalized(v[0], w);
    v[1] = Normalized(v[1], h);
    v[2] = Normalized(v[2], w);
    v[3] = Normalized(v[3], h);
  }
  if (variant_ == 0) {
    GetUniform()->SetFloat2(v);
  } else {
    if (!pointer.held) {
      v[2] = -v[2];
      v[3] = -v[3];
    }
    GetUniform()->SetFloat4(v);
  }
  NotifyIfDirty();
}
