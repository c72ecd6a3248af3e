// End-to-end tests of the drafts: a shader that holds the program (a loop
// of a hundred million steps per pixel, which software OpenGL draws for
// hours) can only be ended by killing it. Nothing typed may be lost to it,
// and the next start must neither run it again by itself nor hang.
//
// A held text stays held through whatever the next run does with it (a
// termination request, saves, a failed save, a new document and the file
// opened again, back-end switches); a text that takes seconds a frame and
// a pass setting that holds the window are held too. Whatever replaces a
// document with unsaved changes asks first (imports by File > Open, a drop
// and a second start); passes reordered or removed after edits keep each
// text in its pass; drafts that cannot be written are reported and leave
// the older draft where it is.
//
// Each start runs on an X server of the test's own (see
// quorvane_evaluation_xvfb_test.cpp for why), with a log of its own.
#include "qvtest_Drafts.h"
#include "qvtest_Program.h"

#include "QVDraft.h"

#include <cctype>
#include <cstdio>
#include <cstring>

using namespace qvtest;

namespace {

// The same loop, ten steps long: it draws red at once.
const std::string kLightShader =
    "#version 150\n"
    "uniform float time;\n"
    "out vec4 fragColor;\n"
    "void main(void) { float x = 0.; for (int i = 0; i < 10; i++) { x += 0.1; } fragColor = "
    "vec4(x, 0.0, 0.0, 1.0); }\n";

// A loop of ten thousand steps per pixel: software OpenGL takes seconds
// for each frame of it (one to two on an idle machine of eight cores, five
// to ten on a loaded one), so a run ended as soon as it is compiled has not
// drawn it the few frames that make a text count as drawn.
const std::string kSlowShader =
    "#version 150\n"
    "uniform float time;\n"
    "out vec4 fragColor;\n"
    "void main(void) { float x = 0.; for (int i = 0; i < 10000; i++) { x += sin(float(i) * 0.001 "
    "+ time); } fragColor = vec4(fract(x * 0.01), fract(time), 0.5, 1.0); }\n";

const std::string kCompiled = "EvaluateShaders: pass 0 stage 4 compiled";
const std::string kHeldOne = "(1 text(s) not run)";

// The save question is a box at the middle of the 1280 x 720 window, its
// buttons on its bottom row: Cancel, Don't Save, Save.
constexpr int kButtonsY = 420;
constexpr int kSaveX = 787, kDontSaveX = 700, kCancelX = 625;
// The menu that asks before a pass is removed, left of the pass row's
// remove button.
constexpr int kRemoveMenuX = 1150;

// A pass of a project file as written: its name and its fragment stage's
// OpenGL 3 text.
struct PassText {
  std::string label;
  std::string fragment;
};

std::ostream &operator<<(std::ostream &out, const PassText &pass) {
  return out << "{" << pass.label << ": " << pass.fragment << "}";
}

// The text between the first `open` of `text` and the `close` after it;
// empty when either is missing.
std::string Between(const std::string &text, const std::string &open, const std::string &close) {
  const std::size_t from = text.find(open);
  const std::size_t to = from == std::string::npos ? from : text.find(close, from + open.size());
  return to == std::string::npos ? std::string()
                                 : text.substr(from + open.size(), to - from - open.size());
}

// The passes of a project text in their order.
std::vector<PassText> PassTexts(const std::string &xml) {
  std::vector<PassText> passes;
  for (std::size_t at = xml.find("<pass "); at != std::string::npos;
       at = xml.find("<pass ", at + 1)) {
    const std::string pass = xml.substr(at, xml.find("</pass>", at) - at);
    const std::size_t fragment = pass.find("<stage type='FRAGMENT'>");
    passes.push_back(
        {Between(pass, "<label><![CDATA[", "]]>"),
         fragment == std::string::npos
             ? std::string()
             : Between(pass.substr(fragment), "<source profile='GL3'><![CDATA[", "]]>")});
  }
  return passes;
}

// A project of two passes named "First" and "Second", each drawing its
// fragment text over the whole output (the second over the first).
std::string TwoPassProject(const std::string &first, const std::string &second) {
  const auto pass = [](const std::string &name, const std::string &fragment) {
    return "<pass type='RENDER'><properties><label><![CDATA[" + name +
           "]]></label></properties><stages><stage type='VERTEX'><shader><source "
           "profile='GL3'><![CDATA[#version 150\nin vec4 a_position;\nvoid main() { gl_Position "
           "= vec4(a_position.xy, 0.0, 1.0); }\n]]></source></shader></stage><stage "
           "type='FRAGMENT'><shader><source profile='GL3'><![CDATA[" +
           fragment + "]]></source></shader></stage></stages></pass>";
  };
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'><document><passes>" +
         pass("First", first) + pass("Second", second) + "</passes></document></qvxml>";
}

// A fragment text that draws one colour and names itself in a comment.
std::string Fragment(const std::string &note, const std::string &colour) {
  return "#version 150\nout vec4 color;\n// " + note + "\nvoid main() { color = vec4(" + colour +
         "); }\n";
}

// A shader-sharing description of two passes: a buffer, and the image
// that shows it.
const std::string kTwoPassSharing =
    R"({"Shader":{"info":{"id":"Dr4ft2","name":"Two passes"},"renderpass":[)"
    R"({"name":"Buffer A","type":"buffer","code":"void mainImage(out vec4 c, in vec2 p) { c = )"
    R"(vec4(0.0, 1.0, 0.0, 1.0); }\n","outputs":[{"id":257,"channel":0}]},)"
    R"({"name":"Image","type":"image","code":"void mainImage(out vec4 c, in vec2 p) { c = )"
    R"(texture(iChannel0, p / iResolution.xy); }\n","inputs":[{"id":257,"channel":0,)"
    R"("ctype":"buffer"}]}]}})";

class Drafts : public DraftsProgram {
protected:
  // Whether the output (behind the code, under its text, left of the
  // Dialbay panel when it shows) changes over a second within a minute:
  // the program draws frames.
  bool OutputMoves(const std::string &window) {
    Screenshot a;
    Screenshot b;
    return WaitFor(
        [&] {
          if (!TakeRaised(a, window))
            return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(700));
          const auto same = [](const Rgb &p, const Rgb &q) {
            return p.r == q.r && p.g == q.g && p.b == q.b;
          };
          return TakeRaised(b, window) &&
                 !(same(a.At(700, 450), b.At(700, 450)) && same(a.At(850, 300), b.At(850, 300)));
        },
        60);
  }
  static bool IsRed(const Rgb &p) { return p.r > 240 && p.g < 15 && p.b < 15; }

  // A grab of the window, also saved as <test name>-<name>.png; the names
  // of a table's cases hold slashes, which would name folders.
  Screenshot Grab(const std::string &window, const std::string &name) {
    Screenshot shot;
    EXPECT_TRUE(shot.Take(window)) << name;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = std::string(info->test_suite_name()) + "." + info->name() + "-" + name;
    std::replace(file.begin(), file.end(), '/', '_');
    if (shot.width > 0)
      shot.SavePng(file);
    return shot;
  }

  // A start with a log of its own (the counts of log lines are this
  // run's), on an X server of its own: the window once it shows and has
  // drawn at the point, empty when it does not.
  //
  // Waits are generous: the suite runs on a loaded machine, where a start
  // may take half a minute; a start that hangs fails all the same.
  std::string StartRun(const std::vector<std::string> &args, int x = 700, int y = 450) {
    if (!LaunchWithOwnLog(args))
      return {};
    if (!WaitForLog("[N][v.App] Init... DONE!")) {
      ADD_FAILURE() << "the start did not end its initialisation";
      return {};
    }
    const std::string window = WaitForWindow();
    if (window.empty()) {
      ADD_FAILURE() << "no one window of the program shows: "
                    << Capture("xdotool",
                               {"search", "--onlyvisible", "--pid", std::to_string(running->id())})
                           .second;
      return {};
    }
    Screenshot shot;
    if (!WaitForFirstFrame(window, x, y, shot)) {
      ADD_FAILURE() << "the window shows nothing at (" << x << ", " << y << "): " << shot.width
                    << " x " << shot.height;
      return {};
    }
    return window;
  }
  bool WaitFor(const std::function<bool()> &done, int seconds = 90) {
    return Program::WaitFor(done, seconds);
  }
  // The arguments of a start: debug lines in the log, no completion box
  // over the code, the evaluation mode, and the Dialbay panel only when
  // asked for.
  static std::vector<std::string> Args(int eval, bool panel = false,
                                       const std::vector<std::string> &more = {}) {
    std::vector<std::string> args = {"--general.debug=true",
                                     "--shader.eval=" + std::to_string(eval),
                                     "--editor.code.complete=false",
                                     "--general.ui.dialbaypanel=" +
                                         std::string(panel ? "true" : "false"),
                                     "--general.renderer.noprobe=true",
                                     "--general.audio.enable=false"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Sends a termination request and waits as long as the seconds for the
  // end: the exit code, -1 (and killed) when it did not end. A frame that
  // takes seconds is finished first.
  int StopWithin(int seconds = 90) {
    kill(static_cast<pid_t>(running->id()), SIGTERM);
    return ExitWithin(seconds);
  }
  // The exit code once the program has ended by itself; -1 (and killed)
  // when it does not end within the seconds.
  int ExitWithin(int seconds = 90) {
    const auto pid = static_cast<pid_t>(running->id());
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end within " << seconds << " s";
    }
    running.reset();
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits for the n-th save question (of the action's number) of this run.
  bool WaitForQuestion(const std::string &window, int action, int n) {
    const std::string asked = "ConfirmIfModified: asking before action " + std::to_string(action);
    return WaitFor([&] { return Count(Log(), asked) >= n; }) && WaitForSaveQuestionDrawn(window);
  }
  bool StillRunning() {
    int status = 0;
    return running && waitpid(static_cast<pid_t>(running->id()), &status, WNOHANG) == 0;
  }

  // The first draft of the project file at the path, a mark or one with
  // the document's text; none otherwise.
  static std::optional<QVDraft> DraftOf(const std::string &path) {
    for (const QVDraft &draft : ReadDrafts())
      if (draft.documentPath == path)
        return draft;
    return std::nullopt;
  }
  // The project text of a saved project file.
  static std::string SavedXML(const std::string &path) {
    return Poco::File(path).exists() ? Inflate(qvtest::ReadFile(path)) : std::string();
  }

  // A first start, on a server of its own, of a project that holds the
  // program at its first frame: killed while it holds, once the draft of
  // the file (named by its file name) marks it as not drawn.
  void KillWhileHeldAtFirstFrame(const std::vector<std::string> &args,
                                 const std::string &fileName) {
    KillWhileHeld(args, [&] {
      for (const QVDraft &draft : ReadDrafts())
        if (!draft.fileDrawn && draft.documentPath.find(fileName) != std::string::npos)
          return true;
      return false;
    });
  }

  // After a switch to OpenGL ES 3 of a two-pass project with texts for
  // OpenGL 3 only: each stage of each pass says it shows its default text.
  void ExpectDefaultTextNotes() {
    for (const int pass : {0, 1}) {
      for (const int stage : {0, 4}) {
        const std::string note = "CheckSwitchedDocument: stage " + std::to_string(stage) +
                                 " of pass " + std::to_string(pass) +
                                 " shows its default text: the project has none for 'ES3'";
        EXPECT_TRUE(WaitForLog(note)) << note << "\n" << Log();
      }
    }
  }

  // The first run: the loop that holds the program pasted (evaluated at
  // once), then killed while it holds it; the draft it leaves.
  QVDraft LeaveHoldingDraft(bool panel) {
    const std::string window = StartRun(Args(1, panel));
    EXPECT_FALSE(window.empty()) << Log();
    if (window.empty())
      return {};
    EXPECT_TRUE(WaitForDrawnAsItIs()) << Log();
    EXPECT_TRUE(PasteOverCode(window, kHoldingShader));
    EXPECT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > 0; })) << Log();
    std::optional<QVDraft> draft;
    EXPECT_TRUE(WaitFor([&] { return (draft = DraftHolding(kHoldingShader)).has_value(); }))
        << DraftTexts();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Kill();
    if (!draft)
      return {};
    EXPECT_EQ(draft->holds.size(), 1u);
    return *draft;
  }
  // What shows of a held text in a run that still runs: the editor shows
  // it, the output is drawn (the text that drew before it), and nothing
  // compiled it.
  void ExpectHeldAndDrawing(const std::string &window, const std::string &text,
                            const std::string &when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(ShownCode(window), Trimmed(text));
    EXPECT_TRUE(OutputMoves(window));
    EXPECT_EQ(Count(Log(), kCompiled), 0) << Log();
    Grab(window, when);
  }

  // --- files handed to the running program ---
  // A second start of the program with the arguments (it hands them to the
  // running one and ends): its exit code, -1 (killed) when it has not ended
  // within a minute.
  int RunBriefly(const std::vector<std::string> &args) {
    Poco::ProcessHandle handle = Poco::Process::launch(ProgramPath(), args);
    const auto pid = static_cast<pid_t>(handle.id());
    int status = 0;
    if (WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60))
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // Drops the files on the window at the point as a file manager does,
  // through the X drag-and-drop protocol (version 5): a window of the
  // test's own owns the drag's selection and hands the files over as a
  // text/uri-list when the target asks for it. True once the target said
  // it has finished with the drop.
  static bool DropFiles(const std::string &window, int x, int y,
                        const std::vector<std::string> &paths) {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
      return false;
    const XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    const auto atom = [&](const char *name) { return XInternAtom(display, name, False); };
    const Atom enter = atom("XdndEnter"), position = atom("XdndPosition"),
               status = atom("XdndStatus"), drop = atom("XdndDrop"),
               finished = atom("XdndFinished"), selection = atom("XdndSelection"),
               copy = atom("XdndActionCopy"), uriList = atom("text/uri-list");
    const Window root = DefaultRootWindow(display);
    const Window target = std::stoul(window);
    const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    // Each path as a file URI, its bytes outside the unreserved ones
    // escaped.
    std::string list;
    for (const std::string &path : paths) {
      list += "file://";
      for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
          list += static_cast<char>(c);
        } else {
          char escaped[4];
          std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
          list += escaped;
        }
      }
      list += "\r\n";
    }
    const auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.display = display;
      event.xclient.window = target;
      event.xclient.message_type = type;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(source);
      event.xclient.data.l[1] = l1;
      event.xclient.data.l[2] = l2;
      event.xclient.data.l[3] = l3;
      event.xclient.data.l[4] = l4;
      XSendEvent(display, target, False, NoEventMask, &event);
      XFlush(display);
    };
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, target, root, x, y, &rootX, &rootY, &child);
    send(enter, 5L << 24, static_cast<long>(uriList), None, None);
    send(position, 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
         static_cast<long>(copy));
    bool dropped = false;
    bool done = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < end) {
      if (XPending(display) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      XEvent event{};
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
        // Accepted (the first bit): the drop follows.
        if ((event.xclient.data.l[1] & 1) == 0)
          break;
        send(drop, 0, CurrentTime, 0, 0);
        dropped = true;
      } else if (event.type == SelectionRequest) {
        const XSelectionRequestEvent &request = event.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == uriList) {
          XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char *>(list.data()),
                          static_cast<int>(list.size()));
          reply.xselection.property = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
        done = true;
      }
    }
    XDestroyWindow(display, source);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return done;
  }

  // --- the Dialbay panel ---
  // The grey header bands of the panel's column (top and bottom rows),
  // under its tab bar.
  static std::vector<std::pair<int, int>> HeaderBands(const Screenshot &shot) {
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = 52; y <= shot.height; ++y) {
      const bool grey = y < shot.height && IsDialbayHeaderGrey(shot.At(1150, y));
      if (grey && start < 0)
        start = y;
      if (!grey && start >= 0) {
        if (y - start >= 15)
          bands.emplace_back(start, y - 1);
        start = -1;
      }
    }
    return bands;
  }
  // The bottom row of the index-th header band of the shown tab once there
  // are that many; -1 when there are not within the wait.
  int HeaderBottom(const std::string &window, std::size_t index) {
    Screenshot shot;
    std::vector<std::pair<int, int>> bands;
    WaitFor([&] {
      bands = TakeRaised(shot, window) ? HeaderBands(shot) : bands;
      return bands.size() > index;
    });
    return bands.size() > index ? bands[index].second : -1;
  }
  // The Pass tab (the middle of the panel's tab bar): the bottom row of its
  // Passes header (its rows follow, 25 high), -1 when it did not show.
  int OpenPassTab(const std::string &window) {
    if (!ClickOn(window, 1120, 37))
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return HeaderBottom(window, 1);
  }
  // The document page's renderer popup (the Project tab's Properties
  // panel, first row) and its item (1 DirectX 9 ... 3 OpenGL ES 3, 5
  // OpenGL 3): the window on the new device, empty when the switch did not
  // happen.
  std::string ChooseRenderer(const std::string &window, int item, const std::string &name) {
    if (!ClickOn(window, 1015, 37))
      return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int header = HeaderBottom(window, 1);
    if (header < 0 || !ClickOn(window, 1150, header + 13))
      return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Grab(window, "renderer-menu");
    const std::string now = "SetRenderer: Now using '" + name + "'.";
    const int before = Count(Log(), now);
    if (!ClickOn(window, 1150, header + 13 + item * 25) ||
        !WaitFor([&] { return Count(Log(), now) > before; }))
      return {};
    return WaitForWindow();
  }
};

