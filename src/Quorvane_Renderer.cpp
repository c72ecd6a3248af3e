// Switching the render back-end while the program runs.
#include "Quorvane.h"

#include "QVDocument.h"
#include "QVDraftKeeper.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVPass.h"
#include "QVRootView.h"
#include "QVSharingClients.h"
#include "QVSharingServers_SHM_LINUX.h"

#include "v/v_Display.h"
#include "v/v_GUITabPanel.h"
#include "v/v_Log.h"
#include "v/v_Preferences.h"
#include "v/v_RenderDevice.h"

#include <Poco/Format.h>

namespace {

// The editor view of a document in the root view's document panel; none
// before the GUI exists.
QVEditorDocumentView *FindEditor(const QVRootView *rootView, const QVDocument *document) {
  if (rootView == nullptr || document == nullptr)
    return nullptr;
  const v::GUITabPanel *panel = rootView->mEditorTabPanel;
  for (std::size_t i = 0; i < panel->GetTabCount(); ++i) {
    auto *editor = dynamic_cast<QVEditorDocumentView *>(panel->GetTabView(i));
    if (editor != nullptr && editor->mDocument.Get() == document)
      return editor;
  }
  return nullptr;
}

} // namespace

bool Quorvane::SetRenderer(const std::string &name) {
  // The back-end in use: no window flickers, nothing is written.
  if (name == mRendererName)
    return true;

  // Only registered back-ends. OpenGL 2 is registered only when its
  // probe succeeded at start-up; OpenGL ES 2 takes the same shaders.
  if (v::RenderDevice::GetFactories().count(name) == 0) {
    if (name == "GL2")
      return SetRenderer("ES2");
    poco_warning(mLogger, Poco::format("SetRenderer: Unknown renderer '%s'; keeping '%s'.", name,
                                       mRendererName));
    return false;
  }
  poco_notice(mLogger,
              Poco::format("SetRenderer: Switching from '%s' to '%s'...", mRendererName, name));

  // Unsaved editor texts become the sources of the old back-end's
  // profile while its device is still the default one; the editors keep
  // showing them. The old profile's compute sources lose their work-group
  // size: saved, they hold what the user wrote.
  for (QVDocument *document : mDocuments)
    DefineComputeLocalSizes(*document, false);
  if (QVDocument *document = GetCurrentDocument()) {
    if (const QVEditorDocumentView *editor = FindEditor(mRootView, document)) {
      for (std::size_t pass = 0; pass < document->GetPasses().size(); ++pass) {
        for (std::int32_t type = 0; type <= 5; ++type) {
          if (QVEditorShaderStageView *stage = editor->GetStageView(pass, type))
            stage->StoreSource();
        }
      }
    }
  }

  // No sharing thread may touch the device that goes.
  StopTextureSharing();

  // Windows hidden and closed, the output window (whose context shares
  // the main one's objects) first, then the old device: contexts left over
  // while the device deletes the objects they use would take part of
  // those objects down with them later, and the driver fails on that.
  for (v::Display *display : {mOutputDisplay, mMainDisplay}) {
    if (display != nullptr) {
      display->Hide();
      display->Close();
    }
  }
  v::RenderDevice::DestroyDefaultRenderDevice();

  // The windows come back on a device made from this name alone; the
  // first window to open creates it.
  v::RenderDevice::SetPreferredNames({name});
  for (v::Display *display : {mMainDisplay, mOutputDisplay}) {
    if (display == nullptr)
      continue;
    if (display->Open())
      display->Show();
    else
      poco_error(mLogger, "SetRenderer: A window could not be opened on the new renderer.");
  }

  // The device actually made: when the named back-end cannot start, the
  // device layer has fallen back to another registered one.
  v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(true);
  if (device == nullptr) {
    poco_error(mLogger, Poco::format("SetRenderer: No renderer could be started for '%s'.", name));
    mRendererName.clear();
    StartTextureSharing();
    return false;
  }
  mRendererName = device->GetName();
  if (mRendererName != name) {
    poco_warning(mLogger, Poco::format("SetRenderer: Renderer '%s' failed to start; using '%s'.",
                                       name, mRendererName));
  }

  // Language tools and device-dependent state.
  SelectHighlighter();
  SelectCompletion();
  mDeviceCaps = device->GetCaps();
  UpdateSupportedStages();

  // A pass showing a stage the new back-end cannot run shows its vertex
  // stage. Each back-end compiles its own profile's compute source, which
  // needs the work-group size as well.
  for (QVDocument *document : mDocuments) {
    for (QVPass *pass : document->GetPasses()) {
      if ((mSupportedStages & (1u << pass->GetSelectedShaderStage())) == 0)
        pass->SelectShaderStage(0);
    }
    DefineComputeLocalSizes(*document);
  }

  // The editors took the new profile's stored texts unmodified, and those
  // may not compile: the current document is checked as an opened one is,
  // once it has drawn on the new device.
  if (const QVDocument *document = GetCurrentDocument()) {
    mUncheckedDocument = document->GetSerial();
    mUncheckedDocumentDrawn = false;
    mUncheckedAfterSwitch = true;
    mUncheckedDefaultsNoted = false;
  }

  // Texts held back under the new back-end stay so; the drafts name it.
  HoldAfterSwitch();
  if (mDraftKeeper)
    mDraftKeeper->RendererChanged();

  // Sharing again, and the next start picks this back-end first.
  StartTextureSharing();
  GetConfig().SetString(v::Pref::GeneralRenderer, mRendererName);

  // A stage linked to a file follows the file: the editors load the new
  // profile's stored texts when the key's change reaches them, and those may
  // be older than the file or none of it, so each linked stage is handed the
  // file's text again after that.
  for (const QVDocument *document : mDocuments) {
    for (const QVPass *pass : document->GetPasses()) {
      for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
        if (pass->IsShaderStageFileWatched(type))
          mFileWatcher.PostAgain(document->GetSerial(), pass->GetSerial(), type);
      }
    }
  }
  poco_notice(mLogger, Poco::format("SetRenderer: Now using '%s'.", mRendererName));
  return mRendererName == name;
}

void Quorvane::StopTextureSharing() {
  // The senders read the old device's textures and the receivers upload into
  // them: both stop before the device goes.
  if (mSharingServers)
    mSharingServers->Stop();
  if (QVSharingClients *clients = QVSharingClients::GetInstance(false))
    clients->StopAll();
}

void Quorvane::StartTextureSharing() {
  // The senders the preferences enable, then every receiver.
  if (mSharingServers)
    mSharingServers->Start();
  if (QVSharingClients *clients = QVSharingClients::GetInstance(false))
    clients->StartAll();
}
