// End-to-end tests of the program's files: the save question in front of a
// quit (also for an edit that did not compile), saving through the Save
// File dialog, a failed save that must not quit, and files handed over by a
// second start.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

class Files : public Program {
protected:
  // The save question is a box of 400 at the middle of the window; its
  // buttons sit on its bottom row, against its right edge: Cancel, Don't
  // Save, Save.
  static constexpr int kButtonsY = 420;
  static constexpr int kSaveX = 787, kDontSaveX = 700, kCancelX = 625;

  // Starts the program, types the text into the code (a comment, which
  // compiles, so the document now differs from its saved state) and
  // returns the window.
  std::string StartAndEdit(const std::string &text = "// typed by the test") {
    // Clicks and keys on a server of the test's own, where no other test's
    // window can take the keyboard.
    const std::string window = StartOnOwnServer(
        {"--shader.eval=1", "--editor.code.complete=false", "--general.debug=true"});
    if (window.empty())
      return {};
    // Line 2 of the fragment stage is empty. Typed again when the window
    // lost the keyboard on the way.
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt)
      typed = ClickInto(window, 200, 101) && SendKeys(window, {"type", "--delay", "30", text});
    if (!typed)
      return {};
    // Evaluated every frame: a comment becomes the stage's source.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return window;
  }
  // Sends the close request and waits for the save question.
  bool CloseAndWaitForQuestion(const std::string &window) {
    const int asked = Count(Log(), "ConfirmIfModified: asking before action 1");
    RequestClose(window);
    return WaitFor([&] {
             return Count(Log(), "ConfirmIfModified: asking before action 1") > asked;
           }) &&
           WaitForSaveQuestionDrawn(window);
  }
  // A second start of the program with the arguments; its exit code, or -1
  // (killed) when it has not ended within kWaitLimit.
  int RunBriefly(const std::vector<std::string> &args) {
    Poco::ProcessHandle handle = Poco::Process::launch(ProgramPath(), args);
    const auto pid = static_cast<pid_t>(handle.id());
    int status = 0;
    if (WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  bool StillRunningAfterASecond() {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int status = 0;
    return waitpid(static_cast<pid_t>(running->id()), &status, WNOHANG) == 0;
  }
};

// Saving behind the question: the Save File dialog proposes the untitled
// name, the project is written where the dialog says, then the program
// quits.
TEST_F(Files, CloseRequestAsksAndSaveWritesTheProjectThenQuits) {
  const std::string path = std::string(std::getenv("HOME")) + "a.qvproj";
  AnswerFileDialogs({path});
  const std::string window = StartAndEdit();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(CloseAndWaitForQuestion(window)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Grab(window, "question");
  ASSERT_TRUE(ClickOn(window, kSaveX, kButtonsY));
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_THAT(ZenityArguments(), HasSubstr("--save\n"));
  EXPECT_THAT(ZenityArguments(), HasSubstr("Untitled.qvproj\n"));
  ASSERT_TRUE(Poco::File(path).exists()) << Log();
  const std::string bytes = qvtest::ReadFile(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
  const std::string xml = Inflate(bytes);
  EXPECT_THAT(xml, HasSubstr("<qvxml v='21'"));
  EXPECT_THAT(xml, HasSubstr("// typed by the test"));
}

// Escape answers Cancel and a cancelled Save File dialog cancels too: the
// program keeps running. "Don't Save" then quits without writing.
TEST_F(Files, CancelledQuestionOrDialogKeepsTheProgramRunning) {
  AnswerFileDialogs({""});
  const std::string window = StartAndEdit();
  ASSERT_FALSE(window.empty());

  ASSERT_TRUE(CloseAndWaitForQuestion(window)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(SendKeys(window, {"key", "Escape"}));
  EXPECT_TRUE(StillRunningAfterASecond());

  ASSERT_TRUE(CloseAndWaitForQuestion(window)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(ClickOn(window, kSaveX, kButtonsY));
  EXPECT_TRUE(WaitFor([&] { return ZenityArguments().find("--save\n") != std::string::npos; }));
  EXPECT_TRUE(StillRunningAfterASecond());
  EXPECT_THAT(Log(), HasSubstr("OnFileNotification: CANCEL"));

  ASSERT_TRUE(CloseAndWaitForQuestion(window)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Grab(window, "question");
  ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
  EXPECT_EQ(WaitForExit(), 0);
}

// A typed line that does not compile is in the editor alone, not in the
// document: closing asks all the same, and "Don't Save" then quits.
TEST_F(Files, AnEditThatDoesNotCompileIsAskedAboutToo) {
  const std::string window = StartAndEdit("stray words");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitForLog("EvaluateShaders: pass 0 stage 4 failed")) << Log();
  ASSERT_TRUE(CloseAndWaitForQuestion(window)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
  EXPECT_EQ(WaitForExit(), 0);
}

// A project that cannot be written (its folder is missing; permissions
// would not stop the test's root user) is reported with its path, and the
// program neither quits nor forgets the change: the next close asks again.
TEST_F(Files, SaveIntoAMissingFolderAlertsAndKeepsRunning) {
  const std::string path = std::string(std::getenv("HOME")) + "missing/a.qvproj";
  AnswerFileDialogs({path});
  const std::string window = StartAndEdit();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(CloseAndWaitForQuestion(window)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(ClickOn(window, kSaveX, kButtonsY));
  EXPECT_TRUE(WaitFor([&] {
    return ZenityArguments().find(path) != std::string::npos &&
           ZenityArguments().find("--error\n") != std::string::npos;
  })) << ZenityArguments();
  EXPECT_THAT(ZenityArguments(), HasSubstr("--text=The file could not be written:\n" + path));
  EXPECT_TRUE(StillRunningAfterASecond());
  EXPECT_FALSE(Poco::File(path).exists());
  EXPECT_TRUE(CloseAndWaitForQuestion(window)) << "still modified";
}

// A second start hands its file to the running instance, which opens it by
// its extension: a shader text replaces the shown stage's code (and is
// evaluated), a name without extension is only logged.
TEST_F(Files, SecondStartHandsOverAShaderAndAnUnknownFile) {
  const std::string home = std::getenv("HOME");
  qvtest::WriteFile(home + "red.frag",
                    "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  qvtest::WriteFile(home + "README", "nothing to open\n");
  Start({"--shader.eval=1", "--general.ui.dialbaypanel=false", "--general.debug=true"});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  WaitForFirstFrame(window, 900, 600);
  ASSERT_TRUE(WaitForHandOffSocket());
  ASSERT_THAT(Log(), Not(HasSubstr("Cannot listen for other instances")))
      << "the hand-off socket could not be opened";

  EXPECT_EQ(RunBriefly({home + "red.frag"}), 0);
  EXPECT_TRUE(WaitForLog("OpenFile: File is of type: Text")) << Log();
  EXPECT_THAT(Log(), HasSubstr("OpenFile: '" + home + "red.frag'"));
  Screenshot after;
  const bool red = WaitFor([&] {
    if (!after.Take(window))
      return false;
    // Points of the output away from the code, above the bottom panel.
    for (const auto &[x, y] : {std::pair{900, 400}, {1200, 550}, {1200, 100}}) {
      const auto p = after.At(x, y);
      if (p.r < 250 || p.g > 5 || p.b > 5)
        return false;
    }
    return true;
  });
  after = Grab(window, "red");
  EXPECT_TRUE(red) << after.At(900, 400) << after.At(1200, 550) << after.At(1200, 100);

  EXPECT_EQ(RunBriefly({home + "README"}), 0);
  EXPECT_TRUE(WaitForLog("OpenFile: File is of type: Unknown")) << Log();
  // The opened text is a change: closing asks first.
  ASSERT_TRUE(CloseAndWaitForQuestion(window)) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
  EXPECT_EQ(WaitForExit(), 0);
}

// A 2 KB project nested 200,000 levels deep once ended the program: it is
// refused with a log line, from the command line and when handed over, and
// the program goes on with the document it has.
TEST_F(Files, ADeeplyNestedProjectIsRefusedAndTheProgramGoesOn) {
  const std::string deep = std::string(std::getenv("HOME")) + "deep.qvproj";
  std::string text = "<qvxml v='21'>";
  for (int i = 0; i < 200000; ++i)
    text += "<a>";
  for (int i = 0; i < 200000; ++i)
    text += "</a>";
  text += "</qvxml>";
  uLongf size = compressBound(text.size());
  std::string compressed(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                      reinterpret_cast<const Bytef *>(text.data()), text.size(), 9),
            Z_OK);
  compressed.resize(size);
  qvtest::WriteFile(deep, compressed);

  const std::string refused =
      "QVLoader: Error parsing XML: 'elements nested deeper than 256 levels'";
  Start({"--general.debug=true", deep});
  ASSERT_TRUE(WaitForLog("[N][v.App] Init... DONE!"));
  EXPECT_TRUE(WaitForLog(refused)) << Log();
  ASSERT_TRUE(WaitForHandOffSocket());
  EXPECT_EQ(RunBriefly({deep}), 0);
  EXPECT_TRUE(WaitFor([&] { return Count(Log(), refused) == 2; })) << Log();
  EXPECT_EQ(Stop(), 0) << "the program was still running and ended normally";
}

// A file that is no project (bytes of noise, or a saved project cut short)
// is refused with a message that names it, and the document on the screen
// stays.
TEST_F(Files, AProjectThatCannotBeReadIsReportedAndTheDocumentStays) {
  const std::string home = std::getenv("HOME");
  std::string noise(3000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  qvtest::WriteFile(home + "noise.qvproj", noise);
  const std::string text = "<?xml version='1.0'?><qvxml v='21'><document><properties>" +
                           std::string(2000, ' ') + "</properties></document></qvxml>";
  uLongf size = compressBound(text.size());
  std::string compressed(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                      reinterpret_cast<const Bytef *>(text.data()), text.size(), 9),
            Z_OK);
  qvtest::WriteFile(home + "cut short.qvproj", compressed.substr(0, size / 2));
  const std::vector<std::string> paths = {home + "noise.qvproj", home + "cut short.qvproj"};
  AnswerFileDialogs(paths);

  const std::string window = StartOnOwnServer({"--general.debug=true"});
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(ClickInto(window, 200, 101));
  for (const std::string &path : paths) {
    ASSERT_TRUE(TakeKeyboard(window));
    ASSERT_TRUE(SendKeys(window, {"key", "ctrl+o"}));
    EXPECT_TRUE(WaitFor([&] {
      return ZenityArguments().find("--text=The project could not be opened:\n" + path) !=
             std::string::npos;
    })) << ZenityArguments()
        << Log();
  }
  EXPECT_THAT(ZenityArguments(), HasSubstr("--error\n"));
  EXPECT_TRUE(UnusedFileDialogAnswers().empty());
  EXPECT_THAT(Xdotool({"getwindowname", window}), HasSubstr("Untitled"));
  EXPECT_EQ(Stop(), 0);
}

// File > Export > Project XML writes the code as the editor shows it, also
// a line that does not compile yet and so is not the stage's drawn source.
TEST_F(Files, TheXMLExportHoldsTheCodeAsTyped) {
  const std::string path = std::string(std::getenv("HOME")) + "typed.xml";
  AnswerFileDialogs({path});
  const std::string window = StartOnOwnServer(
      {"--shader.eval=1", "--editor.code.complete=false", "--general.debug=true"});
  ASSERT_FALSE(window.empty()) << Log();
  // Line 2 of the fragment stage is empty.
  ASSERT_TRUE(ClickInto(window, 200, 101));
  ASSERT_TRUE(SendKeys(window, {"type", "--delay", "30", "not compiled yet"}));
  ASSERT_TRUE(WaitForLog("EvaluateShaders: pass 0 stage 4 failed")) << Log();
  // File, its Export submenu, Project XML.
  ASSERT_TRUE(ClickThrough(window, {{30, 11}, {40, 214}, {250, 214}}));
  ASSERT_TRUE(WaitFor([&] { return Poco::File(path).exists(); })) << ZenityArguments() << Log();
  EXPECT_THAT(ZenityArguments(), HasSubstr("Untitled.xml\n"));
  const std::string xml = qvtest::ReadFile(path);
  const std::size_t fragment = xml.rfind("<source profile='GL3'>");
  ASSERT_NE(fragment, std::string::npos) << xml.substr(0, 400);
  EXPECT_THAT(xml.substr(fragment, 80), HasSubstr("#version 150\nnot compiled yet\n"));
  EXPECT_EQ(Stop(), 0);
}

} // namespace