// A pasted loop that holds the program is in a draft before it is drawn;
// killed, the next start is up at once with the pasted text in the editor,
// drawing the text that drew before, and runs the text only when asked.
TEST_F(Drafts, APastedShaderThatHoldsTheProgramComesBackUnrunAfterAKill) {
  const std::vector<std::string> args = {"--general.debug=true", "--shader.eval=1",
                                         "--editor.code.complete=false",
                                         "--general.ui.dialbaypanel=false"};
  std::string window = StartRun(args, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForDrawnAsItIs()) << Log();
  const int compiled = Count(Log(), kCompiled);
  ASSERT_TRUE(PasteOverCode(window, kHoldingShader));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > compiled; })) << Log();
  // Written as the text was stored, with the text that drew before it (the
  // writer's thread puts it on the disk while the frame waits for it, so it
  // may land a moment after the compile's line).
  std::optional<QVDraft> draft;
  ASSERT_TRUE(WaitFor([&] { return (draft = DraftHolding(kHoldingShader)).has_value(); }))
      << Log();
  EXPECT_TRUE(draft->drawn);
  EXPECT_EQ(draft->renderer, "GL3");
  ASSERT_EQ(draft->holds.size(), 1u);
  EXPECT_EQ(draft->holds[0].type, 4);
  ASSERT_TRUE(draft->holds[0].good);
  EXPECT_THAT(*draft->holds[0].good, HasSubstr("void main"));
  EXPECT_NE(*draft->holds[0].good, kHoldingShader);
  struct stat info {};
  ASSERT_EQ(stat(QVDraft::List(Folder()).front().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // It holds the program now: no frame is drawn.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Kill();

  // The start does not hang: its window shows, and draws (below).
  window = StartRun({"--general.debug=true", "--shader.eval=0", "--editor.code.complete=false",
                     "--general.ui.dialbaypanel=false"},
                    960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_THAT(Log(), HasSubstr("from the draft '" + draft->file + "' written "));
  EXPECT_THAT(Log(), HasSubstr("(1 text(s) not run)"));
  // It draws frames (the text that drew before), and takes keys.
  EXPECT_TRUE(OutputMoves(window));
  EXPECT_EQ(ShownCode(window), Trimmed(kHoldingShader));
  Grab(window, "recovered");
  // Nothing ran it: the draft of this run says what it said.
  std::optional<QVDraft> again;
  ASSERT_TRUE(WaitFor([&] {
    again = DraftHolding(kHoldingShader);
    return again && again->owner.pid != draft->owner.pid;
  })) << DraftTexts();
  EXPECT_NE(again->owner.pid, draft->owner.pid);
  ASSERT_EQ(again->holds.size(), 1u);
  EXPECT_EQ(again->holds[0].good, draft->holds[0].good);
  EXPECT_EQ(QVDraft::List(Folder()).size(), 1u) << "the killed run's draft was taken over";

  // A lighter edit of it runs when asked for (evaluation is off).
  ASSERT_TRUE(PasteOverCode(window, kLightShader));
  const int before = Count(Log(), kCompiled);
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+r"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > before; })) << Log();
  Screenshot red;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(red, window) && IsRed(red.At(960, 400)); }))
      << red.At(960, 400);
  Grab(window, "lighter");
  // The recovered document is unsaved work: quitting asks first.
  RequestClose(window);
  EXPECT_TRUE(WaitForLog("ConfirmIfModified: asking before action 1")) << Log();
}

