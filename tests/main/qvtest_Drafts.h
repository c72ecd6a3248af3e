#pragma once
// What the drafts' end-to-end tests share: the drafts a run leaves in its
// state folder, read as the next start reads them, and the kill that
// leaves them there.
#include "qvtest_Program.h"
#include "qvtest_StockSamples.h"

#include "QVDraft.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace qvtest {

// The drafts' tables name each case as its test: the name shows in a
// failure (a case that is a name and one choice prints as its name) and is
// the test's name (CaseName, for INSTANTIATE_TEST_SUITE_P).
template <class What> struct NamedCase {
  const char *name;
  What what;
};

template <class What> std::ostream &operator<<(std::ostream &out, const NamedCase<What> &c) {
  return out << c.name;
}

struct CaseName {
  template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
    return info.param.name;
  }
};

// A loop of a hundred million steps per pixel, as a user pastes it:
// software OpenGL draws it for hours, so a window that runs it hangs until
// it is killed.
inline const std::string kHoldingShader =
    "#version 150\n"
    "uniform float time;\n"
    "out vec4 fragColor;\n"
    "void main(void) { float x = 0.; for (int i = 0; i < 100000000; i++) { x += sin(float(i) + "
    "time); } fragColor = vec4(x); }\n";

class DraftsProgram : public Program {
protected:
  static std::string Home() { return std::getenv("HOME"); }
  // Evaluation off unless asked for: nothing runs but what a file opens.
  static std::vector<std::string> Args(const std::vector<std::string> &more = {}, int eval = 0) {
    std::vector<std::string> args = {
        "--general.debug=true",          "--shader.eval=" + std::to_string(eval),
        "--editor.code.complete=false",  "--general.ui.dialbaypanel=false",
        "--general.comments.show=false", "--general.renderer.noprobe=true",
        "--general.audio.enable=false"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // A start with a log of its own on an X server of its own: its window
  // (empty when none shows).
  std::string StartRun(const std::vector<std::string> &args) {
    if (!LaunchWithOwnLog(args))
      return {};
    if (!WaitForLog("[N][v.App] Init... DONE!")) {
      ADD_FAILURE() << "the start did not end its initialisation";
      return {};
    }
    return WaitForWindow();
  }
  // Waits until the drafts have seen the document draw as it is, so that
  // what is pasted next counts as an edit of a document that drew (on a
  // loaded machine the window shows well before its first frame ends).
  bool WaitForDrawnAsItIs(int times = 1) {
    return WaitFor([&] { return Count(Log(), "' drew as it is") >= times; });
  }
  // The first mark alone (no project) of the file, saying that something
  // of it has not drawn.
  static std::optional<QVDraft> MarkOf(const std::string &path) {
    for (const QVDraft &draft : ReadDrafts())
      if (!draft.project && draft.documentPath == path &&
          (!draft.fileDrawn || !draft.fileHolds.empty()))
        return draft;
    return std::nullopt;
  }
  // A start on a server of its own whose log is its own (the earlier
  // start's removed), the helper programs limited to 20 s; false when the
  // server did not come up.
  bool LaunchWithOwnLog(const std::vector<std::string> &args) {
    for (const std::string &file : {logPath, logPath + ".0"})
      if (Poco::File(file).exists())
        Poco::File(file).remove();
    return LaunchOnOwnServer(args, 20);
  }
  // The log of this run: its file and the one the log turns to when the
  // first is full, older first. (A run that logs what a debug run does can
  // fill one.)
  std::string Log() const {
    std::vector<std::string> files;
    for (const std::string &file : {logPath + ".0", logPath})
      if (Poco::File(file).exists())
        files.push_back(file);
    std::sort(files.begin(), files.end(), [](const std::string &a, const std::string &b) {
      return Poco::File(a).getLastModified() < Poco::File(b).getLastModified();
    });
    std::string text;
    for (const std::string &file : files)
      text += qvtest::ReadFile(file);
    return text;
  }
  bool WaitForLog(const std::string &text, int seconds = static_cast<int>(kWaitLimit.count())) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; }, seconds);
  }
  // The text on the clipboard, owned by xclip until the server goes (or
  // the program copies). A copy asked of the program and not yet arrived
  // is awaited first: a Ctrl+C that a slow program takes later would take
  // the clipboard from this text.
  bool PutOnClipboard(const std::string &text) {
    AwaitAskedCopy(static_cast<int>(kWaitLimit.count()));
    return OwnClipboard(text, 30);
  }
  // What the shown stage's code holds, copied out through the clipboard: a
  // marker of this read goes on the clipboard first, then Ctrl+A Ctrl+C,
  // and the copy is what replaces the marker, so that what an earlier
  // paste or copy left there is never taken for it. A copy asked for is
  // awaited before another is asked, so that reads repeated in a WaitFor
  // leave no Ctrl+C waiting in a slow program. Empty when no copy came
  // within 30 s.
  std::string ShownCode(const std::string &window) {
    if (!AwaitAskedCopy(30))
      return {};
    const std::string marker = "(a marker before copy " + std::to_string(++copies_) + ")";
    if (!OwnClipboard(marker, 30) || !ClickInto(window, 200, 200))
      return {};
    // Asked from here on: keys that reach the window may copy even when
    // SendKeys then finds the keyboard taken.
    asked_ = AskedCopy{marker, ProgramId(), std::chrono::steady_clock::now()};
    if (!SendKeys(window, {"key", "ctrl+a", "ctrl+c"}) && !AwaitAskedCopy(5))
      return {};
    if (!AwaitAskedCopy(30))
      return {};
    return Trimmed(copied_);
  }
  // The shown stage's whole text replaced by the clipboard's.
  bool PasteOverCode(const std::string &window, const std::string &text) {
    return PutOnClipboard(text) && ClickInto(window, 200, 200) &&
           SendKeys(window, {"key", "--delay", "100", "ctrl+a", "ctrl+v"});
  }
  // Keys to the window, which is given the keyboard first.
  bool Keys(const std::string &window, const std::vector<std::string> &keys) {
    std::vector<std::string> args = {"key", "--delay", "100"};
    args.insert(args.end(), keys.begin(), keys.end());
    return TakeKeyboard(window) && SendKeys(window, args);
  }
  // A start of a project that holds the program at its first frame, killed
  // while it holds, once `marked` (the project's mark that it has not
  // drawn is on the disk).
  void KillWhileHeld(const std::vector<std::string> &args, const std::function<bool()> &marked) {
    ASSERT_TRUE(LaunchWithOwnLog(args));
    ASSERT_TRUE(WaitFor(marked)) << DraftTexts() << Log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Kill();
  }
  static std::string Folder() {
    return std::string(std::getenv("XDG_STATE_HOME")) + "/Quorvane/drafts/";
  }
  // A sample project whose fragment stage is the text.
  static std::string ProjectWith(const std::string &fragment) {
    std::string xml;
    for (const StockSample &sample : StockSamples())
      if (sample.file == "PAT - Checker Waves.qvproj")
        xml = sample.text;
    const std::string open = "<source profile='GL3'><![CDATA[";
    const std::size_t stage = xml.find("<stage type='FRAGMENT'>");
    const std::size_t from = xml.find(open, stage);
    const std::size_t to = xml.find("]]></source>", from);
    EXPECT_TRUE(stage != std::string::npos && from != std::string::npos && to != std::string::npos);
    if (to == std::string::npos)
      return xml;
    return xml.replace(from + open.size(), to - from - open.size(), fragment);
  }
  // The drafts in the folder that read.
  static std::vector<QVDraft> ReadDrafts() {
    std::vector<QVDraft> drafts;
    for (const std::string &path : QVDraft::List(Folder())) {
      QVDraft draft;
      std::string error;
      if (QVDraft::Read(path, draft, error) == QVDraft::ReadResult::OK)
        drafts.push_back(std::move(draft));
    }
    return drafts;
  }
  // The text without the line ends at its end: a paste over the whole text
  // leaves the editor's own last line end after the pasted one.
  static std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  }
  // The first draft whose document holds the text; none otherwise.
  static std::optional<QVDraft> DraftHolding(const std::string &text) {
    for (const QVDraft &draft : ReadDrafts())
      if (draft.project && draft.project->find(Trimmed(text)) != std::string::npos)
        return draft;
    return std::nullopt;
  }
  // What the drafts hold, for a failure's message.
  static std::string DraftTexts() {
    std::string texts;
    for (const QVDraft &draft : ReadDrafts())
      texts += draft.file + " of '" + draft.documentPath + "'" +
               (draft.stalled ? " (stalled)" : "") + ":\n" + draft.project.value_or("(a mark)") +
               "\n";
    return texts;
  }
  // Ends the program as a crash or a power cut would: no exit code runs.
  void Kill() {
    const auto pid = static_cast<pid_t>(running->id());
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    running.reset();
  }

