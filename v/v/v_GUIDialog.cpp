/*
 * Builds a modal box from a column of title bar, content holder and button bar, and turns button
 * releases into a result. The constructor creates the whole view tree once; later calls only
 * change its texts, icon and content. The three buttons share one path: OnClicked forwards to the
 * virtual OnButtonClicked, which raises the result through NotifyResult and then calls Dismiss.
 * Present and Dismiss look up the current display's GUI at each call, so the dialog keeps no
 * pointer to it.
 */
#include "v/v_GUIDialog.h"

#include "v/v_Display.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"
#include "v/v_Log.h"

namespace v {

namespace {

constexpr float kShadowRadius = 3.0f;

} // namespace

// Each new view is added to its parent and then released, which leaves the tree's reference as the
// one that keeps it alive. The member pointers therefore hold only while the view stays in the
// tree.
GUIDialog::GUIDialog() {
  // The box: its width follows the parent's layout, its height wraps the
  // header, the content and the buttons.
  backgroundColor = {0.3f, 0.3f, 0.3f, 1.0f};
  SetFlag(GUIViewFlag::DrawOutline, true);
  SetWidth(400.0f);
  SetSizeMode({GUISizeMode::NONE, GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *column = new GUILayoutVertical;
  // Rows take the full width but keep the heights set on them below: 30 for the header, 100 for
  // the content and 25 for the buttons, with 20 between neighbours.
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  column->SetSpacing({0.0f, 20.0f});
  SetLayout(column);

  // The title bar.
  headerView = new GUIView;
  headerView->backgroundColor = GUITheme::Instance().GetColor("label.background");
  headerView->SetHeight(30.0f);
  headerView->SetFlag(GUIViewFlag::DrawShade, true);
  auto *headerRow = new GUILayoutHorizontal;
  headerRow->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  headerRow->SetDefaultAlignment({GUIAlignment::LEFT, GUIAlignment::MIDDLE});
  headerRow->SetPadding({0.0f, 0.0f, 20.0f, 20.0f});
  headerRow->SetSpacing({3.0f, 0.0f});
  headerView->SetLayout(headerRow);
  AddView(headerView);
  headerView->Release();

  // The icon, hidden until a kind is set.
  icon = new GUIStandardIcon(GUIStandardIcon::NONE);
  icon->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FIXED, 1.0f, 1.0f});
  icon->SetSize({20.0f, 20.0f});
  icon->SetVisible(false);
  headerView->AddView(icon);
  icon->Release();

  // The title.
  titleLabel = new GUILabel;
  titleLabel->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  titleLabel->autoWidth = true;
  titleLabel->textSize = GUIDefaultFontSize + 1;
  titleLabel->SetText("Title");
  titleLabel->name = "title";
  headerView->AddView(titleLabel);
  titleLabel->Release();

  // The content holder.
  contentView = new GUIView;
  auto *stack = new GUILayoutStack;
  stack->SetDefaultAlignment({GUIAlignment::CENTER, GUIAlignment::MIDDLE});
  contentView->SetLayout(stack);
  contentView->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  contentView->SetMargins({0.0f, 0.0f, 20.0f, 20.0f});
  contentView->SetSize({100.0f, 100.0f});
  contentView->name = "content";
  AddView(contentView);
  contentView->Release();

  // The buttons bar.
  buttonsView = new GUIView;
  buttonsView->SetMargins({0.0f, 15.0f, 0.0f, 0.0f});
  buttonsView->SetHeight(25.0f);
  buttonsView->name = "buttons";
  auto *row = new GUILayoutHorizontal;
  row->SetSpacing({10.0f, 0.0f});
  row->SetDefaultAlignment({GUIAlignment::RIGHT, GUIAlignment::MIDDLE});
  row->SetPadding({0.0f, 0.0f, 20.0f, 20.0f});
  buttonsView->SetLayout(row);
  AddView(buttonsView);
  buttonsView->Release();

  // The buttons, added in reading order so OK ends at the right edge.
  auto makeButton = [this](const char *title, const char *viewName) {
    auto *button = new GUIButton;
    button->SetSize({65.0f, 25.0f});
    button->SetFlag(GUIViewFlag::RoundedCorners, true);
    button->label->SetText(title);
    button->name = viewName;
    // All three buttons report to the same handler, which tells them apart by the sender pointer.
    button->clickedEvent.AddHandler(EventHandler<GUIDialog, bool>(this, &GUIDialog::OnClicked));
    buttonsView->AddView(button);
    // The bar still holds the button, so the pointer returned below stays good.
    button->Release();
    return button;
  };
  cancelButton = makeButton("Cancel", "cancel");
  otherButton = makeButton("Other", "other");
  okButton = makeButton("OK", "ok");
}

GUIDialog::~GUIDialog() {
  resultEvent.RemoveAllHandlers();
}

void GUIDialog::Draw(Graphics2D &g) {
  if (shadow)
    g.DrawShadow(frame, kShadowRadius);
}

void GUIDialog::SetContentView(GUIView *view) {
  // The old content loses the tree's reference here, so a caller that wants it back must hold its
  // own. A null view leaves the area empty.
  contentView->RemoveAllViews();
  if (view)
    contentView->AddView(view);
}

void GUIDialog::SetTitle(const std::string &text) {
  titleLabel->SetText(text);
}

void GUIDialog::SetIcon(std::int32_t kind) {
  icon->kind = kind;
  icon->SetVisible(kind != GUIStandardIcon::NONE);
}

void GUIDialog::SetButtonTitle(std::int32_t index, const std::string &text) {
  // The order follows the GUIDialogButton values, not the reading order on screen: index 1 is
  // Cancel, although that button stands leftmost.
  GUIButton *buttons[] = {okButton, cancelButton, otherButton};
  if (index < 0 || index > 2) {
    poco_debug(Log::GetLogger("v.GUI"),
               "GUIDialog::SetButtonTitle: no button at index " + std::to_string(index));
    return;
  }
  buttons[index]->label->SetText(text);
}

// The cast relies on the constructor's buttons being the senders. Going through the virtual
// OnButtonClicked lets a subclass replace the reaction without subscribing again.
bool GUIDialog::OnClicked(void *sender, bool &pressed) {
  return OnButtonClicked(static_cast<GUIButton *>(sender), pressed);
}

bool GUIDialog::OnButtonClicked(GUIView *sender, bool pressed) {
  if (pressed)
    return true;
  const GUIDialogButton::Type value = sender == okButton      ? GUIDialogButton::OK
                                      : sender == otherButton ? GUIDialogButton::Other
                                                              : GUIDialogButton::Cancel;
  // A result handler may drop the owner's last reference; this hold keeps the dialog alive for the
  // Dismiss call that follows.
  ScopedRetain hold(this);
  NotifyResult(value);
  // After the handlers: they may have dismissed the dialog themselves.
  Dismiss();
  return true;
}

// Leaves the dialog on screen; taking it down is up to the caller.
void GUIDialog::NotifyResult(GUIDialogButton::Type value) {
  resultEvent.Notify(this, value);
}

void GUIDialog::Present() {
  // The flags are dismissal by a press outside, then dismissal by Escape.
  if (GUI *gui = Display::GetCurrentGUI())
    gui->PresentModal(this, false, true);
  else
    poco_debug(Log::GetLogger("v.GUI"), "GUIDialog::Present: no current display");
}

bool GUIDialog::IsModal() const {
  GUI *gui = Display::GetCurrentGUI();
  return gui && gui->GetModalView() == this;
}

void GUIDialog::Dismiss() {
  // DismissModal names no view, so the check protects a dialog that a result handler has presented
  // in place of this one. It also proves that the current GUI is not null for the next line.
  if (IsModal())
    Display::GetCurrentGUI()->DismissModal(nullptr);
}

} // namespace v