// A project whose shader holds the program, opened from the command line:
// the next start with it is up at once, with nothing of it drawn until the
// user starts it; started with a lighter text, it draws.
TEST_F(Drafts, AProjectThatHoldsTheProgramOpensHeldAtTheNextStart) {
  const std::string project = std::string(std::getenv("HOME")) + "holds.qvproj";
  // A sample project whose fragment stage is the loop.
  const std::string xml = ProjectWith(kHoldingShader);
  ASSERT_NE(xml.find(kHoldingShader), std::string::npos);
  qvtest::WriteFile(project, xml);
  // The sample's comments would show in a box over the code.
  const std::vector<std::string> args = {
      "--general.debug=true",          "--shader.eval=0",
      "--editor.code.complete=false",  "--general.ui.dialbaypanel=false",
      "--general.comments.show=false", project};

  // The first start opens it and holds: its mark says it has not drawn.
  ASSERT_NO_FATAL_FAILURE(KillWhileHeldAtFirstFrame(args, "holds.qvproj"));

  // The start does not hang: its window shows and takes keys (below).
  const std::string window = StartRun(args, 200, 60);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("opens held")) << Log();
  EXPECT_THAT(Log(), HasSubstr("holds.qvproj"));
  // The code shows, and keys reach it; the output shows only the window's
  // grey.
  EXPECT_EQ(ShownCode(window), Trimmed(kHoldingShader));
  Screenshot held = Grab(window, "held");
  EXPECT_FALSE(IsRed(held.At(960, 400)));

  ASSERT_TRUE(PasteOverCode(window, kLightShader));
  const int before = Count(Log(), kCompiled);
  ASSERT_TRUE(SendKeys(window, {"key", "F5"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > before; })) << Log();
  Screenshot red;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(red, window) && IsRed(red.At(960, 400)); }))
      << red.At(960, 400);
  EXPECT_THAT(Log(), HasSubstr("runs again"));
}

