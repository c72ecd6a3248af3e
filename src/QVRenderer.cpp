#include "QVRenderer.h"

#include "QVDocument.h"
#include "QVEditorAppearance.h"
#include "QVEditorShaderStageTextView.h"
#include "QVParameter.h"
#include "QVParameterPrevPass.h"
#include "QVPass.h"
#include "QVRecorder.h"
#include "QVRenderPass.h"
#include "QVShaderStage.h"
#include "QVTextureCopy.h"
#include "Quorvane.h"

#include "v/v_App.h"
#include "v/v_Buffer.h"
#include "v/v_Config.h"
#include "v/v_GUITextArea.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_SyntaxHighlightingGLSL.h"
#include "v/v_Texture.h"
#include "v/v_VertexFormat.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <cstring>

namespace {

// The anti-aliasing switch; an empty or unconvertible stored value reads as
// off rather than throwing out of the constructor or the handler.
bool ReadAntialiasing() {
  v::App *app = v::App::GetInstance();
  if (!app) {
    return false;
  }
  try {
    return app->GetConfig().GetBool("output.aa", false);
  } catch (const std::exception &) {
    return false;
  }
}

// Every uniform of a list marked clean.
void ClearList(const std::vector<QVParameter *> &list) {
  for (QVParameter *parameter : list) {
    for (std::size_t i = 0; i < parameter->GetUniformCount(); ++i) {
      parameter->GetUniform(i)->SetDirty(false);
    }
  }
}

constexpr QVParameterKind::Type kPreviousPassKind = 19;

} // namespace

QVRenderer::QVRenderer() : logger_(v::Log::GetLogger("qv.QVRenderer")) {
  poco_notice(logger_, "Init...");

  // The layout of the quad and of every mesh-less draw.
  vertexFormat_ = std::make_unique<v::VertexFormat>();
  vertexFormat_->AddAttribute("a_position", v::VertexElementType::FLOAT2,
                              v::VertexSemantic::POSITION, 0, false);
  vertexFormat_->AddAttribute("a_normal", v::VertexElementType::FLOAT3, v::VertexSemantic::NORMAL,
                              0, false);
  vertexFormat_->AddAttribute("a_texcoord", v::VertexElementType::FLOAT2,
                              v::VertexSemantic::TEXCOORD, 0, false);
  vertexFormat_->Finalize();

  // Two triangles over clip space: position, normal, texture coordinate.
  static const float kQuad[6][7] = {
      {-1, -1, 0, 0, 1, 0, 0}, {1, -1, 0, 0, 1, 1, 0}, {-1, 1, 0, 0, 1, 0, 1},
      {-1, 1, 0, 0, 1, 0, 1},  {1, -1, 0, 0, 1, 1, 0}, {1, 1, 0, 0, 1, 1, 1},
  };
  quad_ = std::make_unique<v::VertexBuffer>(6, 28, v::Buffer::STATIC, 1);
  if (void *bytes = quad_->Lock(v::Buffer::WRITE)) {
    std::memcpy(bytes, kQuad, sizeof kQuad);
  }
  quad_->Unlock();
  QVRenderPass::SetFullScreenQuad(vertexFormat_.get(), quad_.get());

  // The anti-aliasing pass and its switch.
  fxaaParameters_.reset(v::Resources::GetInstance().CreateShaderParameters(kFXAAShader));
  if (!fxaaParameters_) {
    poco_error(logger_, Poco::format("Shader '%s' is missing: the output is not anti-aliased!",
                                     std::string(kFXAAShader)));
  }
  antialiasing_ = ReadAntialiasing();

  overlay_.enabled = true;
  overlay_.srcColor = v::SrcBlendFactor::ONE;
  overlay_.dstColor = v::DstBlendFactor::ONE_MINUS_SRC_ALPHA;
  overlay_.srcAlpha = v::SrcBlendFactor::ONE;
  overlay_.dstAlpha = v::DstBlendFactor::ONE;
  overlay_.colorEquation = v::BlendEquation::ADD;
  overlay_.alphaEquation = v::BlendEquation::ADD;

  // The off-screen copy of the code editor: the output's size, nothing
  // behind the text, drawn as focused so that the cursor shows, and the
  // editor's look (the font size as stored, unclamped, here only).
  editorTextArea_ = v::RefPtr<v::GUITextArea>(new v::GUITextArea);
  editorTextArea_->SetSize({1280.0f, 720.0f});
  editorTextArea_->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  editorTextArea_->mSelectionColor = {1.0f, 1.0f, 1.0f, 0.45f};
  editorTextArea_->OnFocusGained();
  if (Quorvane *app = Quorvane::GetInstance()) {
    if (app->mFontMono >= 0) {
      editorTextArea_->SetFont(app->mFontMono);
    }
    try {
      const v::Config &config = app->GetConfig();
      QVEditorAppearance::ApplyAll(*editorTextArea_, config, false);
      editorTextArea_->SetFontSize(config.GetInt(v::Pref::EditorFontSize, 13));
      editorTextArea_->mHighlighter = config.GetBool(v::Pref::EditorCodeHighlight, false)
                                          ? app->mHighlighterGLSL.get()
                                          : nullptr;
    } catch (const Poco::Exception &e) {
      poco_warning(logger_, "The editor image keeps some default looks: " + e.displayText());
    }
  }

  // Preference changes.
  if (v::App *app = v::App::GetInstance()) {
    configQueue_ = app->GetMainNotificationQueue();
    if (configQueue_) {
      configQueue_->AddObserver(v::NotificationHandler<QVRenderer, v::ConfigNotification>(
          this, &QVRenderer::OnConfigNotification));
    }
  }
  poco_notice(logger_, "Init... DONE!");
}

