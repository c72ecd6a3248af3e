// Sending and receiving textures on real OpenGL contexts of both desktop
// back-ends' kinds: row order, size checks, and the context left as found.
#include "v_share/v_ShareLibrary.h"

#include "qvtest_Share.h"

#include "qvtest_Env.h"

#include <GL/glcorearb.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

struct ContextCase {
  const char *name;
  int major;
  int minor;
  int profile;
};

void PrintTo(const ContextCase &c, std::ostream *os) {
  *os << c.name;
}

// The GL calls the test makes itself.
struct GL {
  PFNGLGENTEXTURESPROC GenTextures;
  PFNGLDELETETEXTURESPROC DeleteTextures;
  PFNGLBINDTEXTUREPROC BindTexture;
  PFNGLTEXIMAGE2DPROC TexImage2D;
  PFNGLGETTEXIMAGEPROC GetTexImage;
  PFNGLGETINTEGERVPROC GetIntegerv;
  PFNGLPIXELSTOREIPROC PixelStorei;
  PFNGLGENBUFFERSPROC GenBuffers;
  PFNGLDELETEBUFFERSPROC DeleteBuffers;
  PFNGLBINDBUFFERPROC BindBuffer;
  PFNGLBUFFERDATAPROC BufferData;

  void Load() {
    const auto get = [](const char *n) { return glfwGetProcAddress(n); };
    GenTextures = reinterpret_cast<PFNGLGENTEXTURESPROC>(get("glGenTextures"));
    DeleteTextures = reinterpret_cast<PFNGLDELETETEXTURESPROC>(get("glDeleteTextures"));
    BindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(get("glBindTexture"));
    TexImage2D = reinterpret_cast<PFNGLTEXIMAGE2DPROC>(get("glTexImage2D"));
    GetTexImage = reinterpret_cast<PFNGLGETTEXIMAGEPROC>(get("glGetTexImage"));
    GetIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(get("glGetIntegerv"));
    PixelStorei = reinterpret_cast<PFNGLPIXELSTOREIPROC>(get("glPixelStorei"));
    GenBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(get("glGenBuffers"));
    DeleteBuffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(get("glDeleteBuffers"));
    BindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(get("glBindBuffer"));
    BufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(get("glBufferData"));
  }
  GLint Get(GLenum name) const {
    GLint value = -1;
    GetIntegerv(name, &value);
    return value;
  }
};

constexpr unsigned kWidth = 8, kHeight = 4;

// Texel (x, row) in OpenGL's row order (row 0 at the bottom): red x, green
// the row.
std::vector<std::uint8_t> GLRows() {
  std::vector<std::uint8_t> image(kWidth * kHeight * 4);
  for (unsigned row = 0; row < kHeight; ++row) {
    for (unsigned x = 0; x < kWidth; ++x) {
      std::uint8_t *p = &image[(row * kWidth + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 10);
      p[1] = static_cast<std::uint8_t>(row * 50);
      p[2] = 200;
      p[3] = 255;
    }
  }
  return image;
}

// The green value of each row's first texel, in memory order.
std::vector<int> Rows(const std::vector<std::uint8_t> &image) {
  std::vector<int> rows;
  for (unsigned row = 0; row < kHeight; ++row) {
    rows.push_back(image[row * kWidth * 4 + 1]);
  }
  return rows;
}

class ShareLibraryGLTest : public ::testing::TestWithParam<ContextCase> {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    qvtest::LogCapture::Get().Clear();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    const ContextCase &c = GetParam();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, c.major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, c.minor);
    glfwWindowHint(GLFW_OPENGL_PROFILE, c.profile);
    window_ = glfwCreateWindow(8, 8, "share", nullptr, nullptr);
    ASSERT_NE(window_, nullptr) << "no " << c.name << " context";
    glfwMakeContextCurrent(window_);
    gl.Load();
  }
  void TearDown() override {
    if (window_) {
      glfwMakeContextCurrent(nullptr);
      glfwDestroyWindow(window_);
    }
    glfwTerminate();
  }

  GLuint MakeTexture(const std::uint8_t *pixels) {
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  pixels);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return t;
  }
  // Reads a texture back in OpenGL's row order with default row settings.
  std::vector<std::uint8_t> ReadBack(GLuint t) {
    std::vector<std::uint8_t> image(kWidth * kHeight * 4);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return image;
  }

  GL gl{};
  qvtest::share::ScopedRegistryName registry;

private:
  GLFWwindow *window_ = nullptr;
};