// Saved and quit as usual, no draft is left; a termination request with
// unsaved texts keeps them, and the next start puts them back to run as
// any edit does.
TEST_F(Drafts, ASaveAndACleanQuitLeaveNoDraftAndATerminationKeepsUnsavedTexts) {
  const std::string path = std::string(std::getenv("HOME")) + "saved.qvproj";
  AnswerFileDialogs({path});
  const std::vector<std::string> args = {"--general.debug=true", "--shader.eval=1",
                                         "--editor.code.complete=false",
                                         "--general.ui.dialbaypanel=false"};
  std::string window = StartRun(args, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  int compiled = Count(Log(), kCompiled);
  ASSERT_TRUE(PasteOverCode(window, kLightShader));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > compiled; })) << Log();
  ASSERT_TRUE(WaitFor([] { return DraftHolding(kLightShader).has_value(); })) << DraftTexts();
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+s"}));
  ASSERT_TRUE(WaitFor([&] { return Poco::File(path).exists(); })) << Log();
  EXPECT_TRUE(WaitFor([] { return QVDraft::List(Folder()).empty(); }));
  RequestClose(window);
  EXPECT_EQ(ExitWithin(), 0);
  EXPECT_TRUE(QVDraft::List(Folder()).empty());

  // Unsaved, then ended by a termination request (no question is asked).
  window = StartRun(args, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  compiled = Count(Log(), kCompiled);
  const std::string edited = kLightShader + "// unsaved\n";
  ASSERT_TRUE(PasteOverCode(window, edited));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > compiled; })) << Log();
  // It draws: a text that drew is run as any edit at the next start.
  Screenshot drawn;
  ASSERT_TRUE(WaitFor([&] { return TakeRaised(drawn, window) && IsRed(drawn.At(960, 400)); }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(StopWithin(), 0);
  const std::optional<QVDraft> kept = DraftHolding(edited);
  ASSERT_TRUE(kept) << Log();
  EXPECT_TRUE(kept->ended);

  window = StartRun(args, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_THAT(Log(), HasSubstr("from the draft '" + kept->file + "' written "));
  EXPECT_THAT(Log(), HasSubstr("(0 text(s) not run)"));
  EXPECT_EQ(ShownCode(window), Trimmed(edited));
  Screenshot red;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(red, window) && IsRed(red.At(960, 400)); }))
      << red.At(960, 400);
}

