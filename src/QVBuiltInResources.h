#pragma once

// The application's own built-in shader set, held in the program as one
// zlib-compressed resource document and handed to the resource manager by
// Load(): the copy shaders, the video colour conversion, the templates that
// new passes copy their stages from, and the output anti-aliasing.
//
// After Load() every id below names a shader resource with its declared
// parameters and stored profiles. The templates carry hand-written GLSL for
// "GL2", "GL3" and the OpenGL ES 3 language versions ("ES3-300", "ES3-310",
// "ES3-320"; the compute template one "ES3" source), with plain uniforms named
// as their declarations ("time", "resolution", "mouse", "spectrum", "mvp");
// their "DX9" and "MTL" texts are generated at build time and reach those
// values through a uniform block named "u". The other shaders keep their
// portable form ("SPV", and "V" where listed) so that a missing profile can
// be generated.
class QVBuiltInResources {
public:
  // Texture copies: "vs_pcs.mvp" FLOAT_MAT44; "texture0" SAMPLER.
  static constexpr const char *kVertexCopy = "Quorvane.Shader.Vertex.Copy";
  static constexpr const char *kFragmentCopy = "Quorvane.Shader.Fragment.Copy";
  // Video frames: luma in "texture0", chroma in "texture1".
  static constexpr const char *kFragmentYUV2RGB = "Quorvane.Shader.Fragment.YUV2RGB";
  // Rectangle textures (desktop OpenGL): "texture0" SAMPLER, "size" FLOAT2.
  static constexpr const char *kFragmentCopyRect = "Quorvane.Shader.Fragment.CopyRect";

  // Stage templates of a new render pass; the first pass of a document takes
  // kFragment, later passes kFragmentPass (the previous pass's image).
  static constexpr const char *kVertex = "Quorvane.Shader.Vertex";
  static constexpr const char *kTessControl = "Quorvane.Shader.TessControl";
  static constexpr const char *kTessEval = "Quorvane.Shader.TessEval";
  static constexpr const char *kGeometry = "Quorvane.Shader.Geometry";
  static constexpr const char *kFragment = "Quorvane.Shader.Fragment";
  static constexpr const char *kFragmentPass = "Quorvane.Shader.Fragment.Pass";
  // Template of a compute pass's stage. Its GLSL uses LOCAL_SIZE_X,
  // LOCAL_SIZE_Y and LOCAL_SIZE_Z, which the program defines after the
  // "#version" line before compiling; it declares no parameters.
  static constexpr const char *kCompute = "Quorvane.Shader.Compute";

  // Output anti-aliasing: "texture0" SAMPLER, "fs_pcs.resolution" FLOAT2
  // (the size of the image in pixels).
  static constexpr const char *kFragmentFXAA = "Quorvane.Shader.Fragment.FXAA";

  // Loads the set into the resource manager. Called once by the
  // application's initialisation after the render device is chosen; calling
  // it again reloads the same set. Shaders that already exist under one of
  // these ids with another stage type are left alone (the resource manager
  // logs them).
  static void Load();
};
