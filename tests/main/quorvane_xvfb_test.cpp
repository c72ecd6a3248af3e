// The real program under the test X server, with HOME and the XDG folders in
// the test's temporary folder.
#include "qvtest_Env.h"

#include <gmock/gmock.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Process.h>
#include <Poco/String.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <unistd.h>

using ::testing::HasSubstr;

namespace {

std::string ProgramPath() {
  // Test executables live in <build>/tests, the program in <build>/main.
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  Poco::Path self(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
  return self.parent().popDirectory().pushDirectory("main").setFileName("quorvane").toString();
}

class Program : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(Poco::File(ProgramPath()).exists()) << ProgramPath();
    logPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.log";
    cfgPath = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorvane/app.cfg";
  }
  void TearDown() override {
    if (running) {
      Poco::Process::kill(*running);
      running->wait();
    }
  }

  void Start(const std::vector<std::string> &args) {
    running = std::make_unique<Poco::ProcessHandle>(Poco::Process::launch(ProgramPath(), args));
  }
  int Run(const std::vector<std::string> &args) {
    Poco::ProcessHandle h = Poco::Process::launch(ProgramPath(), args);
    return h.wait();
  }
  std::string Log() const {
    return Poco::File(logPath).exists() ? qvtest::ReadFile(logPath) : std::string();
  }
  bool WaitFor(const std::function<bool()> &done, int seconds = 30) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }
  bool WaitForLog(const std::string &text) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
  }
  // Ends the running instance the way a termination request does.
  int Stop() {
    kill(static_cast<pid_t>(running->id()), SIGTERM);
    const int code = running->wait();
    running.reset();
    return code;
  }
  static int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  std::string logPath, cfgPath;
  std::unique_ptr<Poco::ProcessHandle> running;
};

TEST_F(Program, SecondStartHandsItsFileToTheRunningInstance) {
  Start({"--general.debug=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  // Leave the first passes time to bind the hand-off socket.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({"some dir/scene.qvproj"}), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  const std::string expected = Poco::Path::current() + "some dir/scene.qvproj";
  EXPECT_TRUE(WaitForLog("Hand-off: open '" + expected + "'")) << Log();

  EXPECT_EQ(Stop(), 0);
  const std::string log = Poco::trimRight(Log());
  EXPECT_THAT(log.substr(log.rfind('\n') + 1), ::testing::EndsWith("[v.App] Calling exit()..."));
  EXPECT_TRUE(Poco::File(cfgPath).exists());
  // Debug logging is never left on in the saved file.
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("general.debug: false\r\n"));
}

TEST_F(Program, NoProbeArgumentIsTakenOutOnceAndSkipsProbing) {
  Start({"--general.renderer.noprobe=true", "--general.renderer.noprobe=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string log = Log();
  // Every OpenGL and OpenGL ES back-end skips its probe.
  EXPECT_EQ(Count(log, "Not probing!"), 4) << log;
  // The second copy reaches the application, which does not know it.
  EXPECT_EQ(Count(log, "Ignoring argument: "), 1) << log;
  EXPECT_EQ(Stop(), 0);
}

TEST_F(Program, ChosenRendererIsUsedAndWrittenBack) {
  const struct {
    const char *name;
    const char *channel;
  } renderers[] = {{"GL2", "[v.gl2."}, {"ES3", "[v.es3."}};
  for (const auto &r : renderers) {
    SCOPED_TRACE(r.name);
    // Each run's own log.
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({std::string("--general.renderer=") + r.name});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_THAT(qvtest::ReadFile(cfgPath),
                HasSubstr(std::string("general.renderer: ") + r.name + "\r\n"));
    EXPECT_THAT(Log(), HasSubstr(r.channel));
  }
}

} // namespace