// Drafts a start cannot use (damaged, or of a project that is gone) are
// named in the log and left where they are; the program starts as usual.
TEST_F(Drafts, DraftsThatCannotBeUsedAreLoggedAndLeftAlone) {
  Poco::File(Folder()).createDirectories();
  qvtest::WriteFile(Folder() + "damaged.draft", "{\"format\": \"quorvane-draft\", \"version\"");
  QVDraft gone;
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  gone.owner = v::native::GetCurrentProcessIdentity();
  gone.owner.pid = child;
  gone.documentPath = std::string(std::getenv("HOME")) + "gone.qvproj";
  gone.renderer = "GL3";
  gone.drawn = true;
  gone.written = 1;
  gone.project = "<?xml version='1.0'?><qvxml v='21' a='GL3'></qvxml>";
  std::string error;
  ASSERT_TRUE(gone.Write(Folder() + "gone.draft", error)) << error;

  const std::string window =
      StartRun({"--general.debug=true", "--general.ui.dialbaypanel=false"}, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_THAT(Log(),
              HasSubstr("Drafts: ignoring '" + Folder() + "damaged.draft': not a readable draft"));
  EXPECT_THAT(Log(), HasSubstr("Drafts: ignoring '" + Folder() + "gone.draft': its project '" +
                               gone.documentPath + "' is gone"));
  EXPECT_TRUE(OutputMoves(window));
  EXPECT_EQ(StopWithin(), 0);
  EXPECT_EQ(QVDraft::List(Folder()),
            (std::vector<std::string>{Folder() + "damaged.draft", Folder() + "gone.draft"}));
}

// --- a held text through what a user does next ---

// What the run that put the held text back does with it.
enum class Next {
  TERMINATE,         // a termination request
  SAVE,              // Ctrl+S, the Save dialog answered
  SAVE_ON_CLOSE,     // the close request's question answered "Save"
  FAILED_SAVE,       // Ctrl+S into a folder that does not exist, then a kill
  NEW_THEN_REOPEN,   // saved, File > New over it, the file opened again, a kill
  BACK_END_SWITCHES, // OpenGL ES 3, a kill, then back to OpenGL 3
};

struct HeldCase {
  const char *name;
  Next next;
  // The evaluation mode of the run that put it back.
  int eval;
};

std::ostream &operator<<(std::ostream &out, const HeldCase &c) {
  return out << c.name;
}

class HeldAfterRecovery : public Drafts, public ::testing::WithParamInterface<HeldCase> {};

// A loop that held the program, killed, comes back held: whatever the next
// run does (ends, saves, fails to save, closes and reopens it, switches
// back-ends), nothing compiles it, the output keeps being drawn, and the
// start after that holds it again (as a whole when that run was killed
// too before the document was edited or run: saving it, failing to save
// it or switching back-ends is neither).
TEST_P(HeldAfterRecovery, NothingRunsItAndTheNextStartHoldsItAgain) {
  const HeldCase &c = GetParam();
  const std::string home = std::getenv("HOME");
  const std::string saved = home + "held.qvproj";
  const bool switches = c.next == Next::BACK_END_SWITCHES;
  const QVDraft left = LeaveHoldingDraft(switches);
  ASSERT_FALSE(left.file.empty());

  switch (c.next) {
  case Next::SAVE:
  case Next::SAVE_ON_CLOSE:
    AnswerFileDialogs({saved});
    break;
  case Next::FAILED_SAVE:
    AnswerFileDialogs({home + "missing/held.qvproj"});
    break;
  case Next::NEW_THEN_REOPEN:
    AnswerFileDialogs({saved, saved});
    break;
  default:
    break;
  }
  std::string window = StartRun(Args(c.eval, switches));
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_THAT(Log(), HasSubstr("from the draft '" + left.file + "' written "));
  EXPECT_THAT(Log(), HasSubstr(kHeldOne));
  ExpectHeldAndDrawing(window, kHoldingShader, "recovered");

  // Where the next start finds it: its file, or the draft of unsaved work.
  bool inFile = false;
  switch (c.next) {
  case Next::TERMINATE: {
    EXPECT_EQ(StopWithin(60), 0);
    const std::optional<QVDraft> kept = DraftHolding(kHoldingShader);
    ASSERT_TRUE(kept) << DraftTexts();
    EXPECT_TRUE(kept->ended);
    EXPECT_EQ(kept->holds.size(), 1u);
    break;
  }
  case Next::SAVE:
  case Next::NEW_THEN_REOPEN: {
    inFile = true;
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    ASSERT_TRUE(WaitFor([&] {
      return SavedXML(saved).find(Trimmed(kHoldingShader)) != std::string::npos;
    })) << Log()
        << ZenityArguments();
    // The file is marked: its text has not drawn.
    std::optional<QVDraft> mark;
    ASSERT_TRUE(WaitFor([&] {
      mark = DraftOf(saved);
      return mark && !mark->project && mark->fileHolds.size() == 1;
    })) << DraftTexts();
    EXPECT_EQ(mark->fileHolds[0].type, 4);
    EXPECT_EQ(mark->fileHolds[0].digest, left.holds[0].digest) << "the file's text named";
    ExpectHeldAndDrawing(window, kHoldingShader, "saved");
    if (c.next == Next::NEW_THEN_REOPEN) {
      // An unsaved edit of another stage (the vertex stage, Ctrl+1), then
      // a new document over it: asked, "Don't Save".
      ASSERT_TRUE(Keys(window, {"ctrl+1"}));
      ASSERT_TRUE(
          WaitFor([&] { return ShownCode(window).find("gl_Position") != std::string::npos; }));
      ASSERT_TRUE(Keys(window, {"ctrl+End", "Return"}));
      ASSERT_TRUE(SendKeys(window, {"type", "--delay", "30", "// not kept"}));
      ASSERT_TRUE(WaitForLog("EvaluateShaders: pass 0 stage 0 compiled")) << Log();
      const std::string removed = "RemoveDocument... DONE!";
      const int before = Count(Log(), removed);
      ASSERT_TRUE(Keys(window, {"ctrl+n"}));
      ASSERT_TRUE(WaitForQuestion(window, 2, 1)) << Log();
      ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
      ASSERT_TRUE(WaitFor([&] { return Count(Log(), removed) > before; })) << Log();
      EXPECT_TRUE(WaitFor([&] {
        const std::string shown = ShownCode(window);
        return !shown.empty() && shown != Trimmed(kHoldingShader);
      })) << "the new document shows";
      EXPECT_TRUE(OutputMoves(window));
      // Opened again in the same run: held again by the mark its closing
      // left.
      ASSERT_TRUE(Keys(window, {"ctrl+o"}));
      ASSERT_TRUE(WaitForLog("opens with 1 text(s) not run")) << Log();
      EXPECT_THAT(Log(), HasSubstr("Drafts: 'held' opens with 1 text(s) not run"));
      ExpectHeldAndDrawing(window, kHoldingShader, "reopened");
    }
    Kill();
    break;
  }
  case Next::SAVE_ON_CLOSE: {
    inFile = true;
    RequestClose(window);
    ASSERT_TRUE(WaitForQuestion(window, 1, 1)) << Log();
    ASSERT_TRUE(ClickOn(window, kSaveX, kButtonsY));
    // The quit waits for the save, and then needs no termination request
    // (one sent at once could come before the click is handled).
    EXPECT_EQ(ExitWithin(90), 0) << "it quits once saved";
    EXPECT_THAT(SavedXML(saved), HasSubstr(Trimmed(kHoldingShader)));
    const std::optional<QVDraft> mark = DraftOf(saved);
    ASSERT_TRUE(mark) << DraftTexts();
    EXPECT_FALSE(mark->project);
    EXPECT_TRUE(mark->ended);
    EXPECT_EQ(mark->fileHolds.size(), 1u);
    break;
  }
  case Next::FAILED_SAVE: {
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    ASSERT_TRUE(WaitFor([&] {
      return ZenityArguments().find("--text=The file could not be written:\n" + home +
                                    "missing/held.qvproj") != std::string::npos;
    })) << ZenityArguments()
        << Log();
    EXPECT_TRUE(StillRunning());
    ExpectHeldAndDrawing(window, kHoldingShader, "save-failed");
    const std::optional<QVDraft> kept = DraftHolding(kHoldingShader);
    ASSERT_TRUE(kept) << DraftTexts();
    EXPECT_EQ(kept->documentPath, "") << "still untitled";
    Kill();
    break;
  }
  case Next::BACK_END_SWITCHES: {
    window = ChooseRenderer(window, 3, "ES3");
    ASSERT_FALSE(window.empty()) << Log();
    EXPECT_TRUE(OutputMoves(window));
    EXPECT_EQ(Count(Log(), kCompiled), 0) << Log();
    Grab(window, "es3");
    ASSERT_TRUE(WaitFor([] {
      const std::optional<QVDraft> draft = DraftHolding(kHoldingShader);
      return draft && draft->renderer == "ES3";
    })) << DraftTexts();
    Kill();
    break;
  }
  }

  // Put back, then killed again before it was edited or run: what it drew
  // in between may have ended that run (a crash inside the driver leaves
  // no stall mark), so nothing of it is drawn at the next start.
  const bool twice =
      c.next == Next::BACK_END_SWITCHES || c.next == Next::SAVE || c.next == Next::FAILED_SAVE;
  // The next start, with evaluation at once: held again (the window's
  // code side is what shows when nothing of the document is drawn).
  window = StartRun(
      Args(1, switches, inFile ? std::vector<std::string>{saved} : std::vector<std::string>{}),
      twice ? 200 : 700, twice ? 60 : 450);
  ASSERT_FALSE(window.empty()) << Log();
  if (switches) {
    // Put back on OpenGL ES 3, where the held text is not shown; back on
    // OpenGL 3 it shows and is not run.
    ASSERT_TRUE(WaitForLog("Drafts: put back")) << Log();
    EXPECT_THAT(Log(), HasSubstr("SetRenderer: Now using 'ES3'."));
    window = ChooseRenderer(window, 5, "GL3");
    ASSERT_FALSE(window.empty()) << Log();
  } else if (inFile) {
    ASSERT_TRUE(WaitForLog("Drafts: 'held' opens with 1 text(s) not run")) << Log();
  } else {
    ASSERT_TRUE(WaitForLog("Drafts: put back")) << Log();
    EXPECT_THAT(Log(), HasSubstr(twice ? "(1 text(s) not run, the project held)" : kHeldOne));
  }
  if (twice) {
    EXPECT_THAT(Log(), HasSubstr("opens held: the program stopped again before it was edited "
                                 "or run"));
    EXPECT_EQ(ShownCode(window), Trimmed(kHoldingShader));
    EXPECT_EQ(Count(Log(), kCompiled), 0) << Log();
    Grab(window, "next-start");
  } else {
    ExpectHeldAndDrawing(window, kHoldingShader, "next-start");
  }
  // Nothing compiles it later either.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(Count(Log(), kCompiled), 0) << Log();
  Kill();
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, HeldAfterRecovery,
    ::testing::Values(HeldCase{"Terminated", Next::TERMINATE, 1},
                      HeldCase{"SavedWithoutEvaluation", Next::SAVE, 0},
                      HeldCase{"SavedWithEvaluation", Next::SAVE, 1},
                      HeldCase{"SavedOnClose", Next::SAVE_ON_CLOSE, 1},
                      HeldCase{"SaveFailed", Next::FAILED_SAVE, 1},
                      HeldCase{"NewDocumentThenReopened", Next::NEW_THEN_REOPEN, 1},
                      HeldCase{"BackEndSwitchedAndBack", Next::BACK_END_SWITCHES, 1}),
    CaseName());

// A text that takes seconds a frame, ended by a termination request while
// it draws its first frames: it had not drawn, so the next start holds it
// (and draws the text before it at once).
TEST_F(Drafts, ASlowTextEndedWhileItDrawsItsFirstFramesComesBackHeld) {
  std::string window = StartRun(Args(1));
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(PasteOverCode(window, kSlowShader));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > 0; })) << Log();
  // Its frames take seconds each: the request waits for the one under way.
  EXPECT_EQ(StopWithin(120), 0) << Log();
  const std::optional<QVDraft> kept = DraftHolding(kSlowShader);
  ASSERT_TRUE(kept) << DraftTexts();
  EXPECT_TRUE(kept->ended);
  ASSERT_EQ(kept->holds.size(), 1u) << "it had not drawn";
  EXPECT_EQ(kept->holds[0].type, 4);

  window = StartRun(Args(1));
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_THAT(Log(), HasSubstr("from the draft '" + kept->file + "' written "));
  EXPECT_THAT(Log(), HasSubstr(kHeldOne));
  ExpectHeldAndDrawing(window, kSlowShader, "next-start");
  Kill();
}

