/*
 * Runs the shared OpenGL object checks on an OpenGL 3 device, then tests immutable texture storage
 * and sampler objects directly. Those two tests count the GL calls an object makes and read the
 * resulting state back from the driver. The readback depends on what is bound to the active
 * texture unit, so the order of bind, query and cleanup matters.
 */
#include "v_renderer_gl3/v_GL3.h"

#include "GLObjectChecks.h"

namespace {

using GL3Objects = GLObjectTest;

TEST_F(GL3Objects, SourcesKeepTheirVersionLine) {
  // Empty because the sources bring their own #version line, and GLSL allows only comments and
  // white space before it.
  CheckVersionPrefix("");
  CheckStageKinds({v::ShaderResourceType::Vertex, v::ShaderResourceType::TessControl,
                   v::ShaderResourceType::TessEval, v::ShaderResourceType::Geometry,
                   v::ShaderResourceType::Fragment, v::ShaderResourceType::Compute});
}

TEST_F(GL3Objects, ProgramLinks) {
  CheckProgramLinks(*device_);
}

TEST_F(GL3Objects, UniformUploads) {
  CheckUniformUploads(*device_);
}

TEST_F(GL3Objects, BufferFills) {
  // On llvmpipe buffer storage is expected whatever the capability says, so losing its detection
  // there fails the test instead of changing the expectation.
  CheckBufferFills(*device_, IsLlvmpipe() || device_->GetCaps().BUFFER_STORAGE);
}

TEST_F(GL3Objects, StaticBufferRefill) {
  CheckStaticBufferRefill(*device_);
}

TEST_F(GL3Objects, TextureUploadsOnce) {
  CheckTextureUploadsOnce(*device_);
}

TEST_F(GL3Objects, SingleChannelSwizzle) {
  CheckSingleChannelSwizzle(*device_, GL_RED);
}

TEST_F(GL3Objects, FormatTable) {
  // The compressed formats have no upload path.
  CheckFormatTable(*device_, {18, 19, 20});
  EXPECT_EQ(vgl::ToGLTextureFormat(v::TextureFormat::A8).internalFormat, GL_R8);
  EXPECT_EQ(vgl::ToGLTextureFormat(v::TextureFormat::D24).type,
            static_cast<GLenum>(GL_UNSIGNED_SHORT));
}

TEST_F(GL3Objects, TextureParameters) {
  CheckSamplingValues();
  CheckTextureParameters(*device_);
}

TEST_F(GL3Objects, CubeFaces) {
  CheckCubeFaces(*device_);
}

TEST_F(GL3Objects, ArrayLayers) {
  CheckArrayLayers(*device_);
}

TEST_F(GL3Objects, MissingFacesAndLayers) {
  CheckMissingFacesAndLayers(*device_);
}

TEST_F(GL3Objects, TextureTooLargeForTheDriverSaysSo) {
  CheckTextureTooLargeForTheDriverSaysSo(*device_);
}

TEST_F(GL3Objects, FramebufferAttachCache) {
  CheckFramebufferAttachCache(*device_);
}

TEST_F(GL3Objects, RenderIntoTexture) {
  CheckRenderIntoTexture(*device_);
}

// Asks about the texture bound to GL_TEXTURE_2D on the active unit, so bind the one under test
// first. A mutable texture answers 0; the initial -1 survives only if the query fails.
GLint ImmutableLevels() {
  GLint levels = -1;
  gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  return levels;
}

// Resources that ask for immutable storage get it: one level, or the chain
// of a mipmapped image counted from its width and height.
TEST_F(GL3Objects, ImmutableTextureStorage) {
  if (!device_->GetCaps().TEXTURE_STORAGE)
    GTEST_SKIP() << "no texture storage";
  {
    v::TextureResource *resource = MakeTexture("large", v::TextureFormat::RGBA8, 1000, 600,
                                               std::vector<std::uint8_t>(1000 * 600 * 4, 9), 4);
    vgl::PdrTexture2D texture(*device_, resource);
    gl::CallCounter calls;
    texture.Bind();
    EXPECT_EQ(calls.Count(gl::Id::TexStorage2D), 1u);
    // Storage is allocated without pixels, so they must arrive through a sub-image call;
    // glTexImage2D is an error on an immutable texture.
    EXPECT_EQ(calls.Count(gl::Id::TexSubImage2D), 1u);
    EXPECT_EQ(calls.Count(gl::Id::TexImage2D), 0u);
    // One level because no mipmaps were asked for; a full chain for a width of 1000 would have
    // ten.
    EXPECT_EQ(ImmutableLevels(), 1);
  }
  {
    // Four components a pixel must not add levels a 2 x 1 image cannot have.
    v::TextureResource *resource =
        MakeTexture("small", v::TextureFormat::RGBA8, 2, 1, std::vector<std::uint8_t>(8, 1), 4);
    // The depth holds the component count. The right chain is 2 x 1, then 1 x 1: two levels.
    // Counting from the 4 would give three, which glTexStorage2D refuses for this size.
    ASSERT_EQ(resource->GetDepth(), 4);
    vgl::PdrTexture2D texture(*device_, resource);
    v::Texture2D framework(resource);
    framework.SetGenerateMipmaps(true);
    // Mipmaps asked for before the first upload.
    gl::BindTexture(GL_TEXTURE_2D, texture.GetName());
    // The texture was bound by its name because Bind would upload it, and immutable storage cannot
    // gain levels afterwards.
    texture.ApplySamplerState(framework);
    TakeErrors(); // the chain of an image not given yet
    ASSERT_TRUE(texture.IsMipmapped());
    texture.Bind();
    EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
    EXPECT_EQ(ImmutableLevels(), 2);
  }
  {
    // Without the flag the image is mutable.
    v::TextureResource *resource = MakeTexture("mutable", v::TextureFormat::RGBA8, 2, 2);
    vgl::PdrTexture2D texture(*device_, resource);
    gl::CallCounter calls;
    texture.Bind();
    EXPECT_EQ(calls.Count(gl::Id::TexImage2D), 1u);
  }
}

// Sampler objects carry the five codes; equal codes are the caller's to
// share.
TEST_F(GL3Objects, SamplerObjects) {
  ASSERT_TRUE(device_->GetCaps().TEXTURE_SAMPLER);
  v::SamplerState state;
  state.minFilter = 4;
  state.magFilter = 0;
  state.wrapS = 0;
  state.wrapT = 1;
  state.compare = 4;
  {
    // Starts before the constructor so that the trace covers creation: all parameters are set
    // there and nothing is bound.
    gl::CallCounter calls(true);
    vgl::PdrSampler sampler(*device_, state);
    // Five codes make six parameter calls, since the comparison code sets both a function and a
    // mode.
    EXPECT_EQ(calls.TraceNames(), (std::vector<std::string>{
                                      "glGenSamplers", "glSamplerParameteri", "glSamplerParameteri",
                                      "glSamplerParameteri", "glSamplerParameteri",
                                      "glSamplerParameteri", "glSamplerParameteri"}));
    const struct {
      GLenum parameter;
      GLint value;
    } expected[] = {
        {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
        {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
        {GL_TEXTURE_WRAP_S, GL_REPEAT},
        {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
        {GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL},
        {GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE},
    };
    for (const auto &e : expected) {
      GLint value = 0;
      gl::GetSamplerParameteriv(sampler.GetName(), e.parameter, &value);
      EXPECT_EQ(value, e.value) << e.parameter;
    }
    // The sampler binding belongs to a texture unit, so unit 3 has to be active before the query
    // can see it.
    sampler.Bind(3);
    GLint bound = 0;
    gl::ActiveTexture(GL_TEXTURE3);
    gl::GetIntegerv(GL_SAMPLER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), sampler.GetName());
    // A bound sampler overrides the parameters of whatever texture is on its unit, so unit 3 is
    // cleared and unit 0 made active again.
    gl::BindSampler(3, 0);
    gl::ActiveTexture(GL_TEXTURE0);
  }
  // Taken after the sampler's scope has ended, so an error raised while destroying it would show
  // up too.
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

} // namespace
