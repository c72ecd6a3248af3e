// Opening files: every file request and dialog answer arrives as a
// QVFileNotification on the application's own queue and is routed by
// OnFile; OpenFile decides by the extension what a file does to the open
// document.
#include "Quorvane.h"

#include "QVCommentsDialogNotification.h"
#include "QVDocument.h"
#include "QVDraft.h"
#include "QVDraftKeeper.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVFileNotification.h"
#include "QVLoader.h"
#include "QVParameter.h"
#include "QVParameterAVPlayer.h"
#include "QVParameterFactory.h"
#include "QVParameterTexture2D.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVShaderStage.h"
#include "QVUtil.h"

#include "v/native/v_FileAccess_LINUX.h"
#include "v/v_Audio.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_Text.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <utf8.h>

#include <array>
#include <utility>

namespace {

// Flags a texture opened as an image parameter carries for the render
// back-ends.
constexpr std::uint32_t kOpenedImageFlags = 4u | 16u | 32u;

// The extension after the last "." of the file name, ASCII letters in lower
// case; empty without one.
std::string Extension(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return {};
  std::string extension = name.substr(dot + 1);
  for (char &c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// The parameter of the document (its own list, its passes' and their
// stages') whose id is the given one; none when no parameter has it.
QVParameter *FindParameter(const QVDocument *document, const std::string &id) {
  if (document == nullptr || id.empty())
    return nullptr;
  const auto find = [&id](const std::vector<QVParameter *> &list) -> QVParameter * {
    for (QVParameter *parameter : list)
      if (QVMakeObjectId(parameter) == id)
        return parameter;
    return nullptr;
  };
  if (QVParameter *found = find(document->GetParameters()))
    return found;
  for (const QVPass *pass : document->GetPasses()) {
    if (QVParameter *found = find(pass->GetParameters()))
      return found;
    for (int type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (stage == nullptr)
        continue;
      if (QVParameter *found = find(stage->GetParameters()))
        return found;
    }
  }
  return nullptr;
}

// Gives the parameter the image at the path as its texture, the way the
// project reader does for a texture parameter, so the path is saved with
// it. An unreadable image gets the resource manager's placeholder.
void GiveImage(QVParameter *parameter, const std::string &path) {
  v::Texture2D *texture = v::Resources::GetInstance().GetTexture2D(path);
  if (texture == nullptr)
    return;
  if (v::TextureResource *resource = texture->GetResource())
    resource->SetFlags(resource->GetFlags() | kOpenedImageFlags);
  if (auto *image = dynamic_cast<QVParameterTexture2D *>(parameter)) {
    image->AdoptFileTexture(texture, path);
  } else {
    parameter->SetTexture(texture, 0);
    delete texture;
  }
}

} // namespace

std::string Quorvane::GetFileClass(const std::string &path) {
  static const std::array<std::pair<const char *, std::vector<std::string>>, 7> kClasses = {{
      {"Project", {"qvproj", "xml"}},
      {"Shadertoy JSON", {"json"}},
      {"Image", {"jpg", "jpeg", "png", "tga", "bmp", "psd", "gif", "hdr", "pic"}},
      {"Video", {"avi", "m4v", "mov", "mpg", "mpeg", "mp4"}},
      {"Text",
       {"txt", "glsl", "fs", "fsh", "fragment", "frag", "vs", "vsh", "vertex", "vert"}},
      {"Audio", {"wav", "aif", "aiff", "flac", "ogg", "mp3"}},
      {"Mesh", {"obj", "fbx", "dae", "gltf", "glb", "ply", "x"}},
  }};
  const std::string extension = Extension(path);
  for (const auto &[name, extensions] : kClasses)
    for (const std::string &candidate : extensions)
      if (candidate == extension)
        return name;
  return "Unknown";
}

void Quorvane::OnFile(v::FileNotification *notification) {
  const auto *file = dynamic_cast<QVFileNotification *>(notification);
  if (file == nullptr)
    return;
  const int kind = file->GetKind();
  const int fileType = file->GetFileType();
  const std::string path = file->GetPath();
  const v::VarMap &options = file->GetValues();

  if (path.empty()) {
    poco_debug(mLogger, "OnFileNotification: CANCEL");
    if (mPendingAction != 0)
      CancelPendingAction();
    return;
  }
  const auto option = [&options](const char *key) {
    try {
      return options.Contains(key) && options.GetBool(key, false);
    } catch (const std::exception &) {
      return false;
    }
  };

  if (kind == 2) {
    if (fileType == QVUtil::FILE_PROJECT)
      SaveProject(path);
    else if (option("export_xml"))
      ExportProject(path);
    else
      SaveCurrentBuffer(path);
    return;
  }
  if (kind != 0)
    return;

  if (mMainDisplay != nullptr)
    mMainDisplay->Show();
  QVDocument *document = GetCurrentDocument();

  if (option("file_watch")) {
    if (fileType != QVUtil::FILE_SHADER || document == nullptr)
      return;
    // A linked stage moves its watch to the new file (and loses its link
    // when that cannot be watched); an unlinked one only takes the path.
    if (QVPass *pass = document->GetSelectedPass())
      pass->SetShaderStageFilePath(static_cast<int>(pass->GetSelectedShaderStage()), path);
    return;
  }

  // The target parameter is named by its id and looked up in the current
  // document now: the view that asked may be gone, and an id that names no
  // parameter of this document does nothing.
  const auto target = [&]() -> QVParameter * {
    std::string id;
    try {
      id = options.Contains("parameter") ? options.GetString("parameter", "") : std::string();
    } catch (const std::exception &) {
      id.clear();
    }
    QVParameter *parameter = FindParameter(document, id);
    if (parameter == nullptr && !id.empty()) {
      poco_warning(mLogger, Poco::format("OnFile: no parameter '%s' in the document", id));
    }
    return parameter;
  };

  switch (fileType) {
  case QVUtil::FILE_PROJECT:
    ConfirmIfModified(3, path);
    break;
  case QVUtil::FILE_IMAGE:
    if (QVParameter *parameter = target())
      GiveImage(parameter, path);
    break;
  case QVUtil::FILE_VIDEO:
    if (auto *player = dynamic_cast<QVParameterAVPlayer *>(target()))
      player->SetPath(path);
    break;
  case QVUtil::FILE_AUDIO:
    // Asked for by the audio player: whatever the name says, the file is
    // for the player (a text file must not land in the code editor).
    TakeAudioFile(path);
    break;
  default: {
    // Whatever replaces the document asks first, however it came.
    const std::string extension = Extension(path);
    if (extension == "qvproj" || extension == "xml" || GetFileClass(path) == "Shadertoy JSON")
      ConfirmIfModified(3, path);
    else
      OpenFile(path);
    break;
  }
  }
}

void Quorvane::OpenFile(const std::string &path) {
  poco_notice(mLogger, Poco::format("OpenFile: '%s'", path));
  const std::string type = GetFileClass(path);
  poco_notice(mLogger, "OpenFile: File is of type: " + type);
  QVDocument *document = GetCurrentDocument();

  if (type == "Project") {
    LoadProject(path);
  } else if (type == "Shadertoy JSON") {
    if (QVDocument *imported = QVLoader::Load_SHT(path)) {
      OpenDocument(imported);
    } else {
      AlertOpenFailure(path);
    }
  } else if (type == "Image" || type == "Video") {
    if (document == nullptr)
      return;
    QVParameter *parameter = CreateParameter(type == "Image" ? 37 : 39, document);
    if (parameter == nullptr)
      return;
    if (type == "Image")
      GiveImage(parameter, path);
    else if (auto *player = dynamic_cast<QVParameterAVPlayer *>(parameter))
      player->SetPath(path);
    PlaceNewParameter(parameter);
  } else if (type == "Text") {
    QVEditorShaderStageView *editor = GetCurrentStageView();
    if (editor == nullptr)
      return;
    std::string text;
    std::string error;
    if (!ReadEditorText(path, text, error)) {
      poco_warning(mLogger, Poco::format("OpenFile: '%s' not opened: %s", path, error));
      return;
    }
    // An edit like any other: Undo brings the stage's earlier text back.
    editor->ReplaceText(text);
    editor->SetModified(true);
  } else if (type == "Audio") {
    TakeAudioFile(path);
  } else if (type == "Mesh") {
    // A compute pass has no mesh.
    auto *pass = document != nullptr ? dynamic_cast<QVRenderPass *>(document->GetSelectedPass())
                                     : nullptr;
    if (pass != nullptr && pass->GetType() == QVPass::RENDER) {
      pass->SetPrimitivePath(path);
      pass->SetPrimitiveIndex(5);
    }
  }
}

void Quorvane::TakeAudioFile(const std::string &path) {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return;
  // Checked now, not at the first Play: a file the player cannot read is
  // refused while the user still knows which one they chose.
  std::string reason;
  if (!v::Audio::CheckFile(path, reason)) {
    poco_error(mLogger, Poco::format("OpenFile: audio file '%s' not taken: %s", path, reason));
    AlertError("The audio file could not be opened (" + reason + "):\n" + path);
    return;
  }
  document->SetAudioFilePath(path);
}

bool Quorvane::ReadEditorText(const std::string &path, std::string &text, std::string &error) {
  text.clear();
  const v::native::ReadFileResult read =
      v::native::ReadRegularFile(path, kMaxEditorTextBytes, text, &error);
  if (read == v::native::ReadFileResult::TOO_LARGE) {
    error = "larger than 4 MiB";
    return false;
  }
  if (read != v::native::ReadFileResult::OK)
    return false;
  if (text.find('\0') != std::string::npos || !utf8::is_valid(text.begin(), text.end())) {
    text.clear();
    error = "not text";
    return false;
  }
  // The editor breaks rows at line feeds only: a CR LF or lone CR from a
  // file saved elsewhere would stay at the end of each row.
  if (text.find('\r') != std::string::npos)
    text = v::ConvertLineEndings(text, "\n");
  return true;
}

void Quorvane::PlaceNewParameter(QVParameter *parameter) {
  QVDocument *document = GetCurrentDocument();
  QVPass *pass = document != nullptr ? document->GetSelectedPass() : nullptr;
  switch (GetSelectedDialbayPanelIndex()) {
  case 1:
    if (pass != nullptr) {
      pass->AddParameter(parameter);
      return;
    }
    break;
  case 2:
    if (pass != nullptr) {
      if (QVShaderStage *stage = pass->GetShaderStage(pass->GetSelectedShaderStage())) {
        stage->AddParameter(parameter);
        return;
      }
    }
    break;
  default:
    break;
  }
  // The project's list, also when the pass or stage the tab names is
  // missing.
  if (document != nullptr)
    document->AddParameter(parameter);
  else
    delete parameter;
}

void Quorvane::LoadProject(const std::string &path) {
  // What an earlier run kept of the project: its unsaved changes come back
  // in place of the file; marks of texts that had not drawn apply to it.
  // The automatic save file's too, though it opens untitled.
  std::vector<QVDraft> drafts;
  if (mDraftKeeper)
    drafts = mDraftKeeper->FindDrafts(path);
  const QVDraft *unsaved = nullptr;
  for (const QVDraft &draft : drafts)
    if (draft.project && unsaved == nullptr)
      unsaved = &draft;
  // The marks of the file go with the draft taken; other drafts of
  // unsaved work stay, for a later open or start to offer.
  const auto others = [&drafts](const QVDraft *taken) {
    return QVDraftKeeper::Replaceable(drafts, taken->file);
  };
  if (unsaved != nullptr && OpenFromDraft(*unsaved, others(unsaved)))
    return;

  std::vector<QVDocument *> documents = QVLoader::Load(path);
  // The document on the screen stays; the user learns why nothing opened.
  if (documents.empty()) {
    AlertOpenFailure(path);
    return;
  }
  // The automatic save file stays untitled, so saving asks for a name.
  const bool autosave = EndsWith(path, "autosave.qvproj");
  if (!autosave)
    for (QVDocument *document : documents)
      document->path = path;
  // Only the first document is opened.
  QVDocument *first = documents.front();
  for (std::size_t i = 1; i < documents.size(); ++i)
    delete documents[i];
  RememberRecentFile(path);
  OpenDocument(first);
  if (autosave && mDraftKeeper) {
    if (const QVEditorDocumentView *editor = GetDocumentEditor(first))
      mDraftKeeper->OpenedFrom(*first, *editor, path);
  }
  if (!drafts.empty() && unsaved == nullptr)
    AdoptDraft(*first, drafts.front(), false, others(&drafts.front()));
  PostCommentsDialog(*first);
  UpdateWindowTitle();
}

// A document that comes with an author or a comment shows them, unless the
// user switched that off. A value that cannot be read counts as off.
void Quorvane::PostCommentsDialog(const QVDocument &document) {
  if (document.author.empty() && document.comment.empty())
    return;
  bool show = false;
  v::Config &config = GetConfig();
  try {
    const auto lock = config.Lock();
    show = config.GetBool(v::Pref::GeneralCommentsShow, false);
  } catch (const Poco::Exception &e) {
    poco_warning(mLogger, Poco::format("Ignoring the preference 'general.comments.show': %s",
                                       e.displayText()));
  }
  if (show)
    GetNotificationQueue().Post(new QVCommentsDialogNotification);
}
