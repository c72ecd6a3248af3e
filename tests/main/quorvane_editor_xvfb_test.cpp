// End-to-end tests of the code editors: the find bar and the message panel
// of a stage editor, the pass tab's box and the "+" button of the pass tabs,
// as the window shows them; a buffer loaded into the code and undone; clicks
// and keys that come within one slow frame.
//
// Each test runs the program on an X server of its own, with the code left
// and the output right ("general.displayMode" 2, no Dialbay panel): the
// code area is the editor colour 545454, the find bar and the message panel
// are dark bands under it.
#include "qvtest_Program.h"

using namespace qvtest;

namespace {

// The code area's grey; the find bar and the message panel are far darker.
bool IsCodeGrey(const Rgb &p) {
  return Near(p, {84, 84, 84}, 3);
}
bool IsDark(const Rgb &p) {
  return p.r < 40 && p.g < 40 && p.b < 40;
}
// The share of a row's pixels from x0 to x1 that pass the test: glyphs of
// the code or of the log may cross any single probe.
double Share(const Screenshot &shot, int y, int x0, int x1, bool (*test)(const Rgb &)) {
  int passed = 0;
  for (int x = x0; x < x1; ++x)
    passed += test(shot.At(x, y)) ? 1 : 0;
  return static_cast<double>(passed) / (x1 - x0);
}

const std::vector<std::string> kEditorLeft = {"--general.debug=true",
                                              "--shader.eval=1",
                                              "--editor.code.complete=false",
                                              "--general.displayMode=2",
                                              "--general.ui.dialbaypanel=false",
                                              "--editor.messagepanel.auto=true"};

// The top of the code area (below the menu bar and the two tab rows) and a
// column right of the code's text and left of the output.
constexpr int kCodeTop = 77;
constexpr int kProbeX = 400;

// The editor runs from the code's top to the bottom of the window; the
// automatic message panel takes the lower fifth of it. Probed on rows right
// of the code's longest line, left of the output; below the log's first
// line.
int PanelSplit(const Screenshot &shot) {
  return kCodeTop + (shot.height - kCodeTop) * 4 / 5;
}
bool PanelShown(const Screenshot &shot) {
  const int split = PanelSplit(shot);
  for (const int y : {split + 40, (split + shot.height) / 2, shot.height - 5})
    if (Share(shot, y, 300, 630, IsDark) < 0.8)
      return false;
  return Share(shot, split - 60, 520, 615, IsCodeGrey) > 0.8;
}
bool PanelGone(const Screenshot &shot) {
  const int split = PanelSplit(shot);
  for (const int y : {split + 40, (split + shot.height) / 2, shot.height - 5})
    if (Share(shot, y, 520, 615, IsCodeGrey) < 0.8)
      return false;
  return true;
}

// The start of the last OpenGL 3 source in the project saved at `path`
// (the fragment stage's, in the default document); the file's start when
// there is none, so a failure shows what was written.
std::string LastGL3Source(const std::string &path) {
  const std::string xml = Inflate(qvtest::ReadFile(path));
  const std::size_t fragment = xml.rfind("<source profile='GL3'>");
  return fragment == std::string::npos ? xml.substr(0, 400) : xml.substr(fragment, 80);
}

// Ctrl+F in the code opens the find bar as a dark band along the bottom of
// the editor, under the code; Escape closes it.
TEST_F(Program, CtrlFShowsTheFindBarUnderTheCode) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  Screenshot before = Grab(window, "before");
  const int bottom = before.height - 8;
  // The code may be drawn a frame after the output.
  EXPECT_TRUE(WaitFor(
      [&] { return TakeRaised(before, window) && IsCodeGrey(before.At(kProbeX, bottom)); }));
  ASSERT_TRUE(IsCodeGrey(before.At(kProbeX, bottom))) << before.At(kProbeX, bottom);

  ASSERT_TRUE(ClickInto(window, 200, 200));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+f"}));
  Screenshot found;
  EXPECT_TRUE(
      WaitFor([&] { return TakeRaised(found, window) && IsDark(found.At(kProbeX, bottom)); }));
  found = Grab(window, "find-bar");
  EXPECT_TRUE(IsDark(found.At(kProbeX, bottom))) << found.At(kProbeX, bottom);
  // Only a band: the code above it keeps its grey.
  EXPECT_TRUE(IsCodeGrey(found.At(kProbeX, bottom - 40))) << found.At(kProbeX, bottom - 40);

  ASSERT_TRUE(SendKeys(window, {"key", "Escape"}));
  Screenshot closed;
  EXPECT_TRUE(WaitFor(
      [&] { return TakeRaised(closed, window) && IsCodeGrey(closed.At(kProbeX, bottom)); }));
  closed = Grab(window, "closed");
  EXPECT_TRUE(IsCodeGrey(closed.At(kProbeX, bottom))) << closed.At(kProbeX, bottom);
  EXPECT_EQ(Stop(), 0);
}

