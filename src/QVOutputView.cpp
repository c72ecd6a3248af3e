#include "QVOutputView.h"

#include "QVDocument.h"
#include "Quorvane.h"

#include "v/v_GUILayoutStack.h"
#include "v/v_Graphics2D.h"

QVOutputView::QVOutputView(bool forOutputWindow) : forOutputWindow(forOutputWindow) {
  name = "output";
  // Buttons over the picture sit where their alignment puts them.
  SetLayout(new v::GUILayoutStack);
}

QVOutputView::~QVOutputView() = default;

void QVOutputView::Draw(v::Graphics2D &g) {
  Quorvane *app = Quorvane::GetInstance();
  QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr;
  v::Texture2D *output = document != nullptr ? document->GetMasterTexture() : nullptr;
  if (output == nullptr)
    return;
  // The output's first row is its bottom one.
  g.DrawImage(frame, {1.0f, 1.0f, 1.0f, 1.0f}, output, false, true, 1, {0.0f, 0.0f}, {1.0f, 1.0f},
              {0, 0});
}
