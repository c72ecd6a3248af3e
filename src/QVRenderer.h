#pragma once

#include "v/v_RefPtr.h"
#include "v/v_RenderState.h"

#include <Poco/Logger.h>

#include <memory>

namespace v {
class ConfigNotification;
class GUITextArea;
class NotificationQueue;
class RenderContext;
class ShaderParameters;
class VertexBuffer;
class VertexFormat;
} // namespace v

class QVDocument;
class QVPass;
class QVRecorder;

// Turns a document into its images once a frame. The application makes one
// renderer at start-up, after its built-in shaders are loaded, and calls
// Render from its render hook for the current document while that document
// is enabled.
//
// A frame, in order: the document's frame update (frame rate, parameter
// values into every stage); every enabled pass in list order, each
// previous-pass parameter without a linked pass fed the output of the last
// render pass drawn before it (a pass that reads the previous frame has the
// master image, still the last frame's output, copied out for it first);
// the output of the last render pass copied (through the anti-aliasing
// shader when "output.aa" is on) straight into the master image, or the
// master image cleared to the document's clear colour when no render pass
// drew;
// the editor image (the current stage's code drawn over transparency by an
// off-screen copy of its editor) when it or the combined image was requested
// for this frame, and the combined image when it was; the master image
// handed to the recorder while recording; the frame number counted on; and
// at the end every parameter uniform of the document marked clean.
//
// The renderer also owns what passes without a mesh draw: the vertex layout
// (position, normal, texture coordinate; 28 bytes a vertex) and a quad of
// two triangles over clip space. It hands both to the render passes while
// it lives.
//
// Main thread only, inside the application's render hook.
class QVRenderer {
public:
  static constexpr const char *kFXAAShader = "Quorvane.Shader.Fragment.FXAA";

  QVRenderer();
  ~QVRenderer();

  QVRenderer(const QVRenderer &) = delete;
  QVRenderer &operator=(const QVRenderer &) = delete;

  // One frame of the document, drawn with the context (which must be current
  // on this thread: the texture copies draw through the current context).
  void Render(v::RenderContext &context, QVDocument &document);

  // Whether the back-end in use keeps what is drawn into a texture top row
  // first (Direct3D 9) where OpenGL keeps it bottom row first. A texture
  // copy drawn there turns the image over: the document's output, made by
  // one, stands as on OpenGL, and the code drawn into the editor image does
  // not.
  static bool DrawsTopRowFirst();

  // The recorder that frames go to while recording; not owned. Set by the
  // application right after constructing the renderer.
  void SetRecorder(QVRecorder *recorder) { recorder_ = recorder; }
  QVRecorder *GetRecorder() const { return recorder_; }
  // Nothing without a recorder or when unchanged. Starting records frames of
  // the current document's master image size, with 4 channels on the "MTL"
  // and "DX9" renderers and 3 otherwise; without a current document it stays
  // off. A recorder that refuses a frame ends the recording at that frame.
  void SetRecording(bool recording);
  bool IsRecording() const { return recording_; }

  // "output.aa": the output passes through the anti-aliasing shader.
  bool IsAntialiasing() const { return antialiasing_; }

  v::VertexFormat *GetVertexFormat() const { return vertexFormat_.get(); }
  v::VertexBuffer *GetQuad() const { return quad_.get(); }
  v::ShaderParameters *GetFXAAParameters() const { return fxaaParameters_.get(); }
  // The off-screen copy of the code editor that draws the editor image.
  v::GUITextArea *GetEditorTextArea() const { return editorTextArea_.Get(); }

  void OnConfigNotification(v::ConfigNotification *notification);

private:
  void FeedPreviousPass(QVDocument &document, QVPass &pass, QVPass *last);
  // The current stage's code into the document's editor image; the image
  // keeps its contents when the document has no stage editor.
  void RenderEditorImage(v::RenderContext &context, QVDocument &document, float width,
                         float height);
  void ClearDirtyFlags(QVDocument &document);

  Poco::Logger &logger_;
  // Owned; handed to the render passes while the renderer lives.
  std::unique_ptr<v::VertexFormat> vertexFormat_;
  std::unique_ptr<v::VertexBuffer> quad_;
  // Owned; none when the anti-aliasing shader is missing (the output is then
  // a plain copy).
  std::unique_ptr<v::ShaderParameters> fxaaParameters_;
  // Owned (the creation reference); never part of a view tree.
  v::RefPtr<v::GUITextArea> editorTextArea_;
  bool antialiasing_ = false;
  QVRecorder *recorder_ = nullptr; // not owned
  bool recording_ = false;
  // Blending off for the plain copies; the editor image goes over the
  // output premultiplied.
  v::BlendState opaque_;
  v::BlendState overlay_;
  v::NotificationQueue *configQueue_ = nullptr; // where the observer is registered
};