// With the automatic message panel, a typed syntax error brings the compile
// log up as the lower fifth of the editor; mending the error takes it away.
TEST_F(Program, ASyntaxErrorBringsUpTheMessagePanelAndItsFixRemovesIt) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  Screenshot before = Grab(window, "before");
  const int split = PanelSplit(before);
  const int panelRows[] = {split + 40, (split + before.height) / 2, before.height - 5};
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(before, window) && PanelGone(before); }));
  ASSERT_TRUE(PanelGone(before));

  ASSERT_TRUE(ClickInto(window, 200, 200));
  const std::string failed = "EvaluateShaders: pass 0 stage 4 failed";
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+End"}) &&
              SendKeys(window, {"type", "--delay", "50", " x"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), failed) > 0; })) << Log();
  Screenshot broken;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(broken, window) && PanelShown(broken); }));
  broken = Grab(window, "panel");
  EXPECT_TRUE(PanelShown(broken)) << broken.At(kProbeX, panelRows[1]);
  // The log's first line is readable: light glyphs on the dark panel.
  int light = 0;
  for (int y = split + 5; y < split + 35; ++y)
    for (int x = 0; x < 630; ++x)
      light += broken.At(x, y).r > 200 && broken.At(x, y).g > 200 ? 1 : 0;
  EXPECT_GT(light, 200) << "no log text under the code";

  const std::string compiled = "EvaluateShaders: pass 0 stage 4 compiled";
  const int compiledBefore = Count(Log(), compiled);
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(SendKeys(window, {"key", "--delay", "50", "BackSpace", "BackSpace"}));
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), compiled) > compiledBefore; })) << Log();
  Screenshot mended;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(mended, window) && PanelGone(mended); }));
  mended = Grab(window, "mended");
  EXPECT_TRUE(PanelGone(mended)) << mended.At(kProbeX, panelRows[1]);
  EXPECT_EQ(Stop(), 0);
}

// The stages of a one-pass project: the vertex stage after its version
// line, the fragment stage's main function after its line 2.
const char *const kPlainVertex =
    "in vec4 a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n";
const char *const kRedMain = "void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// A one-pass project whose fragment stage has `secondLine` as its line 2.
std::string ProjectWithFragmentLine(const std::string &secondLine,
                                    const std::string &vertex = kPlainVertex,
                                    const std::string &fragmentMain = kRedMain) {
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'><document><passes>"
         "<pass type='RENDER'><properties><selectedShaderStageIndex>4</selectedShaderStageIndex>"
         "</properties><stages>"
         "<stage type='VERTEX'><shader><source profile='GL3'><![CDATA[#version 150\n" +
         vertex +
         "]]></source></shader></stage>"
         "<stage type='FRAGMENT'><shader><source profile='GL3'><![CDATA[#version 150\n" +
         secondLine + "\n" + fragmentMain +
         "]]></source></shader></stage></stages></pass></passes></document></qvxml>";
}

// The gutter of the code's second row tinted as an error line.
bool SecondRowMarked(const Screenshot &shot) {
  const Rgb p = shot.At(5, kCodeTop + 24);
  return p.r > 100 && p.g < 60 && p.b < 60;
}

// The program started on a one-pass project of its own whose fragment
// stage has a given line 2.
class OpenedStage : public Program {
protected:
  // Writes the project as `fileName` in HOME and starts the program on it,
  // waiting for it to open the file. The window, empty when it did not.
  std::string Open(const std::string &fileName, const std::string &secondLine,
                   const std::string &vertex = kPlainVertex,
                   const std::string &fragmentMain = kRedMain) {
    const std::string project = std::string(std::getenv("HOME")) + fileName;
    qvtest::WriteFile(project, ProjectWithFragmentLine(secondLine, vertex, fragmentMain));
    std::vector<std::string> args = kEditorLeft;
    args.push_back(project);
    const std::string window = StartOnOwnServer(args, 200, 200);
    if (window.empty() || !WaitForLog("OpenFile: '" + project + "'"))
      return {};
    return window;
  }
  // Whether the message panel shows and row 2 is marked within 30 s; `shot`
  // holds the last grab.
  bool WaitForSecondRowMarked(const std::string &window, Screenshot &shot) {
    return WaitFor(
        [&] { return TakeRaised(shot, window) && PanelShown(shot) && SecondRowMarked(shot); });
  }
};

