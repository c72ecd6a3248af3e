/*
 * Turns preference and document changes into starts, stops and texture changes of three senders.
 * mEnabled caches the master switch, while the three output switches are read afresh whenever
 * Start runs. Document changes arrive through OnDocumentsChanged, either from the event or from
 * the check Update makes first; it moves the size handler to the new document, hands out the
 * texture ids and then starts what is enabled. Update then drives the image reads and stamps the
 * document's frame fields for the editor and combined images.
 */
#include "QVSharingServers_SHM_LINUX.h"

#include "QVDocument.h"
#include "QVSharingServer_SHM_LINUX.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"

#include <Poco/Exception.h>

namespace {

using ConfigHandler = v::NotificationHandler<QVSharingServers, v::ConfigNotification>;
using ServersHandler = v::EventHandler<QVSharingServers, v::VoidEventArg>;

const char *const kMasterKey = "output.sharing.server";
const char *const kOutputKey = "output.sharing.server.output";
const char *const kEditorKey = "output.sharing.server.editor";
const char *const kCombinedKey = "output.sharing.server.combined";

// A preference as a bool; false when absent or not a bool.
bool ReadSwitch(const std::string &key) {
  v::App *app = v::App::GetInstance();
  if (app == nullptr)
    return false;
  try {
    return app->GetConfig().GetBool(key, false);
  } catch (const Poco::Exception &) {
    return false;
  }
}

} // namespace

// The senders begin with empty texture ids. UpdateTextures fills them in, and the document check
// in Start holds the senders back until there is a document to take ids from.
QVSharingServers::QVSharingServers()
    : mOutputServer(std::make_unique<QVSharingServer>("", "Quorvane[Output]")),
      mEditorServer(std::make_unique<QVSharingServer>("", "Quorvane[Editor]")),
      mCombinedServer(std::make_unique<QVSharingServer>("", "Quorvane[Combined]")),
      mLogger(v::Log::GetLogger("qv.QVSharingServers")) {
  if (v::App *app = v::App::GetInstance())
    app->GetNotificationQueue().AddObserver(
        ConfigHandler(this, &QVSharingServers::OnConfigNotification));
  if (Quorvane *app = Quorvane::GetInstance())
    app->mDocumentsChangedEvent.AddHandler(
        ServersHandler(this, &QVSharingServers::OnDocumentsChanged));
}

QVSharingServers::~QVSharingServers() {
  // Observers are detached before the senders are reset, since a notification arriving afterwards
  // would reach null sender pointers.
  if (v::App *app = v::App::GetInstance())
    app->GetNotificationQueue().RemoveObserver(
        ConfigHandler(this, &QVSharingServers::OnConfigNotification));
  if (Quorvane *app = Quorvane::GetInstance())
    app->mDocumentsChangedEvent.RemoveHandler(
        ServersHandler(this, &QVSharingServers::OnDocumentsChanged));
  // The weak link gives null for a document already deleted, and then there is no handler left to
  // remove.
  if (QVDocument *document = mDocument.Get())
    document->sizeChanged.RemoveHandler(ServersHandler(this, &QVSharingServers::OnTexturesChanged));
  // Each sender stops (and joins) before it goes.
  mOutputServer.reset();
  mEditorServer.reset();
  mCombinedServer.reset();
}

void QVSharingServers::OnConfigNotification(v::ConfigNotification *notification) {
  if (notification == nullptr)
    return;
  const std::string &key = notification->GetKey();
  if (key == kMasterKey) {
    mEnabled = ReadSwitch(key);
    if (mEnabled) {
      Start();
    } else {
      Stop();
    }
    return;
  }
  QVSharingServer *server = key == kOutputKey     ? mOutputServer.get()
                            : key == kEditorKey   ? mEditorServer.get()
                            : key == kCombinedKey ? mCombinedServer.get()
                                                  : nullptr;
  // Changes of unrelated preferences end here.
  if (server == nullptr)
    return;
  // Start goes over all three switches, but senders already running are left alone, so only the
  // newly enabled one changes. With the master switch off, turning an output on just stops a
  // sender that is not running; its switch is read again when the master comes on.
  if (ReadSwitch(key) && mEnabled) {
    Start();
  } else {
    server->Stop();
  }
}

