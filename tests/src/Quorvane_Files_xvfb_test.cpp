// Opening files and the XML export, driven without a window: the extension
// classes, what OnFile does with each kind of request, where a new image
// parameter goes, and the export text read back as a project.

#include "Quorvane.h"
#include "QVCommentsDialogNotification.h"

#include "QVComputePass.h"
#include "QVExportImageNotification.h"
#include "QVFileNotification.h"
#include "QVLoader.h"
#include "QVParameterTexture2D.h"
#include "QVRecorderIMG.h"
#include "QVRenderPass.h"
#include "QVRenderer.h"
#include "QVRenderTestSupport.h"
#include "QVUtil.h"

#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <Poco/File.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

TEST(FileClasses, ExtensionsAreComparedInLowerCase) {
  const struct {
    const char *path;
    const char *type;
  } cases[] = {
      {"SCENE.QVPROJ", "Project"},   {"a/b.xml", "Project"},
      {"shot.PNG", "Image"},         {"x.Jpeg", "Image"},
      {"clip.mp4", "Video"},         {"red.frag", "Text"},
      {"notes.TXT", "Text"},         {"song.Mp3", "Audio"},
      {"model.x", "Mesh"},           {"scene.gltf", "Mesh"},
      {"toy.json", "Shadertoy JSON"}, {"README", "Unknown"},
      {"dir.frag/README", "Unknown"}, {"archive.tar.gz", "Unknown"},
      {"trailing.", "Unknown"},      {"", "Unknown"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Quorvane::GetFileClass(c.path), c.type) << c.path;
}

// Message boxes recorded instead of shown.
using RecordedBoxes = modeltest::QuietDialogs;

// Only a regular file of at most 4 MiB whose bytes are text goes into a
// code editor, with line feeds for line endings.
TEST(EditorText, OnlyTextFilesOfEditorSizeAreReadWithLineFeeds) {
  qvtest::TempHome home;
  const std::string exact(Quorvane::kMaxEditorTextBytes, 'a');
  const struct {
    const char *name;
    std::string bytes;
    bool read;
    std::string text; // what the editor gets
  } cases[] = {
      {"shader.frag", "void main() {}\n", true, "void main() {}\n"},
      {"utf8.frag", "// \xE2\x9C\x93\n", true, "// \xE2\x9C\x93\n"},
      {"crlf.frag", "a\r\nb\r\n", true, "a\nb\n"},
      {"cr.frag", "a\rb\r\r\nc", true, "a\nb\n\nc"},
      {"limit.frag", exact, true, exact},
      {"large.frag", exact + "a", false, ""},
      {"nul.frag", std::string("a\0b", 3), false, ""},
      {"latin1.frag", "// caf\xE9\n", false, ""},
  };
  for (const auto &c : cases) {
    qvtest::WriteFile(home.Path() + c.name, c.bytes);
    std::string text, error;
    EXPECT_EQ(Quorvane::ReadEditorText(home.Path() + c.name, text, error), c.read) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(error.empty(), c.read) << c.name << ": " << error;
  }
  std::string text, error;
  EXPECT_FALSE(Quorvane::ReadEditorText(home.Path(), text, error)) << "a folder";
  EXPECT_FALSE(Quorvane::ReadEditorText(home.Path() + "absent.frag", text, error));
}

// A short mono 16-bit PCM wave file: what the audio player reads.
std::string Wave() {
  const auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const std::uint32_t samples = 800;
  const std::uint32_t data = samples * 2;
  return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) +
         le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) +
         std::string(data, '\0');
}

class Files : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    previous = v::Platform::SetDialogProvider(&dialogs);
    document = QVDocument::CreateDefault();
    app->AddDocument(document);
  }
  void TearDown() override {
    v::Platform::SetDialogProvider(previous);
    rendertest::RenderModelTest::TearDown();
  }

  QVDocument *document = nullptr; // owned by the application
  RecordedBoxes dialogs;
  v::Platform::DialogProvider *previous = nullptr;
  qvtest::TempHome home;
};

