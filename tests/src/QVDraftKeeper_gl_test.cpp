// The drafts of a real document with its editors, on the real OpenGL 3
// driver: what a draft holds of the document, and how a text that never
// drew stays held when the document comes back from it.
#include "QVDraftKeeper.h"

#include "QVAppGLTestSupport.h"
#include "qvtest_LogCapture.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVLoader.h"
#include "QVPass.h"
#include "QVRootView.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "v/v_Log.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Poco/File.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using ::testing::HasSubstr;

const char *const kEdited = "#version 150\nout vec4 colour;\n"
                            "void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); } // edited in B\n";

class DraftKeeperGL : public rendertest::AppGLTest {
protected:
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mRendererName = "GL3";
    app->mSupportedStages = (1u << v::ShaderStage::Vertex) | (1u << v::ShaderStage::Fragment) |
                            (1u << v::ShaderStage::Compute);
    app->mRootView = new QVRootView;
    home = std::make_unique<qvtest::TempHome>();
    app->mDraftKeeper = std::make_unique<QVDraftKeeper>(home->Path() + "drafts", app->mRendererName,
                                                        "test", v::Log::GetLogger("qv.Drafts"));
    // Three passes of two kinds, named apart.
    doc = QVDocument::CreateDefault();
    doc->GetPasses().front()->SetName("A");
    doc->AddRenderPass()->SetName("B");
    doc->AddComputePass()->SetName("C");
    app->AddDocument(doc); // the application owns it now
  }
  void BeforeTearDown() override { app->mDraftKeeper.reset(); }

  QVEditorDocumentView *Editor(const QVDocument *document) {
    return app->GetDocumentEditor(document);
  }
  static std::string Source(const QVDocument *document, std::size_t pass, int type,
                            bool drawn = false) {
    const std::string id =
        document->GetPasses()[pass]->GetShaderStage(static_cast<std::size_t>(type))->GetShaderId();
    const v::ShaderResource *shader = v::Resources::GetInstance().GetShaderResource(id);
    return shader == nullptr ? std::string()
           : drawn           ? shader->GetDrawnSource("")
                             : shader->GetSource("");
  }

  // The document's draft as a run that drew it left it; of another
  // process, which runs no more, with `elsewhere`.
  QVDraft Left(bool elsewhere) {
    QVDraft draft;
    EXPECT_TRUE(app->mDraftKeeper->Collect(*doc, *Editor(doc), draft));
    if (elsewhere) {
      draft.owner.pid = draft.owner.pid + 1;
      draft.owner.startTicks = 1;
    }
    draft.file = home->Path() + "left.draft";
    draft.drawn = true;
    return draft;
  }
  // The document the draft puts back in the place of the current one; null
  // when none came.
  QVDocument *PutBack(const QVDraft &draft) {
    if (!app->OpenFromDraft(draft, {}))
      return nullptr;
    QVDocument *back = app->GetCurrentDocument();
    return back != doc ? back : nullptr;
  }

  // Frames of the document as the program draws them (QVDraftKeeper's
  // frame calls around each), each taking `milliseconds` by the watch's
  // clock; the watch has looked at them after.
  void DrawFrames(const QVDocument &document, int count, std::int64_t milliseconds) {
    QVDraftKeeper &keeper = *app->mDraftKeeper;
    for (int i = 0; i < count; ++i) {
      if (keeper.Frame(document))
        keeper.CheckDrawn(document, *Editor(&document));
      keeper.FrameStarted(document);
      keeper.GetWriterForTest().AdvanceClockForTest(milliseconds);
      keeper.Drew(document);
      keeper.FrameEnded();
    }
    keeper.GetWriterForTest().LookNowForTest();
  }
  // A keeper of its own in the folder, as a start has.
  void NewKeeper(const std::string &folder) {
    app->mDraftKeeper = std::make_unique<QVDraftKeeper>(folder, app->mRendererName, "test",
                                                        v::Log::GetLogger("qv.Drafts"));
  }
  // The texts the document draws, by digest, as a run of slow frames of it
  // records them.
  static std::vector<QVDraftHold> DrawnTexts(const QVDocument *document) {
    std::vector<QVDraftHold> texts;
    for (std::size_t i = 0; i < document->GetPasses().size(); ++i) {
      const QVPass *pass = document->GetPasses()[i];
      for (int type = 0; type < v::ShaderStage::kCount; ++type) {
        if (pass->GetShaderStage(static_cast<std::size_t>(type)) == nullptr ||
            !pass->IsShaderStageEnabled(type))
          continue;
        QVDraftHold text;
        text.pass = static_cast<std::int32_t>(i);
        text.type = type;
        text.renderer = "GL3";
        text.digest = QVDraft::Digest(QVDraftKeeper::NormalText(Source(document, i, type, true)));
        texts.push_back(std::move(text));
      }
    }
    return texts;
  }
  // The drafts of the folder that name the file.
  static std::vector<QVDraft> DraftsOf(const std::string &folder, const std::string &path) {
    std::vector<QVDraft> found;
    for (const std::string &file : QVDraft::List(folder)) {
      QVDraft draft;
      std::string error;
      if (QVDraft::Read(file, draft, error) == QVDraft::ReadResult::OK &&
          draft.documentPath == path)
        found.push_back(std::move(draft));
    }
    return found;
  }
  // The draft as another process, which runs no more, would have left it
  // in the folder.
  static void LeaveAsAnotherProcess(QVDraft draft, const std::string &folder) {
    draft.owner = v::native::GetCurrentProcessIdentity();
    draft.owner.pid += 1;
    draft.owner.startTicks = 1;
    Poco::File(folder).createDirectories();
    std::string error;
    ASSERT_TRUE(draft.Write(folder + "/left.draft", error)) << error;
  }

  std::unique_ptr<qvtest::TempHome> home;
  QVDocument *doc = nullptr;
};

