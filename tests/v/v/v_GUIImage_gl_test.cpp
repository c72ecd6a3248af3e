// Image views drawn for real on OpenGL 3 and OpenGL 2: where each scale mode
// puts the texture, what ClipChildren cuts, the vertical flip switch against
// the view's own flags, and a texture that dies under the view.

#include "v_GLContextTestSupport.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIImage.h"
#include "v/v_Graphics2D.h"

#include "qvtest_ViewSnapshot.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using gltest::TestTexture;
using qvtest::ViewSnapshot;
using v::GUIImage;
using v::GUIView;

const glm::vec4 kRed{1, 0, 0, 1};
const glm::vec4 kGreen{0, 1, 0, 1};
// Transparent black is what a probe expects where no drawing reached the target.
const glm::vec4 kNothing{0, 0, 0, 0};

// Views are reference counted, so the smart pointer gives up the test's own reference with Release
// instead of deleting. A parent that was given the view by AddView is not affected by that.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
using ImagePtr = std::unique_ptr<GUIImage, ViewDeleter>;

// RGBA8 pixels, first row first, coloured by `left` on the left half and
// `right` on the right (or top and bottom halves with `byRows`).
std::vector<std::uint8_t> Halves(int width, int height, bool byRows) {
  // Holds four bytes a pixel in row order, so 200 x 100 gives 80000 bytes. The half is an integer
  // division: with width 200, x 0-99 are red and 100-199 green, and an odd middle column or row
  // would go to the second colour.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool first = byRows ? y < height / 2 : x < width / 2;
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(first ? 255 : 0),
                                   static_cast<std::uint8_t>(first ? 0 : 255), 0, 255});
    }
  return pixels;
}

// Runs each test once per GL backend, with a fresh image and a known flip switch. The textures are
// locals of the tests and die before TearDown releases the image, so these tests depend on the
// view dropping its link when a texture goes, which DestroyedTextureEmptiesTheView checks.
class ImageOnGL : public gltest::GLBackendTest {
protected:
  void SetUp() override {
    gltest::GLBackendTest::SetUp();
    // The switch is static and shared by every image in the process. It is saved and set to 0 here
    // and put back in TearDown, so a test that changes it can't turn the pictures of later tests
    // upside down.
    savedFlip_ = GUIImage::FlipVertically.load();
    GUIImage::FlipVertically = 0;
    image.reset(new GUIImage());
    // A white tint leaves the texture's colours as they are, so probes can compare with pure red
    // and green.
    image->foregroundColor = {1, 1, 1, 1};
  }
  void TearDown() override {
    GUIImage::FlipVertically = savedFlip_;
    image.reset();
    // The renderer goes before the base fixture is torn down, the reverse of the order in which
    // they were set up.
    g.reset();
    gltest::GLBackendTest::TearDown();
  }
  // Built at the first call, so a test that takes several snapshots draws them all with the same
  // renderer.
  v::Graphics2D &Renderer() {
    if (!g)
      g = std::make_unique<v::Graphics2D>(800, 600, v::Graphics2D::kVertexCapacity,
                                          v::Graphics2D::kIndexCapacity);
    return *g;
  }
  // Puts the backend's name into the snapshot's name, which keeps the two runs of a test apart.
  std::string Name(const std::string &what) const {
    return std::string("GUIImage_") + GetParam().name + "_" + what;
  }

  ImagePtr image;
  std::unique_ptr<v::Graphics2D> g;
  std::int32_t savedFlip_ = 0;
};

TEST_P(ImageOnGL, FitLeavesBandsAboveAndBelow) {
  // To fit 100 x 100, the 200 x 100 texture is halved to 100 x 50 and centred, so it covers y 25
  // to 75.
  TestTexture texture("wide", 200, 100, Halves(200, 100, false));
  image->SetTexture(texture.Get());
  image->scaleMode = v::SCALE_FIT;
  const ViewSnapshot shot(*image, 100, 100, *context_, Renderer(), Name("fit"));
  ASSERT_TRUE(shot.IsValid());
  // 24.5 and 75.5 are the middles of the last row above the picture and the first one below it, so
  // a band that is one row off fails.
  for (const float y : {0.5f, 12.0f, 24.5f, 75.5f, 99.5f})
    EXPECT_TRUE(shot.Probe(50, y, kNothing)) << "row " << y;
  EXPECT_TRUE(shot.Probe(25, 50, kRed));
  EXPECT_TRUE(shot.Probe(75, 50, kGreen));
  EXPECT_TRUE(shot.Probe(49, 26, kRed));
  EXPECT_TRUE(shot.Probe(51, 74, kGreen));
}