// The head and tail of the export are fixed; between them the document XML
// the project file holds, which the loader reads back as the same document.
TEST_F(Files, ExportTextReadsBackAsTheSameDocument) {
  document->AddComputePass()->SetName("Particles");
  const std::string id = document->GetPass(0)->GetShaderStage(4)->GetShaderId();
  v::Resources::GetInstance().SetShaderSource(id, "void main() { /* exported */ }", "FAKE");
  const std::string xml = QVLoader::WriteDocumentXML(document);
  const std::string text = Quorvane::ExportText(xml, "GL3");
  EXPECT_THAT(text, StartsWith("<?xml version='1.0' encoding='UTF-8'?>\n<qvxml v='21' a='GL3'>\n"));
  EXPECT_THAT(text, EndsWith("\n</qvxml>\n"));
  EXPECT_EQ(text.size(), std::string("<?xml version='1.0' encoding='UTF-8'?>\n"
                                     "<qvxml v='21' a='GL3'>\n\n</qvxml>\n")
                                 .size() +
                             xml.size());

  const std::string path = home.Path() + "export.xml";
  app->mRendererName = "FAKE";
  ASSERT_TRUE(app->ExportProject(path));
  EXPECT_EQ(qvtest::ReadFile(path),
            Quorvane::ExportText(QVLoader::WriteDocumentXML(document), "FAKE"));
  EXPECT_TRUE(document->path.empty()) << "the export keeps the document's path";
  std::vector<QVDocument *> loaded = QVLoader::Load(path);
  ASSERT_EQ(loaded.size(), 1u);
  std::unique_ptr<QVDocument> back(loaded.front());
  ASSERT_EQ(back->GetPasses().size(), document->GetPasses().size());
  for (std::size_t p = 0; p < back->GetPasses().size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(back->GetPass(p)->GetType(), document->GetPass(p)->GetType());
    EXPECT_EQ(back->GetPass(p)->GetName(), document->GetPass(p)->GetName());
    for (std::size_t s = 0; s < v::ShaderStage::kCount; ++s) {
      const QVShaderStage *mine = document->GetPass(p)->GetShaderStage(s);
      const QVShaderStage *theirs = back->GetPass(p)->GetShaderStage(s);
      ASSERT_EQ(mine == nullptr, theirs == nullptr) << s;
      if (mine == nullptr)
        continue;
      EXPECT_EQ(v::Resources::GetInstance().GetShaderSource(theirs->GetShaderId(), "FAKE"),
                v::Resources::GetInstance().GetShaderSource(mine->GetShaderId(), "FAKE"))
          << s;
    }
  }
  EXPECT_EQ(QVLoader::WriteDocumentXML(back.get()), xml);
}

// Each image-export request flips the recording: two in a row start and
// stop one recording.
TEST_F(Files, ImageExportRequestsStartAndStopTheRecording) {
  app->mRenderer = std::make_unique<QVRenderer>();
  QVRecorderIMG recorder({}, home.Path());
  recorder.settings["fmt"] = 0;
  recorder.settings["max"] = 100;
  app->mRenderer->SetRecorder(&recorder);
  QVExportImageNotification request;
  app->OnExportImage(&request);
  EXPECT_TRUE(app->mRenderer->IsRecording());
  app->OnExportImage(&request);
  EXPECT_FALSE(app->mRenderer->IsRecording());
  app->mRenderer->SetRecorder(nullptr);
  app->mRenderer.reset();
}

