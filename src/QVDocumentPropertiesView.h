#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace v {
class ConfigNotification;
class GUIButton;
class GUICheckbox;
class GUIColorChooser;
class GUILabel;
class GUIMenu;
class GUIPopup;
class GUITextField;
} // namespace v

class QVDocument;
class QVRenderersProbedNotification;

// The Dialbay panel's page of the document: rows for the render back-end
// (with the renderer information button), whether the document renders
// (with its measured frame rate), its size (with a menu of presets), its
// output format, its clear colour and its comments.
//
// Rules:
// - The page keeps no value of its own: every change goes to the linked
//   document and ends in Refresh, which shows the document's values again;
//   the document's enabled, size and comments events refresh it as well.
// - Without a document the value controls change nothing (and nothing is
//   refreshed); the three buttons still act.
// - Sizes are unsigned decimal text with "," as thousands separator; text
//   that does not parse, a zero, or a side above the device's largest
//   texture leaves the document's size, which the refresh puts back.
// - Choosing a back-end posts the switch on the application's own queue:
//   it runs from the main loop, after the popup's event delivery is over.
// - The frame rate ("59.9 fps") shows while the document is enabled and
//   renders; the label's text is replaced only when it differs.
// Main thread only.
class QVDocumentPropertiesView : public v::GUIView {
public:
  // The display names of the back-ends; a name without one shows itself.
  static std::string GetRendererDisplayName(const std::string &backend);
  // The nine size presets, largest first.
  static const std::vector<std::pair<std::uint32_t, std::uint32_t>> &GetResolutionPresets();
  // A size field's text as a number; false when it does not parse.
  static bool ParseUnsigned(const std::string &text, std::uint32_t &value);

  QVDocumentPropertiesView();
  ~QVDocumentPropertiesView() override;

  // Shows the document, or nothing; the linked document changes nothing.
  void SetDocument(QVDocument *document);
  QVDocument *GetDocument() const { return document_.Get(); }
  // Copies the linked document's values into the controls (the empty
  // values without one).
  void Refresh();
  // Selects the back-end in use in the renderer popup.
  // Lists the back-ends that have proved they work (the others are listed
  // once their deferred probes ran) and selects the current one.
  void FillRendererPopup();
  void SelectCurrentRenderer();

  // Each frame: ShowFrameRate.
  void Draw(v::Graphics2D &g) override;
  void ShowFrameRate();

  // --- handlers ---
  bool OnChanged(void *sender, v::VoidEventArg &arg);
  bool OnButton(void *sender, bool &pressed);
  bool OnDocumentChanged(void *sender, v::VoidEventArg &arg);
  void OnConfig(v::ConfigNotification *notification);
  void OnRenderersProbed(QVRenderersProbedNotification *notification);

  // The registered back-ends, sorted: item i of the renderer popup.
  std::vector<std::string> rendererNames;
  v::GUIPopup *rendererPopup = nullptr;
  v::GUIButton *rendererInfoButton = nullptr;
  v::GUICheckbox *enabledCheckbox = nullptr;
  v::GUILabel *fpsLabel = nullptr;
  v::GUITextField *widthField = nullptr;
  v::GUITextField *heightField = nullptr;
  v::GUIButton *presetsButton = nullptr;
  v::GUIMenu *presetsMenu = nullptr; // one reference, released by the destructor
  v::GUIPopup *formatPopup = nullptr;
  v::GUIColorChooser *clearColorChooser = nullptr;
  v::GUIButton *commentsButton = nullptr;

private:
  void Subscribe(QVDocument &document, bool add);
  void ApplySize(QVDocument &document, std::uint32_t width, std::uint32_t height);

  v::Link<QVDocument> document_;
};