QVRenderer::~QVRenderer() {
  if (configQueue_) {
    configQueue_->RemoveObserver(v::NotificationHandler<QVRenderer, v::ConfigNotification>(
        this, &QVRenderer::OnConfigNotification));
  }
  // Passes must not draw with the quad once it is gone.
  if (QVRenderPass::GetQuad() == quad_.get()) {
    QVRenderPass::SetFullScreenQuad(nullptr, nullptr);
  }
}

void QVRenderer::OnConfigNotification(v::ConfigNotification *notification) {
  if (!notification) {
    return;
  }
  const std::string &key = notification->GetKey();
  if (key == "output.aa") {
    antialiasing_ = ReadAntialiasing();
    return;
  }
  Quorvane *app = Quorvane::GetInstance();
  if (!app || key.compare(0, 7, "editor.") != 0) {
    return;
  }
  // A value the store cannot convert must not throw out of the dispatch.
  try {
    const v::Config &config = app->GetConfig();
    if (key == v::Pref::EditorCodeHighlight) {
      editorTextArea_->mHighlighter =
          config.GetBool(key, false) ? app->mHighlighterGLSL.get() : nullptr;
    } else {
      QVEditorAppearance::Apply(*editorTextArea_, key, config);
    }
  } catch (const Poco::Exception &e) {
    poco_warning(logger_, Poco::format("Ignoring the preference '%s': %s", key, e.displayText()));
  }
}

bool QVRenderer::DrawsTopRowFirst() {
  const Quorvane *app = Quorvane::GetInstance();
  return app != nullptr && app->GetRendererName() == "DX9";
}

void QVRenderer::SetRecording(bool recording) {
  if (!recorder_ || recording == recording_) {
    return;
  }
  if (!recording) {
    recording_ = false;
    recorder_->Stop();
    return;
  }
  Quorvane *app = Quorvane::GetInstance();
  QVDocument *document = app ? app->GetCurrentDocument() : nullptr;
  v::Texture2D *master = document ? document->GetMasterTexture() : nullptr;
  if (!master) {
    poco_warning(logger_, "Recording not started: there is no document to record.");
    return;
  }
  const std::string &renderer = app->GetRendererName();
  QVRecorderFrameSize size;
  size.width = master->GetWidth();
  size.height = master->GetHeight();
  size.channels = (renderer == "MTL" || renderer == "DX9") ? 4 : 3;
  // The output is turned over where copies turn images (see
  // DrawsTopRowFirst), and read back as it is kept.
  size.bottomRowFirst = DrawsTopRowFirst();
  recording_ = true;
  recorder_->Start(size);
}