// While nothing renders the picture waits for the next frame: the request
// says so instead of leaving the user with no file and no word.
TEST_F(Files, AnImageExportWhileNothingRendersSaysWhyNoFileComes) {
  struct Case {
    const char *name;
    bool documentEnabled;
    bool renderingEnabled;
    const char *expected; // none: nothing said
  };
  const Case cases[] = {
      {"rendering", true, true, nullptr},
      {"project switched off", false, true, "the project is switched off"},
      {"rendering switched off", true, false, "rendering is switched off"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    app->mRenderer = std::make_unique<QVRenderer>();
    QVRecorderIMG recorder({}, home.Path());
    recorder.settings["max"] = 1;
    app->mRenderer->SetRecorder(&recorder);
    document->SetEnabled(c.documentEnabled);
    app->mRenderingEnabled = c.renderingEnabled;
    qvtest::LogCapture::Get().Clear();
    QVExportImageNotification request;
    app->OnExportImage(&request);
    EXPECT_TRUE(app->mRenderer->IsRecording());
    bool said = false;
    for (const std::string &line : qvtest::LogCapture::Get().Lines())
      said = said || line.find("is switched off") != std::string::npos;
    if (c.expected != nullptr) {
      EXPECT_TRUE(qvtest::LogCapture::Get().Contains(c.expected));
    } else {
      EXPECT_FALSE(said);
    }
    // The second request cancels the picture that never came.
    app->OnExportImage(&request);
    EXPECT_FALSE(app->mRenderer->IsRecording());
    app->mRenderer->SetRecorder(nullptr);
    app->mRenderer.reset();
  }
  document->SetEnabled(true);
  app->mRenderingEnabled = true;
}

TEST_F(Files, AFailedExportLeavesNoFile) {
  const std::string path = home.Path() + "missing/export.xml";
  EXPECT_FALSE(app->ExportProject(path));
  EXPECT_FALSE(Poco::File(home.Path() + "missing").exists());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_THAT(dialogs.boxes[0], ::testing::HasSubstr(path));
  // An earlier export stays as it was when the next one cannot replace it.
  const std::string earlier = home.Path() + "kept.xml";
  qvtest::WriteFile(earlier, "earlier");
  Poco::File(earlier).setReadOnly(true);
  EXPECT_FALSE(app->ExportProject(earlier));
  EXPECT_EQ(qvtest::ReadFile(earlier), "earlier");
}

TEST_F(Files, SaveRequestsGoToTheirSaver) {
  // fileType 1 with "export_xml": the export; fileType 2: the project.
  QVFileNotification exportRequest(2, home.Path() + "e.xml", 1);
  exportRequest.GetValues().SetBool("export_xml", true);
  app->OnFile(&exportRequest);
  EXPECT_THAT(qvtest::ReadFile(home.Path() + "e.xml"), StartsWith("<?xml"));
  QVFileNotification project(2, home.Path() + "p.qvproj", 2);
  app->OnFile(&project);
  EXPECT_EQ(document->path, home.Path() + "p.qvproj");
  EXPECT_EQ(qvtest::ReadFile(home.Path() + "p.qvproj").substr(0, 1), "x");
  // A plain file notification is not the application's.
  v::FileNotification plain(2, home.Path() + "plain.qvproj");
  app->OnFile(&plain);
  EXPECT_FALSE(Poco::File(home.Path() + "plain.qvproj").exists());
}

// A new image parameter goes into the list the Dialbay panel's tab names.
TEST_F(Files, AnOpenedImageBecomesAParameterOfTheTabsList) {
  const std::string image = home.Path() + "shot.PNG";
  qvtest::WriteFile(image, "not really an image");
  QVPass *pass = document->GetSelectedPass();
  QVShaderStage *stage = pass->GetShaderStage(pass->GetSelectedShaderStage());
  ASSERT_NE(stage, nullptr);
  const std::size_t inDocument = document->GetParameters().size();
  const std::size_t inPass = pass->GetParameters().size();
  const std::size_t inStage = stage->GetParameters().size();
  for (int tab : {0, 1, 2}) {
    app->SetSelectedDialbayPanelIndex(tab);
    app->OpenFile(image);
  }
  ASSERT_EQ(document->GetParameters().size(), inDocument + 1);
  ASSERT_EQ(pass->GetParameters().size(), inPass + 1);
  ASSERT_EQ(stage->GetParameters().size(), inStage + 1);
  auto *parameter = dynamic_cast<QVParameterTexture2D *>(stage->GetParameters().back());
  ASSERT_NE(parameter, nullptr);
  EXPECT_EQ(parameter->GetKind(), 37);
  EXPECT_EQ(parameter->GetFilePath(), image);
  auto *texture = dynamic_cast<v::Texture2D *>(parameter->GetUniform()->GetTexture());
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture->GetResource(), nullptr);
  EXPECT_EQ(texture->GetResource()->GetFlags() & 52u, 52u);
}

