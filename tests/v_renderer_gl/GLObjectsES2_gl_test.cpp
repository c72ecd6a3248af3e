/*
 * Runs the shared OpenGL object checks on an ES 2 device and supplies the answers that depend on
 * the API, such as the source prefix, the shader stages and the formats the table leaves out. The
 * tests take device_ from the common fixture, and the alias gives the suite its own name in the
 * results. Array textures are tested here directly, because binding one must do nothing.
 */
#include "v_renderer_es2/v_ES2.h"

#include "GLObjectChecks.h"

namespace {

using ES2Objects = GLObjectTest;

TEST_F(ES2Objects, SourcesGetVersion100AndDerivatives) {
  CheckVersionPrefix("#version 100\n#extension GL_OES_standard_derivatives : enable\n");
  CheckStageKinds({v::ShaderResourceType::Vertex, v::ShaderResourceType::Fragment});
}

// The sources carry no version line: they compile with the prefix.
TEST_F(ES2Objects, ProgramLinks) {
  CheckProgramLinks(*device_);
}

TEST_F(ES2Objects, StageWithoutShader) {
  CheckStageWithoutShader(*device_);
}

TEST_F(ES2Objects, UniformUploads) {
  CheckUniformUploads(*device_);
}

TEST_F(ES2Objects, BufferFills) {
  CheckBufferFills(*device_, false);
}

TEST_F(ES2Objects, StaticBufferRefill) {
  CheckStaticBufferRefill(*device_);
}

TEST_F(ES2Objects, TextureUploadsOnce) {
  CheckTextureUploadsOnce(*device_);
}

TEST_F(ES2Objects, SingleChannelHasNoSwizzle) {
  // Zero means no swizzle is expected; the other suites pass the channel that holds the value.
  CheckSingleChannelSwizzle(*device_, 0);
}

TEST_F(ES2Objects, FormatTable) {
  CheckFormatTable(*device_, {9, 11, 18, 19, 20});
  EXPECT_EQ(vgl::ToGLTextureFormat(v::TextureFormat::D24).type,
            static_cast<GLenum>(GL_UNSIGNED_INT));
}

TEST_F(ES2Objects, TextureParameters) {
  CheckSamplingValues();
  CheckTextureParameters(*device_);
}

TEST_F(ES2Objects, CubeFaces) {
  CheckCubeFaces(*device_);
}

// OpenGL ES 2 has no array textures: the object has a name but no target
// and binds nothing.
TEST_F(ES2Objects, ArrayTexturesBindNothing) {
  v::TextureResource *layer = MakeTexture("layer", v::TextureFormat::RGBA8, 1, 1, {1, 2, 3, 4});
  v::Texture2DArray array(1, 1, 1, v::TextureFormat::RGBA8);
  array.SetLayer(0, layer);
  vgl::PdrTexture2DArray texture(*device_, array);
  EXPECT_NE(texture.GetName(), 0u);
  EXPECT_EQ(texture.GetTarget(), 0u);
  // Created after the texture, so the calls that generated its name are not counted and the zero
  // below is about Bind alone.
  gl::CallCounter calls;
  texture.Bind();
  EXPECT_EQ(calls.Total(), 0u);
  EXPECT_FALSE(texture.IsUploaded());
}

TEST_F(ES2Objects, MissingFacesAndLayers) {
  CheckMissingFacesAndLayers(*device_);
}

TEST_F(ES2Objects, TextureTooLargeForTheDriverSaysSo) {
  CheckTextureTooLargeForTheDriverSaysSo(*device_);
}

TEST_F(ES2Objects, FramebufferAttachCache) {
  CheckFramebufferAttachCache(*device_);
}

TEST_F(ES2Objects, RenderIntoTexture) {
  CheckRenderIntoTexture(*device_);
}

} // namespace