// A draft's fields that this build cannot use never free a file or hide
// work. A file's digest in capitals is the same digest; one that is no
// digest is none, and the file's size and time decide. A reason to hold
// that this build does not know holds the document as a whole, saying
// that it does not know the reason, and so does a damaged mark (saying
// that it could not be read) or a damaged draft of unsaved work, whose work
// still opens from the Drafts box. The reason stays in the next draft.
TEST_F(DraftKeeperGL, ADraftsUnreadFieldsHoldTheFileAndTheWorkStillOpens) {
  const std::string path = home->Path() + "read.qvproj";
  const std::string xml = QVLoader::WrapProjectXML(QVLoader::WriteDocumentXML(doc), "GL3");
  qvtest::WriteFile(path, xml);
  const std::optional<QVDraft::FileStamp> now = QVDraft::StampOf(path);
  ASSERT_TRUE(now);
  std::string upper = now->digest;
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto edit = [](std::string json, const std::string &from, const std::string &to) {
    const std::size_t at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? json : json.replace(at, from.size(), to);
  };
  const std::string frozen = ",\"held\":\"frozen\",\"ended\"";
  const std::string noStage = "\"fileHolds\":[{\"pass\":0,\"type\":9,\"renderer\":\"GL3\","
                              "\"digest\":\"" +
                              now->digest + "\",\"good\":null}]";
  enum class Left { MARK, WORK };
  enum class Open { FILE, FROM_THE_BOX };
  const struct {
    const char *what;
    Left left;
    bool fileDrawn;
    std::int64_t touched; // the file's time moved since the mark, in seconds
    std::function<std::string(const std::string &)> damage;
    Open open;
    bool heldWhole;
    const char *said; // what the held document says; empty when not held
    QVDraft::Held next;
  } cases[] = {
      {"a mark that had not drawn, its digest in capitals, the file touched since", Left::MARK,
       false, 60, [&](const std::string &j) { return edit(j, now->digest, upper); }, Open::FILE,
       true, "the program stopped before this project", QVDraft::Held::NONE},
      {"a mark that had not drawn, its digest none, the file as it was", Left::MARK, false, 0,
       [&](const std::string &j) { return edit(j, now->digest, "0xfeed"); }, Open::FILE, true,
       "the program stopped before this project", QVDraft::Held::NONE},
      {"a mark that had not drawn, its digest none, the file touched since", Left::MARK, false, 60,
       [&](const std::string &j) { return edit(j, now->digest, "0xfeed"); }, Open::FILE, false, "",
       QVDraft::Held::NONE},
      {"a mark held for a reason of a later version", Left::MARK, true, 0,
       [&](const std::string &j) { return edit(j, ",\"ended\"", frozen); }, Open::FILE, true,
       "for a reason this version of the program does not know", QVDraft::Held::UNKNOWN},
      {"a damaged mark", Left::MARK, true, 0,
       [&](const std::string &j) { return edit(j, "\"fileHolds\":[]", noStage); }, Open::FILE,
       true, "could not be read", QVDraft::Held::UNREADABLE},
      {"work held for a reason of a later version, opened from the box", Left::WORK, true, 0,
       [&](const std::string &j) { return edit(j, ",\"ended\"", frozen); }, Open::FROM_THE_BOX,
       true, "for a reason this version of the program does not know", QVDraft::Held::UNKNOWN},
      {"damaged work, opened from the box", Left::WORK, true, 0,
       [&](const std::string &j) { return edit(j, "\"fileHolds\":[]", noStage); },
       Open::FROM_THE_BOX, true, "could not be read", QVDraft::Held::UNREADABLE},
  };
  const std::size_t passes = doc->GetPasses().size();
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    const std::string folder = home->Path() + "read-" + std::to_string(i++);
    app->mDraftKeeper = std::make_unique<QVDraftKeeper>(folder, app->mRendererName, "test",
                                                        v::Log::GetLogger("qv.Drafts"));
    QVDraft left;
    left.owner = v::native::GetCurrentProcessIdentity();
    left.owner.pid += 1;
    left.owner.startTicks = 1;
    left.written = 1;
    left.documentPath = path;
    left.renderer = "GL3";
    left.drawn = true;
    left.fileDrawn = c.fileDrawn;
    left.fileStamp = *now;
    left.fileStamp->modified -= c.touched * 1000000;
    if (c.left == Left::WORK)
      left.project = xml;
    Poco::File(folder).createDirectories();
    const std::string file = folder + "/left.draft";
    qvtest::WriteFile(file, c.damage(left.ToJSON()));
    app->mDraftKeeper->FindLeftDrafts();
    ASSERT_EQ(app->mDraftKeeper->GetLeftDrafts().size(), 1u) << "nothing is dropped";

    const QVDocument *before = app->GetCurrentDocument();
    if (c.open == Open::FILE)
      app->LoadProject(path);
    else
      app->OpenOfferedDraft(file);
    const QVDocument *opened = app->GetCurrentDocument();
    ASSERT_NE(opened, before) << "opened";
    EXPECT_EQ(opened->path, path);
    EXPECT_EQ(opened->GetPasses().size(), passes);
    EXPECT_EQ(log.Contains("from the draft '" + file + "' written"), c.open == Open::FROM_THE_BOX);
    EXPECT_EQ(app->mHeldDocument == opened->GetSerial(), c.heldWhole) << app->mHeldDocumentMessage;
    if (c.heldWhole) {
      EXPECT_THAT(app->mHeldDocumentMessage, HasSubstr(c.said));
    }
    EXPECT_EQ(log.Contains("its file changed since the program last stopped while drawing it"),
              !c.heldWhole);
    QVDraft next;
    ASSERT_TRUE(app->mDraftKeeper->Collect(*opened, *Editor(opened), next));
    EXPECT_EQ(next.held, c.next);
    app->ReleaseHolds();
    app->mDraftKeeper->WaitForWrites();
  }
}

