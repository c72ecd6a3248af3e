#pragma once

#include "v/v_Updateable.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace v {

class GUIView;

// One animation of a view's frame. Times are milliseconds of the framework
// clock (GetElapsedMilliseconds); rectangles are {x, y, width, height}.
struct GUIAnimation {
  double startTime = 0.0;
  double duration = 0.0;
  glm::vec4 target{0.0f};
  glm::vec4 start{0.0f};
  // (start value, target value, progress 0..1) -> value, per component;
  // none interpolates linearly.
  std::function<float(float, float, float)> interpolate;
  // Run once when the animation finishes or is replaced.
  std::function<void()> completion;
};

// Moves and resizes views smoothly: once per main-loop pass (as an
// updateable of the application) each animated view gets the frame its
// interpolation gives for the time elapsed; the first pass at or after the
// end sets the target exactly and runs the completion. At most one animation
// per view; the animator holds no reference to the view, and a view that is
// destroyed while animating is finished by its destructor
// (FinishForDestroyedView). Main thread only.
class GUIAnimator : public Updateable {
public:
  // The process-wide animator, made on first use; every call registers it
  // with the application's updateables (a second registration is ignored).
  static GUIAnimator &Instance();

  // Starts animating the view; an animation it already has is finished
  // first (frame set to its target, its completion run). The frame is not
  // touched before the next Update. A view whose destructor is running is
  // refused.
  void Animate(GUIView *view, const GUIAnimation &animation);
  // Advances every animation to the framework clock's now. A duration of 0
  // (or less) finishes at the first update. Completions run after all frames
  // were set, in the order the animations finished; a completion may start a
  // new animation of its own view.
  void Update() override;

  // Ends the view's animation now, as its time running out would: the
  // target frame, then the completion. Nothing when the view is not
  // animating. For owners about to change what a completion touches.
  void Finish(GUIView *view);

  bool IsAnimating(const GUIView *view) const;
  std::size_t GetAnimationCount() const { return animations.size(); }

  // The view's destructor: sets the target frame, runs the completion and
  // removes the entry. Does nothing when no animator exists.
  static void FinishForDestroyedView(GUIView *view);

private:
  GUIAnimator() = default;

  std::unordered_map<GUIView *, GUIAnimation> animations;
  // Reused by Update so that a pass allocates only while the lists grow.
  std::vector<GUIView *> visiting_;
  std::vector<std::function<void()>> completions_;
  // The view whose destructor is running a completion.
  const GUIView *dying_ = nullptr;
};

} // namespace v
