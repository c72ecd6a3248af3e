/*
 * Links four popups to the sampler state of a texture parameter. Refresh selects items by title
 * from the state, and a pick in any popup turns all four titles back into one state, which is set
 * in a single call.
 */
#include "QVEditViewTextureSampler.h"

#include "QVDocument.h"
#include "QVParameterTexture2D.h"
#include "QVProjectEnums.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"

#include <string>
#include <vector>

QVEditViewTextureSampler::QVEditViewTextureSampler(QVParameter *parameter)
    : QVEditViewParameter(parameter) {
  // The titles given here are also the keys for reading and writing: Refresh selects by them and
  // OnControlChanged parses them, so a renamed item has to be renamed there too.
  const std::vector<v::GUIPopup *> wrap =
      AddPopupPairRow(std::string(QVText(kWrap)) + " S / T", {"REPEAT", "CLAMP"});
  mWrapS = wrap[0];
  mWrapT = wrap[1];
  const std::vector<v::GUIPopup *> filter =
      AddPopupPairRow(std::string(QVText(kFilter)) + " - / +", {"NEAREST", "LINEAR"});
  mMinFilter = filter[0];
  mMagFilter = filter[1];
  // One handler serves all four popups, since OnControlChanged reads every one of them and does
  // not need the sender.
  const v::EventHandler<QVEditViewTextureSampler, v::VoidEventArg> handler(
      this, &QVEditViewTextureSampler::OnControlChanged);
  for (v::GUIPopup *popup : {mWrapS, mWrapT, mMinFilter, mMagFilter})
    popup->selectionChangedEvent.AddHandler(handler);
  Follow();
}

QVEditViewTextureSampler::~QVEditViewTextureSampler() = default;

bool QVEditViewTextureSampler::Refresh(void *, v::VoidEventArg &) {
  const auto *texture = dynamic_cast<QVParameterTexture2D *>(GetParameter());
  if (texture == nullptr)
    return false;
  const QVSamplerState &state = texture->GetSamplerState();
  // A wrap value other than 1 is shown as "REPEAT".
  mWrapS->SelectItemWithTitle(state.wrapS == 1 ? "CLAMP" : "REPEAT");
  mWrapT->SelectItemWithTitle(state.wrapT == 1 ? "CLAMP" : "REPEAT");
  // Goes through the name function because this filter has more values than the two the popup
  // lists.
  mMinFilter->SelectItemWithTitle(TextureMinFilterToString(state.minFilter));
  mMagFilter->SelectItemWithTitle(state.magFilter == 1 ? "LINEAR" : "NEAREST");
  return false;
}

bool QVEditViewTextureSampler::OnControlChanged(void *, v::VoidEventArg &) {
  auto *texture = dynamic_cast<QVParameterTexture2D *>(GetParameter());
  if (texture == nullptr)
    return true;
  // A copy, so the parameter changes only in SetSamplerState, once all four fields are filled in.
  QVSamplerState state = texture->GetSamplerState();
  state.wrapS = TextureWrapFromString(mWrapS->GetSelectedTitle());
  state.wrapT = TextureWrapFromString(mWrapT->GetSelectedTitle());
  state.minFilter = TextureMinFilterFromString(mMinFilter->GetSelectedTitle());
  state.magFilter = TextureMagFilterFromString(mMagFilter->GetSelectedTitle());
  texture->SetSamplerState(state);
  return true;
}
