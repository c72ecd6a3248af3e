/*
 * Turns the render device's information map into coloured text and shows it. UpdateText is the one
 * path that fills the area, called by the constructor and then by OnConfigChanged. Copying starts
 * from the area's text and not from the device, so the clipboard gets what is on show. MakeText
 * writes the two colour markers and PlainText removes them, so both must use the same constants.
 */
#include "QVDialogRendererInfo.h"

#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextArea.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_RenderDevice.h"

#include <Poco/String.h>

#include <algorithm>
#include <vector>

namespace {

// The literals are split because a hex escape swallows every hex digit after it: "\x1bcffffff77"
// in one piece would be read as a single oversized character. The "c" of the next marker is a hex
// digit too.
const std::string kKeyColour = "\x1b"
                               "cffffff77"
                               "\x1b";
const std::string kNormalColour = "\x1b"
                                  "c"
                                  "\x1b";

} // namespace

QVDialogRendererInfo::QVDialogRendererInfo() {
  const Quorvane *app = Quorvane::GetInstance();
  // The box.
  SetWidth(400.0f);
  contentView->SetHeight(240.0f);
  SetTitle(QVText(kRenderer));
  // Only OK.
  otherButton->SetVisible(false);
  cancelButton->SetVisible(false);

  // The title bar's icon.
  auto *icon = new v::GUILabel("\xE2\x84\xB9"); // U+2139
  icon->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  icon->autoWidth = true;
  if (app != nullptr && app->mFontIcons >= 0)
    icon->font = app->mFontIcons;
  headerView->AddViewFirst(icon);
  icon->Release();

  // The buttons bar reads: copy, a spacer, OK.
  auto *spacer = new v::GUIView;
  spacer->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  spacer->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  // AddViewFirst puts a view in front, so the bar is built from right to left: the spacer goes
  // before OK, then the copy button before the spacer.
  buttonsView->AddViewFirst(spacer);
  spacer->Release();
  copyButton = new v::GUIButton;
  copyButton->name = "copy";
  copyButton->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  copyButton->SetWidth(25.0f);
  copyButton->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  copyButton->label->SetText("\xEE\xA4\xAC"); // U+E92C
  if (app != nullptr && app->mFontIcons >= 0)
    copyButton->label->font = app->mFontIcons;
  copyButton->clickedEvent.AddHandler(
      v::EventHandler<QVDialogRendererInfo, bool>(this, &QVDialogRendererInfo::OnCopyClicked));
  buttonsView->AddViewFirst(copyButton);
  copyButton->Release();

  // The text.
  textArea = new v::GUITextArea;
  textArea->name = "info";
  textArea->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  textArea->SetEditable(false);
  textArea->SetWordWrap(false);
  if (app != nullptr && app->mFontMono >= 0)
    textArea->SetFont(app->mFontMono);
  SetContentView(textArea);
  textArea->Release();

  // Made now and at every switch of back-end.
  UpdateText();
  if (Quorvane *own = Quorvane::GetInstance()) {
    // Kept for the destructor; it stays null without an application, and then nothing is removed
    // either.
    queue_ = &own->GetNotificationQueue();
    queue_->AddObserver(v::NotificationHandler<QVDialogRendererInfo, v::ConfigNotification>(
        this, &QVDialogRendererInfo::OnConfigChanged));
  }
}

QVDialogRendererInfo::~QVDialogRendererInfo() {
  // An equal handler, same object and same method, identifies the one registered. Left in place,
  // it would be called on a destroyed dialog.
  if (queue_ != nullptr)
    queue_->RemoveObserver(v::NotificationHandler<QVDialogRendererInfo, v::ConfigNotification>(
        this, &QVDialogRendererInfo::OnConfigChanged));
}

std::string QVDialogRendererInfo::MakeText(const v::RenderDevice *device) {
  if (device == nullptr)
    return {};
  const auto &info = device->GetInfo();
  std::vector<std::string> keys;
  keys.reserve(info.size());
  for (const auto &entry : info)
    keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end()); // std::string compares bytes
  // Keys A, B, C sorted ascending are listed as C, B, A unless the device is "MTL".
  if (device->GetName() != "MTL")
    std::reverse(keys.begin(), keys.end());
  std::string text;
  for (const std::string &key : keys) {
    // A copy, since the replacement below must not change the device's own map.
    std::string value = info.at(key);
    if (key == "EXTENSIONS")
      std::replace(value.begin(), value.end(), ' ', '\n');
    text += kKeyColour + key + kNormalColour + "\n" + value + "\n\n";
  }
  return text;
}

// Works on its own copy, so the text on show keeps its colours. Only the two exact markers go; any
// other escape sequence in a value stays.
std::string QVDialogRendererInfo::PlainText(std::string text) {
  Poco::replaceInPlace(text, kKeyColour, std::string());
  Poco::replaceInPlace(text, kNormalColour, std::string());
  return text;
}

void QVDialogRendererInfo::UpdateText() {
  textArea->SetText(MakeText(v::RenderDevice::GetDefaultRenderDevice(true)));
  // Shows the new listing from its top, wherever the old one was scrolled to.
  textArea->MoveToDocumentStart();
}

void QVDialogRendererInfo::OnConfigChanged(v::ConfigNotification *notification) {
  // Changes to other settings arrive here too and are ignored.
  if (notification != nullptr && notification->GetKey() == "general.renderer")
    UpdateText();
}

bool QVDialogRendererInfo::OnCopyClicked(void *sender, bool &pressed) {
  // The void pointer is cast back to the button type first; the step to GUIView is then an
  // ordinary base conversion.
  return OnButtonClicked(static_cast<v::GUIButton *>(sender), pressed);
}

bool QVDialogRendererInfo::OnButtonClicked(v::GUIView *sender, bool pressed) {
  if (sender != copyButton)
    return v::GUIDialog::OnButtonClicked(sender, pressed);
  // The copy happens on release; the press is consumed as well, so neither reaches the base
  // dialog.
  if (!pressed)
    v::Platform::SetClipboardText(PlainText(textArea->GetText()));
  return true;
}
