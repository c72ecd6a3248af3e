/*
 * Runs the shared OpenGL object checks on an OpenGL 2 device and supplies the expectations that
 * differ there: the version 120 prefix, two shader stages, and a format table with alpha storage.
 * Where a feature depends on the driver, the expectation or the skip comes from the device's
 * capabilities.
 */
#include "v_renderer_gl2/v_GL2.h"

#include "GLObjectChecks.h"

namespace {

using GL2Objects = GLObjectTest;

TEST_F(GL2Objects, SourcesGetVersion120) {
  CheckVersionPrefix("#version 120\n");
  CheckStageKinds({v::ShaderResourceType::Vertex, v::ShaderResourceType::Fragment});
}

TEST_F(GL2Objects, ProgramLinks) {
  CheckProgramLinks(*device_);
}

TEST_F(GL2Objects, StageWithoutShader) {
  CheckStageWithoutShader(*device_);
}

TEST_F(GL2Objects, UniformUploads) {
  CheckUniformUploads(*device_);
}

// OpenGL 2 always orphans and refills: two glBufferData calls.
TEST_F(GL2Objects, BufferFills) {
  CheckBufferFills(*device_, device_->GetCaps().BUFFER_STORAGE);
}

TEST_F(GL2Objects, StaticBufferRefill) {
  CheckStaticBufferRefill(*device_);
}

TEST_F(GL2Objects, TextureUploadsOnce) {
  CheckTextureUploadsOnce(*device_);
}

TEST_F(GL2Objects, SingleChannelSwizzle) {
  if (!device_->GetCaps().TEXTURE_SWIZZLE)
    GTEST_SKIP() << "no texture swizzling";
  // The value sits in alpha because A8 is stored as GL_ALPHA8 here, where the GL 3 suite expects
  // GL_R8 and passes GL_RED.
  CheckSingleChannelSwizzle(*device_, GL_ALPHA);
}

TEST_F(GL2Objects, FormatTable) {
  // No two-channel integers; the compressed formats have no upload path.
  CheckFormatTable(*device_, {11, 18, 19, 20});
  EXPECT_EQ(vgl::ToGLTextureFormat(v::TextureFormat::A8).internalFormat, GL_ALPHA8);
  // A plain RGBA8 image: sampling returns the stored values without the sRGB to linear conversion.
  EXPECT_EQ(vgl::ToGLTextureFormat(v::TextureFormat::SRGBA8).internalFormat, GL_RGBA8);
}

TEST_F(GL2Objects, TextureParameters) {
  CheckSamplingValues();
  CheckTextureParameters(*device_);
}

TEST_F(GL2Objects, CubeFaces) {
  CheckCubeFaces(*device_);
}

TEST_F(GL2Objects, ArrayLayers) {
  CheckArrayLayers(*device_);
}

TEST_F(GL2Objects, MissingFacesAndLayers) {
  CheckMissingFacesAndLayers(*device_);
}

TEST_F(GL2Objects, TextureTooLargeForTheDriverSaysSo) {
  CheckTextureTooLargeForTheDriverSaysSo(*device_);
}

TEST_F(GL2Objects, FramebufferAttachCache) {
  CheckFramebufferAttachCache(*device_);
}

TEST_F(GL2Objects, RenderIntoTexture) {
  CheckRenderIntoTexture(*device_);
}

} // namespace
