/*
 * Runs a ring of textures through its life on a fake device: building, stepping, resizing and
 * teardown. Make creates a ring with fixed options, and All turns the ring's backward lookup into
 * a list in creation order, which the tests compare with what GetCurrent, GetPrevious and GetAt
 * return after each Advance. All is right only while the ring stands at index 0, so it is called
 * before a ring is stepped. Teardown is checked through the calls that the fake device's factory
 * records.
 */
#include "v/v_TextureBuffer.h"

#include "qvtest_Env.h"
#include "v_RenderTestSupport.h"

#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <gtest/gtest.h>

#include <Poco/Format.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using rdtest::Call;
using v::Resources;
using v::Texture2D;
using v::TextureBuffer;
using v::TextureFormat;

Resources &R() {
  return Resources::GetInstance();
}

class TextureRing : public rdtest::WithFakeDevice {
protected:
  // The project's ring: usage 1, no kept pixels, flags 52.
  static std::unique_ptr<TextureBuffer> Make(std::uint64_t count,
                                             TextureBuffer::Size size = {64, 32, 4}) {
    return std::make_unique<TextureBuffer>(count, 0, TextureFormat::RGBA8, size, 1, false, 52);
  }
  // The textures in creation order, while the ring is at index 0.
  static std::vector<Texture2D *> All(const TextureBuffer &ring) {
    const std::uint64_t n = ring.GetCount();
    std::vector<Texture2D *> all;
    for (std::uint64_t i = 0; i < n; ++i) {
      // GetAt counts steps back from the current texture, so at index 0 slot i lies n - i steps
      // back: with n = 3, slot 1 is GetAt(2) and slot 2 is GetAt(1).
      all.push_back(ring.GetAt((n - i) % n));
    }
    return all;
  }
  qvtest::TempHome home;
};

TEST_F(TextureRing, AdvanceWrapsAndPreviousTrailsByOne) {
  for (std::uint64_t n : {1u, 2u, 3u}) {
    SCOPED_TRACE(n);
    auto ring = Make(n);
    const std::vector<Texture2D *> slots = All(*ring);
    EXPECT_EQ(std::set<Texture2D *>(slots.begin(), slots.end()).size(), n) << "distinct";
    // Goes twice round and one step more, so the wrap to 0 is seen twice: n = 3 gives the indices
    // 0, 1, 2, 0, 1, 2, 0.
    for (std::uint64_t step = 0; step < 2 * n + 1; ++step) {
      const std::uint64_t index = step % n;
      EXPECT_EQ(ring->GetIndex(), index);
      EXPECT_EQ(ring->GetCurrent(), slots[index]);
      // Adding n first keeps the unsigned value from going below zero: index 0 of 3 gives slot 2,
      // and a ring of one is its own previous.
      EXPECT_EQ(ring->GetPrevious(), slots[(index + n - 1) % n]);
      EXPECT_EQ(ring->GetAt(0), ring->GetCurrent());
      EXPECT_EQ(ring->GetAt(n), ring->GetCurrent()) << "n of N or more gives the current";
      EXPECT_EQ(ring->GetAt(n + 5), ring->GetCurrent());
      if (n == 3) {
        EXPECT_EQ(ring->GetAt(2), slots[(index + 1) % 3]);
      }
      ring->Advance();
    }
  }
}

TEST_F(TextureRing, TexturesSitOnResourcesNamedAfterTheRing) {
  auto ring = Make(2);
  auto other = Make(2);
  const std::string prefix =
      Poco::format("TextureBuffer.%016LX.",
                   static_cast<Poco::UInt64>(reinterpret_cast<std::uintptr_t>(ring.get())));
  Texture2D *first = ring->GetCurrent();
  Texture2D *second = ring->GetPrevious();
  ASSERT_NE(first->GetResource(), nullptr);
  ASSERT_NE(second->GetResource(), nullptr);
  EXPECT_EQ(first->GetResource()->GetId(), prefix + "0");
  EXPECT_EQ(second->GetResource()->GetId(), prefix + "1");
  EXPECT_NE(other->GetCurrent()->GetResource()->GetId(), first->GetResource()->GetId());

  const v::TextureResource *r = first->GetResource();
  EXPECT_EQ(r->GetWidth(), 64);
  EXPECT_EQ(r->GetHeight(), 32);
  EXPECT_EQ(r->GetDepth(), 4);
  EXPECT_EQ(r->GetFormat(), TextureFormat::RGBA8);
  EXPECT_EQ(r->GetUsage(), 1);
  EXPECT_FALSE(r->GetKeepData());
  EXPECT_EQ(r->GetFlags(), 52u);
}

TEST_F(TextureRing, DestroyingTheRingRemovesItsResources) {
  auto ring = Make(3);
  std::vector<v::TextureResource *> resources;
  std::vector<std::string> ids;
  for (Texture2D *t : All(*ring)) {
    resources.push_back(t->GetResource());
    ids.push_back(t->GetResource()->GetId());
  }
  // One resource went away early; the ring copes.
  R().RemoveResource(ids[1]);
  // Drops the calls made so far, the early removal's among them, so that only what the ring's
  // destructor releases is compared below.
  factory.calls.clear();
  ring.reset();
  for (const auto &id : ids) {
    EXPECT_FALSE(R().HasResource(id)) << id;
  }
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseTexture", resources[0]},
                                              {"ReleaseTexture", resources[2]}}));
}

TEST_F(TextureRing, SetSizeRecreatesOnlyOnChange) {
  auto ring = Make(2, {16, 16, 4});
  Texture2D *before = ring->GetCurrent();
  ring->SetSize({16, 16, 4});
  EXPECT_EQ(ring->GetCurrent(), before) << "same size: nothing happens";

  ring->SetSize({8, 4, 1});
  EXPECT_EQ(ring->GetSize(), (TextureBuffer::Size{8, 4, 1}));
  for (Texture2D *t : All(*ring)) {
    ASSERT_NE(t->GetResource(), nullptr);
    EXPECT_EQ(t->GetWidth(), 8);
    EXPECT_EQ(t->GetHeight(), 4);
    EXPECT_EQ(t->GetDepth(), 1);
  }
}

// With a count of 0 there is no slot to step to or return: the index stays 0 and the lookups give
// null.
TEST_F(TextureRing, AnEmptyRingHasNoTextures) {
  auto ring = Make(0);
  ring->Advance();
  EXPECT_EQ(ring->GetIndex(), 0u);
  EXPECT_EQ(ring->GetCurrent(), nullptr);
  EXPECT_EQ(ring->GetPrevious(), nullptr);
  EXPECT_EQ(ring->GetAt(3), nullptr);
}

} // namespace
