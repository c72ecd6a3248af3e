#include "v_renderer_es3/v_ES3.h"

#include "GLObjectChecks.h"

#include "v/v_RenderTarget.h"
#include "v/v_VertexFormat.h"

namespace {

using ES3Objects = GLObjectTest;

TEST_F(ES3Objects, SourcesKeepTheirVersionLine) {
  CheckVersionPrefix("");
  CheckStageKinds({v::ShaderResourceType::Vertex, v::ShaderResourceType::TessControl,
                   v::ShaderResourceType::TessEval, v::ShaderResourceType::Geometry,
                   v::ShaderResourceType::Fragment, v::ShaderResourceType::Compute});
}

TEST_F(ES3Objects, ProgramLinks) {
  CheckProgramLinks(*device_);
}

TEST_F(ES3Objects, UniformUploads) {
  CheckUniformUploads(*device_);
}

// Never buffer storage: every fill orphans and respecifies.
TEST_F(ES3Objects, BufferFills) {
  CheckBufferFills(*device_, false);
}

TEST_F(ES3Objects, StaticBufferRefill) {
  CheckStaticBufferRefill(*device_);
}

TEST_F(ES3Objects, TextureUploadsOnce) {
  CheckTextureUploadsOnce(*device_);
}

TEST_F(ES3Objects, SingleChannelSwizzle) {
  CheckSingleChannelSwizzle(*device_, GL_RED);
}

// OpenGL ES 3 has no BGR layout and no block-compressed formats here; the
// rows it has are combinations its table accepts, depth included.
TEST_F(ES3Objects, FormatTable) {
  CheckFormatTable(*device_, {9, 18, 19, 20});
  const struct {
    v::TextureFormat format;
    vgl::GLTextureFormat expected;
  } rows[] = {
      {v::TextureFormat::A8, {GL_RED, GL_R8, GL_UNSIGNED_BYTE}},
      {v::TextureFormat::BGRA8, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE}},
      {v::TextureFormat::RGBA16F, {GL_RGBA, GL_RGBA16F, GL_HALF_FLOAT}},
      {v::TextureFormat::D24, {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24, GL_UNSIGNED_INT}},
      {v::TextureFormat::D32, {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32F, GL_FLOAT}},
  };
  for (const auto &r : rows) {
    const vgl::GLTextureFormat &f = vgl::ToGLTextureFormat(r.format);
    EXPECT_EQ(f.format, r.expected.format) << static_cast<int>(r.format);
    EXPECT_EQ(f.internalFormat, r.expected.internalFormat) << static_cast<int>(r.format);
    EXPECT_EQ(f.type, r.expected.type) << static_cast<int>(r.format);
  }
}

TEST_F(ES3Objects, TextureParameters) {
  CheckSamplingValues();
  CheckTextureParameters(*device_);
}

TEST_F(ES3Objects, CubeFaces) {
  CheckCubeFaces(*device_);
}

TEST_F(ES3Objects, ArrayLayers) {
  CheckArrayLayers(*device_);
}

TEST_F(ES3Objects, MissingFacesAndLayers) {
  CheckMissingFacesAndLayers(*device_);
}

TEST_F(ES3Objects, TextureTooLargeForTheDriverSaysSo) {
  CheckTextureTooLargeForTheDriverSaysSo(*device_);
}

TEST_F(ES3Objects, FramebufferAttachCache) {
  CheckFramebufferAttachCache(*device_);
}

TEST_F(ES3Objects, RenderIntoTexture) {
  CheckRenderIntoTexture(*device_);
}

GLint ImmutableLevels() {
  GLint levels = -1;
  gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  return levels;
}

