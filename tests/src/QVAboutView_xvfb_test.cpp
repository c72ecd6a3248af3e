// The About dialog's copy button in the application: the system
// information, and the device id after it only when the application has one.
#include "QVAboutView.h"

#include "Quorvane.h"

#include "QVModelTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_Platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AboutViewInApp : public modeltest::ModelTest {};

TEST_F(AboutViewInApp, TheCopyButtonPutsTheSystemInformationOnTheClipboard) {
  auto *view = new QVAboutView;
  const std::string info = app->GetSystemInfo();
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(QVAboutView::CopyText(*app), info);
  // Every test process on the server shares the clipboard, and another may
  // take it between the press and the read: a few presses, and one must
  // leave the information there.
  std::string clip;
  for (int attempt = 0; attempt < 5 && clip != info; ++attempt) {
    bool pressed = false;
    view->OnCopyClicked(view->copyButton, pressed);
    clip.clear();
    v::Platform::GetClipboardText(clip);
  }
  EXPECT_EQ(clip, info);

  app->GetProperties()["countlyDeviceID"] = std::string("device-7");
  EXPECT_EQ(QVAboutView::CopyText(*app), info + "\ndevice-7");
  app->GetProperties().erase("countlyDeviceID");
  EXPECT_EQ(QVAboutView::CopyText(*app), info);
  view->Release();
}

} // namespace
