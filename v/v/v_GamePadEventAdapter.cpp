/*
 * Keeps its own copy of a record's connection state and input values and fires an event where the
 * two differ. Each update handles the connection first, so the connected event precedes the input
 * events of the same pass, and inputs are not compared while the pad is away.
 */
#include "v/v_GamePadEventAdapter.h"

#include "v/v_App.h"

namespace v {

GamePadEventAdapter::GamePadEventAdapter(int slot)
    : record_(GamePads::GetInstance().GetGamePad(slot)), slot_(slot) {
  Register();
}

GamePadEventAdapter::GamePadEventAdapter(GamePad &record)
    : record_(&record), slot_(record.GetSlot()) {
  Register();
}

void GamePadEventAdapter::Register() {
  if (record_) {
    name_ = record_->GetName();
    guid_ = record_->GetGUID();
  }
  SetInterval(0.0);
  SetLastRun(0.0);
  if (App *app = App::GetInstance()) {
    app->AddUpdateable(this);
  }
}

GamePadEventAdapter::~GamePadEventAdapter() {
  App *app = App::GetInstance();
  if (app && !app->IsExiting()) {
    app->RemoveUpdateable(this);
  }
}

float GamePadEventAdapter::GetValue(GamePadInput::Type input) const {
  const int index = static_cast<int>(input);
  return (index >= 0 && index < GamePadInput::COUNT) ? values_[static_cast<std::size_t>(index)]
                                                     : 0.0f;
}

void GamePadEventAdapter::Update() {
  if (!record_) {
    return;
  }
  if (record_->IsConnected() != connected_) {
    connected_ = record_->IsConnected();
    if (!connected_) {
      // values_ keeps its contents here: a stick last reported at 0.8 gives an input event after
      // reconnecting if the record then reads 0.
      disconnectedEvent.Notify(this);
      return;
    }
    name_ = record_->GetName();
    guid_ = record_->GetGUID();
    connectedEvent.Notify(this);
  }
  if (!connected_) {
    return;
  }
  for (int i = 0; i < GamePadInput::COUNT; ++i) {
    const auto input = static_cast<GamePadInput::Type>(i);
    const float value = record_->GetInput(input);
    float &last = values_[static_cast<std::size_t>(i)];
    // A NaN on either side counts as a change.
    if (!(value == last)) {
      // Stored before the event, so a handler calling GetValue sees the new value.
      last = value;
      inputEvent.Notify(this, input);
    }
  }
}

} // namespace v
