// End-to-end tests of the program: editor start-up, rendering, preferences,
// the hand-off to a running instance and typing into the code.
#include "qvtest_Program.h"
#include "qvtest_SilentInstance.h"

#include <Poco/Format.h>

#include <sys/stat.h>

using namespace qvtest;

namespace {

// A project of one pass that draws white, for the files handed over.
const std::string kWhiteProject =
    "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'><document><passes>"
    "<pass type='RENDER'><properties><label><![CDATA[Only]]></label></properties><stages>"
    "<stage type='VERTEX'><shader><source profile='GL3'><![CDATA[#version 150\nin vec4 "
    "a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n]]>"
    "</source></shader></stage><stage type='FRAGMENT'><shader><source profile='GL3'>"
    "<![CDATA[#version 150\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n]]>"
    "</source></shader></stage></stages></pass></passes></document></qvxml>";

// A start of the program with the arguments that is expected to end by
// itself: its exit code and what it wrote to the standard error.
std::pair<int, std::string> RunSayingWhy(const std::vector<std::string> &args) {
  Poco::Pipe errors;
  Poco::ProcessHandle handle =
      Poco::Process::launch(ProgramPath(), args, nullptr, nullptr, &errors);
  Poco::PipeInputStream stream(errors);
  const std::string text((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  return {handle.wait(), text};
}

TEST_F(Program, SecondStartHandsItsFileToTheRunningInstance) {
  Start({"--general.debug=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  ASSERT_TRUE(WaitForHandOffSocket());
  // The second start hands its file over and ends without starting up as a
  // program of its own: the log they share goes on as the first one's, with
  // no application begun in it. (Its processor time says little: in a
  // sanitizer build loading the program alone costs more than the first
  // start's whole start-up.)
  const std::string before = Log();
  EXPECT_EQ(Run({"some dir/scene.qvproj"}), 0);
  const std::string after = Log();
  ASSERT_EQ(after.compare(0, before.size(), before), 0) << after;
  EXPECT_THAT(after.substr(before.size()), Not(HasSubstr("Creating instance"))) << after;
  const std::string expected = Poco::Path::current() + "some dir/scene.qvproj";
  EXPECT_TRUE(WaitForLog("Hand-off: open '" + expected + "'")) << Log();
  // A start with nothing to hand over says that the program runs, and
  // which process it is.
  const auto [code, said] = RunSayingWhy({});
  EXPECT_EQ(code, 0);
  EXPECT_THAT(said, HasSubstr(Poco::format("Quorvane is already running (process %d).",
                                           static_cast<int>(running->id()))));

  EXPECT_EQ(Stop(), 0);
  const std::string log = Poco::trimRight(Log());
  EXPECT_THAT(log.substr(log.rfind('\n') + 1), ::testing::EndsWith("[v.App] Calling exit()..."));
  EXPECT_TRUE(Poco::File(cfgPath).exists());
  // Debug logging is never left on in the saved file.
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("general.debug: false\r\n"));
}

// A start of the program in a folder, expected to end by itself: its exit
// code and what it wrote to the standard error.
std::pair<int, std::string> RunIn(const std::string &folder, const std::vector<std::string> &args) {
  Poco::Pipe errors;
  Poco::ProcessHandle handle =
      Poco::Process::launch(ProgramPath(), args, folder, nullptr, nullptr, &errors);
  Poco::PipeInputStream stream(errors);
  const std::string text((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  return {handle.wait(), text};
}

// The paths of the hand-offs the instance's log shows, in order.
std::vector<std::string> HandedOff(const std::string &log) {
  std::vector<std::string> paths;
  const std::string mark = "Hand-off: open '";
  for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const std::size_t begin = at + mark.size();
    paths.push_back(log.substr(begin, log.find('\'', begin) - begin));
  }
  return paths;
}

// Second starts beside a running instance read their command lines as a
// first start does: the files they name are handed over and opened, in
// order, a relative one from the start's own folder; the options, and the
// value an option takes from the next argument, are not, and are named in
// one line as left to the instance, which keeps its settings.
TEST_F(Program, SecondStartsHandOverTheFilesTheyNameAndSayWhatIsNotApplied) {
  const std::string home = std::getenv("HOME");
  const std::string first = home + "first.qvproj";
  const std::string second = home + "second.qvproj";
  const std::string third = home + "rel/third.qvproj";
  const std::string last = home + "last.qvproj";
  Poco::File(home + "rel").createDirectories();
  for (const std::string &file : {first, second, third, last}) {
    qvtest::WriteFile(file, kWhiteProject);
  }
  const std::string socket =
      QVHandOff::SocketPath(QVHandOff::RuntimeFolder("Quorvane"), "Quorvane");
  Start({"--general.debug=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  ASSERT_TRUE(WaitForHandOffSocket());
  const std::string alreadyRunning =
      Poco::format("Quorvane is already running (process %d).", static_cast<int>(running->id()));
  const std::string notApplied = "The running Quorvane keeps its settings; not applied: ";
  const std::string tooLong = "/" + std::string(300, 'l') + ".qvproj";

  const struct {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> opened;
    std::vector<std::string> said;
    int code;
    std::function<void()> before = [] {};
  } cases[] = {
      {"an option before the file",
       {"--general.ui.scale=2", first},
       {first},
       {notApplied + "'--general.ui.scale=2'."},
       0},
      {"options only",
       {"--general.ui.scale=2", "--general.limiter=true"},
       {},
       {alreadyRunning, notApplied + "'--general.ui.scale=2', '--general.limiter=true'."},
       0},
      {"two files", {first, second}, {first, second}, {}, 0},
      {"a relative path", {"rel/third.qvproj"}, {third}, {}, 0},
      {"an option that takes the next argument",
       {"--general.autosaveload.path", first, second},
       {second},
       {notApplied + "'--general.autosaveload.path " + first + "'."},
       0},
      {"an option the program does not have, and a name after \"--\"",
       {"--no.such.key=1", "--", "rel/third.qvproj"},
       {third},
       {notApplied + "'--no.such.key=1'."},
       0},
      {"a file too long to hand over beside one that fits",
       {tooLong, first},
       {first},
       {"'" + tooLong + "' was not handed over: longer than the 255 bytes",
        "Only '" + first + "' was handed over."},
       1},
      {"the instance's socket removed a moment before",
       {second},
       {second},
       {},
       0,
       [&] { ASSERT_EQ(unlink(socket.c_str()), 0); }},
  };
  std::vector<std::string> opened;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const auto [code, said] = RunIn(home, c.args);
    EXPECT_EQ(code, c.code) << said;
    for (const std::string &text : c.said)
      EXPECT_THAT(said, HasSubstr(text));
    // Nothing of the program's own when everything was taken (the audio
    // library's banner aside).
    if (c.said.empty()) {
      EXPECT_THAT(said, Not(HasSubstr("Quorvane")));
    }
    opened.insert(opened.end(), c.opened.begin(), c.opened.end());
    // Each file handed over opens (the project loads); one datagram a pass.
    EXPECT_TRUE(WaitFor([&] { return HandedOff(Log()).size() >= opened.size(); })) << Log();
    for (const std::string &file : c.opened) {
      EXPECT_TRUE(WaitFor([&] {
        return Count(Log(), "OpenFile: '" + file + "'") ==
               static_cast<int>(std::count(opened.begin(), opened.end(), file));
      })) << file;
    }
  }
  // A last file, opened after everything before it: nothing else was.
  EXPECT_EQ(Run({last}), 0);
  opened.push_back(last);
  EXPECT_TRUE(WaitForLog("OpenFile: '" + last + "'")) << Log();
  EXPECT_EQ(HandedOff(Log()), opened);
  EXPECT_THAT(Log(), HasSubstr("The hand-off socket '" + socket + "' was removed; made it again"));
  EXPECT_EQ(Stop(), 0);
  // The instance kept its settings.
  const std::string saved = qvtest::ReadFile(cfgPath);
  EXPECT_THAT(saved, HasSubstr("general.limiter: false\r\n"));
  EXPECT_THAT(saved, HasSubstr("general.ui.scale: "));
  EXPECT_THAT(saved, Not(HasSubstr("general.ui.scale: 2\r\n")));
}

// The environment of a home of its own below the test's: its own
// preferences, log and runtime folder, as another user has them.
Poco::Process::Env OtherHome(const std::string &folder) {
  Poco::File(folder + "run").createDirectories();
  return {{"HOME", folder},
          {"XDG_CONFIG_HOME", folder + ".config"},
          {"XDG_DATA_HOME", folder + ".local/share"},
          {"XDG_CACHE_HOME", folder + ".cache"},
          {"XDG_STATE_HOME", folder + ".local/state"},
          {"XDG_RUNTIME_DIR", folder + "run"}};
}

// Instances of two homes run side by side (as two users' do); a second start
// hands its file to the instance of its own home only.
TEST_F(Program, SecondStartsReachTheInstanceOfTheirOwnHome) {
  const std::string other = std::string(std::getenv("HOME")) + "other/";
  const Poco::Process::Env otherEnv = OtherHome(other);
  const std::string otherLog = other + ".config/Quorvane/app.log";
  const auto otherLogText = [&] {
    return Poco::File(otherLog).exists() ? qvtest::ReadFile(otherLog) : std::string();
  };

  Start({"--general.debug=true"});
  Poco::ProcessHandle second = Poco::Process::launch(ProgramPath(), {"--general.debug=true"}, "",
                                                     nullptr, nullptr, nullptr, otherEnv);
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  ASSERT_TRUE(WaitFor([&] { return otherLogText().find("Init... DONE!") != std::string::npos; }));
  ASSERT_TRUE(WaitForHandOffSocket());
  ASSERT_TRUE(WaitForHandOffSocket(other + "run"));

  EXPECT_EQ(Run({"/home/one.qvproj"}), 0);
  Poco::ProcessHandle toOther = Poco::Process::launch(ProgramPath(), {"/home/two.qvproj"}, "",
                                                      nullptr, nullptr, nullptr, otherEnv);
  EXPECT_EQ(toOther.wait(), 0);
  EXPECT_TRUE(WaitForLog("Hand-off: open '/home/one.qvproj'")) << Log();
  EXPECT_TRUE(WaitFor([&] {
    return otherLogText().find("Hand-off: open '/home/two.qvproj'") != std::string::npos;
  })) << otherLogText();
  EXPECT_THAT(Log(), Not(HasSubstr("two.qvproj")));
  EXPECT_THAT(otherLogText(), Not(HasSubstr("one.qvproj")));

  kill(static_cast<pid_t>(second.id()), SIGTERM);
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(Stop(), 0);
}

// Were the user's runtime folder open to others, another user's second start
// still reaches nothing: its datagram is dropped with a log line, it gets no
// answer, and it says that nothing was taken.
TEST_F(Program, ASecondStartOfAnotherUserIsIgnored) {
  if (getuid() != 0)
    GTEST_SKIP() << "only the superuser can start the program as another user";
  Start({"--general.debug=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  ASSERT_TRUE(WaitForHandOffSocket());
  const std::string runtime = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/";
  struct stat folder {};
  ASSERT_EQ(stat(runtime.c_str(), &folder), 0);
  for (const std::string &path : {runtime, runtime + "Quorvane.lock", runtime + "Quorvane.sock"})
    ASSERT_EQ(chmod(path.c_str(), path == runtime ? 0777 : 0666), 0) << path;

  // It waits as a user's start does: no answer is coming.
  Poco::Pipe errors;
  Poco::ProcessHandle nobody = Poco::Process::launch(
      "setpriv",
      {"--reuid=65534", "--regid=65534", "--clear-groups", ProgramPath(), "/from/nobody.qvproj"},
      "", nullptr, nullptr, &errors, {{"QV_TEST_HANDOFF_WAIT", ""}});
  Poco::PipeInputStream stream(errors);
  const std::string said((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(nobody.wait(), 1) << said;
  EXPECT_THAT(said, HasSubstr("did not take '/from/nobody.qvproj'"));
  EXPECT_TRUE(WaitForLog("Ignoring hand-off from user 65534")) << Log();
  EXPECT_EQ(Run({"/from/this/user.qvproj"}), 0);
  EXPECT_TRUE(WaitForLog("Hand-off: open '/from/this/user.qvproj'")) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("nobody.qvproj")));
  EXPECT_EQ(Stop(), 0);
  // The folder and the lock as they were, for the tests that follow.
  chmod(runtime.c_str(), folder.st_mode & 07777);
  chmod((runtime + "Quorvane.lock").c_str(), 0600);
}

// A start right after the instance was killed, while the dying process
// still holds the lock, once ended at once with no window and no word: it
// handed its file to a socket no one read. Now it waits for the holder to
// go and runs in its place, opening its own file. The holder is the real
// instance killed, or a stand-in that takes the datagram, answers nothing
// and is killed only then, as a killed instance that is still being torn
// down.
TEST_F(Program, AStartWhileTheInstanceEndsRunsInItsPlaceAndOpensItsFile) {
  const std::string home = std::getenv("HOME");
  const std::string runtime = QVHandOff::RuntimeFolder("Quorvane");
  for (const bool realInstance : {false, true}) {
    SCOPED_TRACE(realInstance ? "the instance killed" : "a holder that stops answering, then ends");
    const std::string file = home + (realInstance ? "killed.qvproj" : "ending.qvproj");
    qvtest::WriteFile(file, kWhiteProject);
    if (realInstance) {
      Start({});
      ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
      ASSERT_TRUE(WaitForHandOffSocket());
      const std::unique_ptr<Poco::ProcessHandle> killed = std::move(running);
      kill(static_cast<pid_t>(killed->id()), SIGKILL);
      Start({file});
      killed->wait();
    } else {
      qvtest::SilentInstance holder(runtime, "Quorvane");
      ASSERT_TRUE(holder.Started());
      Start({file});
      // The start has handed its file over and waits for an answer.
      EXPECT_EQ(holder.NextDatagram(), file);
      holder.End();
      EXPECT_TRUE(WaitForLog(Poco::format("Quorvane (process %d) ended while this start waited "
                                          "for it; this start runs in its place.",
                                          static_cast<int>(holder.Pid()))))
          << Log();
    }
    EXPECT_TRUE(WaitForLog("OpenFile: '" + file + "'")) << Log();
    EXPECT_FALSE(WaitForWindow().empty()) << Log();
    EXPECT_EQ(Stop(), 0);
    EXPECT_THAT(Log(), Not(HasSubstr("OpenFile: '" + file + "' not opened")));
  }
}

// A live instance that does not answer in time (its window held by a long
// frame; here a stand-in that holds the lock and reads nothing) is named on
// the standard error and in the log, with or without a file to hand over,
// and the start ends with a failure.
TEST_F(Program, AStartThatALiveInstanceDoesNotAnswerSaysSo) {
  const std::string file = std::string(std::getenv("HOME")) + "waiting.qvproj";
  // The instance's settings folder, where its log is.
  Poco::File(ConfFile("")).createDirectories();
  // The wait a user's start makes.
  env.Set("QV_TEST_HANDOFF_WAIT", std::nullopt);
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"a project", {file}, "but did not take '" + file + "' within 2.5 s"},
      {"nothing", {}, "but did not answer within 2.5 s"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::SilentInstance holder(QVHandOff::RuntimeFolder("Quorvane"), "Quorvane");
    ASSERT_TRUE(holder.Started());
    const std::string expected =
        Poco::format("Quorvane is already running (process %d) ", static_cast<int>(holder.Pid())) +
        c.said;
    const auto [code, said] = RunSayingWhy(c.args);
    EXPECT_EQ(code, 1);
    EXPECT_THAT(said, HasSubstr(expected));
    EXPECT_THAT(Log(), HasSubstr(expected));
    EXPECT_THAT(Log(), Not(HasSubstr("Creating instance")));
  }
}

TEST_F(Program, MainWindowShowsTheDefaultShaderLive) {
  // Without the Dialbay panel beside it, the output fills the window under
  // the code.
  Start({"--general.ui.dialbaypanel=false"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  // The visible window of this process.
  std::string window;
  ASSERT_TRUE(WaitFor([&] {
    window = Poco::trim(
        Capture("xdotool", {"search", "--onlyvisible", "--pid", std::to_string(running->id())})
            .second);
    return !window.empty() && window.find('\n') == std::string::npos;
  })) << window;

  // The window shows before its first frame is drawn (the first frame
  // compiles the shaders): wait until it shows more than black.
  Screenshot first;
  ASSERT_TRUE(WaitFor([&] {
    if (!first.Take(window) || first.width < 640 || first.height < 360)
      return false;
    const Rgb centre = first.At(first.width / 2, first.height / 2);
    return centre.r + centre.g + centre.b > 0;
  }));

  // A few frames later, at different times of the clock.
  std::vector<Screenshot> shots(3);
  for (Screenshot &shot : shots) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(shot.Take(window));
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
  }

  // The menu bar (24 high, 1 apart) tops the window; the output fills the
  // rest. The 1280 × 720 image covers it ("output.scaling" 1): at its own
  // size, centred, its top and bottom rows cut by half the 25 missing rows.
  const int top = 25, height = 720 - top;
  const double imageTop = top + (height - 720) / 2.0;
  bool changed = false;
  for (const Screenshot &shot : shots) {
    // The centre shows red |sin t| and green |cos t|.
    const Rgb centre = shot.At(640, top + height / 2);
    EXPECT_LE(centre.b, 3) << centre;
    EXPECT_NEAR(std::hypot(centre.r, centre.g), 255.0, 8.0) << centre;
    changed = changed || !Near(centre, shots[0].At(640, top + height / 2), 2);

    // The centre fixes t up to the sign and a half turn; one of those four
    // times gives the picture at points away from the centre, the right way
    // up.
    const double t0 = std::atan2(centre.r, centre.g);
    const double pi = std::acos(-1.0);
    bool matched = false;
    for (double t : {t0, -t0, pi - t0, pi + t0}) {
      bool all = true;
      for (const auto &probe : {std::pair{0.5, 0.5}, std::pair{-0.5, 0.5}, std::pair{0.5, -0.5},
                                std::pair{-0.5, -0.5}, std::pair{0.25, 0.75}}) {
        const int x = static_cast<int>((probe.first + 1) / 2 * 1280);
        const int y = static_cast<int>(imageTop + (1 - (probe.second + 1) / 2) * 720);
        all = all && Near(shot.At(x, y), DefaultShader(t, probe.first, probe.second), 12);
      }
      matched = matched || all;
    }
    EXPECT_TRUE(matched) << "centre " << centre << ", (0.5, 0.5) "
                         << shot.At(960, static_cast<int>(imageTop + 180)) << ", (-0.5, -0.5) "
                         << shot.At(320, static_cast<int>(imageTop + 540));
  }
  // The shader runs on: the picture moves.
  EXPECT_TRUE(changed);
  EXPECT_EQ(Stop(), 0);
}

// Kilobytes of the process's anonymous memory in transparent huge pages.
long AnonHugePagesKB(const std::string &proc) {
  std::istringstream rollup(qvtest::ReadFile(proc + "smaps_rollup"));
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind("AnonHugePages:", 0) == 0)
      return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// Whether the program allocates through glibc's allocator, whose tunables
// the launcher sets: AddressSanitizer's takes its place.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif

// The launcher starts the program in its own process (the same id) with
// glibc's huge pages for large allocations, unless the user set that tunable
// either way; the process goes by the product's name. Huge pages are only
// seen where the system hands them out on request, and only where glibc
// allocates.
TEST_F(Program, TheLauncherStartsTheProgramWithHugePagesUnlessTheUserSaidOtherwise) {
  const std::string mode = qvtest::ReadFile("/sys/kernel/mm/transparent_hugepage/enabled");
  const bool onRequest = mode.find("[madvise]") != std::string::npos;
  const struct {
    std::optional<std::string> given;
    std::string first; // the tunables' value begins with it
    bool huge;
  } cases[] = {
      {std::nullopt, "glibc.malloc.hugetlb=1", true},
      {"", "glibc.malloc.hugetlb=1", true},
      {"glibc.malloc.perturb=0", "glibc.malloc.perturb=0", true},
      {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given.value_or("(unset)"));
    qvtest::ScopedEnv tunables;
    tunables.Set("GLIBC_TUNABLES", c.given);
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!")) << Log();
    // The first frame's targets are allocated by then.
    ASSERT_TRUE(WaitForLog("v.es3.CheckAndRegisterRenderDevice... SUCCESS!")) << Log();
    const std::string proc = "/proc/" + std::to_string(running->id()) + "/";
    // glibc splits the value where it reads it: only its start is checked.
    EXPECT_THAT(qvtest::ReadFile(proc + "environ"),
                HasSubstr(std::string(1, '\0') + "GLIBC_TUNABLES=" + c.first));
    EXPECT_EQ(qvtest::ReadFile(proc + "comm"), "quorvane\n");
    if (onRequest && kGlibcAllocator) {
      if (c.huge)
        EXPECT_GT(AnonHugePagesKB(proc), 0);
      else
        EXPECT_EQ(AnonHugePagesKB(proc), 0);
    }
    EXPECT_EQ(Stop(), 0);
  }
  if (onRequest && !kGlibcAllocator)
    GTEST_SKIP() << "The tunables reach the program, but its huge pages were not checked: "
                    "AddressSanitizer's allocator takes the place of glibc's";
}

// Without the program beside it the launcher says what it could not start.
TEST_F(Program, TheLauncherWithoutTheProgramSaysSoAndFails) {
  const std::string dir = std::string(std::getenv("HOME")) + "launcher-alone/";
  Poco::File(dir).createDirectories();
  const std::string launcher = dir + "quorvane";
  Poco::File(ProgramPath()).copyTo(launcher);
  Poco::Pipe errors;
  Poco::ProcessHandle handle = Poco::Process::launch(launcher, {}, nullptr, nullptr, &errors);
  Poco::PipeInputStream stream(errors);
  const std::string said(std::istreambuf_iterator<char>(stream), {});
  EXPECT_EQ(handle.wait(), 127);
  EXPECT_THAT(said, HasSubstr("Cannot start '" + dir + "quorvane-program'"));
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

// The back-end chosen is probed before its device is made; every other one
// after the first frame is on the screen. Each logs its probe's two lines
// once, and the chosen one is written back.
TEST_F(Program, StartUpProbesTheChosenBackEndFirstAndTheOthersAfterTheFirstFrame) {
  Start({"--general.ui.dialbaypanel=false"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const char *const spaces[] = {"gl2", "gl3", "dx9", "es2", "es3"};
  ASSERT_TRUE(WaitFor([&] {
    const std::string log = Log();
    for (const char *space : spaces)
      if (Count(log, std::string("v.") + space + ".CheckAndRegisterRenderDevice... SUCCESS!") != 1)
        return false;
    return true;
  })) << Log();
  const std::string log = Log();
  const std::size_t device = log.find("[v.gl3.PdrRenderDevice] Init...");
  const std::size_t ready = log.find("[N][v.App] Init... DONE!");
  ASSERT_NE(device, std::string::npos);
  for (const char *space : spaces) {
    SCOPED_TRACE(space);
    const std::string prefix = std::string("v.") + space + ".CheckAndRegisterRenderDevice...";
    EXPECT_EQ(Count(log, prefix + "\r\n"), 1);
    const std::size_t probed = log.find(prefix + " SUCCESS!");
    if (std::string(space) == "gl3")
      EXPECT_LT(probed, device);
    else
      EXPECT_GT(probed, ready);
  }
  EXPECT_EQ(Stop(), 0);
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("general.renderer: GL3\r\n"));
}

// The first frame on the screen is laid out as the frames after it: the
// menu bar, which nothing moving shows through, is the same pixel for pixel
// in the first grab that shows the output and in one a moment later. (Its
// titles size themselves to their text while they draw.)
TEST_F(Program, TheFirstFrameShownHasTheMenuBarOfTheFramesAfterIt) {
  Screenshot first;
  const std::string window = StartOnOwnServer({}, 700, 600, &first);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_GE(first.width, 900);
  first.SavePng("Program.TheFirstFrameShownHasTheMenuBarOfTheFramesAfterIt-first");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const Screenshot later = Grab(window, "later");
  ASSERT_GE(later.width, 900);
  int differing = 0;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 900; ++x)
      differing += Near(first.At(x, y), later.At(x, y), 0) ? 0 : 1;
  EXPECT_EQ(differing, 0);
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

// The window shows on OpenGL ES 3 what it shows on OpenGL 3: the frame's
// clear colour (0.1 grey) at its middle. The ES 3 run logs the driver's
// version lines under its own channel.
TEST_F(Program, ES3WindowShowsWhatGL3Shows) {
  const char *const names[2] = {"GL3", "ES3"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    if (Poco::File(logPath).exists())
      Poco::File(logPath).remove();
    Start({std::string("--general.renderer=") + names[i], "--general.ui.dialbaypanel=false"});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    // Both back-ends show the live default shader: at the centre red |sin t|
    // and green |cos t| (so their length is 1 whatever the time), blue 0.
    // The first frames may come after the window is mapped.
    std::optional<std::array<int, 3>> centre;
    const bool shown = WaitFor([&] {
      centre = WindowCentre();
      return centre && (*centre)[2] <= 3 &&
             std::abs(std::hypot((*centre)[0], (*centre)[1]) - 255.0) <= 8.0;
    });
    EXPECT_TRUE(shown) << "centre " << (centre ? (*centre)[0] : -1) << ","
                       << (centre ? (*centre)[1] : -1) << "," << (centre ? (*centre)[2] : -1);
    EXPECT_EQ(Stop(), 0);
  }
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("[v.es3.PdrRenderDevice] VERSION                  : OpenGL ES 3."));
  EXPECT_THAT(log,
              HasSubstr("[v.es3.PdrRenderDevice] SHADING_LANGUAGE_VERSION : OpenGL ES GLSL ES"));
  EXPECT_THAT(log, HasSubstr("[v.es3.PdrRenderDevice] RENDERER                 : "));
}

// A driver that offers no OpenGL ES 3 context (Mesa told to stop at ES 2)
// fails the probe: ES 3 stays unregistered and the next preferred back-end
// is chosen and written back.
TEST_F(Program, ES3FallsBackWhenItCannotBeCreated) {
  qvtest::ScopedEnv env;
  env.Set("MESA_GLES_VERSION_OVERRIDE", "2.0");
  if (Poco::File(logPath).exists())
    Poco::File(logPath).remove();
  Start({"--general.renderer=ES3"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  EXPECT_EQ(Stop(), 0);
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("general.renderer: GL3\r\n"));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("[v.gl3.PdrRenderDevice]"));
  EXPECT_THAT(log, Not(HasSubstr("[v.es3.PdrRenderDevice]")));
}

// --- start-up into the editor ---------------------------------------------------------

// A first start in fresh folders: the arguments that are neither options nor
// projects are logged, the window opens at its default place and size, and
// the code of the first stage is drawn over the live output.
TEST_F(Program, FirstStartOpensTheEditorOverTheLiveOutput) {
  Start({"--shader.eval=0", "notes.txt", "--nokey=1"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("Ignoring argument: 'notes.txt'"));
  EXPECT_THAT(log, ::testing::ContainsRegex("Ignoring argument: [^\n]+: '--nokey=1'"));

  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  const std::string geometry = Capture("xdotool", {"getwindowgeometry", "--shell", window}).second;
  EXPECT_THAT(geometry, HasSubstr("X=100\n"));
  EXPECT_THAT(geometry, HasSubstr("Y=50\n"));
  EXPECT_THAT(geometry, HasSubstr("WIDTH=1280\n"));
  EXPECT_THAT(geometry, HasSubstr("HEIGHT=720\n"));

  // Points of the output right of and below the code, inside the editor
  // area (the Dialbay panel takes the right quarter).
  const std::vector<std::pair<int, int>> outputPoints = {{700, 600}, {800, 400}, {400, 650}};
  WaitForFirstFrame(window, 700, 600);
  const Screenshot first = Grab(window, "first");
  ASSERT_EQ(first.width, 1280);
  // Later frames, until the output has moved at one of its points.
  Screenshot second;
  WaitFor([&] {
    if (!second.Take(window) || second.width != 1280)
      return false;
    for (const auto &[x, y] : outputPoints)
      if (!Near(first.At(x, y), second.At(x, y), 2))
        return true;
    return false;
  });
  second = Grab(window, "second");
  ASSERT_EQ(second.width, 1280);

  // The code: glyphs in the upper left, the same in both grabs (within one
  // step of rounding).
  const auto code = CodePixels(first, 30, 50, 640, 540);
  EXPECT_GT(code.size(), 500u);
  std::size_t steady = 0;
  for (const auto &[x, y] : code)
    steady += Near(first.At(x, y), second.At(x, y), 2) ? 1 : 0;
  EXPECT_GE(steady * 100, code.size() * 95) << steady << " of " << code.size();
  // The output under it runs on, and has no code over it there.
  bool moved = false;
  for (const auto &[x, y] : outputPoints) {
    EXPECT_LE(first.At(x, y).b, 3) << x << "," << y << " " << first.At(x, y);
    moved = moved || !Near(first.At(x, y), second.At(x, y), 2);
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(Stop(), 0);
}

// Closing the window takes the normal exit path: a preference given on the
// command line is saved.
TEST_F(Program, CloseRequestSavesTheCommandLinePreference) {
  Start({"--shader.eval=0"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  RequestClose(window);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr("shader.eval: 0\r\n"));
}

// general.update is named in full on the command line although
// general.update.beta, .interval and .last begin with it: it is set (and
// saved at the exit); a beginning that several keys share is refused with
// its reason.
TEST_F(Program, AKeyNamedInFullIsSetThoughLongerKeysBeginWithIt) {
  Start({"--general.update=false", "--general.update.interval=3600", "--general.upd=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string log = Log();
  EXPECT_THAT(log,
              HasSubstr("Ignoring argument: Ambiguous option specified: '--general.upd=true'"));
  EXPECT_EQ(Count(log, "Ignoring argument: "), 1) << log;
  EXPECT_EQ(Stop(), 0);
  const std::string saved = qvtest::ReadFile(cfgPath);
  EXPECT_EQ(SavedValue(saved, "general.update"), "false") << saved;
  EXPECT_EQ(SavedValue(saved, "general.update.interval"), "3600") << saved;
}

// An option typed last without its value would wait for a value that never
// comes: it is logged as ignored, and the preference keeps its value.
TEST_F(Program, AnOptionWithoutItsValueAtTheEndIsLoggedAndIgnored) {
  Start({"--shader.eval=0", "--general.ui.scale"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  EXPECT_THAT(Log(), ::testing::ContainsRegex("Ignoring argument: [^\n]+: '--general.ui.scale'"));
  EXPECT_EQ(Stop(), 0);
  const std::string saved = qvtest::ReadFile(cfgPath);
  EXPECT_THAT(saved, HasSubstr("general.ui.scale: 1\r\n"));
  EXPECT_THAT(saved, HasSubstr("shader.eval: 0\r\n")) << "the options before it still apply";
}

// A preference file of an older version names the font size by its older
// key; the value is taken and saved under the current one.
TEST_F(Program, OlderFontSizeKeyIsSavedUnderItsCurrentName) {
  qvtest::WriteFile(cfgPath, "editor.fontSize: 18\n");
  Start({});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  EXPECT_EQ(Stop(), 0);
  const std::string saved = qvtest::ReadFile(cfgPath);
  EXPECT_THAT(saved, HasSubstr("editor.font.size: 18\r\n"));
}

// On the very first start the interface takes the window system's content
// scale (Xft.dpi / 96) and remembers it; at 96 dpi the scale stays 1 and is
// not announced.
TEST_F(Program, FirstStartTakesTheContentScale) {
  const struct {
    const char *dpi;
    const char *stored;
    bool announced;
  } cases[] = {{"192", "general.ui.scale: 2\r\n", true}, {"96", "general.ui.scale: 1\r\n", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dpi);
    Poco::File folder(Poco::Path(cfgPath).parent());
    if (folder.exists())
      folder.remove(true);
    PrivateXServer server({}, std::string("Xft.dpi:\t") + c.dpi + "\n");
    ASSERT_TRUE(server.IsRunning());
    Start({});
    ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr(c.stored));
    EXPECT_EQ(Log().find("Setting UI scale to ") != std::string::npos, c.announced) << Log();
  }
}

// A preference file may hold "nan" for the split positions (the store
// writes and reads it back): the interface still lays out, at the default
// splits.
TEST_F(Program, SplitPositionsThatAreNoNumberFallBackToTheDefaults) {
  qvtest::WriteFile(cfgPath, "general.ui.window.split.1: nan\ngeneral.ui.window.split.2: nan\n");
  Start({"--shader.eval=0"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  WaitForFirstFrame(window, 700, 600);
  const Screenshot shown = Grab(window, "nan");
  // The code of the default shader, in the left half as at the default split.
  EXPECT_GT(CodePixels(shown, 30, 50, 640, 540).size(), 500u);
  EXPECT_EQ(Stop(), 0);
}

// A stored interface scale that is no number or lies outside 1..5 (typed on
// the command line once, or edited in the file) is brought into range with a
// warning and saved so: the interface is drawn, not left an empty window at
// a scale of NaN.
TEST_F(Program, AnInterfaceScaleOutOfRangeIsMendedWithAWarning) {
  const struct {
    const char *stored;
    const char *used;
    const char *saved;
  } cases[] = {{"nan", "1", "general.ui.scale: 1\r\n"},
               {"-1", "1", "general.ui.scale: 1\r\n"},
               {"1e+308", "5", "general.ui.scale: 5\r\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    Poco::File folder(Poco::Path(cfgPath).parent());
    if (folder.exists())
      folder.remove(true);
    // A file of an earlier start, so that this is not the first start.
    WriteConf("app.cfg", std::string("general.ui.scale: ") + c.stored + "\r\n");
    const std::string window = StartOnOwnServer({});
    ASSERT_FALSE(window.empty()) << Log();
    const Screenshot shot = Grab(window, std::string("scale-") + c.stored);
    // The menu bar's titles, at any scale up to 5.
    EXPECT_GT(LitPixels(shot, 0, 0, std::min(shot.width, 900), 130), 50);
    EXPECT_THAT(Log(), HasSubstr("[W][qv] Interface scale " + std::string(c.stored) +
                                 " is outside 1 to 5; using " + c.used + "\r\n"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_THAT(qvtest::ReadFile(cfgPath), HasSubstr(c.saved));
  }
}

// With no OpenGL (no GLX on the server, no EGL vendor) no back-end can be
// created: the program says so in its log and in a message box and ends
// with exit code 1.
TEST_F(Program, NoCreatableRenderBackEndEndsWithTheMessageBox) {
  PrivateXServer server({"-extension", "GLX"}, "");
  ASSERT_TRUE(server.IsRunning());
  env.Set("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json");
  Start({});
  EXPECT_EQ(WaitForExit(), 1);
  const std::string log = Log();
  for (const char *name : {"gl2", "gl3", "es2", "es3"}) {
    EXPECT_THAT(log, HasSubstr(std::string("v.") + name + ".CheckAndRegisterRenderDevice..."));
    EXPECT_THAT(log, Not(HasSubstr(std::string("v.") + name +
                                   ".CheckAndRegisterRenderDevice... SUCCESS!")));
  }
  EXPECT_THAT(log, HasSubstr("[E][qv] ERROR: RenderDevice::GetDefaultRenderDevice() failed!"));
  const std::string box = ZenityArguments();
  EXPECT_THAT(box, HasSubstr("--title=Error\n"));
  EXPECT_THAT(box, HasSubstr("--text=Failed to initialize renderer!\n"));
  EXPECT_THAT(log, Not(HasSubstr("Init... DONE!")));
}

// A click on a stage tab shows that stage's code: the tab takes the
// selected look and the code drawn changes.
TEST_F(Program, ClickOnAStageTabShowsItsCode) {
  // Its own X server: on the shared one other tests' windows take the
  // keyboard and lie over the point clicked.
  const std::string window = StartOnOwnServer({});
  ASSERT_FALSE(window.empty()) << Log();
  // The stage tabs sit below the menu bar (25) and the pass tab, 110 wide
  // from the left: vertex first, fragment fifth. The default document
  // opens on its fragment stage.
  const std::pair<int, int> vertexTab{20, 57}, fragmentTab{460, 57};
  const Screenshot before = Grab(window, "fragment");
  const Rgb selected = before.At(fragmentTab.first, fragmentTab.second);
  const Rgb unselected = before.At(vertexTab.first, vertexTab.second);
  ASSERT_FALSE(Near(selected, unselected, 2)) << selected << " " << unselected;

  Click(window, vertexTab.first, vertexTab.second);
  Screenshot after;
  const bool switched = WaitFor([&] {
    return after.Take(window) && Near(after.At(vertexTab.first, vertexTab.second), selected, 2);
  });
  after = Grab(window, "vertex");
  EXPECT_TRUE(switched) << after.At(vertexTab.first, vertexTab.second);
  EXPECT_TRUE(Near(after.At(fragmentTab.first, fragmentTab.second), unselected, 2));
  const auto fragmentCode = CodePixels(before, 30, 75, 640, 700);
  const auto vertexCode = CodePixels(after, 30, 75, 640, 700);
  const std::set<std::pair<int, int>> fragmentSet(fragmentCode.begin(), fragmentCode.end());
  std::size_t same = 0;
  for (const auto &p : vertexCode)
    same += fragmentSet.count(p);
  EXPECT_GT(vertexCode.size(), 500u);
  EXPECT_LT(same * 2, vertexCode.size()) << same << " of " << vertexCode.size();
  EXPECT_EQ(Stop(), 0);
}

// Keys reach the code: a click on an empty line of the shown stage puts the
// cursor there, and typed text is drawn on that line.
TEST_F(Program, TypedTextAppearsInTheCode) {
  // Its own X server: on the shared one other tests' windows take the
  // keyboard and lie over the point clicked.
  const std::string window = StartOnOwnServer({"--shader.eval=0"});
  ASSERT_FALSE(window.empty()) << Log();
  // Line 2 of the fragment stage is empty: rows are 16 high from y 77
  // (below the menu bar).
  const int top = 93, bottom = 109;
  // Glyphs of the code's colours: white, and the keyword's blue once the
  // line is coloured (which leaves "typed;" alone in white). Either has far
  // more blue than the output, which has none, under the line's band.
  const auto glyphs = [&](const Screenshot &shot) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 30; x < 640; ++x)
        n += shot.At(x, y).b > 150 ? 1 : 0;
    return n;
  };
  const Screenshot before = Grab(window, "before");
  EXPECT_EQ(glyphs(before), 0);
  ASSERT_TRUE(ClickInto(window, 200, (top + bottom) / 2));
  ASSERT_TRUE(SendKeys(window, {"type", "--delay", "50", "float typed;"}));
  Screenshot after;
  const bool typed = WaitFor([&] { return after.Take(window) && glyphs(after) > 100; });
  after = Grab(window, "after");
  EXPECT_TRUE(typed);
  // The text went into that line alone: the next one is drawn as before.
  EXPECT_EQ(CodePixels(after, 30, bottom, 640, bottom + 16),
            CodePixels(before, 30, bottom, 640, bottom + 16));
  EXPECT_EQ(Stop(), 0);
}

// A font that cannot be found or opened is logged and left out; the start
// goes on (here fontconfig knows no fonts, so the Japanese family is
// missing).
TEST_F(Program, MissingJapaneseFontIsLoggedAndTheStartGoesOn) {
  const std::string config = std::string(std::getenv("HOME")) + "no-fonts.conf";
  qvtest::WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  env.Set("FONTCONFIG_FILE", config);
  Start({});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("Could not find the font family 'Noto Sans CJK JP'"));
  EXPECT_THAT(log, HasSubstr("Font 'Noto Sans CJK JP' not loaded"));
  // The embedded ones are there.
  EXPECT_THAT(log, Not(HasSubstr("Font 'DejaVuSansMono' not loaded")));
  EXPECT_FALSE(WaitForWindow().empty());
  EXPECT_EQ(Stop(), 0);
}

} // namespace
