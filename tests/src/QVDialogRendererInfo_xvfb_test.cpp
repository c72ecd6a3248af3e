// The renderer-information dialog in the application: it follows the
// "general.renderer" preference to the device of the moment, ignores other
// keys, leaves the queue when it goes, and copies plain text to the
// clipboard.
#include "QVDialogRendererInfo.h"

#include "QVRenderTestSupport.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUITextArea.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"

#include <gtest/gtest.h>

// Last: the X headers it includes define names the headers above use.
#include "qvtest_XServer.h"

#include <string>

namespace {

struct ResultCounter {
  bool On(void *, v::GUIDialogButton::Type &) {
    ++count;
    return false;
  }
  int count = 0;
};

class RendererInfoInApp : public rendertest::RenderModelTest {
protected:
  std::string Shown() const { return QVDialogRendererInfo::PlainText(dialog->textArea->GetText()); }
  void Post(const std::string &key, const std::string &value) {
    app->GetConfig().SetString(key, value);
    app->GetNotificationQueue().Dispatch();
  }
  QVDialogRendererInfo *dialog = nullptr;
};

TEST_F(RendererInfoInApp, FollowsTheRendererPreferenceAndIgnoresOtherKeys) {
  device->Info() = {{"RENDERER", "first"}};
  dialog = new QVDialogRendererInfo;
  EXPECT_EQ(Shown(), "RENDERER\nfirst\n\n");

  device->Info() = {{"RENDERER", "second"}};
  Post("general.ui.scale", "2");
  EXPECT_EQ(Shown(), "RENDERER\nfirst\n\n") << "another key changes nothing";

  // A back-end switch: the default device goes and another takes its place.
  v::RenderDevice::DestroyDefaultRenderDevice();
  rdtest::FakeFactory other{"OTHER"};
  v::RenderDevice::SetPreferredNames({"OTHER"});
  auto *next = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
  ASSERT_NE(next, nullptr);
  next->Info() = {{"ADAPTER", "switched"}, {"VERSION", "9"}};
  Post("general.renderer", "OTHER");
  EXPECT_EQ(Shown(), "VERSION\n9\n\nADAPTER\nswitched\n\n");

  // Gone, it hears nothing more.
  dialog->Release();
  dialog = nullptr;
  Post("general.renderer", "FAKE");
  v::RenderDevice::DestroyDefaultRenderDevice();
  v::RenderDevice::SetPreferredNames({"FAKE"});
  device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
}

TEST_F(RendererInfoInApp, TheCopyButtonPutsThePlainTextOnTheClipboardAndKeepsTheDialog) {
  const qvtest::OwnWindowServer server;
  ASSERT_TRUE(server.IsReady());
  device->Info() = {{"EXTENSIONS", "GL_A GL_B"}, {"VENDOR", "V"}};
  dialog = new QVDialogRendererInfo;
  ASSERT_TRUE(v::Platform::SetClipboardText("before"));
  dialog->OnButtonClicked(dialog->copyButton, true);
  std::string clip;
  ASSERT_TRUE(v::Platform::GetClipboardText(clip));
  EXPECT_EQ(clip, "before") << "a press copies nothing";
  ResultCounter results;
  dialog->resultEvent.AddHandler(
      v::EventHandler<ResultCounter, v::GUIDialogButton::Type>(&results, &ResultCounter::On));
  dialog->OnButtonClicked(dialog->copyButton, false);
  ASSERT_TRUE(v::Platform::GetClipboardText(clip));
  EXPECT_EQ(clip, "VENDOR\nV\n\nEXTENSIONS\nGL_A\nGL_B\n\n");
  EXPECT_EQ(clip.find('\x1b'), std::string::npos);
  EXPECT_EQ(results.count, 0) << "the copy raises no result";
  dialog->Release();
}

} // namespace
