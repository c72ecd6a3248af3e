// The two exports besides the project file: the current document as plain
// project XML that any text tool reads (and the application opens again as
// a project), and the image sequence of the renderer's recorder.
#include "Quorvane.h"

#include "QVDocument.h"
#include "QVExportImageNotification.h"
#include "QVExportProjectXMLNotification.h"
#include "QVFileNotification.h"
#include "QVLoader.h"
#include "QVRecorderIMG.h"
#include "QVRenderer.h"

#include <Poco/Format.h>

void Quorvane::OnExportProjectXML(QVExportProjectXMLNotification *) {
  const QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return;
  auto *request = new QVFileNotification(2, document->GetDisplayName() + ".xml", 0);
  request->GetValues().SetBool("export_xml", true);
  PostNotification(request);
}

std::string Quorvane::ExportText(const std::string &documentXML, const std::string &rendererName) {
  std::string text = "<?xml version='1.0' encoding='UTF-8'?>\n";
  text += "<qvxml v='" + std::to_string(QVLoader::kVersion) + "' a='" + rendererName + "'>\n";
  text += documentXML;
  text += "\n</qvxml>\n";
  return text;
}

bool Quorvane::ExportProject(const std::string &path) {
  poco_notice(mLogger, Poco::format("ExportProject: '%s'", path));
  const QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return false;
  // The code as the editors show it, not the last source that compiled.
  StoreEditorSources(*document);
  std::string error;
  if (!WriteTextReplacing(ExportText(QVLoader::WriteDocumentXML(document), mRendererName), path,
                          error)) {
    poco_error(mLogger, Poco::format("ExportProject: '%s': %s", path, error));
    AlertWriteFailure(path);
    return false;
  }
  return true;
}

void Quorvane::OnExportImage(QVExportImageNotification *) {
  if (!mRenderer)
    return;
  const bool start = !mRenderer->IsRecording();
  mRenderer->SetRecording(start);
  if (!start || !mRenderer->IsRecording())
    return;
  // The picture is taken from the next frame rendered: until then the user
  // would wait with no file and no word.
  const QVDocument *document = GetCurrentDocument();
  if (!mRenderingEnabled) {
    poco_warning(mLogger, "ExportImage: rendering is switched off: the image is written once it "
                          "is switched on again.");
  } else if (document != nullptr && !document->IsEnabled()) {
    poco_warning(mLogger, "ExportImage: the project is switched off: the image is written once "
                          "it is switched on again.");
  }
}

std::unique_ptr<QVRecorder> Quorvane::MakeSnapshotRecorder() {
  auto recorder = std::make_unique<QVRecorderIMG>();
  recorder->settings["fmt"] = 0;
  recorder->settings["max"] = 1;
  return recorder;
}

void Quorvane::StartRecording() {
  if (!mRenderer)
    return;
  std::unique_ptr<QVRecorder> recorder =
      recorderFactory ? recorderFactory() : std::make_unique<QVRecorderIMG>();
  if (!recorder)
    return;
  recorder->settings["fmt"] = 0;
  // The renderer lets go of the previous one (stopping it) before it goes.
  mRenderer->SetRecording(false);
  mRenderer->SetRecorder(recorder.get());
  recorder_ = std::move(recorder);
  mRenderer->SetRecording(true);
}

void Quorvane::StopRecording() {
  if (!mRenderer)
    return;
  mRenderer->SetRecording(false);
  std::unique_ptr<QVRecorder> snapshot = MakeSnapshotRecorder();
  mRenderer->SetRecorder(snapshot.get());
  recorder_ = std::move(snapshot);
}
