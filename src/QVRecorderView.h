#pragma once

#include "v/v_GUIView.h"

namespace v {
class GUIButton;
} // namespace v

// The Dialbay panel's page that records the output as a numbered PNG
// sequence: its "Start" button toggles recording on the press (not the
// release), through the application, which makes and owns the recorder.
// The Type, Format and Path rows are shown and act on nothing: the
// recorder reads none of them. Main thread only.
class QVRecorderView : public v::GUIView {
public:
  QVRecorderView();

  bool OnStart(void *sender, bool &pressed);

  v::GUIButton *startButton = nullptr;
};