// Resources that ask for immutable storage get it. BGRA takes the sized
// storage format where GL_EXT_texture_storage defines one and is allocated
// mutable where not; either way it keeps its pixel layout.
TEST_F(ES3Objects, ImmutableTextureStorage) {
  ASSERT_TRUE(device_->GetCaps().TEXTURE_STORAGE);
  {
    v::TextureResource *resource = MakeTexture("rgba", v::TextureFormat::RGBA8, 6, 3,
                                               std::vector<std::uint8_t>(6 * 3 * 4, 9), 4);
    vgl::PdrTexture2D texture(*device_, resource);
    gl::CallCounter calls;
    texture.Bind();
    EXPECT_EQ(calls.Count(gl::Id::TexStorage2D), 1u);
    EXPECT_EQ(calls.Count(gl::Id::TexSubImage2D), 1u);
    EXPECT_EQ(calls.Count(gl::Id::TexImage2D), 0u);
    EXPECT_EQ(ImmutableLevels(), 1);
    EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
  }
  {
    // Without the flag too: ES binds only immutable textures as compute
    // images, and any texture may be written by a compute stage.
    v::TextureResource *resource = MakeTexture("plain", v::TextureFormat::RGBA8, 2, 2,
                                               std::vector<std::uint8_t>(2 * 2 * 4, 7), 0);
    vgl::PdrTexture2D texture(*device_, resource);
    texture.Bind();
    EXPECT_EQ(ImmutableLevels(), 1);
    EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
    EXPECT_EQ(ReadTexel(*device_, texture, 1, 1), (std::array<std::uint8_t, 4>{7, 7, 7, 7}));
  }
  const bool sized = gl::sys::HasExtension(gl::Ext::EXT_texture_storage);
  {
    // Blue, green, red, alpha in memory.
    v::TextureResource *resource =
        MakeTexture("bgra", v::TextureFormat::BGRA8, 1, 1, {10, 20, 30, 255}, 4);
    vgl::PdrTexture2D texture(*device_, resource);
    gl::CallCounter calls;
    texture.Bind();
    EXPECT_EQ(calls.Count(gl::Id::TexStorage2D), sized ? 1u : 0u);
    EXPECT_EQ(calls.Count(gl::Id::TexImage2D), sized ? 0u : 1u);
    EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
    EXPECT_EQ(ImmutableLevels(), sized ? 1 : 0);
    EXPECT_EQ(ReadTexel(*device_, texture, 0, 0), (std::array<std::uint8_t, 4>{30, 20, 10, 255}));
  }
  EXPECT_EQ(vgl::ToGLStorageFormat(v::TextureFormat::BGRA8).internalFormat,
            sized ? GL_BGRA8_EXT : 0);
  EXPECT_EQ(vgl::ToGLStorageFormat(v::TextureFormat::RGBA8).internalFormat, GL_RGBA8);
}