void QVSharingServers::Start() {
  // The master switch may arrive before any document. mEnabled remembers it, and
  // OnDocumentsChanged calls Start again later.
  if (mDocument.Get() == nullptr || !mEnabled)
    return;
  const std::pair<const char *, QVSharingServer *> servers[] = {
      {kOutputKey, mOutputServer.get()},
      {kEditorKey, mEditorServer.get()},
      {kCombinedKey, mCombinedServer.get()}};
  for (const auto &[key, server] : servers)
    if (ReadSwitch(key))
      server->Start();
}

void QVSharingServers::Stop() {
  mOutputServer->Stop();
  mEditorServer->Stop();
  mCombinedServer->Stop();
}

void QVSharingServers::Update() {
  // Must come first, so that the reads below use the texture ids of the document that is current
  // now.
  FollowCurrentDocument();
  QVDocument *document = mDocument.Get();
  if (document == nullptr || !mEnabled)
    return;
  // The images of this frame leave the GPU for the senders' threads.
  mOutputServer->ReadBack();
  mEditorServer->ReadBack();
  mCombinedServer->ReadBack();
  // The next frame renders the images whose senders run.
  if (mEditorServer->IsRunning())
    document->editorImageFrame = document->frameNumber;
  if (mCombinedServer->IsRunning())
    document->combinedImageFrame = document->frameNumber;
}

bool QVSharingServers::OnDocumentsChanged(void *, v::VoidEventArg &) {
  // Detached before mDocument is overwritten, or the old document would keep calling this object.
  // If the event fires with the same document still current, the handler is removed and added
  // again, so it stays registered once.
  if (QVDocument *previous = mDocument.Get())
    previous->sizeChanged.RemoveHandler(ServersHandler(this, &QVSharingServers::OnTexturesChanged));
  Quorvane *app = Quorvane::GetInstance();
  mDocument = app != nullptr ? app->GetCurrentDocument() : nullptr;
  if (QVDocument *document = mDocument.Get()) {
    document->sizeChanged.AddHandler(ServersHandler(this, &QVSharingServers::OnTexturesChanged));
    UpdateTextures();
  }
  // Follows UpdateTextures because a sender looks up its texture from the recorded id when it
  // starts. Senders that were running have already been restarted by SetTexture.
  if (mEnabled)
    Start();
  return false;
}

bool QVSharingServers::OnTexturesChanged(void *, v::VoidEventArg &) {
  UpdateTextures();
  return false;
}

void QVSharingServers::UpdateTextures() {
  QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return;
  const std::string &id = document->GetId();
  // SetTexture is called even when the id is unchanged, as after a resize: a sender's width and
  // height are fixed when it starts, so only the restart picks up the new size. A document with
  // the id "d1" gives "d1.Master" here.
  mOutputServer->SetTexture(id + ".Master");
  // New textures are drawn in the next frame for the senders that publish
  // them; an image nobody publishes costs no frame (the start-up's first
  // frame among them).
  if (mEnabled && mEditorServer->IsRunning())
    document->editorImageFrame = document->frameNumber;
  mEditorServer->SetTexture(id + ".Editor");
  if (mEnabled && mCombinedServer->IsRunning())
    document->combinedImageFrame = document->frameNumber;
  mCombinedServer->SetTexture(id + ".Combined");
}

void QVSharingServers::FollowCurrentDocument() {
  // The documents-changed event is the way in; this catches a change of the
  // current document that did not fire it, and a document that was deleted.
  Quorvane *app = Quorvane::GetInstance();
  QVDocument *current = app != nullptr ? app->GetCurrentDocument() : nullptr;
  // A deleted document reads as null through the link, so its successor always counts as a change.
  // With no document on either side nothing happens.
  if (current != mDocument.Get()) {
    v::VoidEventArg none;
    OnDocumentsChanged(this, none);
  }
}