// A million instances of the full-screen pass, typed into the Pass tab,
// hold the window once drawn: the setting is in the draft before that
// frame, and the next start opens the document held as a whole, drawing
// nothing of it, with the setting in place.
TEST_F(Drafts, APassSettingThatHoldsTheWindowOpensTheDocumentHeldAsAWhole) {
  std::string window = StartRun(Args(1, true));
  ASSERT_FALSE(window.empty()) << Log();
  const int passes = OpenPassTab(window);
  ASSERT_GT(passes, 0);
  // Under the one pass's row: the Properties header, then its rows (Pass
  // Type, Enabled, Name, Primitive, Type, Instances).
  const int properties = HeaderBottom(window, 2);
  ASSERT_GT(properties, passes);
  Grab(window, "pass-tab");
  ASSERT_TRUE(ClickInto(window, 1160, properties + 13 + 5 * 25));
  ASSERT_TRUE(Keys(window, {"ctrl+a"}));
  ASSERT_TRUE(SendKeys(window, {"type", "--delay", "50", "1048576"}));
  ASSERT_TRUE(SendKeys(window, {"key", "Return"}));
  std::optional<QVDraft> held;
  ASSERT_TRUE(WaitFor([&] {
    for (const QVDraft &draft : ReadDrafts())
      if (draft.project &&
          draft.project->find("<instanceCount>1048576</instanceCount>") != std::string::npos)
        held = draft;
    return held.has_value();
  })) << DraftTexts()
      << Log();
  EXPECT_FALSE(held->drawn);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Kill();

  window = StartRun(Args(1, true), 200, 60);
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_THAT(Log(), HasSubstr("from the draft '" + held->file + "' written "));
  EXPECT_THAT(Log(), HasSubstr("(0 text(s) not run, the project held)"));
  EXPECT_THAT(Log(), HasSubstr("opens held: it had not drawn a frame as it is (draft '" +
                               held->file + "')"));
  // It takes keys, and draws nothing of the document.
  EXPECT_THAT(ShownCode(window), HasSubstr("void main"));
  Screenshot before;
  ASSERT_TRUE(TakeRaised(before, window));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const Screenshot after = Grab(window, "held");
  for (const auto &[x, y] : {std::pair{700, 450}, {850, 300}})
    EXPECT_TRUE(Near(before.At(x, y), after.At(x, y), 0)) << before.At(x, y) << after.At(x, y);
  const std::optional<QVDraft> again = DraftHolding("<instanceCount>1048576</instanceCount>");
  ASSERT_TRUE(again) << DraftTexts();
  EXPECT_FALSE(again->drawn);
  EXPECT_NE(again->owner.pid, held->owner.pid);
  Kill();
}

// --- what replaces or reshapes a document with unsaved changes ---

// How a shader-sharing description reaches the running program.
enum class Way { OPEN, DROP, HAND_OFF };

using ImportCase = NamedCase<Way>;

class ImportOverUnsavedWork : public Drafts, public ::testing::WithParamInterface<ImportCase> {
protected:
  bool Import(const std::string &window, const std::string &path) {
    switch (GetParam().what) {
    case Way::OPEN:
      return Keys(window, {"ctrl+o"});
    case Way::DROP:
      return DropFiles(window, 700, 450, {path});
    case Way::HAND_OFF:
      return RunBriefly({path}) == 0;
    }
    return false;
  }
};

