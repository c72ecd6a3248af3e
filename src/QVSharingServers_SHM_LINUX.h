#pragma once

#include "v/v_Event.h"
#include "v/v_Link.h"

#include <Poco/Logger.h>

#include <memory>
#include <string>

class QVDocument;
class QVSharingServer;
namespace v {
class ConfigNotification;
}

// The program's three images shared with other programs: "Quorvane[Output]",
// "Quorvane[Editor]" and "Quorvane[Combined]", each a QVSharingServer of
// the current document's output, editor and combined texture. A sender runs
// while "output.sharing.server" and its own key
// ("output.sharing.server.output", ".editor", ".combined") are true, a
// document is current and the device is OpenGL 2 or 3. Nothing starts at
// construction: the preferences arrive as change notifications and the
// document with the documents-changed event.
//
// Owned by the application object; main thread only.
class QVSharingServers {
public:
  // Makes the three senders and registers the observers on the running
  // application (its notification queue and documents-changed event).
  QVSharingServers();
  // Detaches the observers and deletes the senders, each stopping first.
  ~QVSharingServers();
  QVSharingServers(const QVSharingServers &) = delete;
  QVSharingServers &operator=(const QVSharingServers &) = delete;

  // Starts the senders the preferences enable; nothing without a document
  // or with the master switch off. Running senders stay as they are.
  void Start();
  // Stops all three (at exit, and before the render device goes).
  void Stop();
  // Once a frame after the document was rendered, with its render context
  // current: asks the document for the editor and combined images while
  // their senders run, and passes each running sender's image on.
  void Update();
  // Hands the current document's texture ids to the senders; running ones
  // restart with the new textures.
  void UpdateTextures();

  void OnConfigNotification(v::ConfigNotification *notification);
  bool OnDocumentsChanged(void *sender, v::VoidEventArg &);
  bool OnTexturesChanged(void *sender, v::VoidEventArg &);

  QVSharingServer *GetOutputServer() const { return mOutputServer.get(); }
  QVSharingServer *GetEditorServer() const { return mEditorServer.get(); }
  QVSharingServer *GetCombinedServer() const { return mCombinedServer.get(); }
  QVDocument *GetDocument() const { return mDocument.Get(); }

  bool mEnabled = false;
  // The document whose images are shared; a weak link, since documents are
  // deleted by the application.
  v::Link<QVDocument> mDocument;
  std::unique_ptr<QVSharingServer> mOutputServer;
  std::unique_ptr<QVSharingServer> mEditorServer;
  std::unique_ptr<QVSharingServer> mCombinedServer;
  Poco::Logger &mLogger;

private:
  // Follows the application's current document.
  void FollowCurrentDocument();
};
