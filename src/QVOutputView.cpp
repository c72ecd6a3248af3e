#include "QVOutputView.h"

#include "QVDocument.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_Graphics2D.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>

namespace {

std::int32_t ReadExternalKind(v::Config &config) {
  try {
    return config.GetInt(v::Pref::OutputExtType, 0);
  } catch (const Poco::Exception &) {
    return 0; // no number: the output image
  }
}

} // namespace

QVOutputView::QVOutputView(bool forOutputWindow) : forOutputWindow(forOutputWindow) {
  name = "output";
  // Buttons over the picture sit where their alignment puts them.
  SetLayout(new v::GUILayoutStack);
  if (forOutputWindow)
    if (Quorvane *app = Quorvane::GetInstance()) {
      externalKind_ = ReadExternalKind(app->GetConfig());
      app->GetNotificationQueue().AddObserver(
          v::NotificationHandler<QVOutputView, v::ConfigNotification>(
              this, &QVOutputView::OnConfigNotification));
    }
}

QVOutputView::~QVOutputView() {
  if (forOutputWindow)
    if (Quorvane *app = Quorvane::GetInstance())
      app->GetNotificationQueue().RemoveObserver(
          v::NotificationHandler<QVOutputView, v::ConfigNotification>(
              this, &QVOutputView::OnConfigNotification));
}

void QVOutputView::OnConfigNotification(v::ConfigNotification *notification) {
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr && notification->GetKey() == v::Pref::OutputExtType)
    externalKind_ = ReadExternalKind(app->GetConfig());
}

v::Texture2D *QVOutputView::ChooseImage(QVDocument &document) const {
  switch (externalKind_) {
  case 2:
    document.editorImageFrame = document.frameNumber;
    return document.GetEditorTexture();
  case 3:
    document.combinedImageFrame = document.frameNumber;
    return document.GetCombinedTexture();
  default:
    return document.GetMasterTexture();
  }
}

void QVOutputView::Draw(v::Graphics2D &g) {
  Quorvane *app = Quorvane::GetInstance();
  QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr;
  v::Texture2D *image = document != nullptr ? ChooseImage(*document) : nullptr;
  if (image == nullptr)
    return;
  // The image's first row is its bottom one.
  g.DrawImage(frame, {1.0f, 1.0f, 1.0f, 1.0f}, image, false, true, 1, {0.0f, 0.0f}, {1.0f, 1.0f},
              {0, 0});
}