// Sampler objects carry the five codes.
TEST_F(ES3Objects, SamplerObjects) {
  ASSERT_TRUE(device_->GetCaps().TEXTURE_SAMPLER);
  v::SamplerState state;
  state.minFilter = 4;
  state.magFilter = 0;
  state.wrapS = 0;
  state.wrapT = 1;
  state.compare = 4;
  vgl::PdrSampler sampler(*device_, state);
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
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Depth without comparison cannot be filtered on OpenGL ES: such textures
// sample with the nearest filters, everything else as asked.
TEST_F(ES3Objects, DepthSamplingCodes) {
  const struct {
    const char *what;
    v::TextureFormat format;
    std::int32_t min, mag, compare;
    std::int32_t sampledMin, sampledMag;
  } cases[] = {
      {"linear depth", v::TextureFormat::D16, 1, 1, 0, 0, 0},
      {"mipmapped depth", v::TextureFormat::D24, 5, 1, 0, 2, 0},
      {"mipmap-linear depth", v::TextureFormat::D32, 3, 0, 0, 2, 0},
      {"nearest depth", v::TextureFormat::D24S8, 2, 0, 0, 2, 0},
      {"compared depth", v::TextureFormat::D16, 1, 1, 4, 1, 1},
      {"colour", v::TextureFormat::RGBA8, 5, 1, 0, 5, 1},
      {"code outside the table", v::TextureFormat::D16, 9, 1, 0, 9, 0},
  };
  for (const auto &c : cases) {
    v::SamplerState state;
    state.minFilter = c.min;
    state.magFilter = c.mag;
    state.compare = c.compare;
    state.wrapS = 0;
    const v::SamplerState sampled = vgl::SampledState(c.format, state);
    EXPECT_EQ(sampled.minFilter, c.sampledMin) << c.what;
    EXPECT_EQ(sampled.magFilter, c.sampledMag) << c.what;
    EXPECT_EQ(sampled.compare, c.compare) << c.what;
    EXPECT_EQ(sampled.wrapS, 0) << c.what;
  }
}

// --- sampling through a draw ----------------------------------------------------

const char *const kQuadVertex = "#version 300 es\n"
                                "in vec2 position;\n"
                                "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
// Writes output `slot`, which lands in colour attachment `slot`.
std::string SampleFragment(std::int32_t slot) {
  return "#version 300 es\n"
         "precision highp float;\n"
         "uniform highp sampler2D image;\n"
         "uniform vec4 tint;\n"
         "layout(location = " +
         std::to_string(slot) +
         ") out vec4 color;\n"
         "void main() { color = texture(image, vec2(0.5)) * tint; }\n";
}

// One triangle over a 4 × 4 target, its fragment stage sampling `image`
// times `tint` into the target's slot.
class SampleScene {
public:
  // The target is the colour attachment in `slot`.
  explicit SampleScene(std::int32_t slot = 0)
      : buffer_(3, 8, v::Buffer::STATIC, 1),
        targetResource_(MakeTexture("scene.target", v::TextureFormat::RGBA8, 4, 4)),
        target_(targetResource_) {
    format_.AddAttribute("position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    const float corners[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    std::memcpy(buffer_.Lock(v::Buffer::WRITE), corners, sizeof corners);
    buffer_.Unlock();
    MakeShader("scene.vs", v::ShaderResourceType::Vertex, kQuadVertex, {});
    MakeShader("scene.fs", v::ShaderResourceType::Fragment, SampleFragment(slot),
               {{"image", "Image", v::ShaderParameterType::Sampler, 1},
                {"tint", "Tint", v::ShaderParameterType::Float4, 1}});
    vertex_.reset(R().CreateShaderParameters("scene.vs"));
    fragment_.reset(R().CreateShaderParameters("scene.fs"));
    record_.vertexFormat = &format_;
    record_.vertexBuffers[0] = &buffer_;
    record_.parameters[v::ShaderStage::Vertex] = vertex_.get();
    record_.parameters[v::ShaderStage::Fragment] = fragment_.get();
    renderTarget_.SetColorAttachment(slot, &target_, true);
    SetTint({1.0f, 1.0f, 1.0f, 1.0f});
  }

  void SetImage(v::Texture *image) { ASSERT_TRUE(fragment_->SetTexture("image", image)); }
  void SetTint(const std::array<float, 4> &tint) {
    ASSERT_TRUE(fragment_->SetFloat4("tint", tint.data()));
  }

  void Draw(vgl::PdrRenderContext &context) {
    context.renderTarget = &renderTarget_;
    context.viewport = {0, 0, 4, 4};
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record_, 1);
  }

  // The target's centre pixel, read through a framebuffer of its own; the
  // context's target is let go first, so its next draw binds it again.
  std::array<std::uint8_t, 4> Centre(vgl::PdrRenderContext &context, vgl::PdrRenderDevice &device) {
    context.renderTarget = nullptr;
    context.Clear(v::ClearState{});
    return ReadTexel(device, *device.GetPdrTexture2D(targetResource_), 2, 2);
  }

private:
  v::VertexFormat format_;
  v::VertexBuffer buffer_;
  std::unique_ptr<v::ShaderParameters> vertex_;
  std::unique_ptr<v::ShaderParameters> fragment_;
  v::RenderState record_;
  v::TextureResource *targetResource_;
  v::Texture2D target_;
  v::RenderTarget renderTarget_;
};

// The one-channel format reads its channel as grey with an opaque alpha.
TEST_F(ES3Objects, SingleChannelSamplesAsGrey) {
  SampleScene scene;
  v::TextureResource *resource = MakeTexture("grey", v::TextureFormat::A8, 1, 1, {200});
  v::Texture2D image(resource);
  scene.SetImage(&image);
  ASSERT_TRUE(context_->BeginFrame());
  scene.Draw(*context_);
  EXPECT_EQ(scene.Centre(*context_, *device_), (std::array<std::uint8_t, 4>{200, 200, 200, 255}));
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// A depth texture with the default (linear) codes and no comparison is
// sampled through a nearest sampler and reads its depth, not the 0 of an
// incomplete texture (drivers that let linear depth pass read it either way).
TEST_F(ES3Objects, DepthSamplesWithoutComparison) {
  SampleScene scene;
  // 0x8000 of 0xFFFF, little-endian.
  v::TextureResource *resource = MakeTexture("depth", v::TextureFormat::D16, 1, 1, {0x00, 0x80});
  v::Texture2D image(resource);
  ASSERT_EQ(image.GetSamplerState().minFilter, 1);
  scene.SetImage(&image);
  ASSERT_TRUE(context_->BeginFrame());
  scene.Draw(*context_);
  ASSERT_EQ(context_->GetUnitTexture(0), device_->GetPdrTexture2D(resource));
  // The sampler on the texture's unit, read without disturbing the unit the
  // context believes active.
  GLint active = 0;
  gl::GetIntegerv(GL_ACTIVE_TEXTURE, &active);
  gl::ActiveTexture(GL_TEXTURE0);
  GLint sampler = 0;
  gl::GetIntegerv(GL_SAMPLER_BINDING, &sampler);
  gl::ActiveTexture(static_cast<GLenum>(active));
  ASSERT_NE(sampler, 0);
  GLint minFilter = 0;
  GLint magFilter = 0;
  gl::GetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MIN_FILTER, &minFilter);
  gl::GetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(minFilter, GL_NEAREST);
  EXPECT_EQ(magFilter, GL_NEAREST);
  const std::array<std::uint8_t, 4> centre = scene.Centre(*context_, *device_);
  EXPECT_NEAR(centre[0], 128, 1);
  EXPECT_EQ(centre[3], 255);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Uniform values persist in the program: a draw with the values of the last
// one sends none of them; a changed value is sent alone.
TEST_F(ES3Objects, UnchangedUniformSendsNothing) {
  SampleScene scene;
  v::TextureResource *resource =
      MakeTexture("colour", v::TextureFormat::RGBA8, 1, 1, {100, 150, 200, 255});
  v::Texture2D image(resource);
  scene.SetImage(&image);
  ASSERT_TRUE(context_->BeginFrame());
  scene.Draw(*context_);
  {
    gl::CallCounter calls;
    scene.Draw(*context_);
    EXPECT_EQ(VGL_UNIFORM_CALLS(calls, Uniform4fv), 0u);
    EXPECT_EQ(VGL_UNIFORM_CALLS(calls, Uniform1iv), 0u);
    EXPECT_EQ(calls.Count(gl::Id::DrawArraysInstanced), 1u);
  }
  scene.SetTint({0.5f, 0.5f, 0.5f, 1.0f});
  {
    gl::CallCounter calls;
    scene.Draw(*context_);
    EXPECT_EQ(VGL_UNIFORM_CALLS(calls, Uniform4fv), 1u);
    EXPECT_EQ(VGL_UNIFORM_CALLS(calls, Uniform1iv), 0u);
  }
  const std::array<std::uint8_t, 4> centre = scene.Centre(*context_, *device_);
  EXPECT_NEAR(centre[0], 50, 1);
  EXPECT_NEAR(centre[2], 100, 1);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// OpenGL ES takes colour attachment i only at position i of the draw-buffer
// list (a list starting with attachment 1 is refused and leaves the old one):
// a target drawn through its second slot alone receives output 1.
TEST_F(ES3Objects, DrawBuffersKeepTheirPositions) {
  SampleScene scene(1);
  v::TextureResource *resource =
      MakeTexture("slot", v::TextureFormat::RGBA8, 1, 1, {40, 80, 120, 255});
  v::Texture2D image(resource);
  scene.SetImage(&image);
  ASSERT_TRUE(context_->BeginFrame());
  {
    gl::CallCounter calls;
    scene.Draw(*context_);
    EXPECT_EQ(calls.Count(gl::Id::DrawBuffers), 1u);
  }
  GLint buffers[2] = {};
  gl::GetIntegerv(GL_DRAW_BUFFER0, &buffers[0]);
  gl::GetIntegerv(GL_DRAW_BUFFER1, &buffers[1]);
  EXPECT_EQ(buffers[0], GL_NONE);
  EXPECT_EQ(buffers[1], GL_COLOR_ATTACHMENT1);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
  EXPECT_EQ(scene.Centre(*context_, *device_), (std::array<std::uint8_t, 4>{40, 80, 120, 255}));
}

} // namespace