TEST_P(ShareLibraryGLTest, TextureTravelsUprightAndLeavesTheContextAsFound) {
  const auto source = GLRows();
  const GLuint sent = MakeTexture(source.data());
  const GLuint received = MakeTexture(nullptr);
  const GLuint bound = MakeTexture(nullptr);

  // Settings a careless transfer would trip over: a bound pixel buffer turns
  // a memory pointer into an offset, and row lengths reshape the rows.
  GLuint buffers[2];
  gl.GenBuffers(2, buffers);
  gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffers[0]);
  gl.BufferData(GL_PIXEL_PACK_BUFFER, 4096, nullptr, GL_STREAM_READ);
  gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
  gl.BufferData(GL_PIXEL_UNPACK_BUFFER, 4096, nullptr, GL_STREAM_DRAW);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 16);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 12);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_SKIP_ROWS, 1);
  gl.BindTexture(GL_TEXTURE_2D, bound);

  v::ShareLibrary sender(registry.Name());
  v::ShareLibrary receiver(registry.Name());
  ASSERT_TRUE(sender.CreateSender("gl", kWidth, kHeight, 0));
  // As the program's senders do: invert on, so receivers get the top first.
  ASSERT_TRUE(sender.SendTexture(sent, GL_TEXTURE_2D, kWidth, kHeight, true));

  std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
  unsigned w = kWidth, h = kHeight;
  ASSERT_TRUE(receiver.ReceivePixels("gl", pixels.data(), w, h, false));
  EXPECT_EQ(Rows(pixels), (std::vector<int>{150, 100, 50, 0}));
  EXPECT_EQ(pixels[7 * 4], 70); // red of the last texel of the top row

  // As the program's receivers do: invert off, so the texture holds the top
  // row at row 0 and one flipped copy makes it upright.
  ASSERT_TRUE(receiver.ReceiveTexture("gl", w, h, received, GL_TEXTURE_2D, false));

  EXPECT_EQ(gl.Get(GL_TEXTURE_BINDING_2D), GLint(bound));
  EXPECT_EQ(gl.Get(GL_PIXEL_PACK_BUFFER_BINDING), GLint(buffers[0]));
  EXPECT_EQ(gl.Get(GL_PIXEL_UNPACK_BUFFER_BINDING), GLint(buffers[1]));
  EXPECT_EQ(gl.Get(GL_PACK_ROW_LENGTH), 16);
  EXPECT_EQ(gl.Get(GL_UNPACK_ROW_LENGTH), 12);
  EXPECT_EQ(gl.Get(GL_UNPACK_ALIGNMENT), 1);
  EXPECT_EQ(gl.Get(GL_PACK_SKIP_ROWS), 1);

  gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_PACK_SKIP_ROWS, 0);
  const auto back = ReadBack(received);
  EXPECT_EQ(Rows(back), (std::vector<int>{150, 100, 50, 0}));
  EXPECT_EQ(back, pixels);

  // Received with invert on, the texture matches the one sent.
  ASSERT_TRUE(receiver.ReceiveTexture("gl", w, h, received, GL_TEXTURE_2D, true));
  EXPECT_EQ(ReadBack(received), source);

  gl.DeleteBuffers(2, buffers);
  const GLuint textures[] = {sent, received, bound};
  gl.DeleteTextures(3, textures);
}

TEST_P(ShareLibraryGLTest, TextureOfAnotherSizeIsRefused) {
  const auto source = GLRows();
  const GLuint texture = MakeTexture(source.data());
  v::ShareLibrary sender(registry.Name());
  v::ShareLibrary receiver(registry.Name());
  ASSERT_TRUE(sender.CreateSender("sized", kWidth * 2, kHeight, 0));
  // Read-back writes the whole texture: a larger claimed size is refused
  // rather than read into a buffer of the wrong size.
  EXPECT_FALSE(sender.SendTexture(texture, GL_TEXTURE_2D, kWidth * 2, kHeight, true));
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("differs from the size given"));
  EXPECT_FALSE(sender.SendTexture(texture, GL_TEXTURE_2D, kWidth / 2, kHeight, true));

  // Receiving into a texture smaller than the frames is refused too.
  std::vector<std::uint8_t> big(kWidth * 2 * kHeight * 4, 5);
  ASSERT_TRUE(sender.SendPixels(big.data(), kWidth * 2, kHeight, false));
  unsigned w = kWidth * 2, h = kHeight;
  EXPECT_FALSE(receiver.ReceiveTexture("sized", w, h, texture, GL_TEXTURE_2D, false));
  EXPECT_EQ(ReadBack(texture), source);
  gl.DeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(Contexts, ShareLibraryGLTest,
                         ::testing::Values(ContextCase{"GL33Core", 3, 3, GLFW_OPENGL_CORE_PROFILE},
                                           ContextCase{"GL21", 2, 1, GLFW_OPENGL_ANY_PROFILE}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
