// The optional second window that shows the output (or the editor or the
// combined image) alone, opened and closed by "output.ext.type".
#include "Quorvane.h"
#include "QVMenubar.h"
#include "QVOutputView.h"
#include "QVRootView.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_Log.h"
#include "v/v_Monitors.h"
#include "v/v_Preferences.h"

#include <algorithm>

void Quorvane::UpdateOutputWindow() {
  const std::int32_t type = GetConfig().GetInt(v::Pref::OutputExtType, 0);
  if (type >= 1 && type <= 3)
    OpenOutputWindow();
  else
    CloseOutputWindow();
}

void Quorvane::OpenOutputWindow() {
  if (mOutputDisplay != nullptr || mMainDisplay == nullptr)
    return;
  // The remembered rectangle, clamped, when some monitor shows it.
  v::Config &config = GetConfig();
  int x = config.GetInt(v::Pref::GeneralUiWindowOutputPositionX, 0);
  int y = config.GetInt(v::Pref::GeneralUiWindowOutputPositionY, 0);
  int w = std::clamp(config.GetInt(v::Pref::GeneralUiWindowOutputSizeWidth, 0), 160, 8000);
  int h = std::clamp(config.GetInt(v::Pref::GeneralUiWindowOutputSizeHeight, 0), 80, 8000);
  v::Monitors *monitors = v::Monitors::GetInstance(true);
  if (monitors == nullptr || !monitors->IsRectVisible(x, y, w, h)) {
    x = 150;
    y = 100;
    w = 640;
    h = 320;
  }
  // Its close request only switches the preference off (which lands
  // in CloseOutputWindow); the full-screen key of the menu bar is
  // registered on it once the menu bar exists.
  mOutputDisplay = CreateDisplay(w, h);
  if (mOutputDisplay == nullptr) {
    poco_error(mLogger, "ERROR: Cannot create the output window!");
    return;
  }
  mOutputDisplay->SetMinimumSize(160, 80);
  mOutputDisplay->SetTitle("Output");
  mOutputDisplay->SetPosition(x, y);
  mOutputDisplay->SetSize(w, h);
  mOutputDisplay->resizeEvent.AddHandler(
      v::EventHandler<Quorvane, v::Display::ResizeEventData>(this, &Quorvane::OnDisplayResize));
  mOutputDisplay->closeEvent.AddHandler(
      v::EventHandler<Quorvane, v::VoidEventArg>(this, &Quorvane::OnDisplayClose));
  if (mRootView != nullptr && mRootView->mMenubar != nullptr)
    mRootView->mMenubar->AddFullscreenShortcut(mOutputDisplay);
  // The output view fills the window.
  v::GUI *gui = mOutputDisplay->GetGUI();
  auto *stack = new v::GUILayoutStack;
  stack->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  gui->SetLayout(stack);
  auto *view = new QVOutputView(true);
  gui->AddView(view);
  view->Release();
  mOutputDisplay->Show();
}

void Quorvane::CloseOutputWindow() {
  if (mOutputDisplay == nullptr)
    return;
  StoreOutputWindowFrame();
  v::Display *display = mOutputDisplay;
  if (mRootView != nullptr && mRootView->mMenubar != nullptr)
    mRootView->mMenubar->RemoveFullscreenShortcut(display);
  mOutputDisplay = nullptr;
  RemoveDisplay(display);
}

void Quorvane::StoreOutputWindowFrame() {
  if (mOutputDisplay == nullptr)
    return;
  // The windowed rectangle, also while the window is full screen.
  const v::Display::Frame &frame = mOutputDisplay->GetWindowedFrame();
  v::Config &config = GetConfig();
  config.SetInt(v::Pref::GeneralUiWindowOutputPositionX, frame.x);
  config.SetInt(v::Pref::GeneralUiWindowOutputPositionY, frame.y);
  config.SetInt(v::Pref::GeneralUiWindowOutputSizeWidth, frame.width);
  config.SetInt(v::Pref::GeneralUiWindowOutputSizeHeight, frame.height);
}
