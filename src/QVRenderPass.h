#pragma once

#include "QVPass.h"

#include "v/v_Link.h"

#include <cstdint>
#include <string>

// A pass that draws with a vertex, tessellation, geometry and fragment
// program. Its five stages are copies of the application's template shaders
// under ids of their own: the document's first pass (the master) gets the
// animated fragment template, later passes the one that shows the previous
// pass. Vertex and fragment stages start enabled, the three others disabled,
// and the fragment stage is selected.
class QVRenderPass : public QVPass, public v::LinkTarget<QVRenderPass> {
public:
  QVRenderPass(QVDocument *document, bool master);
  ~QVRenderPass() override;

  // The shader templates new passes copy.
  static const char *GetTemplateId(int stageType, bool master);
  // Mapping functions of the stage operations: 3..7 select the stage types
  // 0..4, 8..10 enable the stage types 1..3; -1 otherwise.
  static QVMappableFunction SelectStageFunction(int stageType);
  static QVMappableFunction EnableStageFunction(int stageType);

  // "Render Pass" and the pass name.
  std::string GetMappableName() const override;
  std::string GetMappableFunctionName(const QVMappableFunction &function) const override;
  void SetMappableValue(QVMappableFunction function, float value) override;
  glm::vec4 GetMappableValue(QVMappableFunction function) const override;

  // Updates the pass's parameters and stages.
  void Render(v::RenderContext &context) override;

  bool IsMaster() const { return master_; }

private:
  bool master_;
};