// A project whose fragment stage does not compile opens with the compiler's
// log in the message panel and the error's row marked, before any key:
// the stored text is checked once the document has drawn. Nothing of the
// document changes, so closing it asks nothing.
TEST_F(OpenedStage, AnOpenedProjectShowsItsStagesCompileErrorWithoutAKey) {
  // Line 2 of the fragment stage holds a stray word.
  const std::string window = Open("broken.qvproj", "out vec4 color; stray");
  ASSERT_FALSE(window.empty()) << Log();
  Screenshot shot;
  EXPECT_TRUE(WaitForSecondRowMarked(window, shot)) << Log();
  shot = Grab(window, "opened");
  EXPECT_TRUE(PanelShown(shot)) << shot.At(kProbeX, shot.height - 5);
  EXPECT_TRUE(SecondRowMarked(shot)) << shot.At(5, kCodeTop + 24);
  const std::string checked = "stage 4 of pass 0 does not compile";
  EXPECT_THAT(Log(), HasSubstr(checked));
  // Nothing was evaluated: the text is as it was loaded.
  EXPECT_THAT(Log(), Not(HasSubstr("EvaluateShaders: pass 0 stage")));

  // Seconds of frames later the check has run that once and the error
  // still shows.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  shot = Grab(window, "later");
  EXPECT_TRUE(PanelShown(shot) && SecondRowMarked(shot));
  EXPECT_EQ(Count(Log(), checked), 1) << Log();

  const std::string asked = "ConfirmIfModified: asking";
  RequestClose(window);
  EXPECT_EQ(WaitForExit(), 0) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr(asked)));
}

// A character other than ASCII in code (the driver alone would quietly drop
// the text from there on and report a missing main) is an error on its own
// row; the same characters in comments are accepted.
TEST_F(OpenedStage, ANonAsciiCharacterInCodeMarksItsRow) {
  const std::string window =
      Open("umlaut.qvproj", "out vec4 color; \xc3\xbc // gr\xc3\xbc\xc3\x9f");
  ASSERT_FALSE(window.empty()) << Log();
  Screenshot shot;
  EXPECT_TRUE(WaitForSecondRowMarked(window, shot)) << Log();
  shot = Grab(window, "opened");
  EXPECT_TRUE(SecondRowMarked(shot)) << shot.At(5, kCodeTop + 24);
  EXPECT_THAT(Log(), HasSubstr("stage 4 of pass 0 does not compile"));
  EXPECT_EQ(Stop(), 0);
}

// Each stage compiles, but the vertex stage writes a vec2 the fragment stage
// reads as a vec3: the link log shows without a key on the fragment stage,
// the one on screen. The log names no line, so no row is marked (its "vec2"
// and "vec3" are no line numbers). Nothing changes, so closing asks nothing.
TEST_F(OpenedStage, AnOpenedProjectShowsItsStagesLinkErrorWithoutAKey) {
  const std::string window =
      Open("unlinked.qvproj", "in vec3 v_uv; out vec4 color;",
           "in vec4 a_position;\nout vec2 v_uv;\n"
           "void main() { v_uv = a_position.xy; gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n",
           "void main() { color = vec4(v_uv, 1.0); }\n");
  ASSERT_FALSE(window.empty()) << Log();
  const std::string checked = "CheckOpenedDocument: pass 0 does not link (shown on stage 4)";
  ASSERT_TRUE(WaitForLog(checked)) << Log();
  const auto rowMarked = [](const Screenshot &shot, int row) {
    const Rgb p = shot.At(5, kCodeTop + 8 + 16 * row);
    return p.r > 100 && p.g < 60 && p.b < 60;
  };
  // Seconds of frames later the check has run that once and the log still
  // shows; nothing was evaluated.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Screenshot shot;
  ASSERT_TRUE(TakeRaised(shot, window));
  shot = Grab(window, "opened");
  EXPECT_TRUE(PanelShown(shot)) << shot.At(kProbeX, shot.height - 5);
  for (const int row : {1, 2, 3})
    EXPECT_FALSE(rowMarked(shot, row)) << row;
  EXPECT_EQ(Count(Log(), checked), 1) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("EvaluateShaders: pass 0 stage")));

  RequestClose(window);
  EXPECT_EQ(WaitForExit(), 0) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("ConfirmIfModified: asking")));
}

// The bar of pass tabs sits under the menu bar: the pass tab "A" with its
// box at the left, then the "+" button; the stage tabs are the row below.
constexpr int kPassRow = 37;
constexpr int kStageRow = 57;
const std::pair<int, int> kPassBox{11, kPassRow}, kPlus{131, kPassRow}, kSecondPass{166, kPassRow};

// The pixels of the output (right of the code) that differ between two
// grabs.
int OutputChanges(const Screenshot &a, const Screenshot &b) {
  int changed = 0;
  for (int y = 30; y < a.height - 10; y += 4)
    for (int x = 660; x < a.width - 10; x += 4)
      changed += Near(a.At(x, y), b.At(x, y), 2) ? 0 : 1;
  return changed;
}

// The output moves while its pass draws; the pass tab's box switches the
// pass off, and the output stands still.
TEST_F(Program, UntickingThePassTabsBoxStopsThePassFromDrawing) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  const auto twoGrabs = [&](const std::string &name) {
    Screenshot first, second;
    EXPECT_TRUE(TakeRaised(first, window));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    second = Grab(window, name);
    return OutputChanges(first, second);
  };
  EXPECT_TRUE(WaitFor([&] { return twoGrabs("drawing") > 100; }));

  ASSERT_TRUE(ClickOn(window, kPassBox.first, kPassBox.second));
  // Frames already queued may still land: wait for the output to settle.
  EXPECT_TRUE(WaitFor([&] { return twoGrabs("stopped") == 0; }));
  EXPECT_EQ(twoGrabs("stopped"), 0);
  EXPECT_EQ(Stop(), 0);
}