private:
  static std::string ReadClipboard() {
    return Capture("timeout", {"10", "xclip", "-o", "-selection", "clipboard"}).second;
  }
  // The text put on the clipboard by xclip, and read back from it.
  bool OwnClipboard(const std::string &text, int seconds) {
    const std::string file = std::string(std::getenv("HOME")) + "clip.txt";
    qvtest::WriteFile(file, text);
    if (Capture("sh", {"-c", "xclip -selection clipboard -i '" + file + "' >/dev/null 2>&1"})
            .first != 0)
      return false;
    return WaitFor([&] { return ReadClipboard() == text; }, seconds);
  }
  // The running program and the X server it is on: a copy asked of another
  // (one since ended) never comes.
  std::string ProgramId() const {
    const char *display = std::getenv("DISPLAY");
    return (running ? std::to_string(running->id()) : std::string("none")) + "@" +
           (display != nullptr ? display : "");
  }
  // Waits up to `seconds` for the copy asked for last to replace its
  // marker (its text then in copied_); true when none is awaited. One
  // asked of a program that is gone, or asked longer ago than any wait,
  // is given up.
  bool AwaitAskedCopy(int seconds) {
    if (!asked_)
      return true;
    if (asked_->program != ProgramId() ||
        std::chrono::steady_clock::now() - asked_->at > kWaitLimit) {
      asked_.reset();
      return true;
    }
    std::string copied;
    if (!WaitFor(
            [&] {
              copied = ReadClipboard();
              return !copied.empty() && copied != asked_->marker;
            },
            seconds))
      return false;
    asked_.reset();
    copied_ = copied;
    return true;
  }

  struct AskedCopy {
    std::string marker;
    std::string program;
    std::chrono::steady_clock::time_point at;
  };
  std::optional<AskedCopy> asked_;
  std::string copied_;
  int copies_ = 0;
};

} // namespace qvtest
