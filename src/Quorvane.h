#pragma once

#include "v/v_App.h"
#include "v/v_Config.h"
#include "v/v_Display.h"
#include "v/v_RenderDevice.h"

#include "QVFileWatcher.h"
#include "QVOutputPointer.h"
#include "QVRecorder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {
class Graphics2D;
}

class QVDocument;
class QVMapping;

namespace v {
class Audio;
class GamePads;
class MIDI;
} // namespace v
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
  // The name of the render back-end in use: chosen at start-up or set last
  // by SetRenderer. Project files record it.
  const std::string &GetRendererName() const { return rendererName_; }
  // Switches to the named back-end when it differs from the current one.
  // For now this is possible only while no display is open (rebuilding open
  // windows on another device comes with the application shell): the name
  // must be registered and its device must come up. Otherwise logs why and
  // keeps the current back-end; false then.
  bool SetRenderer(const std::string &name);

  // The interface language, process-wide: 0 English, 1 Japanese. Taken from
  // the preference "general.lang" at start-up when that holds 0 or 1.
  static std::int32_t GetLanguage();
  static void SetLanguage(std::int32_t language);

  // The selected category tab of the Dialbay panel, kept here until the
  // panel exists (project files store and restore it).
  std::int32_t GetSelectedDialbayPanelIndex() const { return selectedDialbayPanelIndex_; }
  void SetSelectedDialbayPanelIndex(std::int32_t index) { selectedDialbayPanelIndex_ = index; }

  // The watcher of the source files shader stages are linked to.
  QVFileWatcher &GetFileWatcher() { return fileWatcher_; }

  // The input mapping engine, made with the application and kept until it
  // ends; the documents die before it, so their targets drop their mappings.
  QVMapping *GetMapping() const { return mapping_.get(); }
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

  // Fired whenever a pass is made current; the mapping engine's document
  // observer follows the current document from it.
  v::Event<v::VoidEventArg> passSelected;

  // The device services. With create set each is looked up (the game pads
  // made) unless its preference switches it off ("general.audio.enable",
  // "general.midi.enable", "general.gamepad.enable"); without create, the
  // one that exists. None means the consumers keep what they have.
  v::Audio *GetAudio(bool create);
  v::MIDI *GetMIDI(bool create);
  v::GamePads *GetGamePads(bool create);
  // Puts another game-pad service in place of the window library's one (for
  // tools and tests); none goes back to looking it up.
  void SetGamePads(v::GamePads *gamePads) { gamePads_ = gamePads; }

  // The pointer over the output view, written by that view.
  QVOutputPointer outputPointer;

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
  // The GUI root of the display follows the window's size.
  bool OnDisplayResize(void *sender, v::Display::ResizeEventData &data);
  void ShowOutput(v::Display &display, QVDocument &document);

  Poco::Logger &logger_;
  v::Display *mainDisplay_ = nullptr;
  v::RenderCaps deviceCaps_{};
  std::string rendererName_;
  std::int32_t selectedDialbayPanelIndex_ = 0;
  QVFileWatcher fileWatcher_;
  std::unique_ptr<QVRecorder> recorder_;
  std::vector<QVDocument *> documents_; // owned
  std::size_t currentDocument_ = 0;
  std::unique_ptr<QVMapping> mapping_;
  v::GamePads *gamePads_ = nullptr;
  // "general.renderer.enable", followed through the preference notifications.
  bool renderingEnabled_ = true;
  std::unique_ptr<QVRenderer> renderer_;
  // Draws the output into the main window until the output view exists.
  std::unique_ptr<v::Graphics2D> windowGraphics_;
};
