#pragma once

// Checks of a GL back-end's GL objects (shaders and programs, buffers,
// textures and samplers, framebuffers) on a real driver, shared by the test
// files of the GL back-ends. Each file includes its back-end's header
// first, which fixes VGL_NAMESPACE.

#include "GLObjectFixture.h"

namespace {

GLint CompileStatus(const vgl::PdrShader &shader) {
  GLint status = GL_FALSE;
  gl::GetShaderiv(shader.GetName(), GL_COMPILE_STATUS, &status);
  return status;
}

// The back-end's prefix goes in front of every text whose first eight bytes
// are not exactly "#version".
void CheckVersionPrefix(const std::string &prefix) {
  const struct {
    const char *source;
    bool prefixed;
  } cases[] = {
      {"void main() {}\n", true},
      {"#version 330\nvoid main() {}\n", false},
      {"\n#version 330\n", true},
      {"  #version 330\n", true},
      {"// comment\n#version 330\n", true},
      {"#VERSION 330\n", true},
      {"#versio", true},
      {"", true},
  };
  for (const auto &c : cases) {
    const std::string expected = c.prefixed ? prefix + c.source : std::string(c.source);
    EXPECT_EQ(vgl::PdrShader::PrefixSource(c.source), expected) << '"' << c.source << '"';
  }
}

// Only the stage kinds the back-end has get a GL shader.
void CheckStageKinds(const std::vector<v::ShaderResourceType> &withShader) {
  for (int t = 0; t < v::kShaderResourceTypeCount; ++t) {
    const auto type = static_cast<v::ShaderResourceType>(t);
    const bool expected = std::find(withShader.begin(), withShader.end(), type) != withShader.end();
    EXPECT_EQ(vgl::PdrShader::ToGLShaderType(t) != 0, expected) << t;
  }
}

// Compiles and links the two stages from this back-end's sources; a source
// without a version line compiles with the back-end's prefix.
void CheckProgramLinks(vgl::PdrRenderDevice &device) {
  v::ShaderResource *vs =
      MakeShader("objects.vs", v::ShaderResourceType::Vertex, kVertexSource, {});
  v::ShaderResource *fs =
      MakeShader("objects.fs", v::ShaderResourceType::Fragment, kFragmentSource, {});
  vgl::PdrShader vertex(device, vs);
  vgl::PdrShader fragment(device, fs);
  ASSERT_NE(vertex.GetName(), 0u);
  ASSERT_NE(fragment.GetName(), 0u);
  EXPECT_EQ(CompileStatus(vertex), GL_TRUE);
  EXPECT_EQ(CompileStatus(fragment), GL_TRUE);
  vgl::PdrShaderProgram program({&vertex, nullptr, nullptr, nullptr, &fragment, nullptr});
  EXPECT_EQ(LinkStatus(program), "GL_TRUE");
  EXPECT_GE(program.GetAttributeLocation("position"), 0);
  EXPECT_EQ(program.GetAttributeLocation("absent"), -1);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

#if !VGL_API3
// A geometry stage on a back-end without one gets no GL shader and is left
// out of the program, which still links.
void CheckStageWithoutShader(vgl::PdrRenderDevice &device) {
  v::ShaderResource *vs =
      MakeShader("stageless.vs", v::ShaderResourceType::Vertex, kVertexSource, {});
  v::ShaderResource *gs = MakeShader("stageless.gs", v::ShaderResourceType::Geometry, "",
                                     {{"extra", "", v::ShaderParameterType::Float1, 1}});
  v::ShaderResource *fs =
      MakeShader("stageless.fs", v::ShaderResourceType::Fragment, kFragmentSource, {});
  vgl::PdrShader vertex(device, vs);
  vgl::PdrShader geometry(device, gs);
  vgl::PdrShader fragment(device, fs);
  EXPECT_EQ(geometry.GetName(), 0u);
  vgl::PdrShaderProgram program({&vertex, nullptr, nullptr, &geometry, &fragment, nullptr});
  EXPECT_EQ(LinkStatus(program), "GL_TRUE");
  // Its declarations still have values in the program.
  EXPECT_NE(program.GetUniform("extra"), nullptr);
  EXPECT_EQ(program.GetUniformLocation("extra"), -1);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}
#endif

// A float array is found under its name without "[0]" and sent with one
// call; an unchanged value is not sent again; a declared parameter the
// compiler never saw goes to location -1 without error; one id declared in
// two stages is one uniform with the later stage's count.
void CheckUniformUploads(vgl::PdrRenderDevice &device) {
  v::ShaderResource *vs = MakeShader("uniforms.vs", v::ShaderResourceType::Vertex, kVertexSource,
                                     {{"shared", "", v::ShaderParameterType::Float1, 1}});
  v::ShaderResource *fs =
      MakeShader("uniforms.fs", v::ShaderResourceType::Fragment, kFragmentSource,
                 {{"weights", "", v::ShaderParameterType::Float1, 4},
                  {"shared", "", v::ShaderParameterType::Float1, 4},
                  {"unused", "", v::ShaderParameterType::FloatMat44, 1},
                  {"tex", "", v::ShaderParameterType::Sampler, 3}});
  vgl::PdrShader vertex(device, vs);
  vgl::PdrShader fragment(device, fs);
  vgl::PdrShaderProgram program({&vertex, nullptr, nullptr, nullptr, &fragment, nullptr});
  ASSERT_EQ(LinkStatus(program), "GL_TRUE");
  gl::UseProgram(program.GetName());

  EXPECT_GE(program.GetUniformLocation("weights"), 0);
  EXPECT_EQ(program.GetUniformLocation("weights[0]"), -1);
  EXPECT_EQ(program.GetUniforms().size(), 4u);
  vgl::PdrUniform *shared = program.GetUniform("shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetCount(), 4);

  std::unique_ptr<v::ShaderParameters> parameters(R().CreateShaderParameters("uniforms.fs"));
  ASSERT_NE(parameters, nullptr);
  v::ShaderParameter *weights = parameters->GetParameter("weights");
  ASSERT_NE(weights, nullptr);
  const float values[4] = {0.5f, 1.5f, 2.5f, 3.5f};
  weights->SetData(values);

  vgl::PdrUniform *uniform = program.GetUniform("weights");
  ASSERT_NE(uniform, nullptr);
  {
    gl::CallCounter calls;
    uniform->CopyFrom(*weights);
    program.UploadUniform(*uniform);
    EXPECT_EQ(calls.Total(), 1u);
    EXPECT_EQ(calls.Count(gl::Id::Uniform1fv), 1u);
  }
  EXPECT_FALSE(uniform->IsModified());
  GLfloat third = 0.0f;
  gl::GetUniformfv(program.GetName(), gl::GetUniformLocation(program.GetName(), "weights[2]"),
                   &third);
  EXPECT_EQ(third, 2.5f);
  {
    gl::CallCounter calls;
    uniform->CopyFrom(*weights);
    program.UploadUniform(*uniform);
    EXPECT_EQ(calls.Total(), 0u) << "an unchanged value is not sent again";
  }

  // The vertex stage's one-element value of "shared" lands in the first
  // element of the program's four.
  std::unique_ptr<v::ShaderParameters> vertexParameters(R().CreateShaderParameters("uniforms.vs"));
  ASSERT_NE(vertexParameters, nullptr);
  ASSERT_TRUE(vertexParameters->SetFloat("shared", 9.0f));
  shared->CopyFrom(*vertexParameters->GetParameter("shared"));
  program.UploadUniform(*shared);
  GLfloat first = 0.0f;
  gl::GetUniformfv(program.GetName(), gl::GetUniformLocation(program.GetName(), "shared[0]"),
                   &first);
  EXPECT_EQ(first, 9.0f);

  // Sent although GL does not know it: location -1 is ignored.
  vgl::PdrUniform *unused = program.GetUniform("unused");
  ASSERT_NE(unused, nullptr);
  {
    gl::CallCounter calls;
    program.UploadUniform(*unused);
    EXPECT_EQ(calls.Count(gl::Id::UniformMatrix4fv), 1u);
  }

  // A sampler sends its one unit number whatever its declared count, and
  // only when the unit changes.
  vgl::PdrUniform *tex = program.GetUniform("tex");
  ASSERT_NE(tex, nullptr);
  program.UploadUniform(*tex);
  tex->SetInt(0);
  EXPECT_FALSE(tex->IsModified()) << "the unit it already has";
  tex->SetInt(2);
  {
    gl::CallCounter calls(true);
    program.UploadUniform(*tex);
    EXPECT_EQ(calls.TraceNames(), std::vector<std::string>{"glUniform1iv"});
  }
  gl::UseProgram(0);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- buffers ----------------------------------------------------------------

void Fill(v::Buffer &buffer, std::uint8_t value) {
  auto *bytes = static_cast<std::uint8_t *>(buffer.Lock(v::Buffer::WRITE));
  std::memset(bytes, value, buffer.GetSize());
  buffer.Unlock();
}

#if VGL_ES3
// OpenGL ES reads a buffer back only through a mapping.
std::vector<std::uint8_t> ReadBuffer(const vgl::PdrBuffer &buffer) {
  std::vector<std::uint8_t> bytes(buffer.GetSize());
  gl::BindBuffer(GL_ARRAY_BUFFER, buffer.GetName());
  const void *mapped = gl::MapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()),
                                          GL_MAP_READ_BIT);
  if (mapped != nullptr) {
    std::memcpy(bytes.data(), mapped, bytes.size());
    gl::UnmapBuffer(GL_ARRAY_BUFFER);
  }
  return bytes;
}
#elif !VGL_ES2
std::vector<std::uint8_t> ReadBuffer(const vgl::PdrBuffer &buffer) {
  std::vector<std::uint8_t> bytes(buffer.GetSize());
  gl::BindBuffer(GL_ARRAY_BUFFER, buffer.GetName());
  gl::GetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
  return bytes;
}
#endif

// Every fill sends the data once, behind the detach of the old storage; an
// unmodified buffer sends nothing.
void CheckBufferFills(vgl::PdrRenderDevice &device, bool expectStorage) {
  const bool storage = device.GetCaps().BUFFER_STORAGE;
  EXPECT_EQ(storage, expectStorage);
  const std::vector<std::string> first =
      storage ? std::vector<std::string>{"glBufferStorage"}
              : std::vector<std::string>{"glBufferData", "glBufferData"};
  const std::vector<std::string> later =
      storage ? std::vector<std::string>{"glInvalidateBufferData", "glBufferSubData"}
              : std::vector<std::string>{"glBufferData", "glBufferData"};

  v::VertexBuffer buffer(4, 16, v::Buffer::DYNAMIC, 1);
  Fill(buffer, 7);
  vgl::PdrBuffer native(device, buffer);
  EXPECT_EQ(native.GetSize(), 64u);
  EXPECT_FALSE(native.IsFilled());
  gl::BindBuffer(GL_ARRAY_BUFFER, native.GetName());
  {
    gl::CallCounter calls(true);
    native.Upload(buffer, GL_ARRAY_BUFFER);
    EXPECT_EQ(calls.TraceNames(), first);
  }
  EXPECT_TRUE(native.IsFilled());
  EXPECT_FALSE(buffer.IsModified());
  {
    gl::CallCounter calls;
    native.Upload(buffer, GL_ARRAY_BUFFER);
    EXPECT_EQ(calls.Total(), 0u);
  }
  Fill(buffer, 9);
  {
    gl::CallCounter calls(true);
    native.Upload(buffer, GL_ARRAY_BUFFER);
    EXPECT_EQ(calls.TraceNames(), later);
  }
#if !VGL_ES2
  EXPECT_EQ(ReadBuffer(native), std::vector<std::uint8_t>(64, 9));
#endif
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// A static buffer refilled keeps neither a GL error nor its old contents,
// also where its first storage was immutable.
void CheckStaticBufferRefill(vgl::PdrRenderDevice &device) {
  v::IndexBuffer buffer(8, 2, v::Buffer::STATIC, 1);
  Fill(buffer, 1);
  vgl::PdrBuffer native(device, buffer);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, native.GetName());
  native.Upload(buffer, GL_ELEMENT_ARRAY_BUFFER);
  Fill(buffer, 2);
  native.Upload(buffer, GL_ELEMENT_ARRAY_BUFFER);
  GLint bound = 0;
  gl::GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), native.GetName()) << "bound where the old one was";
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
#if !VGL_ES2
  EXPECT_EQ(ReadBuffer(native), std::vector<std::uint8_t>(16, 2));
#endif
}

