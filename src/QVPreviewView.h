#pragma once

#include "v/v_GUIImage.h"

// A small image of the current document in the Dialbay panel; it starts
// with no texture. The subclasses choose what to show each frame.
class QVPreviewView : public v::GUIImage {
public:
  QVPreviewView();
  ~QVPreviewView() override;
};
