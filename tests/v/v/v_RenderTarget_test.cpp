/*
 * Checks how a render target keeps its colour and depth attachments, derives its size from them
 * and reports its own destruction. The fixture creates textures through the resource registry and
 * owns the texture objects itself, since deleting a target leaves them alive. The tests run
 * against the fake device of the base fixture, whose factory holds the list of release calls, so
 * that list can still be read after the device is gone.
 */
#include "v/v_RenderTarget.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"
#include "v_RenderTestSupport.h"

#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using rdtest::Call;
using v::RenderTarget;
using v::Texture2D;

class RenderTargets : public rdtest::WithFakeDevice {
protected:
  void TearDown() override {
    // Teardown runs from the dependents to what they were built on: texture objects, then their
    // resources, then the device in the base class.
    textures_.clear();
    for (const auto &id : ids_) {
      v::Resources::GetInstance().RemoveResource(id);
    }
    rdtest::WithFakeDevice::TearDown();
  }
  // A texture of that size, kept until the end of the test.
  Texture2D *Sized(int width, int height) {
    // The id ends in the number of ids handed out so far: "target.0", then "target.1". They have
    // to differ, because the registry finds and removes resources by id.
    const std::string id = "target." + std::to_string(ids_.size());
    ids_.push_back(id);
    auto *resource = v::Resources::GetInstance().CreateTextureResource(
        id, 0, v::TextureFormat::RGBA8, width, height, 4, 0, false, 0);
    textures_.push_back(std::make_unique<Texture2D>(resource));
    return textures_.back().get();
  }

  qvtest::TempHome home;
  std::vector<std::string> ids_;
  std::vector<std::unique_ptr<Texture2D>> textures_;
};

TEST_F(RenderTargets, AFreshTargetIsEmpty) {
  RenderTarget target;
  EXPECT_FALSE(target.HasColorAttachments());
  EXPECT_FALSE(target.HasDepthAttachment());
  EXPECT_EQ(target.GetSize(), (RenderTarget::Size{0, 0}));
  for (int slot = 0; slot < RenderTarget::kColorSlotCount; ++slot) {
    EXPECT_EQ(target.GetColorAttachment(slot), nullptr);
    EXPECT_FALSE(target.GetColorAttachmentFlag(slot));
  }
  EXPECT_EQ(target.GetDepthAttachment(), nullptr);
}

TEST_F(RenderTargets, SizeIsTheAreaCommonToAllAttachments) {
  struct Attachment {
    int slot; // -1 for depth
    int width, height;
  };
  // Width and height are minimised separately, so the result may match no attachment: 800x600 with
  // 640x700 gives 640x600.
  const struct {
    const char *name;
    std::vector<Attachment> attachments;
    RenderTarget::Size size;
  } cases[] = {
      {"crossed colours", {{0, 512, 256}, {3, 256, 512}}, {256, 256}},
      {"depth only", {{-1, 640, 480}}, {640, 480}},
      {"depth smaller", {{0, 800, 600}, {-1, 640, 700}}, {640, 600}},
      {"last slot", {{15, 32, 16}}, {32, 16}},
      {"resource gone", {{0, 0, 0}, {1, 64, 64}}, {0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RenderTarget target;
    for (const auto &a : c.attachments) {
      // Width 0 marks a texture without a resource. It counts as 0x0 and pulls the 64x64 one
      // beside it down to 0x0. Sized() does not make it, so it is handed to textures_ here to be
      // freed.
      Texture2D *t = a.width ? Sized(a.width, a.height) : new Texture2D(nullptr);
      if (!a.width) {
        textures_.emplace_back(t);
      }
      if (a.slot < 0) {
        target.SetDepthAttachment(t);
      } else {
        target.SetColorAttachment(a.slot, t, true);
      }
    }
    EXPECT_EQ(target.GetSize(), c.size);
  }
}

TEST_F(RenderTargets, SlotsKeepTheirTextureAndDrawFlagApart) {
  RenderTarget target;
  Texture2D *a = Sized(100, 50);
  Texture2D *b = Sized(80, 90);
  target.SetColorAttachment(2, a, false);
  EXPECT_EQ(target.GetColorAttachment(2), a);
  EXPECT_FALSE(target.GetColorAttachmentFlag(2));
  EXPECT_TRUE(target.HasColorAttachments());
  EXPECT_EQ(target.GetSize(), (RenderTarget::Size{100, 50})) << "counts without drawing";

  target.SetColorAttachment(5, b, true);
  target.SetColorAttachmentFlag(2, true);
  EXPECT_TRUE(target.GetColorAttachmentFlag(2));
  target.SetColorAttachmentFlags(false);
  EXPECT_FALSE(target.GetColorAttachmentFlag(5));
  EXPECT_EQ(target.GetColorAttachment(5), b);
  target.SetColorAttachmentFlags(true);
  EXPECT_TRUE(target.GetColorAttachmentFlag(0)) << "empty slots too";

  // The other slots still have the draw flag set by the call above, so this also shows that a flag
  // without a texture is no attachment.
  target.SetColorAttachment(2, nullptr, false);
  target.SetColorAttachment(5, nullptr, false);
  EXPECT_FALSE(target.HasColorAttachments());
  target.SetDepthAttachment(a);
  EXPECT_TRUE(target.HasDepthAttachment());
  target.SetDepthAttachment(nullptr);
  EXPECT_FALSE(target.HasDepthAttachment());
}

TEST_F(RenderTargets, SlotsOutsideTheSixteenAreRefused) {
  qvtest::LogCapture::Get().Clear();
  RenderTarget target;
  Texture2D *a = Sized(4, 4);
  // The values next to both ends of the range 0 to 15, and one far outside. Setters leave the
  // target unchanged and getters answer null or false.
  for (int slot : {-1, 16, 1000}) {
    target.SetColorAttachment(slot, a, true);
    target.SetColorAttachmentFlag(slot, true);
    EXPECT_EQ(target.GetColorAttachment(slot), nullptr);
    EXPECT_FALSE(target.GetColorAttachmentFlag(slot));
  }
  EXPECT_FALSE(target.HasColorAttachments());
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Colour slot 16 is not in 0 to 15"));
}

TEST_F(RenderTargets, DestroyedTargetsTellTheDefaultDeviceOnly) {
  Texture2D *a = Sized(4, 4);
  auto *target = new RenderTarget;
  target->SetColorAttachment(0, a, true);
  factory.calls.clear();
  delete target;
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseRenderTarget", target}}));
  EXPECT_EQ(a->GetWidth(), 4) << "the attachment lives on";

  auto *late = new RenderTarget;
  // From here on the fixture's device pointer dangles. Calls recorded while the device goes down
  // are cleared, so a release sent by the late target would stand out.
  v::RenderDevice::DestroyDefaultRenderDevice();
  factory.calls.clear();
  delete late;
  EXPECT_TRUE(factory.calls.empty());
}

} // namespace