// The share of the output's pixels that pass the test.
double OutputShare(const Screenshot &shot, bool (*test)(const Rgb &)) {
  int passed = 0, all = 0;
  for (int y = 30; y < shot.height - 10; y += 4)
    for (int x = 660; x < shot.width - 10; x += 4, ++all)
      passed += test(shot.At(x, y)) ? 1 : 0;
  return static_cast<double>(passed) / all;
}
// The starting picture: red and green waves, bright over most of the output.
bool IsBright(const Rgb &p) {
  return p.r + p.g > 150;
}
bool IsMagenta(const Rgb &p) {
  return Near(p, {255, 0, 255}, 8);
}

// Edits of the starting document's vertex and fragment stages, typed as a
// user would, and what the link check makes of them.
class LinkCheck : public Program {
protected:
  struct StageEdit {
    int type;
    int tabX;                                       // the stage tab, on row y 57
    std::vector<std::pair<int, std::string>> lines; // 1-based line, text typed at its end
  };

  static std::string Tag(int type) {
    return "EvaluateShaders: pass 0 stage " + std::to_string(type) + " ";
  }
  // How the newest evaluation of the stage ended: "compil" or "failed".
  std::string LastOutcome(int type) {
    const std::string log = Log();
    const std::size_t at = log.rfind(Tag(type));
    return at == std::string::npos ? std::string() : log.substr(at + Tag(type).size(), 6);
  }
  // Keys are evaluated as they land: the outcome that counts is the last
  // one, once a second passes without another.
  bool Settled(int type) {
    return WaitFor([&] {
      const int seen = Count(Log(), Tag(type));
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return seen > 0 && Count(Log(), Tag(type)) == seen;
    });
  }
  bool Type(const std::string &window, const StageEdit &edit) {
    // The stage's tab, then its code (a click on the tab shown already
    // leaves the keyboard where it was).
    if (!ClickInto(window, edit.tabX, 57) || !ClickInto(window, 200, 200))
      return false;
    for (const auto &[line, text] : edit.lines)
      if (!TakeKeyboard(window) || !SendKeys(window, {"key", "ctrl+Home"}) ||
          !SendKeys(window, {"key", "--repeat", std::to_string(line - 1), "Down"}) ||
          !SendKeys(window, {"key", "End"}) || !SendKeys(window, {"type", "--delay", "30", text}))
        return false;
    return true;
  }
  // The stage's edit ends refused: its link log in the message panel, and
  // the starting waves still drawing and moving.
  void ExpectRefusedWhileTheWavesDraw(const std::string &window, int type, const std::string &name) {
    ASSERT_TRUE(Settled(type)) << Log();
    EXPECT_EQ(LastOutcome(type), "failed") << Log();
    Screenshot refused;
    EXPECT_TRUE(WaitFor([&] { return TakeRaised(refused, window) && PanelShown(refused); }));
    refused = Grab(window, name);
    EXPECT_TRUE(PanelShown(refused)) << refused.At(kProbeX, refused.height - 5);
    EXPECT_GT(OutputShare(refused, IsBright), 0.3);
    Screenshot later;
    EXPECT_TRUE(WaitFor([&] { return later.Take(window) && OutputChanges(refused, later) > 100; }));
    later = Grab(window, name + "-later");
    EXPECT_GT(OutputShare(later, IsBright), 0.3);
  }
  // The output turns magenta and the shown editor has no message.
  void ExpectMagentaWithoutMessage(const std::string &window, const std::string &name) {
    Screenshot shot;
    EXPECT_TRUE(WaitFor([&] {
      return TakeRaised(shot, window) && PanelGone(shot) && OutputShare(shot, IsMagenta) > 0.9;
    })) << Log();
    shot = Grab(window, name);
    EXPECT_GT(OutputShare(shot, IsMagenta), 0.9) << shot.At(800, 200);
    EXPECT_TRUE(PanelGone(shot)) << shot.At(kProbeX, shot.height - 5);
  }
  std::string StartWithTheWaves() {
    const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
    Screenshot before;
    EXPECT_TRUE(WaitFor([&] { return TakeRaised(before, window) && PanelGone(before); }));
    EXPECT_GT(OutputShare(before, IsBright), 0.3);
    return window;
  }

  // An interface the vertex and the fragment stage share, changed one
  // stage at a time: both get a fourth block member, the vertex stage
  // writes magenta into it and the fragment stage draws it. The last member
  // of the starting stages' block is line 18 of the vertex stage and line
  // 19 of the fragment stage; line 26 of the vertex stage is empty, line 31
  // of the fragment stage ends its colour's expression. (Code on the
  // message-panel probes' row, line 29, would hide the panel.)
  const StageEdit kVertex{0, 20, {{18, " vec4 v_extra;"}, {26, "outData.v_extra = vec4(1., 0., 1., 1.);"}}};
  const StageEdit kFragment{4, 460, {{19, " vec4 v_extra;"}, {31, " fragColor = inData.v_extra;"}}};

