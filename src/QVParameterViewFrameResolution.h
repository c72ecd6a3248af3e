#pragma once

#include "QVParameterViewPassChoice.h"

#include <string>

// The frame resolution: the pass whose target size it gives ("Project",
// the document's output size, or a render pass) and that size under
// "Resolution", as the shortest number texts.
class QVParameterViewFrameResolution : public QVParameterViewPassChoice {
public:
  // The parameter is a QVParameterFrameResolution.
  explicit QVParameterViewFrameResolution(QVParameter *parameter);
  ~QVParameterViewFrameResolution() override;

  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;

protected:
  QVRenderPass *GetLinkedPass() const override;
  void LinkPass(QVRenderPass *pass) override;

private:
  std::string width_; // reused by the refresh
  std::string height_;
};
