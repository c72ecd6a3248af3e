#pragma once

#include "QVBuiltInResources.h"
#include "QVPass.h"

#include "v/v_Link.h"
#include "v/v_RenderState.h"

#include <array>
#include <cstdint>

// A pass that runs one compute shader a frame over a grid of work groups.
// Its only stage is the compute stage, a copy of the application's compute
// template under an id of its own. It offers no mappable functions.
//
// The local work-group size reaches the shader as text (the application
// defines LOCAL_SIZE_X, _Y and _Z before compiling an edited compute stage);
// the dispatch itself uses only the group counts. Neither setter marks the
// document modified.
class QVComputePass : public QVPass, public v::LinkTarget<QVComputePass> {
public:
  static constexpr const char *kTemplateId = QVBuiltInResources::kCompute;

  explicit QVComputePass(QVDocument *document);
  ~QVComputePass() override;

  // Updates the pass's parameters and its stage, fills the document's
  // previous-frame texture when the stage's value set holds it, then asks
  // the context to dispatch the stage's current value set. Back-ends without compute
  // shaders do nothing; those that have them make the shader's writes
  // visible to the draws and copies that follow.
  void Render(v::RenderContext &context) override;

  // Nothing when all three equal the stored values; otherwise stores them
  // and fires the event. A group count past the default device's limit on
  // its axis is cut to it, with one warning.
  void SetGroups(std::uint32_t x, std::uint32_t y, std::uint32_t z);
  void SetThreads(std::uint32_t x, std::uint32_t y, std::uint32_t z);

  const std::array<std::uint32_t, 3> &GetGroups() const { return dispatch_.groups; }
  const std::array<std::uint32_t, 3> &GetThreads() const { return dispatch_.localSize; }
  // What the last Render handed to the context.
  const v::DispatchState &GetDispatchState() const { return dispatch_; }

  v::Event<v::VoidEventArg> groupsChanged;
  v::Event<v::VoidEventArg> threadsChanged;

private:
  v::DispatchState dispatch_;
};