// --- textures ---------------------------------------------------------------

// The RGBA bytes of a 2D texture's pixel, read through a framebuffer.
std::array<std::uint8_t, 4> ReadTexel(vgl::PdrRenderDevice &device, vgl::PdrTexture &texture, int x,
                                      int y) {
  vgl::PdrFramebuffer framebuffer(device);
#if VGL_GL2
  gl::BindFramebufferEXT(GL_FRAMEBUFFER, framebuffer.GetName());
#else
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer.GetName());
#endif
  framebuffer.AttachColorTexture(0, &texture);
  std::array<std::uint8_t, 4> texel{};
  gl::ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
#if VGL_GL2
  gl::BindFramebufferEXT(GL_FRAMEBUFFER, 0);
#else
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
#endif
  return texel;
}

// Uploads happen once: the second bind only binds. A file's pixels are read
// for the upload and freed right after it.
void CheckTextureUploadsOnce(vgl::PdrRenderDevice &device) {
  qvtest::TempHome home;
  const std::string path = home.Path() + "four.png";
  // 2 x 2 RGBA: red, green / blue, white (rows from the top).
  const std::uint8_t pixels[] = {255, 0, 0,   255, 0,   255, 0,   255,
                                 0,   0, 255, 255, 255, 255, 255, 255};
  ASSERT_NE(stbi_write_png(path.c_str(), 2, 2, 4, pixels, 8), 0);
  v::TextureResource *resource = R().GetTextureResource(path);
  ASSERT_NE(resource, nullptr);
  ASSERT_TRUE(resource->IsFileBacked());

  vgl::PdrTexture2D texture(device, resource);
  EXPECT_FALSE(texture.IsUploaded());
  {
    gl::CallCounter calls;
    texture.Bind();
    EXPECT_EQ(calls.Count(gl::Id::TexImage2D) + calls.Count(gl::Id::TexSubImage2D), 1u);
  }
  EXPECT_TRUE(texture.IsUploaded());
  EXPECT_FALSE(resource->IsLoaded()) << "the file's pixels are freed after the upload";
  EXPECT_EQ(resource->GetPixels(), nullptr);
  {
    gl::CallCounter calls(true);
    texture.Bind();
    EXPECT_EQ(calls.TraceNames(), std::vector<std::string>{"glBindTexture"});
  }
  EXPECT_FALSE(resource->IsLoaded());
  // The image's first row is GL's row 0.
  EXPECT_EQ(ReadTexel(device, texture, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(ReadTexel(device, texture, 1, 1), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// The one-channel format repeats its channel into every component where
// the device can swizzle.
void CheckSingleChannelSwizzle(vgl::PdrRenderDevice &device, GLint expected) {
  v::TextureResource *resource = MakeTexture("a8", v::TextureFormat::A8, 2, 2, {1, 2, 3, 4});
  ASSERT_NE(resource, nullptr);
  vgl::PdrTexture2D texture(device, resource);
  texture.Bind();
#if VGL_ES2
  (void)expected;
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
#elif VGL_ES3
  // One component at a time; alpha keeps its own channel, which a
  // one-channel image reads as 1.
  ASSERT_TRUE(device.GetCaps().TEXTURE_SWIZZLE);
  const GLenum components[] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                               GL_TEXTURE_SWIZZLE_A};
  const GLint grey[] = {expected, expected, expected, GL_ALPHA};
  for (std::size_t i = 0; i < 4; ++i) {
    GLint value = 0;
    gl::GetTexParameteriv(GL_TEXTURE_2D, components[i], &value);
    EXPECT_EQ(value, grey[i]) << i;
  }
  v::TextureResource *rgba = MakeTexture("rgba", v::TextureFormat::RGBA8, 1, 1, {1, 2, 3, 4});
  vgl::PdrTexture2D other(device, rgba);
  other.Bind();
  const GLint identity[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  for (std::size_t i = 0; i < 4; ++i) {
    GLint value = 0;
    gl::GetTexParameteriv(GL_TEXTURE_2D, components[i], &value);
    EXPECT_EQ(value, identity[i]) << i;
  }
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
#else
  ASSERT_TRUE(device.GetCaps().TEXTURE_SWIZZLE);
  GLint swizzle[4] = {};
  gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  for (GLint component : swizzle)
    EXPECT_EQ(component, expected);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});

  // Another format keeps GL's identity swizzle.
  v::TextureResource *rgba = MakeTexture("rgba", v::TextureFormat::RGBA8, 1, 1, {1, 2, 3, 4});
  vgl::PdrTexture2D other(device, rgba);
  other.Bind();
  gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  EXPECT_EQ(swizzle[0], GL_RED);
  EXPECT_EQ(swizzle[3], GL_ALPHA);
#endif
}

// Every format code the back-end's table fills allocates a 4 x 4 image
// without a GL error; the codes it leaves empty are rejected by GL and the
// texture stays usable.
void CheckFormatTable(vgl::PdrRenderDevice &device, const std::vector<int> &rejected) {
  for (int code = 1; code < v::kTextureFormatCount; ++code) {
    const auto format = static_cast<v::TextureFormat>(code);
    v::TextureResource *resource = MakeTexture(Poco::format("format%d", code), format, 4, 4);
    ASSERT_NE(resource, nullptr);
    vgl::PdrTexture2D texture(device, resource);
    texture.Bind();
    const bool expectRejected = std::find(rejected.begin(), rejected.end(), code) != rejected.end();
    EXPECT_EQ(!TakeErrors().empty(), expectRejected) << "format code " << code;
    texture.Bind(); // uploaded once, also when GL refused the image
    EXPECT_EQ(TakeErrors(), std::vector<GLenum>{}) << "format code " << code;
  }
  const vgl::GLTextureFormat &d24s8 = vgl::ToGLTextureFormat(v::TextureFormat::D24S8);
  EXPECT_EQ(d24s8.internalFormat, 0x88F0); // DEPTH24_STENCIL8
  EXPECT_EQ(d24s8.format, 0x84F9u);        // DEPTH_STENCIL
  EXPECT_EQ(d24s8.type, 0x84FAu);          // UNSIGNED_INT_24_8
  EXPECT_EQ(vgl::ToGLTextureFormat(static_cast<v::TextureFormat>(99)).format, 0u);
}

// Without sampler objects the texture's own parameters follow the framework
// texture's codes, and only changed codes are set again.
void CheckTextureParameters(vgl::PdrRenderDevice &device) {
  v::TextureResource *resource =
      MakeTexture("sampled", v::TextureFormat::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 200));
  vgl::PdrTexture2D texture(device, resource);
  v::Texture2D framework(resource);
  v::SamplerState state;
  state.wrapS = 0;
  state.minFilter = 1;
  framework.SetSamplerState(state);
  framework.SetGenerateMipmaps(true);

  const bool samplers = device.GetCaps().TEXTURE_SAMPLER;
  texture.Bind();
  {
    gl::CallCounter calls;
    texture.ApplySamplerState(framework);
    // Dirty: every parameter (two for the comparison) and one mipmap chain;
    // storage that held one level until then lets sampling reach the chain.
#if VGL_GL2 || VGL_GL3
    const unsigned reopened = 1;
#else
    const unsigned reopened = 0;
#endif
    EXPECT_EQ(calls.Count(gl::Id::TexParameteri), (samplers ? 0u : 6u) + reopened);
    EXPECT_TRUE(texture.IsMipmapped());
  }
#if !VGL_ES2
  GLint maxLevel = 0;
  gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
  EXPECT_EQ(maxLevel, 1000);
#endif
  GLint wrap = 0;
  gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  if (!samplers) {
    EXPECT_EQ(wrap, GL_REPEAT);
  }
  texture.SetDirty(false);

  state.minFilter = 5;
  framework.SetSamplerState(state);
  {
    gl::CallCounter calls(true);
    texture.ApplySamplerState(framework);
    if (samplers) {
      EXPECT_TRUE(calls.TraceNames().empty()) << "sampler objects carry the codes";
    } else {
      EXPECT_EQ(calls.TraceNames(), std::vector<std::string>{"glTexParameteri"});
    }
  }
  GLint minFilter = 0;
  gl::GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  if (!samplers) {
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
  }
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// The sampling codes as GL values, the same on every back-end.
void CheckSamplingValues() {
  EXPECT_EQ(vgl::ToGLMinFilter(0), GL_NEAREST);
  EXPECT_EQ(vgl::ToGLMinFilter(5), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(vgl::ToGLMagFilter(1), GL_LINEAR);
  EXPECT_EQ(vgl::ToGLWrap(0), GL_REPEAT);
  EXPECT_EQ(vgl::ToGLWrap(1), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(vgl::ToGLCompareFunc(0), GL_NEVER);
  EXPECT_EQ(vgl::ToGLCompareMode(0), GL_NONE);
  EXPECT_EQ(vgl::ToGLCompareFunc(4), GL_LEQUAL);
  EXPECT_EQ(vgl::ToGLCompareMode(4), 0x884E); // COMPARE_REF_TO_TEXTURE
  EXPECT_EQ(vgl::ToGLCompareFunc(8), GL_ALWAYS);
  // Codes from a damaged file are rejected by GL rather than read past a table.
  const GLint invalid = static_cast<GLint>(vgl::kInvalidGLValue);
  for (std::int32_t bad : {-1, 9, 1000}) {
    EXPECT_EQ(vgl::ToGLCompareFunc(bad), invalid) << bad;
    EXPECT_EQ(vgl::ToGLCompareMode(bad), invalid) << bad;
  }
  EXPECT_EQ(vgl::ToGLMinFilter(6), invalid);
  EXPECT_EQ(vgl::ToGLMagFilter(2), invalid);
  EXPECT_EQ(vgl::ToGLCompareMode(9), static_cast<GLint>(vgl::kInvalidGLValue));
  EXPECT_EQ(vgl::ToGLWrap(2), static_cast<GLint>(vgl::kInvalidGLValue));
}

// Faces 0 to 5 land on +X, -X, +Y, -Y, +Z, -Z.
void CheckCubeFaces(vgl::PdrRenderDevice &device) {
  std::array<v::TextureResource *, 6> faces{};
  for (int i = 0; i < 6; ++i) {
    const auto v = static_cast<std::uint8_t>(10 * (i + 1));
    faces[static_cast<std::size_t>(i)] =
        MakeTexture(Poco::format("face%d", i), v::TextureFormat::RGBA8, 1, 1, {v, v, v, 255});
  }
  v::TextureCube cube(faces);
  vgl::PdrTextureCube texture(device, cube);
  EXPECT_EQ(texture.GetTarget(), static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
  texture.Bind();
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
#if !VGL_ES
  for (int i = 0; i < 6; ++i) {
    std::uint8_t texel[4] = {};
    gl::GetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 10 * (i + 1)) << "face " << i;
  }
#endif
}

// A cube or array texture with a missing resource says so and is uploaded
// without it.
void CheckMissingFacesAndLayers(vgl::PdrRenderDevice &device) {
  v::TextureResource *face = MakeTexture("one", v::TextureFormat::RGBA8, 1, 1, {1, 2, 3, 4});
  v::TextureCube cube(face, face, nullptr, face, face, face);
  vgl::PdrTextureCube cubeTexture(device, cube);
  qvtest::LogCapture::Get().Clear();
  cubeTexture.Bind();
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Cube texture face 2 is missing"));

  v::Texture2DArray array(2, 1, 1, v::TextureFormat::RGBA8);
  array.SetLayer(1, face);
  vgl::PdrTexture2DArray arrayTexture(device, array);
  arrayTexture.Bind();
#if VGL_ES2
  EXPECT_EQ(arrayTexture.GetTarget(), 0u);
#else
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("2D array texture without a first layer"));
#endif
  TakeErrors();
}

// An image the driver has no room for (llvmpipe refuses any past 1 GiB
// before it allocates) stays empty, and the log says so instead of leaving
// a black picture unexplained; one that fits says nothing, and a small one
// leaves the errors pending for the caller (see FormatTable).
void CheckTextureTooLargeForTheDriverSaysSo(vgl::PdrRenderDevice &device) {
  const GLint largest = device.GetCaps().MAX_TEXTURE_SIZE;
  ASSERT_GE(largest, 16384) << "the case needs a 4 GiB RGBA32F image";
  struct Case {
    const char *id;
    int side;
    bool reported;
  } cases[] = {{"fits", 64, false}, {"too.large", 16384, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    TakeErrors();
    qvtest::LogCapture::Get().Clear();
    vgl::PdrTexture2D texture(device, MakeTexture(c.id, v::TextureFormat::RGBA32F, c.side, c.side));
    texture.Bind();
    EXPECT_EQ(qvtest::LogCapture::Get().Contains("Texture '" + std::string(c.id) + "' (" +
                                                 std::to_string(c.side) + "x" +
                                                 std::to_string(c.side)),
              c.reported);
    EXPECT_EQ(qvtest::LogCapture::Get().Contains("does not fit in the driver's memory"),
              c.reported);
  }
}

#if !VGL_ES2
// Layers of an array texture take the first layer's size and format.
void CheckArrayLayers(vgl::PdrRenderDevice &device) {
  std::vector<v::TextureResource *> layers;
  for (int i = 0; i < 3; ++i) {
    const auto v = static_cast<std::uint8_t>(50 * (i + 1));
    layers.push_back(MakeTexture(Poco::format("layer%d", i), v::TextureFormat::RGBA8, 2, 1,
                                 {v, v, v, 255, v, v, v, 255}));
  }
  v::Texture2DArray array(3, 2, 1, v::TextureFormat::RGBA8);
  for (std::uint32_t i = 0; i < 3; ++i)
    array.SetLayer(i, layers[i]);
  vgl::PdrTexture2DArray texture(device, array);
  {
    gl::CallCounter calls;
    texture.Bind();
    EXPECT_EQ(calls.Count(gl::Id::TexImage3D), 1u);
    EXPECT_EQ(calls.Count(gl::Id::TexSubImage3D), 3u);
  }
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
#if !VGL_ES
  std::vector<std::uint8_t> texels(2 * 1 * 3 * 4);
  gl::GetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[0], 50);
  EXPECT_EQ(texels[8], 100);
  EXPECT_EQ(texels[16], 150);
#endif
}
#endif

// --- framebuffers -----------------------------------------------------------

void BindFramebuffer(GLuint name) {
#if VGL_GL2
  gl::BindFramebufferEXT(GL_FRAMEBUFFER, name);
#else
  gl::BindFramebuffer(GL_FRAMEBUFFER, name);
#endif
}

std::uint64_t AttachCalls(const gl::CallCounter &calls) {
#if VGL_GL2
  return calls.Count(gl::Id::FramebufferTexture2DEXT) +
         calls.Count(gl::Id::FramebufferRenderbufferEXT);
#else
  return calls.Count(gl::Id::FramebufferTexture2D) + calls.Count(gl::Id::FramebufferRenderbuffer);
#endif
}

// The attach cache: what is recorded at a point is not attached again,
// unless the texture's storage may be new.
void CheckFramebufferAttachCache(vgl::PdrRenderDevice &device) {
  v::TextureResource *a = MakeTexture("target.a", v::TextureFormat::RGBA8, 4, 4);
  v::TextureResource *b = MakeTexture("target.b", v::TextureFormat::RGBA8, 4, 4);
  vgl::PdrTexture2D textureA(device, a);
  vgl::PdrTexture2D textureB(device, b);
  textureA.Bind();
  textureB.Bind();
  textureA.SetDirty(false);
  textureB.SetDirty(false);

  vgl::PdrFramebuffer framebuffer(device);
  EXPECT_EQ(framebuffer.GetColorSlotCount(), device.GetCaps().MAX_DRAW_BUFFERS);
  BindFramebuffer(framebuffer.GetName());

  // A format every back-end can render into without a sized-format extension.
  vgl::PdrRenderbuffer renderbuffer(device, {4, 4, v::TextureFormat::RGB5A1, 0});
  vgl::PdrRenderbuffer depth(device, {4, 4, v::TextureFormat::D24S8, 0});

  struct Step {
    const char *label;
    std::function<void()> attach;
    std::uint64_t calls;
  } steps[] = {
      {"null on an empty slot", [&] { framebuffer.AttachColorTexture(0, nullptr); }, 0},
      {"first attach", [&] { framebuffer.AttachColorTexture(0, &textureA); }, 1},
      {"same texture again", [&] { framebuffer.AttachColorTexture(0, &textureA); }, 0},
      {"another texture", [&] { framebuffer.AttachColorTexture(0, &textureB); }, 1},
      {"dirty texture",
       [&] {
         textureB.SetDirty(true);
         framebuffer.AttachColorTexture(0, &textureB);
       },
       1},
      {"dirty texture again", [&] { framebuffer.AttachColorTexture(0, &textureB); }, 1},
      {"renderbuffer replaces it",
       [&] {
         textureB.SetDirty(false);
         framebuffer.AttachColorRenderbuffer(0, &renderbuffer);
       },
       1},
      {"same renderbuffer", [&] { framebuffer.AttachColorRenderbuffer(0, &renderbuffer); }, 0},
      {"texture replaces the renderbuffer", [&] { framebuffer.AttachColorTexture(0, &textureA); },
       1},
      {"detach", [&] { framebuffer.AttachColorTexture(0, nullptr); }, 1},
      {"detach again", [&] { framebuffer.AttachColorTexture(0, nullptr); }, 0},
      {"slot past the last",
       [&] {
         framebuffer.AttachColorTexture(framebuffer.GetColorSlotCount(), &textureA);
         framebuffer.AttachColorTexture(-1, &textureA);
       },
       0},
      {"depth renderbuffer", [&] { framebuffer.AttachDepthRenderbuffer(&depth); }, 1},
      {"same depth renderbuffer", [&] { framebuffer.AttachDepthRenderbuffer(&depth); }, 0},
      {"depth null replaces it", [&] { framebuffer.AttachDepthTexture(nullptr); }, 1},
      {"colour again", [&] { framebuffer.AttachColorTexture(0, &textureA); }, 1},
      {"forgotten texture goes to GL",
       [&] {
         framebuffer.ForgetTexture(&textureA);
         framebuffer.AttachColorTexture(0, nullptr);
       },
       1},
  };
  for (const Step &step : steps) {
    gl::CallCounter calls;
    step.attach();
    EXPECT_EQ(AttachCalls(calls), step.calls) << step.label;
  }
  EXPECT_EQ(framebuffer.GetColorTexture(0), nullptr);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
  BindFramebuffer(0);
}

// Drawing into a texture through the framebuffer reaches the texture.
void CheckRenderIntoTexture(vgl::PdrRenderDevice &device) {
  v::TextureResource *target = MakeTexture("target", v::TextureFormat::RGBA8, 4, 4);
  vgl::PdrTexture2D texture(device, target);
  texture.Bind();
  vgl::PdrFramebuffer framebuffer(device);
  BindFramebuffer(framebuffer.GetName());
  framebuffer.AttachColorTexture(0, &texture);
#if VGL_GL2
  EXPECT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
#else
  EXPECT_EQ(gl::CheckFramebufferStatus(GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
#endif
  gl::Viewport(0, 0, 4, 4);
  gl::ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT);
  BindFramebuffer(0);
  EXPECT_EQ(ReadTexel(device, texture, 3, 3), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

} // namespace
