/*
 * Keeps one set of handlers attached to a document, its passes and their shader stages, and
 * funnels what they report into a single outgoing event. Subscribe and Unsubscribe run the same
 * walk (Follow, then FollowPass per pass) with a flag that says add or remove, so both touch the
 * same events as long as the pass list has not changed in between. The handlers end in Relay,
 * which notifies relay_; OnRelay then passes that on as changed.
 */
#include "QVMappingEventHelper.h"

#include "QVDocument.h"
#include "QVParameter.h"
#include "QVPass.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"

namespace {

using Void = v::VoidEventArg;
using Helper = QVMappingEventHelper;

// Declared early because OnPassRemoved uses it before its definition below; both unnamed namespace
// blocks are one namespace in this file.
void FollowPass(QVPass *pass, Helper *helper, bool on,
                bool (Helper::*changed)(void *, v::VoidEventArg &));

// Adds (on) or removes (off) one handler of the helper.
template <class T>
void Attach(v::Event<T> &event, Helper *helper, bool (Helper::*method)(void *, T &), bool on) {
  if (on) {
    event.AddHandler(v::EventHandler<Helper, T>(helper, method));
  } else {
    // The handler is built anew here, so removal depends on it comparing equal to the one added:
    // same helper, same method.
    event.RemoveHandler(v::EventHandler<Helper, T>(helper, method));
  }
}

} // namespace

QVMappingEventHelper::QVMappingEventHelper() {
  Quorvane *app = Quorvane::GetInstance();
  if (app) {
    relay_.SetEventQueue(&app->GetEventQueue());
  }
  relay_.AddHandler(v::EventHandler<Helper, Void>(this, &Helper::OnRelay));
  if (app) {
    app->passSelected.AddHandler(v::EventHandler<Helper, Void>(this, &Helper::OnCurrentChanged));
  }
}

QVMappingEventHelper::~QVMappingEventHelper() {
  if (Quorvane *app = Quorvane::GetInstance()) {
    app->passSelected.RemoveHandler(
        v::EventHandler<Helper, Void>(this, &Helper::OnCurrentChanged));
  }
  // No handler of the helper stays on the followed document's events.
  Unsubscribe();
}

bool QVMappingEventHelper::OnRelay(void *, Void &) {
  changed.Notify(this);
  return true;
}

void QVMappingEventHelper::Relay() {
  relay_.Notify(this);
}

bool QVMappingEventHelper::OnCurrentChanged(void *, Void &) {
  // Has to come before document_ is replaced, because Unsubscribe finds the handlers to take off
  // through document_. If the old document has died, the link is null and Follow does nothing.
  Unsubscribe();
  Quorvane *app = Quorvane::GetInstance();
  document_.Set(app ? app->GetCurrentDocument() : nullptr);
  Subscribe();
  Relay();
  return false;
}

bool QVMappingEventHelper::OnPassAdded(void *, QVPass *&) {
  Subscribe();
  Relay();
  return false;
}

bool QVMappingEventHelper::OnPassRemoved(void *, QVPass *&pass) {
  // The removed pass has left the list, so the walk over the list no longer
  // reaches it: its handlers are taken off here, or they would outlive the
  // helper on a pass that is deleted later.
  Unsubscribe();
  FollowPass(pass, this, false, &Helper::OnChanged);
  Subscribe();
  Relay();
  return false;
}

bool QVMappingEventHelper::OnChanged(void *, Void &) {
  Relay();
  return false;
}

namespace {

void FollowPass(QVPass *pass, Helper *helper, bool on,
                bool (Helper::*changed)(void *, v::VoidEventArg &)) {
  if (!pass) {
    return;
  }
  Attach(pass->selectionChanged, helper, changed, on);
  Attach(pass->nameChanged, helper, changed, on);
  Attach(pass->parameterAdded, helper, changed, on);
  Attach(pass->parameterRemoved, helper, changed, on);
  for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type) {
    // A pass may lack a stage of some type; null results are skipped.
    if (QVShaderStage *stage = pass->GetShaderStage(type)) {
      Attach(stage->parameterAdded, helper, changed, on);
    }
  }
}

// The handlers come in as arguments because they are private members: Subscribe and Unsubscribe
// may name them, this free function may not.
void Follow(QVDocument *document, Helper *helper, bool on,
            bool (Helper::*passAdded)(void *, QVPass *&),
            bool (Helper::*passRemoved)(void *, QVPass *&),
            bool (Helper::*changed)(void *, v::VoidEventArg &)) {
  if (!document) {
    return;
  }
  Attach(document->passAdded, helper, passAdded, on);
  Attach(document->passRemoved, helper, passRemoved, on);
  Attach(document->selectedPassChanged, helper, changed, on);
  Attach(document->parameterAdded, helper, changed, on);
  Attach(document->parameterRemoved, helper, changed, on);
  for (QVPass *pass : document->GetPasses()) {
    FollowPass(pass, helper, on, changed);
  }
}

} // namespace

void QVMappingEventHelper::Subscribe() {
  Follow(document_.Get(), this, true, &Helper::OnPassAdded, &Helper::OnPassRemoved,
         &Helper::OnChanged);
}

void QVMappingEventHelper::Unsubscribe() {
  Follow(document_.Get(), this, false, &Helper::OnPassAdded, &Helper::OnPassRemoved,
         &Helper::OnChanged);
}
