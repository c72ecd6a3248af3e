/*
 * Builds the empty frame of an about box and closes it on a press. The constructor nests the named
 * parts with AddPart and NewLayout: a root column holds the header band, a thin gap and the
 * content area, and the header holds a left and a right column. Present hands the box to the
 * current display's GUI, and OnPointers ends that through Dismiss.
 */
#include "v/v_GUIDialogAbout.h"

#include "v/v_Display.h"
#include "v/v_GUI.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_Graphics2D.h"
#include "v/v_Log.h"

#include <algorithm>

namespace v {

namespace {

constexpr float kShadowRadius = 3.0f;
constexpr int kPhaseBegan = 1;

// A child of `parent` with a name and a layout; the parent holds it.
GUIView *AddPart(GUIView *parent, const char *viewName, GUILayout *partLayout) {
  auto *view = new GUIView;
  view->name = viewName;
  view->SetLayout(partLayout);
  parent->AddView(view);
  view->Release();
  return view;
}

// Returns the pointer it was given, so a layout can be created and set up inside an AddPart call.
GUILayout *NewLayout(GUILayout *layout, const GUISizeMode &mode,
                     const GUIAlignment &alignment = {GUIAlignment::LEFT, GUIAlignment::TOP}) {
  layout->SetDefaultSizeMode(mode);
  layout->SetDefaultAlignment(alignment);
  return layout;
}

} // namespace

GUIDialogAbout::GUIDialogAbout() {
  const GUISizeMode fill{GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f};
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::DrawOutline, true);
  backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  SetSize({644.0f, 387.0f});
  SetLayout(NewLayout(new GUILayoutStack, fill));

  GUIView *root = AddPart(
      this, "root",
      NewLayout(new GUILayoutVertical, {GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f}));

  GUIView *header = AddPart(root, "header", NewLayout(new GUILayoutStack, fill));
  header->backgroundColor = {0.17f, 0.17f, 0.17f, 1.0f};
  header->SetHeight(135.0f);

  GUIView *headerContent =
      AddPart(header, "headerContent", NewLayout(new GUILayoutHorizontal, fill));
  headerContent->SetMargins({12.0f, 12.0f, 30.0f, 30.0f});
  const GUISizeMode column{GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f};
  AddPart(headerContent, "headerContentLeft", NewLayout(new GUILayoutVertical, column));
  AddPart(headerContent, "headerContentRight",
          NewLayout(new GUILayoutVertical, column, {GUIAlignment::RIGHT, GUIAlignment::TOP}));

  // The gap has no name because nothing needs to look it up.
  auto *gap = new GUIView;
  gap->SetHeight(1.0f);
  gap->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  root->AddView(gap);
  gap->Release();

  GUIView *content = AddPart(root, "content", NewLayout(new GUILayoutStack, fill));
  content->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  // Replaces the column's fixed-height default, so the content takes what the other rows leave:
  // 387 - 135 - 1 = 251, before any spacing of the layout.
  content->SetSizeMode(fill);
}

GUIDialogAbout::~GUIDialogAbout() = default;

void GUIDialogAbout::OnPointers(const std::vector<Pointer> &pointers) {
  // The batch is reduced to one flag, so two presses arriving together dismiss once; a second call
  // could take down another modal view. An empty batch gives false.
  const bool pressed = std::any_of(pointers.begin(), pointers.end(),
                                   [](const Pointer &p) { return p.phase == kPhaseBegan; });
  if (pressed)
    Dismiss();
}

void GUIDialogAbout::Draw(Graphics2D &g) {
  g.DrawShadow(frame, kShadowRadius);
}

void GUIDialogAbout::Present() {
  if (GUI *gui = Display::GetCurrentGUI())
    gui->PresentModal(this, true, true);
  else
    poco_debug(Log::GetLogger("v.GUI"), "GUIDialogAbout::Present: no current display");
}

void GUIDialogAbout::Dismiss() {
  // No test ties the call to this box, unlike GUIDialog::Dismiss, so call it only while this box
  // is the modal view.
  if (GUI *gui = Display::GetCurrentGUI())
    gui->DismissModal(nullptr);
}

} // namespace v
