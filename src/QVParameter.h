#pragma once

#include "QVMappable.h"
#include "QVParameterKind.h"

#include "v/v_Event.h"
#include "v/v_Link.h"
#include "v/v_ShaderParameters.h"
#include "v/v_ShaderTypes.h"
#include "v/v_VarMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {
class Texture;
}

// A named shader input of a project. It owns its uniform values (index 0 is
// the value; the uniform's name is the variable name the shader declares) and
// lives in exactly one list: the document's, a pass's or a shader stage's,
// whose owner calls Update once a frame and copies the dirty uniforms into
// its stages.
//
// Events are fired with the parameter as sender:
// - valueChanged after a write left a uniform dirty (the dirty flag decides,
//   not a comparison of the parameter's own);
// - settingsChanged when a kind-specific setting really changed;
// - uniformChanged when a uniform was replaced by another name or type.
// No setter marks the document modified: the document compares its project
// text instead.
class QVParameter : public QVMappable, public v::LinkTarget<QVParameter> {
public:
  // The first uniform starts zero-filled and dirty, so its value reaches the
  // stages in the first frame the parameter is in a list.
  QVParameter(const std::string &displayName, const std::string &variableName,
              QVParameterKind::Type kind, v::ShaderParameterType valueType);
  ~QVParameter() override;

  std::string GetMappableName() const override;

  // The per-frame update; the base has nothing to compute.
  virtual void Update();

  const std::string &GetDisplayName() const { return displayName_; }
  QVParameterKind::Type GetKind() const { return kind_; }
  // The variable name: the name of the first uniform.
  const std::string &GetVariableName() const;

  std::size_t GetUniformCount() const { return uniforms_.size(); }
  // The uniform at an index, or none past the end.
  v::ShaderParameter *GetUniform(std::size_t index = 0) const;

  // Links a texture to a uniform; fires valueChanged when that left the
  // uniform dirty. An index past the end does nothing.
  void SetTexture(v::Texture *texture, std::size_t index = 0);

  // Replace the uniform at an index by one with another name (keeping its
  // value or texture) or another value type (zero, keeping the name). Either
  // marks the current document's parameter layout dirty and fires
  // uniformChanged; the current name or type, or an index past the end, does
  // nothing.
  void SetVariableName(const std::string &name, std::size_t index = 0);
  void SetValueType(v::ShaderParameterType type, std::size_t index = 0);

  // Written directly by the loader and the views (no event).
  bool uiExpanded = true;
  v::VarMap properties;

  v::Event<v::VoidEventArg> valueChanged;
  v::Event<v::VoidEventArg> settingsChanged;
  v::Event<v::VoidEventArg> uniformChanged;

protected:
  // Fires valueChanged when the uniform at the index is dirty.
  void NotifyIfDirty(std::size_t index = 0);

  // The texture kinds are built on the texture parameter's constructor and
  // set their own kind right after.
  QVParameterKind::Type kind_;
  std::vector<std::unique_ptr<v::ShaderParameter>> uniforms_;

private:
  std::string displayName_;
};