// An import replaces the document, so the save question comes first
// however the file came: Cancel keeps the document and its draft; "Don't
// Save" imports, and no draft keeps the dropped changes.
TEST_P(ImportOverUnsavedWork, AsksFirstCancelKeepsTheDocumentDontSaveImports) {
  const std::string json = std::string(std::getenv("HOME")) + "two passes.json";
  qvtest::WriteFile(json, kTwoPassSharing);
  if (GetParam().what == Way::OPEN)
    AnswerFileDialogs({json, json});
  const std::string window = StartRun(Args(1));
  ASSERT_FALSE(window.empty()) << Log();
  const std::string mine = kLightShader + "// mine\n";
  ASSERT_TRUE(PasteOverCode(window, mine));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > 0; })) << Log();
  std::optional<QVDraft> kept;
  ASSERT_TRUE(WaitFor([&] { return (kept = DraftHolding(mine)).has_value(); })) << DraftTexts();
  // The hand-off socket is bound with the first frames, long drawn by now.
  if (GetParam().what == Way::HAND_OFF) {
    ASSERT_THAT(Log(), Not(HasSubstr("Cannot listen for other instances")));
  }
  const std::string loading = "Load_SHT: Loading ShaderToy: '" + json + "'";

  ASSERT_TRUE(Import(window, json));
  ASSERT_TRUE(WaitForQuestion(window, 3, 1)) << Log();
  Grab(window, "question");
  ASSERT_TRUE(ClickOn(window, kCancelX, kButtonsY));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_THAT(Log(), Not(HasSubstr(loading)));
  EXPECT_EQ(ShownCode(window), Trimmed(mine));
  const std::optional<QVDraft> still = DraftHolding(mine);
  ASSERT_TRUE(still) << DraftTexts();
  EXPECT_EQ(still->file, kept->file);

  ASSERT_TRUE(Import(window, json));
  ASSERT_TRUE(WaitForQuestion(window, 3, 2)) << Log();
  ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
  ASSERT_TRUE(WaitForLog(loading)) << Log();
  // The loading line comes before the editor shows the imported code: a
  // slow run still shows the earlier text for a while.
  std::string shown;
  EXPECT_TRUE(WaitFor([&] {
    shown = ShownCode(window);
    return shown.find("mainImage") != std::string::npos;
  })) << shown;
  // The import draws: the buffer's green.
  Screenshot shot;
  EXPECT_TRUE(WaitFor([&] {
    if (!TakeRaised(shot, window))
      return false;
    const Rgb p = shot.At(700, 450);
    return p.r < 40 && p.g > 200 && p.b < 40;
  })) << shot.At(700, 450);
  Grab(window, "imported");
  EXPECT_TRUE(WaitFor([&] { return !DraftHolding(mine); })) << DraftTexts();
  EXPECT_EQ(Count(Log(), "ConfirmIfModified: asking before action 3"), 2);
  EXPECT_EQ(StopWithin(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drafts, ImportOverUnsavedWork,
                         ::testing::Values(ImportCase{"ByFileOpen", Way::OPEN},
                                           ImportCase{"ByADrop", Way::DROP},
                                           ImportCase{"ByASecondStart", Way::HAND_OFF}),
                         CaseName());

// What the Passes panel of the Pass tab does to a document of two passes
// whose stages were edited.
enum class PassChange { MOVE_SECOND_UP, MOVE_FIRST_DOWN, REMOVE_FIRST };

struct PassCase {
  const char *name;
  PassChange change;
  // Evaluated at once (the edits are the stages' texts) or not (they are
  // the editors' alone).
  int eval;
};

std::ostream &operator<<(std::ostream &out, const PassCase &c) {
  return out << c.name;
}

class PassesChangedAfterEdits : public Drafts, public ::testing::WithParamInterface<PassCase> {};

// Edits of both passes, then the passes reordered or one removed, then a
// kill: the next start puts each edited text back in the pass it was
// edited in, as the draft and a save of the recovered document say.
TEST_P(PassesChangedAfterEdits, EachTextComesBackInItsOwnPass) {
  const PassCase &c = GetParam();
  const std::string project = std::string(std::getenv("HOME")) + "two.qvproj";
  qvtest::WriteFile(project, TwoPassProject(Fragment("First as written", "1.0, 0.0, 0.0, 1.0"),
                                            Fragment("Second as written", "0.0, 0.0, 1.0, 0.5")));
  const std::string first = Fragment("edited in First", "1.0, 1.0, 0.0, 1.0");
  const std::string second = Fragment("edited in Second", "0.0, 1.0, 1.0, 0.5");
  std::string window = StartRun(Args(c.eval, true, {project}));
  ASSERT_FALSE(window.empty()) << Log();
  // The passes' tabs over the code: "First", then "Second".
  ASSERT_TRUE(ClickOn(window, 55, 37));
  ASSERT_TRUE(
      WaitFor([&] { return ShownCode(window).find("First as written") != std::string::npos; }));
  ASSERT_TRUE(PasteOverCode(window, first));
  ASSERT_TRUE(ClickOn(window, 165, 37));
  ASSERT_TRUE(
      WaitFor([&] { return ShownCode(window).find("Second as written") != std::string::npos; }));
  ASSERT_TRUE(PasteOverCode(window, second));
  const auto edited = [&](const std::vector<PassText> &passes,
                          const std::vector<std::string> &labels) {
    if (passes.size() != labels.size())
      return false;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      const std::string &text = labels[i] == "First" ? first : second;
      if (passes[i].label != labels[i] ||
          passes[i].fragment.find(Trimmed(text)) == std::string::npos)
        return false;
    }
    return true;
  };
  const auto drafted = [&](const std::vector<std::string> &labels) {
    const std::optional<QVDraft> draft = DraftOf(project);
    return draft && draft->project && edited(PassTexts(*draft->project), labels);
  };
  ASSERT_TRUE(WaitFor([&] { return drafted({"First", "Second"}); })) << DraftTexts();

  const int passes = OpenPassTab(window);
  ASSERT_GT(passes, 0) << Log();
  Grab(window, "pass-tab");
  // The pass rows (25 high) under the Passes header; the row's arrows and
  // its remove button at its right end.
  const auto row = [&](int i) { return passes + 13 + 25 * i; };
  constexpr int kDownX = 1214, kUpX = 1233, kRemoveX = 1255;
  std::vector<std::string> labels;
  switch (c.change) {
  case PassChange::MOVE_SECOND_UP:
    ASSERT_TRUE(ClickOn(window, kUpX, row(1)));
    labels = {"Second", "First"};
    break;
  case PassChange::MOVE_FIRST_DOWN:
    ASSERT_TRUE(ClickOn(window, kDownX, row(0)));
    labels = {"Second", "First"};
    break;
  case PassChange::REMOVE_FIRST: {
    ASSERT_TRUE(ClickOn(window, kRemoveX, row(0)));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Grab(window, "remove-menu");
    // The menu that asks opens beside the button: its title ("Remove
    // Pass..."), then "OK".
    ASSERT_TRUE(ClickOn(window, kRemoveMenuX, row(0) + 25));
    labels = {"Second"};
    break;
  }
  }
  ASSERT_TRUE(WaitFor([&] { return drafted(labels); })) << DraftTexts() << Log();
  Grab(window, "changed");
  Kill();

  // Put back (its file named), then saved to that file. Killed before the
  // passes' new order or number drew, it opens held as a whole, its output
  // dark: the window is told by the code's side.
  window = StartRun(Args(c.eval, true), 200, 60);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_THAT(Log(), HasSubstr("Drafts: put back 'two'"));
  ASSERT_TRUE(Keys(window, {"ctrl+s"}));
  ASSERT_TRUE(WaitFor([&] { return edited(PassTexts(SavedXML(project)), labels); }))
      << ::testing::PrintToString(PassTexts(SavedXML(project)));
  EXPECT_EQ(StopWithin(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drafts, PassesChangedAfterEdits,
                         ::testing::Values(PassCase{"SecondMovedUp", PassChange::MOVE_SECOND_UP, 0},
                                           PassCase{"FirstMovedDown", PassChange::MOVE_FIRST_DOWN,
                                                    1},
                                           PassCase{"FirstRemoved", PassChange::REMOVE_FIRST, 0}),
                         CaseName());

// What becomes of a saved project of OpenGL 3 texts only, edited, before it
// is switched to OpenGL ES 3.
enum class BeforeSwitch {
  SAVED,               // Ctrl+S
  SAVED_AND_REOPENED,  // Ctrl+S, a termination request, the file opened by the next start
  RECOVERED,           // a kill, then the next start puts it back from the draft
  RECOVERED_AND_SAVED, // the same, then Ctrl+S
};

struct NoteCase {
  const char *name;
  BeforeSwitch before;
  // Saved by the program before the edit, so that its file (and the draft
  // after it) holds every back-end's texts, the copied defaults among them.
  bool savedFirst;};

std::ostream &operator<<(std::ostream &out, const NoteCase &c) {
  return out << c.name;
}

class DefaultTextNoteAfterASwitch : public Drafts,
                                    public ::testing::WithParamInterface<NoteCase> {};

// The project has no OpenGL ES 3 text of its own: switched to it, every
// stage shows and draws its default text and says so, however the document
// came to be what it is: saved, read back from the file it was saved to,
// put back from a draft, or put back and saved.
TEST_P(DefaultTextNoteAfterASwitch, EveryStageSaysItShowsItsDefault) {
  const NoteCase &c = GetParam();
  const std::string project = std::string(std::getenv("HOME")) + "two.qvproj";
  qvtest::WriteFile(project, TwoPassProject(Fragment("First as written", "1.0, 0.0, 0.0, 1.0"),
                                            Fragment("Second as written", "0.0, 0.0, 1.0, 0.5")));
  std::string window = StartRun(Args(1, true, {project}));
  ASSERT_FALSE(window.empty()) << Log();
  if (c.savedFirst) {
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    ASSERT_TRUE(WaitFor([&] { return SavedXML(project).find("ES3-3") != std::string::npos; }))
        << Log();
  }
  const std::string edited = Fragment("edited before the switch", "1.0, 1.0, 0.0, 1.0");
  ASSERT_TRUE(PasteOverCode(window, edited));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > 0; })) << Log();
  // The edit has drawn: nothing is held back when it is put back.
  ASSERT_TRUE(WaitFor([&] {
    const std::optional<QVDraft> draft = DraftHolding(edited);
    return draft && draft->drawn && draft->holds.empty();
  })) << DraftTexts();

  const bool recovered =
      c.before == BeforeSwitch::RECOVERED || c.before == BeforeSwitch::RECOVERED_AND_SAVED;
  if (recovered) {
    Kill();
    window = StartRun(Args(1, true));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_THAT(Log(), HasSubstr("Drafts: put back 'two'"));
    EXPECT_EQ(ShownCode(window), Trimmed(edited));
  }
  if (c.before != BeforeSwitch::RECOVERED) {
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    ASSERT_TRUE(WaitFor([&] {
      return SavedXML(project).find(Trimmed(edited)) != std::string::npos;
    })) << Log();
  }
  if (c.before == BeforeSwitch::SAVED_AND_REOPENED) {
    ASSERT_EQ(StopWithin(), 0);
    window = StartRun(Args(1, true, {project}));
    ASSERT_FALSE(window.empty()) << Log();
    EXPECT_EQ(ShownCode(window), Trimmed(edited));
  }
  Grab(window, "gl3");

  window = ChooseRenderer(window, 3, "ES3");
  ASSERT_FALSE(window.empty()) << Log();
  ExpectDefaultTextNotes();
  Grab(window, "es3");
  EXPECT_EQ(StopWithin(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, DefaultTextNoteAfterASwitch,
    ::testing::Values(NoteCase{"Saved", BeforeSwitch::SAVED, false},
                      NoteCase{"SavedAndReopened", BeforeSwitch::SAVED_AND_REOPENED, false},
                      NoteCase{"Recovered", BeforeSwitch::RECOVERED, false},
                      NoteCase{"RecoveredAndSaved", BeforeSwitch::RECOVERED_AND_SAVED, false},
                      NoteCase{"SavedFileRecoveredAndSaved", BeforeSwitch::RECOVERED_AND_SAVED,
                               true}),
    CaseName());

// A project held as a whole draws nothing, so no draw checks it; switched
// to OpenGL ES 3, for which it has no text of its own, its stages still
// say that they show their default texts, beside why it is held.
TEST_F(Drafts, AProjectHeldAsAWholeSaysWhichStagesShowTheirDefaultsAfterASwitch) {
  const std::string project = std::string(std::getenv("HOME")) + "stuck.qvproj";
  qvtest::WriteFile(project,
                    TwoPassProject(kHoldingShader, Fragment("Second", "0.0, 0.0, 1.0, 1.0")));
  const std::vector<std::string> args = Args(1, true, {project});
  // The first start holds at its first frame: its mark says it has not drawn.
  ASSERT_NO_FATAL_FAILURE(KillWhileHeldAtFirstFrame(args, "stuck.qvproj"));

  // Held, its output stays dark: the start is told by the code's side.
  std::string window = StartRun(args, 200, 60);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("opens held")) << Log();
  ASSERT_TRUE(Keys(window, {"ctrl+s"}));
  ASSERT_TRUE(WaitForLog("QVLoader: Saving project: DONE!")) << Log();
  window = ChooseRenderer(window, 3, "ES3");
  ASSERT_FALSE(window.empty()) << Log();
  ExpectDefaultTextNotes();
  EXPECT_THAT(Log(), Not(HasSubstr("runs again"))) << "still held";
  Grab(window, "es3-held");
  EXPECT_EQ(StopWithin(), 0);
}