// The draft holds the whole document as a save writes it, with the text an
// editor shows and its stage does not hold yet; read back, every pass is in
// its place with its kind and name, the edited text in the pass it was
// edited in, and that text named as one that has not drawn.
TEST_F(DraftKeeperGL, ADraftHoldsTheWholeDocumentWithTheEditorsTexts) {
  QVEditorShaderStageView *b = Editor(doc)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  const std::string before = Source(doc, 1, v::ShaderStage::Fragment);
  b->SetText(kEdited);
  b->SetModified(true);

  QVDraft draft;
  ASSERT_TRUE(app->mDraftKeeper->Collect(*doc, *Editor(doc), draft));
  ASSERT_TRUE(draft.project.has_value());
  EXPECT_EQ(draft.renderer, "GL3");
  ASSERT_EQ(draft.holds.size(), 1u);
  EXPECT_EQ(draft.holds[0].pass, 1);
  EXPECT_EQ(draft.holds[0].type, v::ShaderStage::Fragment);
  EXPECT_EQ(draft.holds[0].renderer, "GL3");
  EXPECT_EQ(draft.holds[0].digest, QVDraft::Digest(kEdited));
  ASSERT_TRUE(draft.holds[0].good.has_value());
  EXPECT_EQ(*draft.holds[0].good, QVDraftKeeper::NormalText(before));

  std::vector<QVDocument *> read = QVLoader::LoadString(*draft.project);
  ASSERT_EQ(read.size(), 1u);
  std::unique_ptr<QVDocument> rebuilt(read.front());
  ASSERT_EQ(rebuilt->GetPasses().size(), 3u);
  const char *const names[] = {"A", "B", "C"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rebuilt->GetPasses()[i]->GetName(), names[i]);
    EXPECT_EQ(rebuilt->GetPasses()[i]->GetType(), doc->GetPasses()[i]->GetType());
  }
  EXPECT_EQ(Source(rebuilt.get(), 1, v::ShaderStage::Fragment), kEdited);
  EXPECT_EQ(Source(rebuilt.get(), 0, v::ShaderStage::Fragment),
            Source(doc, 0, v::ShaderStage::Fragment));
  EXPECT_EQ(QVDraftKeeper::NormalText(Source(rebuilt.get(), 2, v::ShaderStage::Compute)),
            QVDraftKeeper::NormalText(Source(doc, 2, v::ShaderStage::Compute)));
  // The document as written, but for the editor's text now stored.
  b->StoreSource();
  EXPECT_EQ(QVLoader::WriteDocumentXML(rebuilt.get()).size(),
            QVLoader::WriteDocumentXML(doc).size());
}

// Put back from its draft, the text that never drew is shown and held: its
// stage draws the text that drew before; neither the evaluation, nor a
// save, nor a change of the evaluation mode runs it; an edit does.
TEST_F(DraftKeeperGL, ATextPutBackUnrunStaysHeldUntilItIsEdited) {
  QVEditorShaderStageView *b = Editor(doc)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  const std::string good = Source(doc, 1, v::ShaderStage::Fragment);
  b->SetText(kEdited);
  QVDocument *back = PutBack(Left(false));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->IsModified());
  EXPECT_NE(app->mHeldDocument, back->GetSerial()) << "the document itself had drawn";
  QVEditorShaderStageView *held = Editor(back)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetText(), kEdited);
  EXPECT_EQ(Source(back, 1, v::ShaderStage::Fragment, true), good);
  const QVPass &pass = *back->GetPasses()[1];
  EXPECT_TRUE(app->mDraftKeeper->IsHeld(*back, pass, v::ShaderStage::Fragment, held->GetText()));

  // What marks every editor modified: a save, a change of the mode.
  const std::string path = home->Path() + "saved.qvproj";
  ASSERT_TRUE(app->SaveProject(path));
  EXPECT_EQ(Source(back, 1, v::ShaderStage::Fragment), kEdited) << "the file has the text";
  EXPECT_EQ(Source(back, 1, v::ShaderStage::Fragment, true), good) << "and nothing ran it";
  held->SetModified(true);
  app->EvaluateShaders();
  EXPECT_EQ(Source(back, 1, v::ShaderStage::Fragment, true), good);
  EXPECT_FALSE(held->IsModified());

  // An edit runs.
  const std::string edit = std::string(kEdited) + "// and again\n";
  held->SetText(edit);
  held->SetModified(true);
  app->EvaluateShaders();
  EXPECT_EQ(Source(back, 1, v::ShaderStage::Fragment, true), edit);
  EXPECT_FALSE(app->mDraftKeeper->IsHeld(*back, pass, v::ShaderStage::Fragment, kEdited));
}

// Saved as another file, the document's draft names the new file; the file
// saved before keeps its mark of the text that never drew, so opening it
// again holds that text. A draft names the file as the user named it (a
// link on the way stays, so that files beside the project stay beside
// it), and is found by any name of the file.
TEST_F(DraftKeeperGL, AFileSavedBeforeKeepsItsMarksAndDraftsNameThePathAsGiven) {
  QVEditorShaderStageView *b = Editor(doc)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  b->SetText(kEdited);
  QVDocument *back = PutBack(Left(false));
  ASSERT_NE(back, nullptr);

  Poco::File(home->Path() + "real").createDirectories();
  ASSERT_EQ(symlink((home->Path() + "real").c_str(), (home->Path() + "link").c_str()), 0);
  const std::string first = home->Path() + "link/first.qvproj";
  const std::string second = home->Path() + "second.qvproj";
  ASSERT_TRUE(app->SaveProject(first));
  QVDraft now;
  ASSERT_TRUE(app->mDraftKeeper->Collect(*back, *Editor(back), now));
  EXPECT_EQ(now.documentPath, first) << "the link kept";
  EXPECT_EQ(now.fileHolds.size(), 1u);

  ASSERT_TRUE(app->SaveProject(second));
  ASSERT_TRUE(app->mDraftKeeper->Collect(*back, *Editor(back), now));
  EXPECT_EQ(now.documentPath, second);
  app->mDraftKeeper->WaitForWrites();
  const std::vector<QVDraft> found =
      app->mDraftKeeper->FindDrafts(home->Path() + "real/first.qvproj");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].documentPath, first);
  EXPECT_FALSE(found[0].project.has_value());
  ASSERT_EQ(found[0].fileHolds.size(), 1u);
  EXPECT_EQ(found[0].fileHolds[0].digest, QVDraft::Digest(QVDraftKeeper::NormalText(kEdited)));
  EXPECT_EQ(app->mDraftKeeper->FindDrafts(second).size(), 1u) << "the document's own";
}

