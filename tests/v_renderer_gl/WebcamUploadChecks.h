#pragma once

// A camera frame's way to the picture on a real driver: the NV12 planes are
// copied into the camera's one-byte luma texture (format 3) and two-byte
// chroma texture (format 5), which the built-in YUV-to-RGB shader reads as
// this back-end presents those formats, into the RGB texture. Shared by the
// back-ends' test files; each includes its back-end's header first.

#include "GLObjectFixture.h"
#include "qvtest_CaptureDoubles.h"
#include "qvtest_LogCapture.h"
#include "qvtest_ReadBack.h"

#include "v/native/v_Webcam_V4L2.h"
#include "v/native/v_WebcamCapture_V4L2.h"
#include "v/native/v_WebcamDeviceMonitor_V4L2.h"
#include "v/v_BuiltInResources.h"
#include "v/v_EventHandler.h"
#include "v/v_Texture.h"
#include "v/v_Webcam.h"

#include <cmath>

namespace {

// The texture as RGBA bytes in the row order of the back-end's read-back.
inline std::vector<std::uint8_t> ReadRGBA([[maybe_unused]] vgl::PdrRenderDevice &device,
                                          [[maybe_unused]] vgl::PdrRenderContext &context,
                                          v::TextureResource *resource) {
#if VGL_ES2
  // No read-back of its own: the texture goes on a framebuffer of ours, and
  // the binding the context keeps is put back.
  vgl::PdrTexture2D *texture = device.GetPdrTexture2D(resource);
  if (!texture || texture->GetName() == 0)
    return {};
  GLint previous = 0;
  gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  gl::GenFramebuffers(1, &framebuffer);
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->GetName(),
                           0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(resource->GetWidth()) *
                                  resource->GetHeight() * 4);
  gl::ReadPixels(0, 0, resource->GetWidth(), resource->GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
                 bytes.data());
  gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  gl::DeleteFramebuffers(1, &framebuffer);
  return bytes;
#else
  return qvtest::ReadTextureRGBA(context, resource);
#endif
}

inline int ToLevel(float value) {
  return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The shader's colour of a luma byte with neutral chroma.
inline std::array<int, 3> NeutralColour(int luma) {
  const float y = static_cast<float>(luma) / 255.0f;
  const float c = 128.0f / 255.0f - 0.5f;
  return {ToLevel(y + 1.13983f * c), ToLevel(y - 0.39465f * c - 0.58060f * c),
          ToLevel(y + 2.03211f * c)};
}

// Counts the camera's notifications.
struct Notifications {
  bool OnChanged(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

inline void CheckWebcamUpload(vgl::PdrRenderDevice &device, vgl::PdrRenderContext &context) {
  v::LoadBuiltInResources();
  auto source = std::make_shared<qvtest::FakeCaptureSource>();
  v::WebcamDeviceMonitor_V4L2::SetSourceFactory([source] { return source; });
  v::Webcam owner;
  Notifications notifications;
  owner.AddHandler(
      v::EventHandler<Notifications, v::VoidEventArg>(&notifications, &Notifications::OnChanged));
  {
    v::Webcam_V4L2 camera(owner);
    const int width = 641;
    const int height = 361;
    const int pitch = 704;
    const int rows = 368;
    const auto luma = [](int x, int y) { return 16 + (x + 3 * y) % 220; };
    auto frame = std::make_shared<v::CaptureSample>();
    qvtest::FillNV12(*frame, width, height, rows, pitch, 0, 128, 128);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        frame->bytes[static_cast<std::size_t>(y * pitch + x)] =
            static_cast<std::uint8_t>(luma(x, y));
      }
    }
    const v::WebcamFrameLayout layout{width, height, rows, pitch};
    camera.GetWorker().PutFrame(frame, layout);
    camera.Update();

    ASSERT_NE(camera.GetTexture(), nullptr);
    std::int32_t frameWidth = 0, frameHeight = 0;
    camera.GetFrameSize(frameWidth, frameHeight);
    EXPECT_EQ(frameWidth, width);
    EXPECT_EQ(frameHeight, height);
    EXPECT_EQ(notifications.count, 1) << "a new picture size";
    v::TextureResource *lumaResource = camera.GetLumaTexture()->GetResource();
    v::TextureResource *chromaResource = camera.GetChromaTexture()->GetResource();
    EXPECT_EQ(lumaResource->GetFormat(), v::TextureFormat::A8);
    EXPECT_EQ(chromaResource->GetFormat(), v::TextureFormat::L8A8);
    EXPECT_EQ(chromaResource->GetWidth(), 321);
    EXPECT_EQ(chromaResource->GetHeight(), 181);
    EXPECT_EQ(lumaResource->GetId(), camera.GetTextureID(".y"));
    EXPECT_EQ(camera.GetTextureID(".final").size(), 16u + 6u);

    const std::vector<std::uint8_t> shown =
        ReadRGBA(device, context, camera.GetTexture()->GetResource());
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(width * height * 4));
    // Every row must match the frame's, in the read-back's row order.
    const bool bottomFirst = std::abs(shown[0] - NeutralColour(luma(0, height - 1))[0]) <= 1 &&
                             std::abs(shown[4] - NeutralColour(luma(1, height - 1))[0]) <= 1;
    int wrong = 0;
    for (int row = 0; row < height; ++row) {
      const int y = bottomFirst ? height - 1 - row : row;
      for (int x = 0; x < width; ++x) {
        const std::array<int, 3> expected = NeutralColour(luma(x, y));
        const std::uint8_t *got = &shown[static_cast<std::size_t>((row * width + x) * 4)];
        for (int channel = 0; channel < 3; ++channel) {
          if (std::abs(got[channel] - expected[channel]) > 1 && ++wrong <= 5) {
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << channel << " is "
                          << int(got[channel]) << ", expected " << expected[channel];
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);

    // A plain buffer one byte short of the layout: refused, picture kept.
    qvtest::LogCapture::Get().Clear();
    auto truncated = std::make_shared<v::CaptureSample>(*frame);
    truncated->pitch = 0;
    truncated->length = static_cast<std::size_t>(pitch) * rows + pitch * 180 + 641;
    std::fill(truncated->bytes.begin(), truncated->bytes.end(), 255);
    camera.GetWorker().PutFrame(truncated, layout);
    camera.Update();
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
        "Cannot copy webcam frame: unexpected NV12 layout, pitch=704 rows=368 size=641 x 361"));
    EXPECT_EQ(ReadRGBA(device, context, camera.GetTexture()->GetResource()), shown);
    EXPECT_EQ(notifications.count, 1) << "the same size";
  }
  owner.RemoveHandler(
      v::EventHandler<Notifications, v::VoidEventArg>(&notifications, &Notifications::OnChanged));
  v::WebcamDeviceMonitor_V4L2::SetSourceFactory(nullptr);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

} // namespace