// An untitled import of two passes, edited and killed, comes back with both
// passes (the image still shows the buffer) and the edit.
TEST_F(Drafts, AnEditedTwoPassImportComesBackWithBothPasses) {
  const std::string home = std::getenv("HOME");
  const std::string json = home + "two.json";
  const std::string saved = home + "imported.qvproj";
  qvtest::WriteFile(json, kTwoPassSharing);
  AnswerFileDialogs({json});
  std::string window = StartRun(Args(1));
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(Keys(window, {"ctrl+o"}));
  ASSERT_TRUE(WaitForLog("Load_SHT: Loading ShaderToy: '" + json + "'")) << Log();
  std::string shown;
  ASSERT_TRUE(
      WaitFor([&] { return (shown = ShownCode(window)).find("mainImage") != std::string::npos; }));
  const std::string note = "// edited after the import";
  const std::string edited = shown + "\n" + note + "\n";
  ASSERT_TRUE(PasteOverCode(window, edited));
  std::optional<QVDraft> draft;
  ASSERT_TRUE(WaitFor([&] { return (draft = DraftHolding(note)).has_value(); })) << DraftTexts();
  EXPECT_EQ(draft->documentPath, "");
  EXPECT_EQ(PassTexts(*draft->project).size(), 2u) << *draft->project;
  Kill();

  AnswerFileDialogs({saved});
  window = StartRun(Args(1));
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_THAT(Log(), HasSubstr("from the draft '" + draft->file + "' written "));
  EXPECT_EQ(ShownCode(window), Trimmed(edited));
  Screenshot shot;
  EXPECT_TRUE(WaitFor([&] {
    if (!TakeRaised(shot, window))
      return false;
    const Rgb p = shot.At(700, 450);
    return p.r < 40 && p.g > 200 && p.b < 40;
  })) << shot.At(700, 450);
  ASSERT_TRUE(Keys(window, {"ctrl+s"}));
  std::vector<PassText> passes;
  ASSERT_TRUE(WaitFor([&] { return (passes = PassTexts(SavedXML(saved))).size() == 2; }))
      << Log() << ZenityArguments();
  EXPECT_THAT(passes[0].fragment + passes[1].fragment, HasSubstr("vec4(0.0, 1.0, 0.0, 1.0)"))
      << ::testing::PrintToString(passes);
  EXPECT_THAT(passes[0].fragment + passes[1].fragment, HasSubstr(note));
  EXPECT_EQ(StopWithin(), 0);
}

// A start whose drafts cannot be written puts back the left draft all the
// same, says once where the user looks that nothing is being kept, and
// leaves the left draft on the disk for a start that can.
TEST_F(Drafts, DraftsThatCannotBeWrittenAreReportedAndTheLeftDraftStays) {
  const std::string mine = kLightShader + "// kept on the disk\n";
  std::string window = StartRun(Args(1));
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(PasteOverCode(window, mine));
  ASSERT_TRUE(WaitFor([&] { return DraftHolding(mine).has_value(); })) << DraftTexts();
  Kill();
  // As the killed run left it (it may have written again since).
  const std::optional<QVDraft> left = DraftHolding(mine);
  ASSERT_TRUE(left) << DraftTexts();

  env.Set("QV_TEST_DRAFTS_WRITE_FAILURE", "no space left on the device (test)");
  window = StartRun(Args(1));
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_THAT(Log(), HasSubstr("from the draft '" + left->file + "' written "));
  EXPECT_TRUE(WaitForLog("': no space left on the device (test)")) << Log();
  EXPECT_THAT(Log(), HasSubstr("Drafts: cannot write '" + Folder()));
  EXPECT_TRUE(WaitForLog("Drafts: told the user that drafts cannot be written")) << Log();
  EXPECT_EQ(ShownCode(window), Trimmed(mine));
  Grab(window, "told");
  // More edits fail to be written too; the user was told once.
  const std::string more = mine + "// and more\n";
  ASSERT_TRUE(PasteOverCode(window, more));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > 0; })) << Log();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(Count(Log(), "Drafts: told the user that drafts cannot be written"), 1) << Log();
  Kill();

  EXPECT_EQ(QVDraft::List(Folder()), std::vector<std::string>{left->file});
  const std::optional<QVDraft> still = DraftHolding(mine);
  ASSERT_TRUE(still) << DraftTexts();
  EXPECT_EQ(still->file, left->file);
  EXPECT_EQ(still->owner.pid, left->owner.pid);
  EXPECT_EQ(still->written, left->written);
}

} // namespace