// A draft a process left that did not end cleanly: one marked as stalled,
// or put back already and left again before anything was done with it,
// puts the document back held as a whole, saying why; one that only drew
// does not. A clean quit's draft holds nothing for a stall.
TEST_F(DraftKeeperGL, AStallOrASecondUncleanEndHoldsTheDocumentAsAWhole) {
  QVDraft drawn = Left(true);
  drawn.project = drawn.project.value_or(std::string());
  ASSERT_FALSE(drawn.project->empty());
  using Reason = QVDraftKeeper::Reason;
  const struct {
    const char *what;
    bool stalled;
    bool recovered;
    bool ended;
    bool heldWhole;
    Reason reason;
    // Held as a whole by the start before (left held unasked), and what
    // the next draft says of that.
    QVDraft::Held held = QVDraft::Held::NONE;
    QVDraft::Held stillHeld = QVDraft::Held::NONE;
  } cases[] = {
      {"drew, then stopped", false, false, false, false, Reason::STOPPED},
      {"stalled when stopped", true, false, false, true, Reason::STALLED, QVDraft::Held::NONE,
       QVDraft::Held::STALLED},
      {"put back, stopped again", false, true, false, true, Reason::STOPPED_AGAIN,
       QVDraft::Held::NONE, QVDraft::Held::STOPPED_AGAIN},
      {"quit cleanly", false, false, true, false, Reason::QUIT},
      {"slow frames at a quit", true, false, true, true, Reason::SLOW, QVDraft::Held::NONE,
       QVDraft::Held::SLOW},
      {"held for slow frames, quit at once", false, false, true, true, Reason::SLOW,
       QVDraft::Held::SLOW, QVDraft::Held::SLOW},
      {"held for a stall, quit at once", false, false, true, true, Reason::STALLED,
       QVDraft::Held::STALLED, QVDraft::Held::STALLED},
      {"held for a stall, stopped at once", false, true, false, true, Reason::STALLED,
       QVDraft::Held::STALLED, QVDraft::Held::STALLED},
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVDraft draft = drawn;
    draft.file = home->Path() + "left-" + std::to_string(i++) + ".draft";
    draft.stalled = c.stalled;
    draft.recovered = c.recovered;
    draft.ended = c.ended;
    draft.held = c.held;
    EXPECT_EQ(app->mDraftKeeper->ReasonOf(draft), c.reason);
    ASSERT_TRUE(app->OpenFromDraft(draft, {}));
    const QVDocument *back = app->GetCurrentDocument();
    EXPECT_EQ(app->mHeldDocument == back->GetSerial(), c.heldWhole);
    EXPECT_EQ(app->mDraftKeeper->GetReason(*back), c.reason);
    // What the next draft of it says: put back after an unclean end (or
    // held for one), until the user does something with it.
    QVDraft next;
    ASSERT_TRUE(app->mDraftKeeper->Collect(*back, *Editor(back), next));
    EXPECT_EQ(next.recovered, c.reason != Reason::QUIT && c.reason != Reason::SLOW);
    EXPECT_FALSE(next.stalled);
    // Quit at once, the start after holds it for the same reason.
    EXPECT_EQ(next.held, c.stillHeld);
    QVDraft quit = next;
    quit.owner.pid += 1;
    quit.owner.startTicks = 1;
    quit.ended = true;
    EXPECT_EQ(app->mDraftKeeper->ReasonOf(quit),
              c.stillHeld != QVDraft::Held::NONE ? c.reason : Reason::QUIT);
    if (c.heldWhole) {
      app->ReleaseHolds();
      ASSERT_TRUE(app->mDraftKeeper->Collect(*back, *Editor(back), next));
      EXPECT_FALSE(next.recovered) << "Ctrl+R takes the mark back";
      EXPECT_EQ(next.held, QVDraft::Held::NONE) << "and the reason it was held for";
    }
  }
}

