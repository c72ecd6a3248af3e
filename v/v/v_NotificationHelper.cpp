/*
 * Wires a notification queue to overridable methods. A dispatched notification passes from the
 * queue to a handler registered here, then to a private Handle method and on to the virtual one.
 */
#include "v/v_NotificationHelper.h"

#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"

namespace v {

namespace {
// N is deduced from the method's parameter, so the handler's class filter follows from the method
// passed.
template <class N>
void Observe(NotificationQueue &queue, NotificationHelper *owner,
             void (NotificationHelper::*method)(N *)) {
  queue.AddObserver(NotificationHandler<NotificationHelper, N>(owner, method));
}
} // namespace

// Registration only stores pointers; the virtual calls come with a later dispatch.
NotificationHelper::NotificationHelper() : queue_(std::make_unique<NotificationQueue>()) {
  Observe(*queue_, this, &NotificationHelper::HandleAbout);
  Observe(*queue_, this, &NotificationHelper::HandlePreferences);
  Observe(*queue_, this, &NotificationHelper::HandleNew);
  Observe(*queue_, this, &NotificationHelper::HandleUndo);
  Observe(*queue_, this, &NotificationHelper::HandleRedo);
  Observe(*queue_, this, &NotificationHelper::HandleSelect);
  Observe(*queue_, this, &NotificationHelper::HandleSelectAll);
  Observe(*queue_, this, &NotificationHelper::HandleDelete);
  Observe(*queue_, this, &NotificationHelper::HandleHelp);
  Observe(*queue_, this, &NotificationHelper::HandleFile);
  Observe(*queue_, this, &NotificationHelper::HandleClipboard);
  Observe(*queue_, this, &NotificationHelper::HandleConfig);
  Observe(*queue_, this, &NotificationHelper::HandleQuit);
  Observe(*queue_, this, &NotificationHelper::HandleContact);
}

// Defined here because unique_ptr needs the complete NotificationQueue type to delete it.
NotificationHelper::~NotificationHelper() = default;

} // namespace v
