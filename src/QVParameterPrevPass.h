#pragma once

#include "QVParameterTexture2D.h"

#include "v/v_Link.h"

#include <string>

class QVDocument;
class QVRenderPass;

// The output of a linked render pass: its colour texture, or its depth
// texture when the attachment flag is cleared. Without a linked pass (also
// after it died) the uniform keeps its texture.
class QVParameterPrevPass : public QVParameterTexture2D {
public:
  QVParameterPrevPass(const std::string &displayName, const std::string &variableName,
                      QVDocument *document);
  ~QVParameterPrevPass() override;

  QVDocument *GetDocument() const { return document_; }
  QVRenderPass *GetRenderPass() const { return renderPass_.Get(); }
  // Links a pass (or none); a new link fires settingsChanged, and so does a
  // rename of the linked pass.
  void SetRenderPass(QVRenderPass *pass);
  bool GetAttachment() const { return attachment_; }
  // True samples the colour texture, false the depth texture.
  void SetAttachment(bool color);

  void Update() override;

private:
  bool OnPassNameChanged(void *sender, v::VoidEventArg &);

  QVDocument *document_; // not owned: the document owns the parameter
  v::Link<QVRenderPass> renderPass_;
  bool attachment_ = true;
};
