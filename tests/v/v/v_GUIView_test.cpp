#include "v/v_GUIView.h"

#include <Poco/Exception.h>

#include <gmock/gmock.h>

#include <vector>

using ::testing::ElementsAre;

namespace {

TEST(GUIView, FindsTaggedDescendantsDepthFirstButNeverItself) {
  auto *root = new v::GUIView;
  auto *a = new v::GUIView;
  auto *a1 = new v::GUIView;
  auto *b = new v::GUIView;
  root->tags["t"] = true;
  a->tags["t"] = 0; // any value tags
  a1->tags["t"] = true;
  b->tags["t"] = true;
  a->AddView(a1);
  root->AddView(a);
  root->AddView(b);
  for (v::GUIView *view : {a, a1, b}) {
    view->Release();
  }
  std::vector<v::GUIView *> found;
  root->FindViewsWithTag(found, "t");
  EXPECT_THAT(found, ElementsAre(a, a1, b));
  found.clear();
  root->FindViewsWithTag(found, "other");
  EXPECT_TRUE(found.empty());
  root->Release();
}

TEST(GUIView, AddingAViewThatHasAParentIsRefused) {
  auto *first = new v::GUIView;
  auto *second = new v::GUIView;
  auto *child = new v::GUIView;
  first->AddView(child);
  second->AddView(child);
  EXPECT_EQ(child->GetParent(), first);
  EXPECT_TRUE(second->GetChildren().empty());
  EXPECT_EQ(child->GetReferenceCount(), 2);
  first->RemoveView(child);
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_EQ(child->GetReferenceCount(), 1);
  child->Release();
  first->Release();
  second->Release();
}

TEST(GUIView, FlagsStartAtTheirDefaultsAndRefuseUnknownBits) {
  v::GUIView *view = new v::GUIView;
  EXPECT_EQ(view->GetFlags(), 0x24803u);
  view->SetFlag(v::GUIViewFlag::DrawHighlight, true);
  EXPECT_TRUE(view->GetFlag(v::GUIViewFlag::DrawHighlight));
  view->SetFlag(v::GUIViewFlag::Visible, false);
  EXPECT_EQ(view->GetFlags(), 0x24842u);
  EXPECT_THROW(view->SetFlag(18, true), Poco::RangeException);
  EXPECT_EQ(view->GetFlags(), 0x24842u);
  view->Release();
}

} // namespace
