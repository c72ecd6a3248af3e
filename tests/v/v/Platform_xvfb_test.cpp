// Platform services on a real X server: clipboard line ends and the screen
// saver suspension.
#include "v/v_Platform.h"

#include "qvtest_Env.h"

#include <Poco/Thread.h>

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <string>

// Last: the X headers it includes define names the headers above use.
#include "qvtest_XServer.h"

namespace {

using v::Platform;

class PlatformXTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    previous_ = glfwSetErrorCallback(
        [](int code, const char *text) { ADD_FAILURE() << "GLFW error " << code << ": " << text; });
  }
  void TearDown() override {
    glfwTerminate();
    // The window library's callback is the process's: later tests get the
    // one they had.
    glfwSetErrorCallback(previous_);
  }

private:
  GLFWerrorfun previous_ = nullptr;
};

// One case for both directions, on a server of its own: the clipboard is
// shared by every process on a server, and other tests copy too.
TEST_F(PlatformXTest, ClipboardLineEnds) {
  const qvtest::OwnWindowServer server;
  ASSERT_TRUE(server.IsReady());
  const struct {
    const char *onClipboard;
    const char *read;
  } reads[] = {
      {"one\r\ntwo\r\n", "one\ntwo\n"},   {"one\rtwo\r", "one\ntwo\n"}, {"one\ntwo", "one\ntwo"},
      {"a\r\n\r\nb\r\rc", "a\n\nb\n\nc"}, {"plain", "plain"},
  };
  for (const auto &c : reads) {
    SCOPED_TRACE(c.onClipboard);
    glfwSetClipboardString(nullptr, c.onClipboard);
    std::string text = "old";
    ASSERT_TRUE(Platform::GetClipboardText(text));
    EXPECT_EQ(text, c.read);
  }

  const struct {
    const char *written;
    const char *onClipboard;
  } writes[] = {
      {"one\ntwo\n", "one\ntwo\n"},
      {"one\r\ntwo", "one\ntwo"},
      {"one\rtwo", "one\ntwo"},
      {"ünï\r\ncødé", "ünï\ncødé"},
  };
  for (const auto &c : writes) {
    SCOPED_TRACE(c.written);
    EXPECT_TRUE(Platform::SetClipboardText(c.written));
    const char *clip = glfwGetClipboardString(nullptr);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(std::string(clip), c.onClipboard);
    std::string back;
    ASSERT_TRUE(Platform::GetClipboardText(back));
    EXPECT_EQ(back, c.onClipboard);
  }
}

TEST(PlatformXNoInitTest, ClipboardWithoutWindowLibraryReadsEmpty) {
  std::string text = "kept";
  EXPECT_FALSE(Platform::GetClipboardText(text));
  EXPECT_EQ(text, "kept");
}

TEST(PlatformXNoInitTest, ScreenSaverSuspensionReachesTheServer) {
  QVTEST_REQUIRE_DISPLAY();
  // The default system call, taken out and put back.
  const auto system = Platform::SetKeepAwakeFunction(nullptr);
  EXPECT_EQ(Platform::SetKeepAwakeFunction(system), system);
  // The first call connects, which fails while a server started without
  // -noreset is resetting.
  bool reached = false;
  for (int i = 0; i < 40 && !reached; ++i) {
    reached = system(true);
    if (!reached) {
      Poco::Thread::sleep(25);
    }
  }
  EXPECT_TRUE(reached);
  EXPECT_TRUE(system(false));
}

} // namespace