  // The first stage's change does not link with the other's stored text:
  // its link error shows and the last good picture keeps drawing. The
  // second stage's change links with it: both are stored, neither editor
  // shows an error, and the output turns magenta.
  void ChangeOneStageAtATime(const StageEdit &first, const StageEdit &second) {
    const std::string window = StartWithTheWaves();
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(Type(window, first));
    ExpectRefusedWhileTheWavesDraw(window, first.type, "first-refused");

    ASSERT_TRUE(Type(window, second));
    ASSERT_TRUE(Settled(second.type)) << Log();
    EXPECT_EQ(LastOutcome(second.type), "compil") << Log();
    EXPECT_EQ(LastOutcome(first.type), "compil") << Log();
    ExpectMagentaWithoutMessage(window, "both-stored");
    // The first stage's editor no longer shows its link error.
    ASSERT_TRUE(ClickInto(window, first.tabX, 57));
    ExpectMagentaWithoutMessage(window, "first-again");
    EXPECT_EQ(Stop(), 0);
  }
};

// A fragment stage that compiles alone but whose input block differs from
// the vertex stage's output block does not link: it is refused like a
// compile error, its log shows in the message panel and the last good
// picture keeps drawing, even after a further edit that would paint the
// output magenta. Once the blocks match again, the magenta picture draws.
TEST_F(LinkCheck, AStageThatDoesNotLinkIsRefusedAndTheLastGoodPictureKeepsDrawing) {
  const std::string window = StartWithTheWaves();
  ASSERT_FALSE(window.empty()) << Log();
  // Line 18 of the starting fragment stage is a member of its input block.
  const std::string extra = " float v_extra;";
  ASSERT_TRUE(Type(window, {4, 460, {{18, extra}, {31, " fragColor = vec4(1., 0., 1., 1.);"}}}));
  ExpectRefusedWhileTheWavesDraw(window, 4, "link-error");

  // The block as the vertex stage writes it: the program links.
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+Home"}) &&
              SendKeys(window, {"key", "--repeat", "17", "Down"}) &&
              SendKeys(window, {"key", "End"}) &&
              SendKeys(window, {"key", "--delay", "30", "--repeat", std::to_string(extra.size()),
                                "BackSpace"}));
  ExpectMagentaWithoutMessage(window, "mended");
  ASSERT_TRUE(Settled(4)) << Log();
  EXPECT_EQ(LastOutcome(4), "compil") << Log();
  EXPECT_EQ(Stop(), 0);
}

TEST_F(LinkCheck, AnInterfaceChangesVertexStageFirstThenFragmentStage) {
  ChangeOneStageAtATime(kVertex, kFragment);
}

TEST_F(LinkCheck, AnInterfaceChangesFragmentStageFirstThenVertexStage) {
  ChangeOneStageAtATime(kFragment, kVertex);
}

// The "+" offers the add-pass menu only for a release inside it; "Compute"
// adds a second pass tab, whose page shows the one "Compute" stage tab.
TEST_F(Program, ThePlusButtonAddsAComputePassWithOnlyAComputeTab) {
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  // Two points on empty code lines where the menu opens, below the "+".
  const auto menuShown = [](const Screenshot &shot) {
    return IsDark(shot.At(240, 100)) && IsDark(shot.At(245, 113));
  };
  Screenshot before = Grab(window, "before");
  EXPECT_TRUE(
      WaitFor([&] { return TakeRaised(before, window) && IsCodeGrey(before.At(240, 100)); }));
  ASSERT_FALSE(menuShown(before)) << before.At(240, 100);
  // The default pass shows its fragment stage, vertex unselected.
  const Rgb selected = before.At(460, kStageRow);
  const Rgb unselected = before.At(20, kStageRow);
  ASSERT_FALSE(Near(selected, unselected, 2)) << selected << " " << unselected;

  // Pressed on the "+", released away from it: no menu.
  ASSERT_TRUE(TakeKeyboard(window));
  Xdotool(
      {"mousemove", "--window", window, std::to_string(kPlus.first), std::to_string(kPlus.second)});
  Xdotool({"mousedown", "1"});
  Xdotool({"mousemove", "--window", window, "400", "400"});
  Xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Screenshot outside = Grab(window, "released-outside");
  EXPECT_FALSE(menuShown(outside)) << outside.At(240, 100);

  ASSERT_TRUE(ClickOn(window, kPlus.first, kPlus.second));
  Screenshot menu;
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(menu, window) && menuShown(menu); }));
  menu = Grab(window, "menu");
  ASSERT_TRUE(menuShown(menu)) << menu.At(240, 100);

  // "Compute", the menu's fourth row; then the new pass's tab.
  ASSERT_TRUE(ClickOn(window, 157, 113));
  ASSERT_TRUE(ClickOn(window, kSecondPass.first, kSecondPass.second));
  Screenshot compute;
  const auto onlyCompute = [&](const Screenshot &shot) {
    return Near(shot.At(10, kStageRow), selected, 2) &&
           !Near(shot.At(166, kStageRow), unselected, 2) &&
           !Near(shot.At(166, kStageRow), selected, 2) &&
           !Near(shot.At(460, kStageRow), unselected, 2) &&
           !Near(shot.At(460, kStageRow), selected, 2);
  };
  EXPECT_TRUE(WaitFor([&] { return TakeRaised(compute, window) && onlyCompute(compute); }));
  compute = Grab(window, "compute-pass");
  EXPECT_TRUE(onlyCompute(compute))
      << compute.At(10, kStageRow) << " " << compute.At(166, kStageRow) << " "
      << compute.At(460, kStageRow);
  EXPECT_FALSE(menuShown(compute));
  // The titles are readable: light glyphs in the new pass tab and in the
  // "Compute" tab.
  const auto light = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb p = compute.At(x, y);
        count += p.r > 170 && p.g > 170 && p.b > 170 ? 1 : 0;
      }
    return count;
  };
  EXPECT_GT(light(140, 28, 200, 47), 10) << "the pass tab's title";
  EXPECT_GT(light(15, 54, 100, 72), 50) << "the stage tab's title";
  // The new stage's template compiles as it stands, before any edit: its
  // layout names the work-group size that the program defines.
  ASSERT_TRUE(WaitForLog("RES['Quorvane.Shader.Compute.")) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_THAT(Log(), Not(HasSubstr("compile failed: RES['Quorvane.Shader.Compute.")));
  EXPECT_EQ(Stop(), 0);
}

