#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {
class GUITextField;
}

class QVEditViewTexture2D;
class QVParameter;

// The editor of one parameter, the content of its panel in a parameter
// list. Every kind's view derives from it and adds its rows below the
// header row "Variable": the title of the first uniform's value type
// ("value", read-only) beside the editable variable name ("value2").
//
// The view follows its parameter through a weak link and turns the
// parameter's three events into the three virtual handlers below; a
// kind's view overrides them and refreshes its rows there, and only there,
// so what the user sees always comes from the model. The name field commits
// its text to QVParameter::SetVariableName as typed (no trimming, no check);
// an unchanged name fires nothing.
//
// From construction to destruction the view is subscribed to the
// parameter's value-changed, settings-changed and uniform events; the
// destructor unsubscribes in that order, through the link only, so a
// parameter that died first leaves nothing to remove. Main thread only.
class QVParameterView : public v::GUIView {
public:
  // The view that fits the parameter's kind, with one reference for the
  // caller. Kinds without a view of their own, and uniforms of a type no
  // value view shows, get this base view: the header row only.
  static QVParameterView *Create(QVParameter *parameter);

  explicit QVParameterView(QVParameter *parameter);
  ~QVParameterView() override;

  // The parameter's events; each returns whether delivery stops here. The
  // first two do nothing in the base; the third refreshes the header row.
  virtual bool OnValueChanged(void *sender, v::VoidEventArg &arg);
  virtual bool OnSettingsChanged(void *sender, v::VoidEventArg &arg);
  virtual bool OnUniformChanged(void *sender, v::VoidEventArg &arg);
  // The name field's commit.
  bool OnVariableNameCommitted(void *sender, v::VoidEventArg &arg);

  // The parameter shown; none once it is gone.
  QVParameter *GetParameter() const { return mParameter.Get(); }

  v::Link<QVParameter> mParameter;
  // Children of the header row, held by the tree.
  v::GUITextField *mVariableField = nullptr; // "value2"
  v::GUITextField *mKindField = nullptr;     // "value", disabled

protected:
  // The first four floats of the first uniform (zero where it holds fewer,
  // and without a parameter).
  glm::vec4 ReadFloat4() const;
  // Marks a control for the mapping engine's learn mode: picked there, it
  // binds the next input to this parameter's function, in `mode` when one
  // is given (a QVMappingMode; 1 toggles).
  void TagForMapping(v::GUIView &control, std::int8_t function, std::int32_t mode = -1) const;
  // Appends the texture edit view of the parameter as the last child;
  // without `fileRow` its "File" row is hidden (a texture that does not
  // come from a file).
  QVEditViewTexture2D *AddTextureView(bool fileRow);

private:
  // Type title and variable name of the first uniform into the header row.
  void RefreshHeader();
};

// Takes every handler off the input events of the controls below `view`
// (text fields, popups, buttons, check boxes, sliders, colour choosers,
// steppers). A composite
// view calls it as it goes: a control can outlive it (the GUI keeps the
// focused field, the owner of an open popup, a captured button), and its
// next commit, pick or click must not reach the view that is gone.
void QVDetachControls(v::GUIView &view);

// The title a view shows for a uniform's value type: "Integer", "Integer
// 2".."4", "Float", "Float 2".."4", "Float 2x2", "Float 3x3", "Float 4x4",
// "Sampler", "Image"; empty for any other value.
std::string ShaderParameterTypeTitle(v::ShaderParameterType type);

// Texts several parameter views share; not localised.
// "X", "Y", "Z", "W": the component labels of the vector views.
const std::vector<std::string> &QVComponentLabels();
// "1" to "4": the game pads.
const std::vector<std::string> &QVGamePadNumbers();
// "Any", then "1" to "16": the MIDI channels.
const std::vector<std::string> &QVMIDIChannelTitles();