// A project opened from its file with a mark a stopped process left of
// it: a stall or a second unclean end holds the document as a whole, and so
// does a mark that it had not drawn, while the file is the one the mark
// names: the same bytes touched since (another time) are the same file. A
// file replaced since (its bytes differ) opens as it is, and the log says
// why; a mark of an earlier build, without a stamp, holds as before, and
// one without a digest takes a file touched since for another.
TEST_F(DraftKeeperGL, AMarkHoldsTheFileItNamesAndNotOneReplacedSince) {
  const std::string path = home->Path() + "marked.qvproj";
  qvtest::WriteFile(path, QVLoader::WrapProjectXML(QVLoader::WriteDocumentXML(doc), "GL3"));
  const std::optional<QVDraft::FileStamp> now = QVDraft::StampOf(path);
  ASSERT_TRUE(now);
  QVDraft::FileStamp before = *now;
  before.size += 1;
  // The same bytes at another time (touched), with and without the digest
  // of an earlier build's mark.
  QVDraft::FileStamp touched = *now;
  touched.modified -= 60000000;
  QVDraft::FileStamp touchedEarlier = touched;
  touchedEarlier.digest.clear();
  enum class Stamp { SAME, TOUCHED, TOUCHED_EARLIER_BUILD, REPLACED, NONE };
  const struct {
    const char *what;
    bool stalled;
    bool recovered;
    bool fileDrawn;
    Stamp stamp;
    bool heldWhole;
  } cases[] = {
      {"stalled", true, false, true, Stamp::SAME, true},
      {"stalled, the file replaced since", true, false, true, Stamp::REPLACED, false},
      {"stopped again, the file replaced since", false, true, true, Stamp::REPLACED, false},
      {"not drawn, the file replaced since", false, false, false, Stamp::REPLACED, false},
      {"stalled, a mark without a stamp", true, false, true, Stamp::NONE, true},
      {"stalled, the file touched since", true, false, true, Stamp::TOUCHED, true},
      {"not drawn, the file touched since", false, false, false, Stamp::TOUCHED, true},
      {"stalled, the file touched since an earlier build's mark", true, false, true,
       Stamp::TOUCHED_EARLIER_BUILD, false},
  };
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    // A keeper of its own for each start, with the mark left in its folder.
    const std::string folder = home->Path() + "drafts-" + std::to_string(i++);
    app->mDraftKeeper = std::make_unique<QVDraftKeeper>(folder, app->mRendererName, "test",
                                                        v::Log::GetLogger("qv.Drafts"));
    QVDraft mark;
    mark.owner = v::native::GetCurrentProcessIdentity();
    mark.owner.pid += 1;
    mark.owner.startTicks = 1;
    mark.written = 1;
    mark.documentPath = path;
    mark.renderer = "GL3";
    mark.drawn = true;
    mark.fileDrawn = c.fileDrawn;
    mark.stalled = c.stalled;
    mark.recovered = c.recovered;
    switch (c.stamp) {
    case Stamp::SAME:
      mark.fileStamp = *now;
      break;
    case Stamp::TOUCHED:
      mark.fileStamp = touched;
      break;
    case Stamp::TOUCHED_EARLIER_BUILD:
      mark.fileStamp = touchedEarlier;
      break;
    case Stamp::REPLACED:
      mark.fileStamp = before;
      break;
    case Stamp::NONE:
      break;
    }
    const bool replaced = c.stamp == Stamp::REPLACED || c.stamp == Stamp::TOUCHED_EARLIER_BUILD;
    Poco::File(folder).createDirectories();
    std::string error;
    ASSERT_TRUE(mark.Write(folder + "/left.draft", error)) << error;
    app->mDraftKeeper->FindLeftDrafts();
    ASSERT_EQ(app->mDraftKeeper->GetLeftDrafts().size(), 1u);

    app->LoadProject(path);
    const QVDocument *opened = app->GetCurrentDocument();
    ASSERT_EQ(opened->path, path);
    EXPECT_EQ(app->mHeldDocument == opened->GetSerial(), c.heldWhole);
    EXPECT_EQ(log.Contains("its file changed since the program last stopped while drawing it"),
              replaced);
    QVDraft next;
    ASSERT_TRUE(app->mDraftKeeper->Collect(*opened, *Editor(opened), next));
    EXPECT_EQ(next.recovered, !replaced)
        << "a second unclean end holds only the file that the first one held";
    app->ReleaseHolds();
    app->mDraftKeeper->WaitForWrites();
  }
}

// In a file changed since its marks were written, a held text the file
// still holds word for word is held wherever it now is (a pass added
// before it moves it), and the file's marks name it there; in the same file
// a mark holds only the place it names.
TEST_F(DraftKeeperGL, AHeldTextIsHeldWhereAChangedFileNowHoldsIt) {
  QVEditorShaderStageView *b = Editor(doc)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  b->ReplaceText(kEdited);
  app->EvaluateShaders();
  ASSERT_EQ(Source(doc, 1, v::ShaderStage::Fragment), kEdited);
  ASSERT_NE(Source(doc, 0, v::ShaderStage::Fragment), kEdited);
  const std::string path = home->Path() + "moved.qvproj";
  qvtest::WriteFile(path, QVLoader::WrapProjectXML(QVLoader::WriteDocumentXML(doc), "GL3"));
  const std::optional<QVDraft::FileStamp> now = QVDraft::StampOf(path);
  ASSERT_TRUE(now);
  QVDraft::FileStamp before = *now;
  before.size += 1;
  const struct {
    const char *what;
    bool changed;
    bool held;
  } cases[] = {
      {"the file changed since", true, true},
      {"the same file", false, false},
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = home->Path() + "drafts-moved-" + std::to_string(i++);
    app->mDraftKeeper = std::make_unique<QVDraftKeeper>(folder, app->mRendererName, "test",
                                                        v::Log::GetLogger("qv.Drafts"));
    // The mark names the text in the first pass, where the file held it
    // when the mark was written.
    QVDraft mark;
    mark.owner = v::native::GetCurrentProcessIdentity();
    mark.owner.pid += 1;
    mark.owner.startTicks = 1;
    mark.written = 1;
    mark.documentPath = path;
    mark.renderer = "GL3";
    mark.drawn = true;
    mark.fileDrawn = true;
    mark.ended = true;
    mark.fileStamp = c.changed ? before : *now;
    QVDraftHold hold;
    hold.pass = 0;
    hold.type = v::ShaderStage::Fragment;
    hold.renderer = "GL3";
    hold.digest = QVDraft::Digest(QVDraftKeeper::NormalText(kEdited));
    hold.good = QVDraftKeeper::NormalText(Source(doc, 0, v::ShaderStage::Fragment));
    mark.fileHolds = {hold};
    Poco::File(folder).createDirectories();
    std::string error;
    ASSERT_TRUE(mark.Write(folder + "/left.draft", error)) << error;
    app->mDraftKeeper->FindLeftDrafts();

    app->LoadProject(path);
    const QVDocument *opened = app->GetCurrentDocument();
    ASSERT_EQ(opened->path, path);
    EXPECT_NE(app->mHeldDocument, opened->GetSerial());
    const std::vector<QVDraftKeeper::Hold> holds = app->mDraftKeeper->GetHolds(*opened);
    QVDraft next;
    ASSERT_TRUE(app->mDraftKeeper->Collect(*opened, *Editor(opened), next));
    if (c.held) {
      ASSERT_EQ(holds.size(), 1u);
      EXPECT_EQ(holds[0].pass, 1u);
      EXPECT_EQ(holds[0].text, kEdited);
      EXPECT_EQ(Source(opened, 1, v::ShaderStage::Fragment, true), *hold.good)
          << "the good text drawn in its place";
      ASSERT_EQ(next.fileHolds.size(), 1u);
      EXPECT_EQ(next.fileHolds[0].pass, 1);
    } else {
      EXPECT_TRUE(holds.empty());
      EXPECT_TRUE(next.fileHolds.empty());
    }
    app->mDraftKeeper->WaitForWrites();
  }
}

