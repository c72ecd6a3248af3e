#pragma once

#include "v/v_Link.h"
#include "v/v_Texture.h"

// The primary-button pointer over the output view, in pixels of the output
// image, as the output view writes it: the latest position, the position of
// the last press, and whether the button is held. Also what the view shows,
// which gives the size positions are measured against; before any pointer
// event the main window's output view fills that in when it draws.
struct QVOutputPointer {
  float x = 0.0f;
  float y = 0.0f;
  float pressX = 0.0f;
  float pressY = 0.0f;
  bool held = false;

  // The image the output view shows, or none.
  v::Link<v::Texture> image;
  // The view's frame size, used while it shows no image.
  float viewWidth = 0.0f;
  float viewHeight = 0.0f;

  // The image's size, or the view's frame size while there is no 2D image.
  void GetReferenceSize(float &width, float &height) const {
    if (const auto *texture = dynamic_cast<const v::Texture2D *>(image.Get())) {
      width = static_cast<float>(texture->GetWidth());
      height = static_cast<float>(texture->GetHeight());
      return;
    }
    width = viewWidth;
    height = viewHeight;
  }
};