void QVRenderer::Render(v::RenderContext &context, QVDocument &document) {
  QVTextureCopy &copier = QVTextureCopy::GetInstance();
  v::Texture2D *master = document.GetMasterTexture();

  // The output size.
  const float size[2] = {master ? static_cast<float>(master->GetWidth()) : 0.0f,
                         master ? static_cast<float>(master->GetHeight()) : 0.0f};

  // Frame timing and the document's parameter values. The master image
  // still holds the last frame's output until the end of this frame: the
  // passes that read the previous frame have it copied out first.
  document.Update();

  // The enabled passes in order; the output of each render pass feeds the
  // previous-pass parameters of the passes after it.
  QVPass *last = nullptr;
  for (QVPass *pass : document.GetPasses()) {
    if (!pass->IsEnabled()) {
      continue;
    }
    FeedPreviousPass(document, *pass, last);
    pass->Render(context);
    if (pass->GetType() == QVPass::RENDER) {
      last = pass;
    }
  }

  // The output: the last render pass's colour straight into the master
  // image (through the anti-aliasing shader when it is on); the clear
  // colour when no render pass drew.
  if (last) {
    auto *renderPass = static_cast<QVRenderPass *>(last);
    v::ShaderParameters *shader = nullptr;
    if (antialiasing_ && fxaaParameters_) {
      fxaaParameters_->SetFloat2("fs_pcs.resolution", size);
      shader = fxaaParameters_.get();
    }
    copier.Copy(renderPass->GetColorTexture(), master, false, shader, opaque_);
  } else {
    copier.Clear(master, document.clearColor);
  }

  // Images asked for this frame: the code, and the output with the code
  // over it.
  const bool combined = document.combinedImageFrame == document.frameNumber;
  if (combined || document.editorImageFrame == document.frameNumber) {
    RenderEditorImage(context, document, size[0], size[1]);
  }
  if (combined) {
    // Where a copy turns the image over, the output is turned back; the
    // code comes out the right way up from the same turn.
    copier.Copy(master, document.GetCombinedTexture(), DrawsTopRowFirst(), nullptr, opaque_);
    copier.Copy(document.GetEditorTexture(), document.GetCombinedTexture(), false, nullptr,
                overlay_);
  }

  // The recorder's frame; a refusal ends the recording.
  if (recording_ && recorder_ && !recorder_->AddFrame(master)) {
    recording_ = false;
    recorder_->Stop();
  }

  // The next frame, with every value seen.
  ++document.frameNumber;
  ClearDirtyFlags(document);
}

void QVRenderer::RenderEditorImage(v::RenderContext &context, QVDocument &document, float width,
                                   float height) {
  Quorvane *app = Quorvane::GetInstance();
  // Only a text view of the stage has code to draw.
  auto *view = dynamic_cast<QVEditorShaderStageTextView *>(
      app ? app->GetCurrentStageView(&document) : nullptr);
  v::Texture2D *image = document.GetEditorTexture();
  if (!view || !image) {
    return;
  }
  // The copy shows what the editor shows: its text, cursor, error mark and
  // selection. Positions travel as character offsets, since the copy's rows
  // may wrap at another width.
  const v::GUITextArea &source = *view->GetTextArea();
  v::GUITextArea &copy = *editorTextArea_;
  copy.SetSize({width, height});
  copy.SetText(source.GetText());
  copy.SetCursorOffset(source.GetCursorOffset(), true);
  copy.mCursorWidth = source.mCursorWidth;
  copy.mShowErrorLine = source.mShowErrorLine;
  copy.mErrorLine = source.mErrorLine;
  if (source.HasSelection()) {
    const v::TextRange selection = source.GetSelection();
    v::TextRange range = selection;
    range.start = copy.GetPosFromOffset(source.GetOffsetFromPos(selection.start));
    range.end = copy.GetPosFromOffset(source.GetOffsetFromPos(selection.end));
    copy.SetSelectionRange(range);
  }
  document.editorImageFrame = document.frameNumber;
  QVTextureCopy::GetInstance().Clear(image, {0.0f, 0.0f, 0.0f, 0.0f});
  copy.RenderToTexture(image, false, &context, nullptr);
}

void QVRenderer::FeedPreviousPass(QVDocument &document, QVPass &pass, QVPass *last) {
  auto *lastRender = static_cast<QVRenderPass *>(last);
  auto feed = [lastRender](QVParameter *parameter) {
    if (parameter->GetKind() != kPreviousPassKind) {
      return false;
    }
    auto *previous = dynamic_cast<QVParameterPrevPass *>(parameter);
    if (!previous || previous->GetRenderPass()) {
      return false;
    }
    v::Texture *texture = nullptr;
    if (lastRender) {
      texture =
          previous->GetAttachment() ? lastRender->GetColorTexture() : lastRender->GetDepthTexture();
    }
    // Fires valueChanged when the link really changed.
    previous->SetTexture(texture);
    return previous->GetUniform()->IsDirty();
  };
  // A document-level value changed here must reach this pass's stages now:
  // the document's own delivery ran before the first pass.
  for (QVParameter *parameter : document.GetParameters()) {
    if (feed(parameter)) {
      pass.ApplyParameter(parameter);
    }
  }
  for (QVParameter *parameter : pass.GetParameters()) {
    feed(parameter);
  }
  for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type) {
    if (QVShaderStage *stage = pass.GetShaderStage(type)) {
      for (QVParameter *parameter : stage->GetParameters()) {
        feed(parameter);
      }
    }
  }
}

void QVRenderer::ClearDirtyFlags(QVDocument &document) {
  ClearList(document.GetParameters());
  for (QVPass *pass : document.GetPasses()) {
    ClearList(pass->GetParameters());
    for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type) {
      if (QVShaderStage *stage = pass->GetShaderStage(type)) {
        ClearList(stage->GetParameters());
      }
    }
  }
}