// Filling a 100 x 100 frame, the 200 x 100 texture reaches 50 units out on
// each side; only ClipChildren keeps it in the frame.
TEST_P(ImageOnGL, FillIsCutOnlyByClipChildren) {
  TestTexture texture("wide", 200, 100, Halves(200, 100, false));
  std::unique_ptr<GUIView, ViewDeleter> root(new GUIView());
  // The root is as wide as the filled texture. The image's frame covers x 50 to 150 and the
  // texture x 0 to 200, so the overflow on both sides stays visible to the probes.
  root->SetFrame({0, 0, 200, 100});
  image->SetFrame({50, 0, 100, 100});
  image->scaleMode = v::SCALE_FILL;
  image->SetTexture(texture.Get());
  root->AddView(image.get());

  image->SetFlag(v::GUIViewFlag::ClipChildren, true);
  {
    const ViewSnapshot shot(*root, 200, 100, *context_, Renderer(), Name("fill_clipped"));
    ASSERT_TRUE(shot.IsValid());
    // The view's columns 0-49 show the middle of the red half, 50-99 the
    // green half; nothing lands outside the frame.
    EXPECT_TRUE(shot.Probe(50.5f, 50, kRed));
    EXPECT_TRUE(shot.Probe(99.5f, 50, kRed));
    EXPECT_TRUE(shot.Probe(100.5f, 50, kGreen));
    EXPECT_TRUE(shot.Probe(149.5f, 50, kGreen));
    EXPECT_TRUE(shot.Probe(49.5f, 50, kNothing));
    EXPECT_TRUE(shot.Probe(10, 50, kNothing));
    EXPECT_TRUE(shot.Probe(150.5f, 50, kNothing));
    EXPECT_TRUE(shot.Probe(190, 50, kNothing));
  }
  image->SetFlag(v::GUIViewFlag::ClipChildren, false);
  {
    const ViewSnapshot shot(*root, 200, 100, *context_, Renderer(), Name("fill_unclipped"));
    ASSERT_TRUE(shot.IsValid());
    // Both points are inside the root but outside the image's frame, and they show the ends that
    // the clip cut off before.
    EXPECT_TRUE(shot.Probe(10, 50, kRed));
    EXPECT_TRUE(shot.Probe(190, 50, kGreen));
  }
  // The image belongs to the fixture and outlives `root`, so it is taken out before the root is
  // released.
  root->RemoveView(image.get());
}

struct FlipCase {
  std::int32_t switchValue;
  std::int32_t flipFlags;
  bool upsideDown;
  bool mirrored;
};

// A texture red on top and green below (and a red left quarter column when
// the mirror is under test, so mirroring shows too).
TEST_P(ImageOnGL, VerticalSwitchAgainstTheViewsFlags) {
  TestTexture texture("tall", 100, 100, Halves(100, 100, true));
  image->SetTexture(texture.Get());
  const FlipCase cases[] = {
      {0, 0, false, false}, {0, 2, true, false}, {1, 0, true, false},
      {1, 2, false, false}, {1, 1, true, true},  {5, 3, false, true},
  };
  // Any non-zero switch value flips vertically, and so does bit 2 of the view's flags; both
  // together cancel out. So 1/0 and 0/2 put green on top, while 1/2 and 5/3 leave red there.
  for (const FlipCase &c : cases) {
    GUIImage::FlipVertically = c.switchValue;
    image->flipFlags = c.flipFlags;
    const ViewSnapshot shot(*image, 100, 100, *context_, Renderer(),
                            Name("flip_" + std::to_string(c.switchValue) + "_" +
                                 std::to_string(c.flipFlags)));
    ASSERT_TRUE(shot.IsValid());
    const glm::vec4 top = c.upsideDown ? kGreen : kRed;
    const glm::vec4 bottom = c.upsideDown ? kRed : kGreen;
    EXPECT_TRUE(shot.Probe(50, 10, top)) << c.switchValue << "/" << c.flipFlags;
    EXPECT_TRUE(shot.Probe(50, 90, bottom)) << c.switchValue << "/" << c.flipFlags;
  }
}

