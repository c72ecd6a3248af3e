/*
 * Builds a pass around one compute stage and dispatches it. The constructor creates the stage and
 * its shader resource, the two setters store counts in dispatch_, and Render hands that same state
 * to the context. dispatch_.parameters is borrowed from the stage, so Render fetches it again
 * before each dispatch. The setters store and notify; they do not dispatch.
 */
#include "QVComputePass.h"

#include "QVDocument.h"
#include "QVShaderStage.h"

#include "v/v_Log.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"

#include <Poco/Format.h>

#include <algorithm>

QVComputePass::QVComputePass(QVDocument *document) : QVPass(COMPUTE, document) {
  v::Resources &resources = v::Resources::GetInstance();
  const std::string stageId = std::string(kTemplateId) + "." + GetId();
  if (resources.GetShaderResource(kTemplateId)) {
    // The resource id is the template id, a dot and the pass id, so this pass's shader can be
    // edited without touching the template it was copied from.
    resources.CopyShaderResource(kTemplateId, stageId);
  } else {
    // Without the built-in template the stage still exists, with an empty
    // compute shader the user can fill.
    poco_error(v::Log::GetLogger("qv.QVComputePass"),
               Poco::format("Shader template '%s' is missing!", std::string(kTemplateId)));
    resources.CreateShaderResource(stageId, v::ShaderResourceType::Compute);
  }
  auto *stage = new QVShaderStage(document, this, resources.CreateShaderParameters(stageId));
  if (resources.GetShaderResource(kTemplateId))
    stage->builtInId = kTemplateId;
  SetShaderStage(v::ShaderStage::Compute, stage);
  selectedStage_ = v::ShaderStage::Compute;
  dispatch_.parameters = stage->GetShaderParameters();
}

QVComputePass::~QVComputePass() = default;

void QVComputePass::Render(v::RenderContext &context) {
  // Comes before the value set is fetched: an update that rebuilt the declarations would leave a
  // pointer taken earlier stale.
  Update();
  // The stage replaces its value set whenever the declarations are rebuilt.
  QVShaderStage *stage = GetShaderStage(v::ShaderStage::Compute);
  dispatch_.parameters = stage ? stage->GetShaderParameters() : nullptr;
  // A dispatch that holds the document's previous frame gets it filled
  // first, whether the shader reads or writes it.
  QVDocument *document = GetDocument();
  v::Texture2D *previousFrame = document ? document->FindPreviousFrameTexture() : nullptr;
  if (previousFrame && dispatch_.parameters && dispatch_.parameters->HoldsTexture(*previousFrame)) {
    document->FillPreviousFrame();
  }
  context.Dispatch(dispatch_);
}

void QVComputePass::SetGroups(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  // A project may ask for more groups than the device dispatches.
  if (const v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false)) {
    const std::int32_t *limits = device->GetCaps().MAX_COMPUTE_WORK_GROUP_COUNT;
    std::array<std::uint32_t, 3> counts{x, y, z};
    bool cut = false;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // A negative limit becomes 0 here instead of wrapping to a huge unsigned value, and 0 cuts
      // nothing. With a limit of 1000, a count of 1200 becomes 1000.
      const auto limit = static_cast<std::uint32_t>(std::max(limits[axis], 0));
      if (limit > 0 && counts[axis] > limit) {
        counts[axis] = limit;
        cut = true;
      }
    }
    if (cut) {
      poco_warning(v::Log::GetLogger("qv.QVComputePass"),
                   Poco::format("Work groups %?ux%?ux%?u are more than the device dispatches: "
                                "using %?ux%?ux%?u.",
                                x, y, z, counts[0], counts[1], counts[2]));
      x = counts[0];
      y = counts[1];
      z = counts[2];
    }
  }
  // Compared after the cut, so asking again for the same oversized count stores nothing and fires
  // no event.
  if (dispatch_.groups == std::array<std::uint32_t, 3>{x, y, z}) {
    return;
  }
  dispatch_.groups = {x, y, z};
  groupsChanged.Notify(this);
}

void QVComputePass::SetThreads(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  if (dispatch_.localSize == std::array<std::uint32_t, 3>{x, y, z}) {
    return;
  }
  dispatch_.localSize = {x, y, z};
  threadsChanged.Notify(this);
}
