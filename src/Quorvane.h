#pragma once

#include "v/v_App.h"
#include "v/v_Config.h"
#include "v/v_Display.h"
#include "v/v_RenderDevice.h"

#include "QVFileWatcher.h"
#include "QVOutputPointer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QVDocument;

namespace v {
class Audio;
class GamePads;
class MIDI;
} // namespace v

// The application object. For now it brings up the preferences, the command
// line, the render device and the main window, clears the window every
// frame, and saves the preferences at exit.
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

  // The open documents, owned by the application, and the current one (none
  // while the list is empty).
  const std::vector<QVDocument *> &GetDocuments() const { return documents_; }
  QVDocument *GetCurrentDocument() const;
  // Appends a document and makes it the current one.
  void AddDocument(QVDocument *document);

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

  Poco::Logger &logger_;
  v::Display *mainDisplay_ = nullptr;
  v::RenderCaps deviceCaps_{};
  std::string rendererName_;
  std::int32_t selectedDialbayPanelIndex_ = 0;
  QVFileWatcher fileWatcher_;
  std::vector<QVDocument *> documents_;
  std::size_t currentDocument_ = 0;
  v::GamePads *gamePads_ = nullptr;
};
