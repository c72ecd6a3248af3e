/*
 * Builds the recorder page once, in the constructor, and turns each press of its start button into
 * a start or a stop of recording. The rows are only filled with initial values here; after
 * construction OnStart is the one path that does work, and it keeps no recording state of its own.
 */
#include "QVRecorderView.h"

#include "QVRenderer.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"

QVRecorderView::QVRecorderView() {
  name = "recorder";
  MakeRowContainer();
  AddPopupRow("Type", {"Video", "Image"});
  SetRowPopupIndex("Type", 0);
  AddPopupRow("Format", {"H264", "JPEG", "ProRes422", "ProRes4444"});
  SetRowPopupIndex("Format", 0);

  auto *path = new v::GUIView;
  auto *across = new v::GUILayoutHorizontal;
  across->SetSpacing({1.0f, 0.0f});
  // Children get the full row height but no width by default, so the button keeps its own 24 while
  // the text field overrides the mode and takes the rest.
  across->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  path->SetLayout(across);
  auto *field = new v::GUITextField;
  field->name = "path";
  field->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  field->SetTextAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
  path->AddView(field);
  field->Release();
  auto *browse = new v::GUIButton;
  browse->name = "browse";
  browse->SetWidth(24.0f);
  browse->label->SetText("...");
  browse->foregroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
  browse->UpdateColors();
  path->AddView(browse);
  browse->Release();
  AddRow("Path", path);
  path->Release();

  startButton = AddButtonRow(" ");
  startButton->name = "start";
  startButton->label->SetText("Start");
  startButton->clickedEvent.AddHandler(v::EventHandler<QVRecorderView, bool>(this, &QVRecorderView::OnStart));
}

bool QVRecorderView::OnStart(void *, bool &pressed) {
  // The press decides: sliding off before the release still toggles.
  if (!pressed)
    return true;
  Quorvane *app = Quorvane::GetInstance();
  QVRenderer *renderer = app != nullptr ? app->GetRenderer() : nullptr;
  if (renderer == nullptr)
    return true;
  // Asked anew at each press, so the toggle stays right when recording was started or stopped
  // elsewhere.
  if (renderer->IsRecording())
    app->StopRecording();
  else
    app->StartRecording();
  return true;
}