// The target of an image request is named by its id and found in the
// current document; an unknown id, or none, does nothing.
TEST_F(Files, AnImageRequestReachesOnlyAParameterOfTheCurrentDocument) {
  const std::string image = home.Path() + "tex.png";
  qvtest::WriteFile(image, "x");
  app->OpenFile(image);
  auto *parameter = dynamic_cast<QVParameterTexture2D *>(document->GetParameters().back());
  ASSERT_NE(parameter, nullptr);
  const std::string other = home.Path() + "other.png";
  qvtest::WriteFile(other, "y");
  const std::size_t count = document->GetParameters().size();
  for (const std::string &id : {std::string("0000000000000001"), std::string("")}) {
    QVFileNotification request(0, other, 3);
    if (!id.empty())
      request.GetValues()["parameter"] = id;
    app->OnFile(&request);
  }
  EXPECT_EQ(parameter->GetFilePath(), image);
  EXPECT_EQ(document->GetParameters().size(), count);
  QVFileNotification request(0, other, 3);
  request.GetValues()["parameter"] = QVMakeObjectId(parameter);
  app->OnFile(&request);
  EXPECT_EQ(parameter->GetFilePath(), other);
}

// A link request names the selected stage's file; only a shader text
// request does.
TEST_F(Files, ALinkRequestGivesTheSelectedStageItsFile) {
  QVPass *pass = document->GetSelectedPass();
  const int stage = static_cast<int>(pass->GetSelectedShaderStage());
  for (int type : {3, 1}) {
    QVFileNotification request(0, home.Path() + "type" + std::to_string(type) + ".frag", type);
    request.GetValues().SetBool("file_watch", true);
    app->OnFile(&request);
  }
  EXPECT_EQ(pass->GetShaderStageFilePath(stage), home.Path() + "type1.frag");
  EXPECT_FALSE(pass->IsShaderStageFileWatched(stage)) << "an unlinked stage only takes the path";
}

TEST_F(Files, MeshAudioAndUnknownFiles) {
  auto *render = static_cast<QVRenderPass *>(document->GetSelectedPass());
  app->OpenFile(home.Path() + "model.x");
  EXPECT_EQ(render->GetPrimitivePath(), home.Path() + "model.x");
  EXPECT_EQ(render->GetPrimitiveIndex(), 5);
  // A compute pass has no mesh.
  QVPass *compute = document->AddComputePass();
  document->SelectPass(compute);
  const std::string before = QVLoader::WriteDocumentXML(document);
  app->OpenFile(home.Path() + "other.obj");
  app->OpenFile(home.Path() + "README");
  EXPECT_EQ(QVLoader::WriteDocumentXML(document), before);
  qvtest::WriteFile(home.Path() + "song.WAV", Wave());
  app->OpenFile(home.Path() + "song.WAV");
  EXPECT_EQ(document->GetAudioFilePath(), home.Path() + "song.WAV");
  EXPECT_TRUE(dialogs.boxes.empty());
}

// A file chosen for the audio player is checked when it is chosen: one the
// player cannot read is refused with an error naming it, and the player
// keeps the file it had; whatever its name, the file is the player's
// (a text file is not opened as shader text) and nothing else changes.
TEST_F(Files, AnAudioFileThePlayerCannotReadIsRefusedWhenChosen) {
  const std::string good = home.Path() + "loop.wav";
  qvtest::WriteFile(good, Wave());
  QVFileNotification first(0, good, QVUtil::FILE_AUDIO);
  app->OnFile(&first);
  ASSERT_EQ(document->GetAudioFilePath(), good);
  const std::string before = QVLoader::WriteDocumentXML(document);

  qvtest::WriteFile(home.Path() + "notes.txt", "void main() {}\n");
  qvtest::WriteFile(home.Path() + "fake.wav", "RIFF, but no wave in it");
  const struct {
    const char *name;
    const char *reason;
  } cases[] = {
      {"notes.txt", "not an audio file of a known format"},
      {"fake.wav", "not an audio file of a known format"},
      {"absent.ogg", "does not exist or cannot be read"},
      {"", "does not exist or cannot be read"}, // the home folder itself
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home.Path() + c.name;
    dialogs.boxes.clear();
    qvtest::LogCapture::Get().Clear();
    QVFileNotification chosen(0, path, QVUtil::FILE_AUDIO);
    app->OnFile(&chosen);
    EXPECT_EQ(document->GetAudioFilePath(), good);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_THAT(dialogs.boxes[0], ::testing::HasSubstr(path));
    EXPECT_THAT(dialogs.boxes[0], ::testing::HasSubstr(c.reason));
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("OpenFile: audio file '" + path +
                                                   "' not taken: " + c.reason));
  }
  // Dropped or opened by name, a broken audio file is refused the same way.
  dialogs.boxes.clear();
  app->OpenFile(home.Path() + "fake.wav");
  EXPECT_EQ(document->GetAudioFilePath(), good);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(QVLoader::WriteDocumentXML(document), before) << "nothing else changed";
}

