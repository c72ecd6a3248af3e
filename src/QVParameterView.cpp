/*
 * Builds the shared part of the parameter editors: a header row with type and variable name, plus
 * helpers that derived views use to read values, tag controls and add a texture view. Parameter
 * events arrive through handlers registered in the constructor and go to virtual methods, while an
 * edited name goes the other way, into the parameter. The destructor undoes both kinds of
 * subscription, because the handlers hold a plain pointer to the view. Shared label texts are kept
 * in function-local statics.
 */
#include "QVParameterView.h"

#include "QVEditViewTexture2D.h"
#include "QVParameter.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISlider.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"

#include <algorithm>
#include <cstring>

namespace {

using Handler = v::EventHandler<QVParameterView, v::VoidEventArg>;

} // namespace

// Accepts a null parameter: the header row is still built, but its texts stay unset and no events
// are subscribed.
QVParameterView::QVParameterView(QVParameter *parameter) : mParameter(parameter) {
  SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *column = new v::GUILayoutVertical;
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  SetLayout(column);

  const std::vector<v::GUITextField *> fields = AddTextFieldPairRow(QVText(kVariable));
  mKindField = fields[0];
  mVariableField = fields[1];
  RefreshHeader();
  mVariableField->mEditEndedEvent.AddHandler(
      Handler(this, &QVParameterView::OnVariableNameCommitted));
  mKindField->SetEnabledRecursive(false);
  mKindField->SetTextAlignment({v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE});

  if (parameter != nullptr) {
    // The member pointers name virtual methods, so an override in a derived view is what gets
    // called. Derived views need no subscription of their own for these events.
    parameter->valueChanged.AddHandler(Handler(this, &QVParameterView::OnValueChanged));
    parameter->settingsChanged.AddHandler(Handler(this, &QVParameterView::OnSettingsChanged));
    parameter->uniformChanged.AddHandler(Handler(this, &QVParameterView::OnUniformChanged));
  }
  RefreshHeader();
}

// Controls are detached first, as they can outlive the view. Each handler removed from the
// parameter is rebuilt with the same target and method as the one added, so the two lists must be
// kept in step.
QVParameterView::~QVParameterView() {
  QVDetachControls(*this);
  if (QVParameter *parameter = mParameter.Get()) {
    parameter->valueChanged.RemoveHandler(Handler(this, &QVParameterView::OnValueChanged));
    parameter->settingsChanged.RemoveHandler(Handler(this, &QVParameterView::OnSettingsChanged));
    parameter->uniformChanged.RemoveHandler(Handler(this, &QVParameterView::OnUniformChanged));
  }
  mParameter.Set(nullptr);
}

bool QVParameterView::OnValueChanged(void *, v::VoidEventArg &) {
  return false;
}

bool QVParameterView::OnSettingsChanged(void *, v::VoidEventArg &) {
  return false;
}

bool QVParameterView::OnUniformChanged(void *, v::VoidEventArg &) {
  RefreshHeader();
  return false;
}

// The name goes to uniform 0, the one the header shows. Returning true stops delivery of the
// commit to further handlers.
bool QVParameterView::OnVariableNameCommitted(void *, v::VoidEventArg &) {
  if (QVParameter *parameter = mParameter.Get())
    parameter->SetVariableName(mVariableField->GetText(), 0);
  return true;
}

void QVParameterView::RefreshHeader() {
  const QVParameter *parameter = mParameter.Get();
  const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  // Without a uniform the row keeps its last texts rather than being blanked.
  if (uniform == nullptr)
    return;
  SetRowTextPair(QVText(kVariable), ShaderParameterTypeTitle(uniform->GetType()),
                 uniform->GetName());
}

glm::vec4 QVParameterView::ReadFloat4() const {
  glm::vec4 values(0.0f);
  const QVParameter *parameter = mParameter.Get();
  // Copies raw bytes without converting, so the result makes sense for float uniforms. A Float 2
  // holds 8 bytes: x and y are filled, z and w stay 0. A matrix is cut off after 16 bytes.
  if (const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr)
    std::memcpy(&values[0], uniform->GetData(), std::min(sizeof(values), uniform->GetDataSize()));
  return values;
}

