#include "v/v_GUIAnimator.h"

#include "v/v_App.h"
#include "v/v_GUIView.h"
#include "v/v_Log.h"
#include "v/v_Time.h"

#include <atomic>
#include <mutex>

namespace v {

namespace {

std::atomic<GUIAnimator *> gAnimator{nullptr};

} // namespace

GUIAnimator &GUIAnimator::Instance() {
  static GUIAnimator *animator = [] {
    // Never destroyed: views destroyed during exit still ask it.
    auto *made = new GUIAnimator;
    gAnimator.store(made, std::memory_order_release);
    return made;
  }();
  if (App *app = App::GetInstance())
    app->AddUpdateable(animator);
  return *animator;
}

bool GUIAnimator::IsAnimating(const GUIView *view) const {
  return animations.count(const_cast<GUIView *>(view)) != 0;
}

void GUIAnimator::Animate(GUIView *view, const GUIAnimation &animation) {
  if (!view)
    return;
  if (view == dying_) {
    poco_debug(Log::GetLogger("v.GUI"), "GUIAnimator: a view being destroyed is not animated");
    return;
  }
  Finish(view);
  animations[view] = animation;
}

void GUIAnimator::Finish(GUIView *view) {
  auto it = animations.find(view);
  if (it == animations.end())
    return;
  const GUIAnimation finished = std::move(it->second);
  animations.erase(it);
  view->SetFrame(finished.target);
  if (finished.completion)
    finished.completion();
}

void GUIAnimator::Update() {
  const double now = GetElapsedMilliseconds();
  visiting_.clear();
  completions_.clear();
  for (auto &[view, animation] : animations)
    visiting_.push_back(view);

  for (GUIView *view : visiting_) {
    // A frame handler may have finished, replaced or destroyed a view seen
    // earlier in this pass.
    auto it = animations.find(view);
    if (it == animations.end())
      continue;
    const GUIAnimation &a = it->second;
    const double t = a.duration > 0.0 ? (now - a.startTime) / a.duration : 1.0;
    if (t >= 1.0) {
      // Removed before its frame is set, so a frame handler that animates
      // the view again starts a new entry that stays.
      GUIAnimation done = std::move(it->second);
      animations.erase(it);
      completions_.push_back(std::move(done.completion));
      view->SetFrame(done.target);
      continue;
    }
    const auto progress = static_cast<float>(t);
    glm::vec4 next;
    for (int c = 0; c < 4; ++c)
      next[c] = a.interpolate ? a.interpolate(a.start[c], a.target[c], progress)
                              : a.start[c] + (a.target[c] - a.start[c]) * progress;
    view->SetFrame(next);
  }

  // Moved out first: a completion may start animations and so run a nested
  // pass that reuses the list.
  std::vector<std::function<void()>> run;
  run.swap(completions_);
  for (const auto &completion : run) {
    if (completion)
      completion();
  }
  run.clear();
  if (completions_.empty())
    completions_.swap(run);
}

void GUIAnimator::FinishForDestroyedView(GUIView *view) {
  GUIAnimator *animator = gAnimator.load(std::memory_order_acquire);
  if (!animator)
    return;
  auto it = animator->animations.find(view);
  if (it == animator->animations.end())
    return;
  const GUIAnimation finished = std::move(it->second);
  animator->animations.erase(it);
  view->SetFrame(finished.target);
  if (finished.completion) {
    const GUIView *outer = animator->dying_;
    animator->dying_ = view;
    finished.completion();
    animator->dying_ = outer;
  }
}

} // namespace v