// Keys that come faster than a frame (a quick typist over a slow shader, or
// a key held into the next one) reach the code in the order they were typed:
// the letters do not fall behind the line breaks typed after them.
TEST_F(Program, KeysTypedWithinOneFrameKeepTheirOrder) {
  const std::string path = std::string(std::getenv("HOME")) + "typed.qvproj";
  AnswerFileDialogs({path});
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  // Line 2 of the fragment stage is empty.
  ASSERT_TRUE(ClickInto(window, 200, kCodeTop + 24));
  // No key twice: the window library takes a second press of a key in the
  // same millisecond for a duplicate and drops it.
  ASSERT_TRUE(SendKeys(window, {"key", "--delay", "0", "a", "b", "Return", "c", "braceright",
                                "KP_Enter", "d"}));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+s"}));
  ASSERT_TRUE(WaitFor([&] { return Poco::File(path).exists() && Poco::File(path).getSize() > 0; }))
      << Log() << ZenityArguments();
  EXPECT_THAT(LastGL3Source(path), HasSubstr("#version 150\nab\nc}\nd\n"));
  EXPECT_EQ(Stop(), 0);
}

// File > Load Buffer puts a file's text into the shown stage as one edit:
// the saved document counts as modified again (quitting asks first), and
// one Ctrl+Z brings back the stage's earlier text whole, the line typed
// before the load included.
TEST_F(Program, LoadBufferIsOneEditThatCtrlZTakesBack) {
  const std::string home = std::getenv("HOME");
  const std::string project = home + "typed.qvproj";
  const std::string buffer = home + "loaded.glsl";
  const std::string loaded = "#version 150\nout vec4 fragColor;\n"
                             "void main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";
  qvtest::WriteFile(buffer, loaded);
  // The save question's answer first, then Load Buffer's.
  AnswerFileDialogs({project, buffer});
  const std::string window = StartOnOwnServer(kEditorLeft, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();

  // A line typed into line 2 (empty), then the document saved.
  const std::string typed = "// typed before the load";
  ASSERT_TRUE(ClickInto(window, 200, kCodeTop + 24));
  ASSERT_TRUE(SendKeys(window, {"type", "--delay", "30", typed}));
  const std::string earlier = CopiedCode(window);
  ASSERT_THAT(earlier, HasSubstr("\n" + typed + "\n"));
  const std::string saved = "QVLoader: Saving project: DONE!";
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+s"}));
  ASSERT_TRUE(WaitForLog(saved)) << Log() << ZenityArguments();

  // File > Load Buffer...
  ASSERT_TRUE(ClickThrough(window, {{30, 12}, {50, 163}}));
  ASSERT_TRUE(WaitForLog("OpenFile: '" + buffer + "'")) << Log() << ZenityArguments();
  EXPECT_EQ(UnusedFileDialogAnswers(), "");
  // A copy of all the text ends without the last line's line feed.
  EXPECT_EQ(CopiedCode(window), loaded.substr(0, loaded.size() - 1));
  Grab(window, "loaded");
  // Modified: a close request asks first; Escape answers Cancel.
  const std::string asked = "ConfirmIfModified: asking before action 1";
  RequestClose(window);
  EXPECT_TRUE(WaitForLog(asked)) << Log();
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(SendKeys(window, {"key", "Escape"}));

  ASSERT_TRUE(ClickInto(window, 200, 200));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+z"}));
  EXPECT_EQ(CopiedCode(window), earlier);
  Grab(window, "undone");
  EXPECT_EQ(Stop(), 0);
}

// Ctrl+A and a paste of a text longer than the view over a stage whose text
// fits it: the cursor ends after the pasted text's last line, and the view
// follows it there. Only the pasted text's last lines have glyphs (plain
// names, drawn white), so the code shows glyphs only once it has scrolled.
TEST_F(Program, APasteLongerThanTheViewScrollsToItsEnd) {
  // Not evaluated: the text is no shader, and no message panel takes rows.
  std::vector<std::string> args = kEditorLeft;
  std::replace(args.begin(), args.end(), std::string("--shader.eval=1"),
               std::string("--shader.eval=0"));
  const std::string window = StartOnOwnServer(args, 960, 400);
  ASSERT_FALSE(window.empty()) << Log();
  const auto glyphs = [](const Screenshot &shot) {
    return CodePixels(shot, 30, kCodeTop, 600, shot.height).size();
  };
  Screenshot shot;
  ASSERT_TRUE(WaitFor([&] { return TakeRaised(shot, window) && glyphs(shot) > 500; }))
      << "the stage's own text";
  const std::size_t own = glyphs(Grab(window, "before"));

  std::string text(60, '\n');
  for (int i = 0; i < 8; ++i)
    text += "abcdefghij abcdefghij abcdefghij\n";
  const std::string file = std::string(std::getenv("HOME")) + "long.txt";
  qvtest::WriteFile(file, text);
  // xclip stays behind as the clipboard's owner until the server goes.
  ASSERT_EQ(
      Capture("sh", {"-c", "xclip -selection clipboard < '" + file + "' >/dev/null 2>&1"}).first,
      0);
  std::string held;
  ASSERT_TRUE(WaitFor([&] {
    held = Capture("timeout", {"10", "xclip", "-o", "-selection", "clipboard"}).second;
    return held == text;
  })) << held.size()
      << " of " << text.size() << " bytes";

  // The keys frames apart, as a user presses them: Ctrl+A alone asks for
  // no scroll a draw does not settle at once.
  ASSERT_TRUE(ClickInto(window, 200, 200));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+a"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+v"}));
  // The slashes fill the code's last rows.
  const bool scrolled = WaitFor([&] {
    return TakeRaised(shot, window) &&
           CodePixels(shot, 30, shot.height / 2, 600, shot.height).size() > own / 4;
  });
  shot = Grab(window, "pasted");
  EXPECT_TRUE(scrolled) << glyphs(shot) << " code pixels, " << own << " before";
  EXPECT_TRUE(CodePixels(shot, 30, kCodeTop, 600, shot.height / 3).empty())
      << "the pasted text's first, empty lines above the view";
  EXPECT_EQ(Stop(), 0);
}

