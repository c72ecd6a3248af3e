#pragma once

#include "QVParameter.h"

#include "v/v_Link.h"

#include <string>

class QVDocument;
class QVRenderPass;

// The output size in pixels (uniform FLOAT2): the render-target size of a
// linked render pass, or the document's size while none is linked (also
// after the linked pass died).
class QVParameterFrameResolution : public QVParameter {
public:
  QVParameterFrameResolution(const std::string &displayName, const std::string &variableName,
                             QVDocument *document);
  ~QVParameterFrameResolution() override;

  QVDocument *GetDocument() const { return document_; }
  QVRenderPass *GetRenderPass() const { return renderPass_.Get(); }
  // Links a pass (or none); a new link fires settingsChanged, and so does a
  // rename of the linked pass.
  void SetRenderPass(QVRenderPass *pass);

  void Update() override;

private:
  bool OnPassNameChanged(void *sender, v::VoidEventArg &);

  QVDocument *document_; // not owned: the document owns the parameter
  v::Link<QVRenderPass> renderPass_;
};
