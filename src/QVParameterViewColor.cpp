/*
 * Copies the parameter's first uniform into a colour swatch on each value event, and copies the
 * swatch back into the uniform when its dialog picks a colour. Without a parameter or a uniform
 * both directions do nothing.
 */
#include "QVParameterViewColor.h"

#include "QVParameter.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_ShaderParameters.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

QVParameterViewColor::QVParameterViewColor(QVParameter *parameter) : QVParameterView(parameter) {
  mChooser = AddColorChooserRow(QVText(kValue));
  mChooser->colorChangedEvent.AddHandler(v::EventHandler<QVParameterViewColor, v::VoidEventArg>(
      this, &QVParameterViewColor::OnControlChanged));
  v::VoidEventArg none;
  OnValueChanged(parameter, none);
}

QVParameterViewColor::~QVParameterViewColor() = default;

bool QVParameterViewColor::OnValueChanged(void *, v::VoidEventArg &) {
  const QVParameter *parameter = GetParameter();
  const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  if (uniform == nullptr)
    return false;
  glm::vec4 color(0.0f);
  // Copies no more than both sides hold: a uniform of three floats (12 bytes) fills red, green and
  // blue and leaves alpha at 0.
  std::memcpy(glm::value_ptr(color), uniform->GetData(),
              std::min(sizeof(color), uniform->GetDataSize()));
  mChooser->backgroundColor = color;
  mChooser->SetColor(color);
  return false;
}

bool QVParameterViewColor::OnControlChanged(void *, v::VoidEventArg &) {
  QVParameter *parameter = GetParameter();
  v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  if (uniform == nullptr)
    return true;
  uniform->SetFloat4(glm::value_ptr(mChooser->backgroundColor));
  // Listeners hear of the pick only when the uniform reports itself dirty after the write.
  if (uniform->IsDirty())
    parameter->valueChanged.Notify(parameter);
  return true;
}