TEST_P(ImageOnGL, MirrorSwapsLeftAndRight) {
  TestTexture texture("wide", 200, 100, Halves(200, 100, false));
  image->SetTexture(texture.Get());
  // Bit 1 of the flags mirrors: x 10 is in the red half with 0 and in the green half with 1.
  for (const std::int32_t flags : {0, 1}) {
    image->flipFlags = flags;
    const ViewSnapshot shot(*image, 100, 100, *context_, Renderer(),
                            Name("mirror_" + std::to_string(flags)));
    ASSERT_TRUE(shot.IsValid());
    EXPECT_TRUE(shot.Probe(10, 50, flags ? kGreen : kRed));
    EXPECT_TRUE(shot.Probe(90, 50, flags ? kRed : kGreen));
  }
}

TEST_P(ImageOnGL, DisabledViewHalvesTheTintsAlpha) {
  TestTexture texture("wide", 200, 100, Halves(200, 100, false));
  image->SetTexture(texture.Get());
  image->SetFlag(v::GUIViewFlag::Enabled, false);
  const ViewSnapshot shot(*image, 100, 100, *context_, Renderer(), Name("disabled"));
  ASSERT_TRUE(shot.IsValid());
  // The tint's alpha of 1 becomes 0.5. Only alpha is held to a close value; red has just to be
  // clearly there and green absent.
  const glm::vec4 got = shot.At(10, 50);
  EXPECT_NEAR(got.a, 0.5f, 0.02f);
  EXPECT_GT(got.r, 0.2f);
  EXPECT_LT(got.g, 0.05f);
}

TEST_P(ImageOnGL, DestroyedTextureEmptiesTheView) {
  image->backgroundColor = kGreen;
  {
    // Sixteen bytes of 255 are a white 2 x 2 texture, which could not be mistaken for the green
    // background if it were still drawn.
    TestTexture texture("short-lived", 2, 2, std::vector<std::uint8_t>(16, 255));
    image->SetTexture(texture.Get());
    EXPECT_EQ(image->texture.Get(), texture.Get());
  }
  // No one called SetTexture(nullptr): the end of the texture's life alone has emptied the view.
  EXPECT_EQ(image->texture.Get(), nullptr);
  const ViewSnapshot shot(*image, 100, 100, *context_, Renderer(), Name("destroyed"));
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(shot.Probe(50, 50, kGreen));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImageOnGL, ::testing::Values(gltest::kGL3, gltest::kGL2),
                         [](const auto &info) { return std::string(info.param.name); });

// --- without a context ----------------------------------------------------------

TEST(GUIImage, BuiltByTheFactoryAsAnEmptyCentredView) {
  std::unique_ptr<GUIView, ViewDeleter> view(v::FactoryBase<GUIView>::CreateKind("image"));
  auto *image = dynamic_cast<GUIImage *>(view.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->texture.Get(), nullptr);
  EXPECT_EQ(image->flipFlags, 0);
  EXPECT_EQ(image->scaleMode, 0);
  EXPECT_EQ(image->alignment, (v::GUIAlignment{v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE}));
  EXPECT_FALSE(image->GetFlag(v::GUIViewFlag::AcceptsPointer));
}

TEST(GUIImage, SetTextureReplacesAndNullEmpties) {
  ImagePtr image(new GUIImage());
  v::Texture2D a(nullptr), b(nullptr);
  image->SetTexture(&a);
  // Setting the same texture again must not add a second link, hence the count of 1 below.
  image->SetTexture(&a);
  EXPECT_EQ(image->texture.Get(), &a);
  EXPECT_EQ(a.GetLinks().Count(), 1u);
  image->SetTexture(&b);
  EXPECT_EQ(image->texture.Get(), &b);
  EXPECT_EQ(a.GetLinks().Count(), 0u);
  image->SetTexture(nullptr);
  EXPECT_EQ(image->texture.Get(), nullptr);
  EXPECT_EQ(b.GetLinks().Count(), 0u);
}

} // namespace
