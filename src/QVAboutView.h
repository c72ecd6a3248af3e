#pragma once

#include "v/v_GUIDialogAbout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace v {
class App;
class GUIButton;
class GUIImage;
class GUITabPanel;
class GUITextArea;
class GUITextAreaHTML;
class Texture2D;
} // namespace v

// The About dialog: a header with a picture, the program's icon, name,
// version, licence notice, web link and build line with a button that
// copies the system information, and below it four text pages: credits,
// licence agreement, privacy policy and acknowledgements. Everything it
// shows is built into the program.
//
// Rules:
// - The header picture is decoded to RGBA and uploaded as the texture
//   resource "about_header", the icon with its own channels as
//   "about_icon"; both stay registered once made. A picture that does not
//   decode leaves its image view empty, with a log line.
// - The pages keep this order; the application opens the privacy policy as
//   page PRIVACY (2). A page whose compressed text does not inflate stays
//   empty, with a log line.
// - Each frame tints the header picture with the brightness
//   Brightness(clock): it pulses between 75 % and 100 %.
// - The copy button puts App::GetSystemInfo on the clipboard, followed by a
//   line feed and the property "countlyDeviceID" only when the application
//   has that property (this build never sets it).
class QVAboutView : public v::GUIDialogAbout {
public:
  enum Page : std::int32_t {
    CREDITS = 0,
    LICENSE = 1,
    PRIVACY = 2,
    ACKNOWLEDGEMENTS = 3,
    PAGE_COUNT
  };

  // Builds the header and the pages and selects the first page.
  QVAboutView();
  ~QVAboutView() override;

  // Tints the header picture, then draws as the base does.
  void Draw(v::Graphics2D &g) override;
  bool OnCopyClicked(void *sender, bool &pressed);

  // 0.75 + 0.25 × |sin t| for t = milliseconds × 0.001.
  static float Brightness(double milliseconds);
  // "<build date> <build time>  64-bit  Release".
  static std::string BuildLine();
  // What the copy button puts on the clipboard.
  static std::string CopyText(v::App &app);
  // Decodes an embedded PNG into the texture resource of the id (format
  // RGBA8, uploaded through the current render context) with the channel
  // count asked for, 0 for the picture's own; a texture linked to it, owned
  // by the caller. None, with a log line, when it does not decode.
  static v::Texture2D *LoadPicture(const char *id, const unsigned char *png, std::size_t size,
                                   int channels);
  // The text of a zlib stream; empty, with a log line naming it, when it
  // does not inflate.
  static std::string Inflate(const unsigned char *data, std::size_t size, const char *name);

  v::GUIImage *headerImage = nullptr;     // child of "header", owned by the tree
  v::GUIButton *copyButton = nullptr;     // owned by the tree
  v::GUITabPanel *tabPanel = nullptr;     // child of "content", owned by the tree
  v::GUITextArea *pages[PAGE_COUNT] = {}; // pages of the tab panel, owned by it

private:
  // Linked to the registered resources; owned here.
  std::unique_ptr<v::Texture2D> headerTexture_;
  std::unique_ptr<v::Texture2D> iconTexture_;
};