// Put back after an unclean end, the document stays marked as such through
// what changes nothing it draws: a save, and an editor that loads a text
// (as a back-end switch makes each do) before an evaluation. An edit the
// evaluation runs takes the mark back; and a document closed and opened
// again in the same run is still the one that was put back.
TEST_F(DraftKeeperGL, APutBackDocumentStaysMarkedThroughASaveUntilAnEditRuns) {
  QVDocument *back = PutBack(Left(true));
  ASSERT_NE(back, nullptr);
  const auto marked = [&](const QVDocument &document) {
    QVDraft next;
    EXPECT_TRUE(app->mDraftKeeper->Collect(document, *Editor(&document), next));
    return next.recovered;
  };
  ASSERT_TRUE(marked(*back));

  QVEditorShaderStageView *b = Editor(back)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  b->LoadSource();
  b->SetModified(true);
  app->EvaluateShaders();
  EXPECT_TRUE(marked(*back)) << "a text loaded is no edit";

  const std::string path = home->Path() + "saved.qvproj";
  ASSERT_TRUE(app->SaveProject(path));
  EXPECT_TRUE(marked(*back)) << "a save is no edit";
  app->mDraftKeeper->WaitForWrites();
  const std::vector<QVDraft> mark = app->mDraftKeeper->FindDrafts(path);
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_TRUE(mark[0].recovered) << "the saved file's mark says so too";

  // Opened again over itself, and closed and opened again: the same
  // document.
  app->LoadProject(path);
  QVDocument *again = app->GetCurrentDocument();
  ASSERT_NE(again, back);
  EXPECT_TRUE(marked(*again)) << "opened over itself";
  const std::vector<QVDocument *> &documents = app->GetDocuments();
  app->RemoveDocument(static_cast<std::size_t>(
      std::find(documents.begin(), documents.end(), again) - documents.begin()));
  ASSERT_NE(app->GetCurrentDocument(), again);
  app->LoadProject(path);
  again = app->GetCurrentDocument();
  ASSERT_EQ(again->path, path);
  EXPECT_TRUE(marked(*again)) << "closed and opened again";

  QVEditorShaderStageView *edited = Editor(again)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(edited, nullptr);
  edited->ReplaceText(kEdited);
  EXPECT_TRUE(marked(*again)) << "not run yet";
  app->EvaluateShaders();
  EXPECT_FALSE(marked(*again)) << "the edit ran";
}

// A draft put back as an untitled copy (its file changed since) while it
// carries marks of that file: the marks stay that file's, and the draft's
// own file, which holds the unsaved work, goes only once the document's
// own draft holds that work on the disk. No moment leaves the work
// nowhere.
TEST_F(DraftKeeperGL, AChangedFilesDraftGoesOnlyOnceItsWorkIsOnTheDiskAgain) {
  QVEditorShaderStageView *b = Editor(doc)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  b->ReplaceText(kEdited);
  const std::string path = home->Path() + "changed.qvproj";
  qvtest::WriteFile(path, "a project changed since (test)");
  QVDraft left = Left(true);
  ASSERT_TRUE(left.project && left.project->find("edited in B") != std::string::npos);
  left.documentPath = path;
  left.fileStamp = QVDraft::StampOf(path);
  ASSERT_TRUE(left.fileStamp);
  left.fileStamp->size += 1; // the file changed after the draft was written
  left.fileDrawn = false;    // and its texts had not drawn
  left.file = home->Path() + "drafts/left.draft";
  std::string error;
  Poco::File(home->Path() + "drafts").createDirectories();
  ASSERT_TRUE(left.Write(left.file, error)) << error;

  const std::string folder = home->Path() + "drafts";
  // The document the draft was taken from keeps a draft of the same work:
  // it stands for the process that left the draft, and does not count.
  const std::string taken = app->mDraftKeeper->GetDraftFile(*doc);
  std::atomic<int> changes{0};
  std::atomic<int> bare{0};
  app->mDraftKeeper->SetBeforeChangeForTest([&](const std::string &file) {
    if (file != left.file)
      return;
    ++changes;
    bool elsewhere = false;
    for (const std::string &other : QVDraft::List(folder)) {
      QVDraft draft;
      std::string ignored;
      elsewhere = elsewhere ||
                  (other != left.file && other != taken &&
                   QVDraft::Read(other, draft, ignored) == QVDraft::ReadResult::OK &&
                   draft.project && draft.project->find("edited in B") != std::string::npos);
    }
    if (!elsewhere)
      ++bare;
  });
  QVDocument *back = PutBack(left);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->path.empty()) << "an untitled copy";
  app->mDraftKeeper->WaitForWrites();
  app->mDraftKeeper->SetBeforeChangeForTest(nullptr);
  EXPECT_GE(changes.load(), 1);
  EXPECT_EQ(bare.load(), 0) << "the draft holding the work was changed before its work was "
                               "elsewhere on the disk";
  EXPECT_FALSE(Poco::File(left.file).exists());
  // The file's marks stay, in a mark of its own.
  const std::vector<QVDraft> marks = app->mDraftKeeper->FindDrafts(path);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_FALSE(marks[0].project);
  EXPECT_FALSE(marks[0].fileDrawn);
}

