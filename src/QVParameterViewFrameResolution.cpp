/*
 * Adds the size rows to the pass chooser of the base class and tells that class how to read and
 * set the pass this parameter is linked to. The size shown comes from the parameter's value, its
 * first two floats being width and height.
 */
#include "QVParameterViewFrameResolution.h"

#include "QVParameterFrameResolution.h"
#include "QVStrings.h"

#include "v/v_Text.h"

namespace {

// A free function, because the base constructor needs the document before this object's own part
// exists.
QVDocument *DocumentOf(QVParameter *parameter) {
  auto *resolution = dynamic_cast<QVParameterFrameResolution *>(parameter);
  return resolution != nullptr ? resolution->GetDocument() : nullptr;
}

} // namespace

QVParameterViewFrameResolution::QVParameterViewFrameResolution(QVParameter *parameter)
    : QVParameterViewPassChoice(parameter, DocumentOf(parameter), QVText(kProject)) {
  AddLabelPairRow(QVText(kResolution));
  // Called from this constructor, where virtual calls already reach the overrides below; during
  // the base constructor they would not.
  FollowPasses();
  v::VoidEventArg none;
  OnValueChanged(parameter, none);
}

QVParameterViewFrameResolution::~QVParameterViewFrameResolution() = default;

bool QVParameterViewFrameResolution::OnValueChanged(void *, v::VoidEventArg &) {
  const glm::vec4 size = ReadFloat4();
  v::FloatToText(size.x, width_);
  v::FloatToText(size.y, height_);
  SetRowLabelPairText(QVText(kResolution), width_, height_);
  return false;
}

QVRenderPass *QVParameterViewFrameResolution::GetLinkedPass() const {
  const auto *resolution = dynamic_cast<const QVParameterFrameResolution *>(GetParameter());
  return resolution != nullptr ? resolution->GetRenderPass() : nullptr;
}

void QVParameterViewFrameResolution::LinkPass(QVRenderPass *pass) {
  if (auto *resolution = dynamic_cast<QVParameterFrameResolution *>(GetParameter()))
    resolution->SetRenderPass(pass);
}
