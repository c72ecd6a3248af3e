/*
 * Turns a parameter list into tagged panels, and clicks on them into an expansion flag or a
 * removal request. Index and parameter address travel as tags: they sit on the headers, are copied
 * onto the application's confirmation menu when a removal is asked, and are read back from it when
 * an item is chosen. Because that menu is shared, its handler is attached per question and taken
 * off with the answer. A confirmed index leaves through removeEvent; no parameter is deleted here.
 */
#include "QVParameterPanel.h"

#include "QVParameter.h"
#include "QVParameterView.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUITheme.h"
#include "v/v_Log.h"

#include <cstdint>

namespace {

const char *const kIndex = "index";
const char *const kParam = "param";

// The headers of parameter panels are tinted apart from the inspector
// pages'; hovering lightens them.
const glm::vec4 &HeaderColor() {
  static const glm::vec4 color = v::ColorFromHex("394c4c");
  return color;
}

// Scales the three colour channels without clamping and keeps alpha: the remove button's 0.2, 0.1,
// 0.1 times 1.5 gives 0.3, 0.15, 0.15.
glm::vec4 Lighter(const glm::vec4 &color, float factor) {
  return {color.r * factor, color.g * factor, color.b * factor, color.a};
}

// Null while there is no application instance, so callers test the result before using it.
v::GUIMenu *ConfirmMenu() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->mConfirmMenu : nullptr;
}

using ConfirmHandler = v::EventHandler<QVParameterPanel, v::VoidEventArg>;

} // namespace

QVParameterPanel::QVParameterPanel() : v::GUIPanelList(1) {
  name = "parameters";
  SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
}

QVParameterPanel::~QVParameterPanel() {
  if (v::GUIMenu *menu = ConfirmMenu())
    menu->itemChosenEvent.RemoveHandler(
        ConfirmHandler(this, &QVParameterPanel::OnRemoveConfirmed));
}

void QVParameterPanel::SetParameters(const std::vector<QVParameter *> &parameters) {
  RemoveAllPanels();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    QVParameter *parameter = parameters[i];
    QVParameterView *view = QVParameterView::Create(parameter);
    AddPanel(parameter->GetDisplayName(), view);
    SetPanelExpanded(i, parameter->uiExpanded, false);
    // Drops the creation reference now that the panel list has the view.
    view->Release();

    v::GUIPanelHeader *header = GetPanelHeader(i);
    header->backgroundColor = HeaderColor();
    header->hoverColor = Lighter(HeaderColor(), 1.2f);
    header->tags[kIndex] = static_cast<Poco::UInt64>(i);
    // The address serves as identity for the removal check and is cast back to a pointer on a
    // header click, so a listed parameter must outlive its header.
    header->tags[kParam] = static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(parameter));
    header->clickedEvent.AddHandler(
        v::EventHandler<QVParameterPanel, v::VoidEventArg>(this, &QVParameterPanel::OnHeaderToggled));

    auto *remove = new v::GUIButton;
    remove->name = "remove";
    remove->offBackgroundColor = {0.2f, 0.1f, 0.1f, 1.0f};
    remove->hoverColor = Lighter(remove->offBackgroundColor, 1.5f);
    remove->UpdateColors();
    remove->SetWidth(25.0f);
    remove->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
    remove->label->SetText("x");
    remove->label->textSize = 11;
    remove->tags[kIndex] = static_cast<Poco::UInt64>(i);
    remove->clickedEvent.AddHandler(
        v::EventHandler<QVParameterPanel, bool>(this, &QVParameterPanel::OnRemoveButton));
    header->AddView(remove);
    remove->Release();
  }
}

bool QVParameterPanel::OnHeaderToggled(void *sender, v::VoidEventArg &) {
  auto *header = static_cast<v::GUIView *>(sender);
  auto *parameter =
      reinterpret_cast<QVParameter *>(static_cast<std::intptr_t>(header->tags.GetInt64(kParam, 0)));
  const Poco::UInt64 index = header->tags.GetUInt64(kIndex, 0);
  if (parameter != nullptr)
    parameter->uiExpanded = IsPanelExpanded(index);
  return true;
}

bool QVParameterPanel::OnRemoveButton(void *sender, bool &pressed) {
  // The event comes for press and release; the press is ignored.
  if (pressed)
    return true;
  auto *button = static_cast<v::GUIView *>(sender);
  const Poco::UInt64 index = button->tags.GetUInt64(kIndex, 0);
  v::GUIMenu *menu = ConfirmMenu();
  if (menu == nullptr)
    return true;
  const glm::vec2 origin = button->ConvertPointToRoot({button->frame.x, button->frame.y});
  menu->SetItemTitle(0, std::string(QVText(kRemoveParameter)) + "...");
  // Clears a question left unanswered, from this panel or another, so that one choice cannot
  // answer two.
  menu->itemChosenEvent.RemoveAllHandlers();
  menu->itemChosenEvent.AddHandler(ConfirmHandler(this, &QVParameterPanel::OnRemoveConfirmed));
  menu->tags[kIndex] = index;
  // Which parameter the question is about, so a list rebuilt while the menu
  // is open cannot turn the answer onto another one.
  const v::GUIPanelHeader *header = GetPanelHeader(index);
  menu->tags[kParam] = header != nullptr ? header->tags.GetInt64(kParam, 0) : Poco::Int64(0);
  if (v::GUI *gui = GetGUI())
    gui->ShowPopup(menu, this, {origin.x, origin.y, button->frame.z, button->frame.w},
                   v::GUI::kPlaceBeside, false);
  return true;
}

bool QVParameterPanel::OnRemoveConfirmed(void *sender, v::VoidEventArg &) {
  auto *menu = static_cast<v::GUIMenu *>(sender);
  const Poco::UInt64 index = menu->tags.GetUInt64(kIndex, 0);
  const Poco::Int64 asked = menu->tags.GetInt64(kParam, 0);
  // Detached before either outcome below, so a later choice in the menu cannot repeat this
  // removal.
  menu->itemChosenEvent.RemoveAllHandlers();
  const v::GUIPanelHeader *header = GetPanelHeader(index);
  // Example: the question was asked for index 2; after a rebuild panel 2 shows another parameter,
  // the addresses differ and nothing is removed. A list that became too short gives no header and
  // ends the same way.
  if (header == nullptr || header->tags.GetInt64(kParam, 0) != asked) {
    poco_warning(v::Log::GetLogger("qv"),
                 "QVParameterPanel: removal dropped, the list changed while it was asked");
    return true;
  }
  // Kept as the last step: a receiver may rebuild the list, after which the header pointer above
  // must not be used.
  removeEvent.Notify(this, static_cast<unsigned long long>(index));
  return true;
}