// --- clicks and keys within one slow frame ------------------------------------------------

// The program's test hook makes every frame of a text carrying this marker
// take 1.5 s, as a heavy shader does on a slow machine; software OpenGL
// gives no frame time chosen in advance.
const std::string kSlowMarker = "slow frames for the find bar (test)";
const std::string kSlowLine = "out vec4 color; // " + kSlowMarker;
const std::string kSlowFrame = "Drafts: a frame runs slow on purpose (test)";

// The find bar with its replace row (Ctrl+H) along the bottom of the
// editor: two rows of 25 inside a padding of 1. The fields begin each row.
constexpr int kFieldX = 60;
int FindFieldY(int height) {
  return height - 39;
}
int ReplaceFieldY(int height) {
  return height - 14;
}

enum class Burst {
  CLICK_TYPE_MOVE_ON,    // the bar drawn; a click on the find field, a word,
                         // the mouse moved on over the code
  OPEN_CLICK_TYPE,       // Ctrl+H, a click on the find field where the bar
                         // opens, a word
  CLICK_TYPE_CLICK_TYPE, // the bar drawn; a click on the find field, a word,
                         // a click on the replace field, another word
  CLICK_PASTE_CLICK,     // the bar drawn, a word on the clipboard; a click on
                         // the find field, Ctrl+V, a click on the code
};

struct BurstCase {
  const char *name;
  Burst burst;
  const char *find;    // what the find field holds after it
  const char *replace; // what the replace field holds after it
};

std::ostream &operator<<(std::ostream &out, const BurstCase &c) {
  return out << c.name;
}

class SlowFrames : public OpenedStage, public ::testing::WithParamInterface<BurstCase> {
protected:
  // Waits for the start of a slow frame: what is sent right after it comes
  // while the frame sleeps, and the next frame takes it all at once.
  bool WaitForSlowFrameStart() {
    const int before = Count(Log(), kSlowFrame);
    return WaitFor([&] { return Count(Log(), kSlowFrame) > before; });
  }
  // Puts the text on the clipboard, where xclip holds it until the program
  // takes the clipboard or the server goes.
  bool HoldOnClipboard(const std::string &text) {
    const std::string file = std::string(std::getenv("HOME")) + "held.txt";
    qvtest::WriteFile(file, text);
    return Capture("sh", {"-c", "xclip -selection clipboard -i '" + file + "' >/dev/null 2>&1"})
                   .first == 0 &&
           WaitFor([&] {
             return Capture("timeout", {"10", "xclip", "-o", "-selection", "clipboard"}).second ==
                    text;
           });
  }
  // Two more frames: the one that takes a burst and one after it.
  bool WaitForTwoFrames() {
    const int before = Count(Log(), kSlowFrame);
    return WaitFor([&] { return Count(Log(), kSlowFrame) >= before + 2; });
  }
};