void QVParameterView::TagForMapping(v::GUIView &control, std::int8_t function,
                                    std::int32_t mode) const {
  // Converted to QVMappable before the address becomes an integer, since a base subobject can lie
  // at a different address than the whole object. Code that reads the tag must cast back to
  // QVMappable, not to QVParameter.
  const QVMappable *target = mParameter.Get();
  control.tags["tag_map_target"] =
      static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(target));
  control.tags["tag_map_function"] = static_cast<Poco::Int8>(function);
  // A negative mode, the default, leaves the mode tag unset.
  if (mode >= 0)
    control.tags["tag_map_mode"] = mode;
}

QVEditViewTexture2D *QVParameterView::AddTextureView(bool fileRow) {
  auto *view = new QVEditViewTexture2D(mParameter.Get());
  if (!fileRow)
    view->SetFileRowVisible(false);
  AddView(view);
  // Gives up the reference from new; the view tree keeps the child alive, so the caller gets a
  // borrowed pointer and must not release it.
  view->Release();
  return view;
}

// Walks the tree depth first and leaves `view` itself untouched. A control type without a branch
// here keeps its handlers, so a new kind of input control needs its own.
void QVDetachControls(v::GUIView &view) {
  for (v::GUIView *child : view.children) {
    if (auto *field = dynamic_cast<v::GUITextField *>(child)) {
      field->mEditEndedEvent.RemoveAllHandlers();
      field->mFocusGainedEvent.RemoveAllHandlers();
      field->mFocusLostEvent.RemoveAllHandlers();
    } else if (auto *popup = dynamic_cast<v::GUIPopup *>(child)) {
      popup->selectionChangedEvent.RemoveAllHandlers();
    } else if (auto *button = dynamic_cast<v::GUIButton *>(child)) {
      button->clickedEvent.RemoveAllHandlers();
    } else if (auto *box = dynamic_cast<v::GUICheckbox *>(child)) {
      box->toggledEvent.RemoveAllHandlers();
    } else if (auto *slider = dynamic_cast<v::GUISlider *>(child)) {
      slider->valueChangedEvent.RemoveAllHandlers();
    } else if (auto *chooser = dynamic_cast<v::GUIColorChooser *>(child)) {
      chooser->colorChangedEvent.RemoveAllHandlers();
    } else if (auto *stepper = dynamic_cast<v::GUIStepper<int> *>(child)) {
      stepper->mValueChangedEvent.RemoveAllHandlers();
    } else if (auto *real = dynamic_cast<v::GUIStepper<double> *>(child)) {
      real->mValueChangedEvent.RemoveAllHandlers();
    }
    // Stands outside the chain so that controls nested inside a matched control are reached too.
    QVDetachControls(*child);
  }
}

// The text depends on the type alone; an unlisted value gives an empty title.
std::string ShaderParameterTypeTitle(v::ShaderParameterType type) {
  switch (type) {
  case v::ShaderParameterType::Int1:
    return "Integer";
  case v::ShaderParameterType::Int2:
    return "Integer 2";
  case v::ShaderParameterType::Int3:
    return "Integer 3";
  case v::ShaderParameterType::Int4:
    return "Integer 4";
  case v::ShaderParameterType::Float1:
    return "Float";
  case v::ShaderParameterType::Float2:
    return "Float 2";
  case v::ShaderParameterType::Float3:
    return "Float 3";
  case v::ShaderParameterType::Float4:
    return "Float 4";
  case v::ShaderParameterType::FloatMat22:
    return "Float 2x2";
  case v::ShaderParameterType::FloatMat33:
    return "Float 3x3";
  case v::ShaderParameterType::FloatMat44:
    return "Float 4x4";
  case v::ShaderParameterType::Sampler:
    return "Sampler";
  case v::ShaderParameterType::Image:
    return "Image";
  default:
    return {};
  }
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The same holds for the two lists below.
const std::vector<std::string> &QVComponentLabels() {
  static const std::vector<std::string> labels{"X", "Y", "Z", "W"};
  return labels;
}

const std::vector<std::string> &QVGamePadNumbers() {
  static const std::vector<std::string> numbers{"1", "2", "3", "4"};
  return numbers;
}

const std::vector<std::string> &QVMIDIChannelTitles() {
  // The index equals the channel number: 0 is "Any", 1 is "1" and 16 is "16", 17 entries in all.
  // Inserting or reordering texts would break that match.
  static const std::vector<std::string> titles = [] {
    std::vector<std::string> list{"Any"};
    for (int channel = 1; channel <= 16; ++channel)
      list.push_back(std::to_string(channel));
    return list;
  }();
  return titles;
}