TEST_F(Files, AnUnreadableProjectChangesNothing) {
  qvtest::WriteFile(home.Path() + "broken.qvproj", "no project");
  app->OpenFile(home.Path() + "broken.qvproj");
  app->LoadProject(home.Path() + "absent.qvproj");
  ASSERT_EQ(app->GetDocuments().size(), 1u);
  EXPECT_EQ(app->GetCurrentDocument(), document);
}

// A project replaces the document and takes the file's path, except the
// automatic save file, whose document stays untitled.
TEST_F(Files, AProjectReplacesTheDocument) {
  document->author = "saved";
  ASSERT_TRUE(QVLoader::Save(document, home.Path() + "demo.qvproj"));
  ASSERT_TRUE(QVLoader::Save(document, home.Path() + "autosave.qvproj"));
  for (const char *name : {"demo.qvproj", "autosave.qvproj"}) {
    SCOPED_TRACE(name);
    QVDocument *old = app->GetCurrentDocument();
    QVFileNotification open(0, home.Path() + name, 0);
    app->OnFile(&open);
    ASSERT_EQ(app->GetDocuments().size(), 1u);
    QVDocument *opened = app->GetCurrentDocument();
    EXPECT_NE(opened, old);
    EXPECT_EQ(opened->author, "saved");
    EXPECT_EQ(opened->path, std::string(name) == "demo.qvproj" ? home.Path() + name : "");
    EXPECT_FALSE(opened->IsModified());
    DeliverEvents();
  }
}

// Counts the comment requests of the application's own queue.
struct CommentRequests {
  void On(QVCommentsDialogNotification *) { ++count; }
  int count = 0;
};

// A loaded project with an author or a comment asks for its comments
// dialog, unless "general.comments.show" is off, empty or absent.
TEST_F(Files, AProjectWithCommentsAsksForTheCommentsDialog) {
  const struct {
    const char *author;
    const char *comment;
    const char *show; // the stored preference text; null: absent
    int requests;
  } cases[] = {
      {"me", "", "true", 1},  {"", "a note", "true", 1}, {"me", "a note", "true", 1},
      {"", "", "true", 0},    {"me", "a note", "false", 0}, {"me", "", "", 0},
      {"me", "", nullptr, 0},
  };
  v::Config &config = app->GetConfig();
  v::NotificationQueue &queue = app->GetNotificationQueue();
  CommentRequests requests;
  const v::NotificationHandler<CommentRequests, QVCommentsDialogNotification> handler(
      &requests, &CommentRequests::On);
  queue.AddObserver(handler);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.author) + "/" + c.comment + "/" + (c.show ? c.show : "absent"));
    QVDocument *saved = QVDocument::CreateDefault();
    saved->author = c.author;
    saved->comment = c.comment;
    const std::string path = home.Path() + "commented.qvproj";
    ASSERT_TRUE(QVLoader::Save(saved, path));
    delete saved;
    if (c.show != nullptr)
      config.SetString(v::Pref::GeneralCommentsShow, c.show);
    else
      config.Remove(v::Pref::GeneralCommentsShow);
    requests.count = 0;
    app->LoadProject(path);
    queue.Dispatch();
    EXPECT_EQ(requests.count, c.requests);
    EXPECT_EQ(app->GetCurrentDocument()->author, c.author);
    DeliverEvents();
  }
  queue.RemoveObserver(handler);
}

} // namespace
