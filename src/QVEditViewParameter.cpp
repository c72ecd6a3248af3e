/*
 * Keeps a view subscribed to its parameter for as long as both live: Follow adds the two handlers,
 * the destructor removes them.
 */
#include "QVEditViewParameter.h"

#include "QVParameter.h"
#include "QVParameterView.h"

#include "v/v_EventHandler.h"

namespace {

using Handler = v::EventHandler<QVEditViewParameter, v::VoidEventArg>;

} // namespace

QVEditViewParameter::QVEditViewParameter(QVParameter *parameter) : mParameter(parameter) {
  // Follow is left to the derived constructor, as Refresh is still pure virtual here.
  MakeRowContainer();
}

QVEditViewParameter::~QVEditViewParameter() {
  QVDetachControls(*this);
  if (QVParameter *parameter = mParameter.Get()) {
    parameter->valueChanged.RemoveHandler(Handler(this, &QVEditViewParameter::Refresh));
    parameter->settingsChanged.RemoveHandler(Handler(this, &QVEditViewParameter::Refresh));
  }
  mParameter.Set(nullptr);
}

void QVEditViewParameter::Follow() {
  if (QVParameter *parameter = mParameter.Get()) {
    parameter->valueChanged.AddHandler(Handler(this, &QVEditViewParameter::Refresh));
    parameter->settingsChanged.AddHandler(Handler(this, &QVEditViewParameter::Refresh));
  }
  v::VoidEventArg none;
  // Adding handlers fires nothing, so the first fill is made by hand.
  Refresh(mParameter.Get(), none);
}
