#pragma once

#include "QVParameterTexture2D.h"

#include <string>

// The editor's image of the application's current document. Each update
// asks the renderer to draw that image in the current frame.
class QVParameterEditorFrame : public QVParameterTexture2D {
public:
  QVParameterEditorFrame(const std::string &displayName, const std::string &variableName);

  void Update() override;
};
