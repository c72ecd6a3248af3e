// Texture copies for real on OpenGL 3, OpenGL 2 and OpenGL ES 3: the source's first row lands at
// the bottom without flip and at the top with it, a copy at a position keeps the source's size, a
// clear fills the target, and the caller's target and viewport are current again afterwards.

#include "v_GLContextTestSupport.h"

#include "v/v_TextureUtil.h"

namespace {

using gltest::Near;
using gltest::Rgba;
using gltest::TestTexture;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kGrey{51, 51, 51, 255};

// 2 x 2: first row red, second green.
std::vector<std::uint8_t> RedOverGreen() {
  return {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
}

using TextureUtilOnGL = gltest::GLBackendTest;

TEST_P(TextureUtilOnGL, FlipDecidesWhereTheFirstRowLands) {
  TestTexture source("source", 2, 2, RedOverGreen());
  TestTexture out("out", 2, 2);
  struct Case {
    bool flip;
    Rgba top, bottom;
  } cases[] = {{false, kGreen, kRed}, {true, kRed, kGreen}};
  for (const Case &c : cases) {
    v::TextureUtil::GetInstance().CopyTexture(source.Get(), out.Get(), c.flip, nullptr, {});
    const std::vector<Rgba> px = Read(out);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_TRUE(Near(px[0], c.top)) << "flip " << c.flip << ": top " << px[0];
    EXPECT_TRUE(Near(px[3], c.bottom)) << "flip " << c.flip << ": bottom " << px[3];
  }
}

TEST_P(TextureUtilOnGL, CopyRestoresTheCallersTargetAndViewport) {
  TestTexture source("source", 2, 2, RedOverGreen());
  TestTexture mine("mine", 4, 4);
  TestTexture out("out", 2, 2);
  Target(mine);
  context_->viewport = {1, 1, 2, 2};
  v::RenderTarget *before = context_->renderTarget;
  v::TextureUtil::GetInstance().CopyTexture(source.Get(), out.Get(), false, nullptr, {});
  EXPECT_EQ(context_->renderTarget, before);
  EXPECT_EQ(context_->viewport, (v::RenderContext::Viewport{1, 1, 2, 2}));
  EXPECT_TRUE(context_->GetRenderTargetStack().empty());
  // And drawing into the caller's target still works.
  Clear(0.2f, 0.2f, 0.2f, 1.0f);
  const std::vector<Rgba> px = Read(mine);
  ASSERT_EQ(px.size(), 16u);
  EXPECT_TRUE(Near(px[5], kGrey)) << px[5];
}

TEST_P(TextureUtilOnGL, CopyAtKeepsTheSourceSizeInTheMiddle) {
  TestTexture source("source", 2, 2, RedOverGreen());
  TestTexture out("out", 4, 4);
  v::TextureUtil &util = v::TextureUtil::GetInstance();
  util.ClearTexture(out.Get(), {0.2f, 0.2f, 0.2f, 1.0f});
  util.CopyTextureAt(source.Get(), out.Get(), true, nullptr, {}, {0, 0});
  const std::vector<Rgba> px = Read(out);
  ASSERT_EQ(px.size(), 16u);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * 4 + x)]; };
  EXPECT_TRUE(Near(at(1, 1), kRed)) << at(1, 1);
  EXPECT_TRUE(Near(at(2, 2), kGreen)) << at(2, 2);
  for (auto [x, y] : {std::pair{0, 0}, {3, 0}, {0, 3}, {3, 3}, {1, 0}, {0, 2}})
    EXPECT_TRUE(Near(at(x, y), kGrey)) << x << "," << y << " is " << at(x, y);
}

TEST_P(TextureUtilOnGL, ClearFillsTheWholeTarget) {
  TestTexture out("out", 3, 3);
  v::TextureUtil::GetInstance().ClearTexture(out.Get(), {0, 1, 0, 1});
  for (const Rgba &p : Read(out))
    EXPECT_TRUE(Near(p, kGreen)) << p;
}

INSTANTIATE_TEST_SUITE_P(Backends, TextureUtilOnGL,
                         ::testing::Values(gltest::kGL3, gltest::kGL2, gltest::kES3),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
