#pragma once

#include "v/v_GUIView.h"

#include <cstdint>

class QVDocument;

namespace v {
class ConfigNotification;
class Texture2D;
} // namespace v

// The rendered output of the current document, stretched over the view's
// frame. The views of the main window are built with the flag false (the
// editor area's and the full-window one) and draw the document's output
// image. The separate output window's view is built with true and draws the
// image "output.ext.type" names: 2 the editor image, 3 the combined image
// (each time stamping the document's request for it with the document's
// frame number, so the renderer produces it in the next frame), any other
// value the output image; it follows that preference's notifications.
// Without an application, a document or the image it draws only its
// background.
class QVOutputView : public v::GUIView {
public:
  explicit QVOutputView(bool forOutputWindow = false);
  ~QVOutputView() override;

  void Draw(v::Graphics2D &g) override;

  // The image to draw of the document, stamping its request when that is
  // the editor or the combined image.
  v::Texture2D *ChooseImage(QVDocument &document) const;

  void OnConfigNotification(v::ConfigNotification *notification);
  // "output.ext.type" as last read; 0 for the main window's views.
  std::int32_t GetExternalKind() const { return externalKind_; }

  const bool forOutputWindow;

private:
  std::int32_t externalKind_ = 0;
};
