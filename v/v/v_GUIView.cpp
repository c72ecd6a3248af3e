#include "v/v_GUIView.h"

#include "v/v_Log.h"

#include <Poco/Exception.h>

#include <algorithm>

namespace v {

GUIView::GUIView() = default;

GUIView::~GUIView() {
  RemoveAllViews();
}

void GUIView::SetFlag(int flag, bool on) {
  if (flag < 0 || flag >= GUIViewFlag::COUNT) {
    throw Poco::RangeException("GUIView flag", std::to_string(flag));
  }
  const std::uint32_t bit = 1u << flag;
  flags_ = on ? (flags_ | bit) : (flags_ & ~bit);
}

bool GUIView::GetFlag(int flag) const {
  return flag >= 0 && flag < GUIViewFlag::COUNT && (flags_ & (1u << flag)) != 0;
}

void GUIView::AddView(GUIView *child) {
  if (!child) {
    return;
  }
  if (child->parent_) {
    poco_debug(GetFrameworkLogger(), "v::GUIView::AddView: Adding view that already has parent");
    return;
  }
  children_.push_back(child);
  child->Retain();
  child->parent_ = this;
}

void GUIView::RemoveView(GUIView *child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) {
    return;
  }
  children_.erase(it);
  child->parent_ = nullptr;
  child->Release();
}

void GUIView::RemoveAllViews() {
  std::vector<GUIView *> children;
  children.swap(children_);
  for (GUIView *child : children) {
    child->parent_ = nullptr;
    child->Release();
  }
}

void GUIView::FindViewsWithTag(std::vector<GUIView *> &views, const std::string &tag) const {
  for (GUIView *child : children_) {
    if (child->tags.Contains(tag)) {
      views.push_back(child);
    }
    child->FindViewsWithTag(views, tag);
  }
}

} // namespace v