// Clicks and keys that come within one frame are handled in the order they
// came, each against what the ones before it left: a click moves the keys
// to the field it hits before the keys after it arrive, a bar a key opens
// is laid out before a click after it is placed, each click is placed
// where the pointer was when it clicked, and a paste goes where the keys
// were when Ctrl+V was pressed. Nothing meant for a field reaches the code.
TEST_P(SlowFrames, ClicksAndKeysWithinOneFrameGoWhereTheyWereAimed) {
  const BurstCase &c = GetParam();
  env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "1500:" + kSlowMarker);
  const std::string window = Open("slow.qvproj", kSlowLine);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForSlowFrameStart()) << Log();
  const std::string code = CopiedCode(window);
  ASSERT_NE(code.find(kSlowMarker), std::string::npos) << code;
  Screenshot shot;
  ASSERT_TRUE(TakeRaised(shot, window));
  const std::string find = std::to_string(FindFieldY(shot.height));
  const std::string replace = std::to_string(ReplaceFieldY(shot.height));
  const std::string x = std::to_string(kFieldX);

  // The keys start in the code, nothing selected (the bar would take a
  // selection as its search text), the bar open or not.
  ASSERT_TRUE(ClickInto(window, 200, 200));
  ASSERT_TRUE(WaitForTwoFrames()) << Log();
  if (c.burst != Burst::OPEN_CLICK_TYPE) {
    ASSERT_TRUE(SendKeys(window, {"key", "ctrl+h"}));
    ASSERT_TRUE(WaitFor([&] {
      return TakeRaised(shot, window) && IsDark(shot.At(kProbeX, shot.height - 8)) &&
             IsDark(shot.At(kProbeX, shot.height - 40));
    })) << "the bar with its replace row";
    ASSERT_TRUE(ClickInto(window, 200, 200));
    ASSERT_TRUE(WaitForTwoFrames()) << Log();
  }

  // One burst of the helper program, sent as a frame begins to sleep.
  std::vector<std::string> burst = {"mousemove", "--window", window, x, find, "click", "1",
                                    "key", "--delay", "40", "w", "x", "y", "z"};
  switch (c.burst) {
  case Burst::CLICK_TYPE_MOVE_ON:
    burst.insert(burst.end(), {"mousemove", "--window", window, "200", "200"});
    break;
  case Burst::OPEN_CLICK_TYPE:
    burst.insert(burst.begin(), {"key", "ctrl+h"});
    break;
  case Burst::CLICK_TYPE_CLICK_TYPE:
    burst.insert(burst.end(), {"mousemove", "--window", window, x, replace, "click", "1", "key",
                               "--delay", "40", "b", "c", "d", "f"});
    break;
  case Burst::CLICK_PASTE_CLICK:
    ASSERT_TRUE(HoldOnClipboard(c.find));
    burst = {"mousemove", "--window",  window,     x,      find,  "click", "1",     "key",
             "ctrl+v",    "mousemove", "--window", window, "200", "200",   "click", "1"};
    break;
  }
  ASSERT_TRUE(TakeKeyboard(window));
  ASSERT_TRUE(WaitForSlowFrameStart()) << Log();
  ASSERT_TRUE(SendKeys(window, burst));
  ASSERT_TRUE(WaitForTwoFrames()) << Log();

  EXPECT_EQ(CopiedCode(window, kFieldX, FindFieldY(shot.height)), c.find) << "the find field";
  EXPECT_EQ(CopiedCode(window, kFieldX, ReplaceFieldY(shot.height)), c.replace)
      << "the replace field";
  EXPECT_EQ(CopiedCode(window), code) << "the code";
  EXPECT_EQ(Stop(), 0);
}

const BurstCase kBursts[] = {
    {"AClickOnTheFindFieldThenAWordAndTheMouseMovedOn", Burst::CLICK_TYPE_MOVE_ON, "wxyz", ""},
    {"CtrlHThenAClickOnTheFindFieldThenAWord", Burst::OPEN_CLICK_TYPE, "wxyz", ""},
    {"AWordInEachFieldEachAfterAClickOnIt", Burst::CLICK_TYPE_CLICK_TYPE, "wxyz", "bcdf"},
    {"APasteIntoTheFindFieldThenAClickOnTheCode", Burst::CLICK_PASTE_CLICK, "wxyz", ""},
};

INSTANTIATE_TEST_SUITE_P(Editor, SlowFrames, ::testing::ValuesIn(kBursts),
                         [](const ::testing::TestParamInfo<BurstCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
