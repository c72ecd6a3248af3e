/*
 * Fills the content area of the base dialog with a row of a 37 x 37 sign and a read-only message
 * that takes the remaining space. Buttons, result and dismissal stay with GUIDialog.
 */
#include "v/v_GUIDialogAlert.h"

#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextArea.h"

namespace v {

GUIDialogAlert::GUIDialogAlert() {
  SetHeight(100.0f);
  contentView->SetHeight(75.0f);
  SetTitle("Warning");

  auto *row = new GUIView;
  row->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetAlignment({GUIAlignment::CENTER, GUIAlignment::TOP});
  auto *rowLayout = new GUILayoutHorizontal;
  rowLayout->SetSpacing({20.0f, 0.0f});
  row->SetLayout(rowLayout);
  SetContentView(row);
  // The content view now holds the row, so the pointer stays usable for the two children added
  // below.
  row->Release();

  warningIcon = new GUIStandardIcon(GUIStandardIcon::WARNING);
  warningIcon->SetSize({37.0f, 37.0f});
  row->AddView(warningIcon);
  warningIcon->Release();

  messageView = new GUITextArea;
  messageView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  messageView->SetEditable(false);
  messageView->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  row->AddView(messageView);
  messageView->Release();
}

GUIDialogAlert::~GUIDialogAlert() = default;

} // namespace v
