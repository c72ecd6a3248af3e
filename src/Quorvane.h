#pragma once

#include "v/v_App.h"
#include "v/v_Config.h"
#include "v/v_Display.h"
#include "v/v_RenderDevice.h"

#include "QVFileWatcher.h"
#include "QVRecorder.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace v {
class Graphics2D;
}

class QVDocument;
class QVFileWatcherNotification;
class QVRenderer;

// The application object. For now it brings up the preferences, the command
// line, the render device, the main window, the document renderer and a
// default document; each frame it renders the current document and shows
// its output over the whole main window; it saves the preferences at exit.
class Quorvane : public v::App {
public:
  Quorvane();
  ~Quorvane() override;

  static Quorvane *GetInstance();
  static bool EndsWith(const std::string &text, const std::string &suffix);
  // Maps each current preference key to the name older versions used.
  static const v::KeyMigrationTable &GetKeyMigrationTable();

  v::Display *GetMainDisplay() const { return mainDisplay_; }
  const v::RenderCaps &GetDeviceCaps() const { return deviceCaps_; }
  const std::string &GetRendererName() const { return rendererName_; }

  // The watcher of the source files shader stages are linked to.
  QVFileWatcher &GetFileWatcher() { return fileWatcher_; }

  // The recorder of the output, made at start-up: one PNG snapshot per
  // recording. None before OnInit.
  QVRecorder *GetRecorder() const { return recorder_.get(); }

  // The open documents, owned by the application, and the current one (none
  // while the list is empty).
  const std::vector<QVDocument *> &GetDocuments() const { return documents_; }
  QVDocument *GetCurrentDocument() const;
  // Appends a document and makes it the current one. Stages the loader
  // marked as linked to a file are linked now (a stage whose file cannot be
  // watched stays unlinked).
  void AddDocument(QVDocument *document);

  // A linked file's text (kind 0) becomes its stage's source for the current
  // renderer; kind 1 unlinks the stage. Ignored when the document or the
  // pass is no longer open, and a text for a stage unlinked since is too.
  void OnFileWatcherNotification(QVFileWatcherNotification *notification);

  // The document renderer; none before initialisation.
  QVRenderer *GetRenderer() const { return renderer_.get(); }

protected:
  void OnInit() override;
  void OnRender(v::Display *display) override;
  void OnExit() override;
  void OnConfig(v::ConfigNotification *notification) override;

private:
  void ApplyCommandLine();
  void ChooseRenderDevice();
  void CreateMainWindow();
  bool OnDisplayClose(void *sender, v::VoidEventArg &);
  void ShowOutput(v::Display &display, QVDocument &document);

  Poco::Logger &logger_;
  v::Display *mainDisplay_ = nullptr;
  v::RenderCaps deviceCaps_{};
  std::string rendererName_;
  QVFileWatcher fileWatcher_;
  std::unique_ptr<QVRecorder> recorder_;
  std::vector<QVDocument *> documents_; // owned
  std::size_t currentDocument_ = 0;
  // "general.renderer.enable", followed through the preference notifications.
  bool renderingEnabled_ = true;
  std::unique_ptr<QVRenderer> renderer_;
  // Draws the output into the main window until the output view exists.
  std::unique_ptr<v::Graphics2D> windowGraphics_;
};