// "Don't Save" at a quit during a run of slow frames: the texts that drew
// during the run are what ran slow. Where each run drew a text of the
// dropped work, the file as saved opens and draws, and only that text is
// held; where the run drew the file's texts alone (the edit was of a stage
// that never drew, or of a setting), the file opens held as after any quit
// during a run, its mark naming every text of the run. An edit that never
// drew is never held for running slow.
TEST_F(DraftKeeperGL, DontSaveDuringSlowFramesHoldsWhatTheRunDrew) {
  QVEditorShaderStageView *b = Editor(doc)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  b->ReplaceText(kEdited);
  app->EvaluateShaders();
  const std::string saved = QVLoader::WrapProjectXML(QVLoader::WriteDocumentXML(doc), "GL3");
  const std::string slowFileText =
      QVDraft::Digest(QVDraftKeeper::NormalText(Source(doc, 1, v::ShaderStage::Fragment)));
  const std::string edit = std::string(kEdited) + "// an edit of the test\n";
  const std::string editDigest = QVDraft::Digest(QVDraftKeeper::NormalText(edit));
  enum class Edit { OTHER_STAGE_UNRUN, SETTING, SLOW_STAGE_RUN };
  const struct {
    const char *what;
    Edit edit;
    bool heldWhole;
  } cases[] = {
      {"another stage edited, never drawn", Edit::OTHER_STAGE_UNRUN, true},
      {"a setting edited", Edit::SETTING, true},
      {"the slow stage edited and drawn", Edit::SLOW_STAGE_RUN, false},
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = home->Path() + "dropped-" + std::to_string(i) + ".qvproj";
    const std::string folder = home->Path() + "drafts-dropped-" + std::to_string(i++);
    qvtest::WriteFile(path, saved);
    NewKeeper(folder);
    app->LoadProject(path);
    QVDocument *opened = app->GetCurrentDocument();
    ASSERT_EQ(opened->path, path);
    QVEditorDocumentView *editor = Editor(opened);
    app->mDraftKeeper->WaitForWrites();
    DrawFrames(*opened, QVDraftKeeper::kFramesToDraw + 1, 10);
    switch (c.edit) {
    case Edit::OTHER_STAGE_UNRUN:
      editor->GetStageView(0, v::ShaderStage::Vertex)->ReplaceText(edit);
      break;
    case Edit::SETTING:
      opened->GetPasses()[0]->SetName("A, renamed");
      app->mDraftKeeper->Check(*opened, *editor, true, 0.0);
      break;
    case Edit::SLOW_STAGE_RUN: {
      QVEditorShaderStageView *view = editor->GetStageView(1, v::ShaderStage::Fragment);
      view->ReplaceText(edit);
      app->EvaluateShaders();
      ASSERT_EQ(Source(opened, 1, v::ShaderStage::Fragment), edit);
      break;
    }
    }
    // What draws now draws whole frames, then frames over the limit.
    DrawFrames(*opened, QVDraftKeeper::kFramesToDraw + 1, 10);
    DrawFrames(*opened, 2, QVDraftWriter::kStallMilliseconds + 1000);
    ASSERT_TRUE(app->mDraftKeeper->GetWriterForTest().RunOn(opened->GetSerial()));
    app->mDraftKeeper->Dropped(*opened, *editor);
    app->mDraftKeeper->Exit({{opened, editor}});

    const std::vector<QVDraft> marks = DraftsOf(folder, path);
    ASSERT_EQ(marks.size(), 1u);
    const QVDraft &mark = marks[0];
    EXPECT_FALSE(mark.project) << "the changes were dropped";
    EXPECT_TRUE(mark.ended);
    EXPECT_EQ(mark.stalled, c.heldWhole);
    std::vector<std::string> slow;
    for (const QVDraftHold &hold : mark.fileHolds) {
      EXPECT_TRUE(hold.slow);
      EXPECT_FALSE(hold.good);
      slow.push_back(hold.digest);
    }
    std::vector<std::string> ran;
    for (const QVDraftHold &text : mark.runTexts)
      ran.push_back(text.digest);
    if (c.heldWhole) {
      EXPECT_TRUE(slow.empty()) << "no text of the dropped work drew";
      EXPECT_THAT(ran, ::testing::Contains(slowFileText)) << "the file's text that ran slow";
      EXPECT_THAT(ran, ::testing::Not(::testing::Contains(editDigest)))
          << "an edit that never drew did not run slow";
      EXPECT_EQ(ran.size(), DrawnTexts(opened).size()) << "every text of the run";
    } else {
      EXPECT_THAT(slow, ::testing::ElementsAre(editDigest)) << "only the dropped text";
      EXPECT_TRUE(ran.empty()) << "the file is not marked for the run";
    }

    // The next start of the file.
    const std::string next = folder + "-next";
    ASSERT_NO_FATAL_FAILURE(LeaveAsAnotherProcess(mark, next));
    NewKeeper(next);
    app->mDraftKeeper->FindLeftDrafts();
    app->LoadProject(path);
    const QVDocument *again = app->GetCurrentDocument();
    ASSERT_EQ(again->path, path);
    EXPECT_EQ(app->mHeldDocument == again->GetSerial(), c.heldWhole);
    if (c.heldWhole) {
      EXPECT_EQ(app->mDraftKeeper->GetReason(*again), QVDraftKeeper::Reason::SLOW);
    }
    app->ReleaseHolds();
    app->mDraftKeeper->WaitForWrites();
  }
}

