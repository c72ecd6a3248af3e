// The one place that knows which view edits which parameter kind. Kinds with
// a view of their own are listed by id; every other kind (the integer and
// float constants among them) is shown by the value type of its first
// uniform.
#include "QVParameterView.h"

#include "QVEditViewTexture2D.h"
#include "QVParameter.h"
#include "QVParameterClockView.h"
#include "QVParameterDateView.h"
#include "QVParameterSpectrumSplitView.h"
#include "QVParameterTimeView.h"
#include "QVParameterViewAVPlayer.h"
#include "QVParameterViewCamera.h"
#include "QVParameterViewColor.h"
#include "QVParameterViewFrameNumber.h"
#include "QVParameterViewFrameResolution.h"
#include "QVParameterViewGamePad.h"
#include "QVParameterViewMIDIChannel.h"
#include "QVParameterViewMatrix.h"
#include "QVParameterViewMouseSimple.h"
#include "QVParameterViewNoise.h"
#include "QVParameterViewPrevPass.h"
#include "QVParameterViewShared.h"
#include "QVParameterViewTexture2D.h"
#include "QVParameterViewVector.h"

namespace {

// By the first uniform's value type; the header view for a type no value
// view shows.
QVParameterView *CreateByType(QVParameter *parameter) {
  const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  switch (uniform != nullptr ? uniform->GetType() : v::ShaderParameterType::None) {
  case v::ShaderParameterType::Int1:
    return new QVParameterViewInt1(parameter);
  case v::ShaderParameterType::Int2:
    return new QVParameterViewInt2(parameter);
  case v::ShaderParameterType::Int3:
    return new QVParameterViewInt3(parameter);
  case v::ShaderParameterType::Int4:
    return new QVParameterViewInt4(parameter);
  case v::ShaderParameterType::Float1:
    return new QVParameterViewFloat1(parameter);
  case v::ShaderParameterType::Float2:
    return new QVParameterViewFloat2(parameter);
  case v::ShaderParameterType::Float3:
    return new QVParameterViewFloat3(parameter);
  case v::ShaderParameterType::Float4:
    return new QVParameterViewFloat4(parameter);
  case v::ShaderParameterType::FloatMat22:
    return new QVParameterViewFloat22(parameter);
  case v::ShaderParameterType::FloatMat33:
    return new QVParameterViewFloat33(parameter);
  case v::ShaderParameterType::FloatMat44:
    return new QVParameterViewFloat44(parameter);
  default:
    return new QVParameterView(parameter);
  }
}

// A view of values the program computes: shown, not edited.
template <class View> QVParameterView *ReadOnly(QVParameter *parameter) {
  auto *view = new View(parameter);
  view->SetEditable(false);
  return view;
}

// A texture the program makes, not one from a file: no "File" row.
QVParameterView *FromNoFile(QVParameter *parameter) {
  auto *view = new QVParameterViewTexture2D(parameter);
  view->mTextureView->SetFileRowVisible(false);
  return view;
}

} // namespace

QVParameterView *QVParameterView::Create(QVParameter *parameter) {
  switch (parameter != nullptr ? parameter->GetKind() : -1) {
  case 0: // Clock
    return new QVParameterClockView(parameter);
  case 1: // Date
    return new QVParameterDateView(parameter);
  case 2: // Time
    return new QVParameterTimeView(parameter);
  case 11: // Audio sample rate
  case 15: // Frame delta
    return ReadOnly<QVParameterViewFloat1>(parameter);
  case 20: // Model
  case 22: // View
  case 23: // Projection
  case 24: // Model view projection
    return ReadOnly<QVParameterViewFloat44>(parameter);
  case 21: // Normal
    return ReadOnly<QVParameterViewFloat33>(parameter);
  case 13: // Audio spectrum
  case 17: // Editor image
  case 18: // Previous frame
    return FromNoFile(parameter);
  case 14: // Frame number
    return new QVParameterViewFrameNumber(parameter);
  case 16: // Frame resolution
    return new QVParameterViewFrameResolution(parameter);
  case 19: // Previous render pass
    return new QVParameterViewPrevPass(parameter);
  case 36: // Color
    return new QVParameterViewColor(parameter);
  case 37: // Texture
    return new QVParameterViewTexture2D(parameter);
  case 4: // Shared image
    return new QVParameterViewShared(parameter);
  case 5: // Mouse
    return new QVParameterViewMouseSimple(parameter);
  case 9: // MIDI channel
    return new QVParameterViewMIDIChannel(parameter);
  case 10: // Game pad
    return new QVParameterViewGamePad(parameter);
  case 39: // Video
    return new QVParameterViewAVPlayer(parameter);
  case 40: // Camera
    return new QVParameterViewCamera(parameter);
  case 3: // Noise
    return new QVParameterViewNoise(parameter);
  case 12: // Audio spectrum split
    return new QVParameterSpectrumSplitView(parameter);
  default:
    return CreateByType(parameter);
  }
}