// A whole-document mark of a run of slow frames (killed during a frame that
// never ended) names the texts that drew during the run. The file as it
// was opens held, those texts named in its marks from then on; so does a
// file changed outside its texts since (its author), which still holds
// each of them word for word. One whose stalling text changed no longer
// draws what ran slow, and opens as it is; so does a changed file with a
// mark of an earlier build, which names no texts.
TEST_F(DraftKeeperGL, AStallMarkHoldsTheTextsOfItsRunThatAChangedFileStillHolds) {
  QVEditorShaderStageView *b = Editor(doc)->GetStageView(1, v::ShaderStage::Fragment);
  ASSERT_NE(b, nullptr);
  b->ReplaceText(kEdited);
  app->EvaluateShaders();
  ASSERT_EQ(Source(doc, 1, v::ShaderStage::Fragment, true), kEdited);
  const std::string marked = QVLoader::WrapProjectXML(QVLoader::WriteDocumentXML(doc), "GL3");
  const std::vector<QVDraftHold> ran = DrawnTexts(doc);
  doc->author = "someone else";
  const std::string authorChanged =
      QVLoader::WrapProjectXML(QVLoader::WriteDocumentXML(doc), "GL3");
  ASSERT_NE(authorChanged, marked);
  std::string textChanged = marked;
  const std::size_t at = textChanged.find("edited in B");
  ASSERT_NE(at, std::string::npos);
  textChanged.insert(at, "changed and ");

  enum class File { SAME, AUTHOR_CHANGED, STALLING_TEXT_CHANGED };
  const struct {
    const char *what;
    File file;
    bool namesTexts;
    bool held;
  } cases[] = {
      {"the same file", File::SAME, true, true},
      {"its author changed", File::AUTHOR_CHANGED, true, true},
      {"its stalling text changed", File::STALLING_TEXT_CHANGED, true, false},
      {"its author changed, a mark of an earlier build", File::AUTHOR_CHANGED, false, false},
  };
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    const std::string path = home->Path() + "stalled-" + std::to_string(i) + ".qvproj";
    const std::string folder = home->Path() + "drafts-stalled-" + std::to_string(i++);
    qvtest::WriteFile(path, marked);
    QVDraft mark;
    mark.written = 1;
    mark.documentPath = path;
    mark.fileStamp = QVDraft::StampOf(path);
    ASSERT_TRUE(mark.fileStamp);
    mark.renderer = "GL3";
    mark.drawn = true;
    mark.fileDrawn = true;
    mark.stalled = true;
    if (c.namesTexts)
      mark.runTexts = ran;
    ASSERT_NO_FATAL_FAILURE(LeaveAsAnotherProcess(mark, folder));
    if (c.file != File::SAME) {
      // Rewritten a minute later, as a checkout does.
      qvtest::WriteFile(path, c.file == File::AUTHOR_CHANGED ? authorChanged : textChanged);
      ASSERT_EQ(QVDraft::SameFileAt(path, *mark.fileStamp), false);
    }
    NewKeeper(folder);
    app->mDraftKeeper->FindLeftDrafts();
    app->LoadProject(path);
    const QVDocument *opened = app->GetCurrentDocument();
    ASSERT_EQ(opened->path, path);
    EXPECT_EQ(app->mHeldDocument == opened->GetSerial(), c.held);
    EXPECT_EQ(log.Contains("opens as it is"), !c.held);
    const std::vector<QVDraftKeeper::Hold> holds = app->mDraftKeeper->GetHolds(*opened);
    const auto held = [&](std::size_t pass, std::int32_t type) {
      return std::any_of(holds.begin(), holds.end(), [&](const QVDraftKeeper::Hold &hold) {
        return hold.pass == pass && hold.type == type;
      });
    };
    EXPECT_EQ(held(1, v::ShaderStage::Fragment), c.held) << "the stalling text";
    EXPECT_EQ(holds.size(), c.held ? ran.size() : 0u);
    // The marks of the file name the held texts from now on.
    QVDraft next;
    ASSERT_TRUE(app->mDraftKeeper->Collect(*opened, *Editor(opened), next));
    EXPECT_EQ(next.fileHolds.size(), holds.size());
    app->ReleaseHolds();
    app->mDraftKeeper->WaitForWrites();
  }
}

// Selecting another stage's tab during a run of slow frames changes nothing
// that draws: the run goes on and no draft is written, the document's
// unsaved work among it. A change of a setting starts what draws afresh.
TEST_F(DraftKeeperGL, ATabSelectedDuringARunOfSlowFramesLeavesTheRunAndWritesNothing) {
  const struct {
    const char *what;
    std::function<void(QVPass &)> change;
    bool runGoesOn;
  } cases[] = {
      {"the vertex stage's tab",
       [](QVPass &pass) { pass.SelectShaderStage(v::ShaderStage::Vertex); }, true},
      {"the fragment stage's tab",
       [](QVPass &pass) { pass.SelectShaderStage(v::ShaderStage::Fragment); }, true},
      {"a pass renamed", [](QVPass &pass) { pass.SetName(pass.GetName() + "'"); }, false},
  };
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    NewKeeper(home->Path() + "drafts-tab-" + std::to_string(i++));
    QVDraftKeeper &keeper = *app->mDraftKeeper;
    QVEditorDocumentView &editor = *Editor(doc);
    keeper.Open(*doc, editor, false);
    // Unsaved work: a write would be of the whole project.
    editor.GetStageView(0, v::ShaderStage::Fragment)->ReplaceText(kEdited);
    app->EvaluateShaders();
    keeper.Check(*doc, editor, true, 0.0);
    DrawFrames(*doc, QVDraftKeeper::kFramesToDraw + 1, 10);
    DrawFrames(*doc, 2, QVDraftWriter::kStallMilliseconds + 1000);
    QVDraftWriter &writer = keeper.GetWriterForTest();
    ASSERT_TRUE(writer.RunOn(doc->GetSerial()));
    // What drew is written with the look after it.
    keeper.Check(*doc, editor, false, QVDraftKeeper::kCheckInterval);
    keeper.WaitForWrites();
    const std::uint64_t writes = writer.GetWriteCount();
    log.Clear();

    c.change(*doc->GetPasses()[0]);
    // The input's look, and the look a second later (the keeper's clock).
    keeper.Check(*doc, editor, true, QVDraftKeeper::kCheckInterval * 2);
    DrawFrames(*doc, 1, QVDraftWriter::kStallMilliseconds + 1000);
    keeper.Check(*doc, editor, false, QVDraftKeeper::kCheckInterval * 3);
    DrawFrames(*doc, 1, QVDraftWriter::kStallMilliseconds + 1000);
    keeper.WaitForWrites();
    EXPECT_EQ(writer.RunOn(doc->GetSerial()), c.runGoesOn);
    EXPECT_EQ(log.Contains("the run of slow frames ended"), !c.runGoesOn);
    if (c.runGoesOn) {
      EXPECT_EQ(writer.GetWriteCount(), writes);
    } else {
      EXPECT_GT(writer.GetWriteCount(), writes);
    }
  }
}

} // namespace
