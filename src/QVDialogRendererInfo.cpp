#include "QVDialogRendererInfo.h"

#include "QVStrings.h"

#include "v/v_GUIButton.h"
#include "v/v_GUITextArea.h"
#include "v/v_RenderDevice.h"

#include <map>

QVDialogRendererInfo::QVDialogRendererInfo() {
  SetSize({560.0f, 420.0f});
  SetTitle(QVText(kRenderer));
  cancelButton->SetVisible(false);
  otherButton->SetVisible(false);

  textArea = new v::GUITextArea;
  textArea->name = "info";
  textArea->SetEditable(false);
  textArea->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  SetContentView(textArea);
  textArea->Release();
  UpdateText();
}

QVDialogRendererInfo::~QVDialogRendererInfo() = default;

void QVDialogRendererInfo::UpdateText() {
  textArea->SetText(MakeText(v::RenderDevice::GetDefaultRenderDevice(false)));
}

std::string QVDialogRendererInfo::MakeText(const v::RenderDevice *device) {
  if (device == nullptr)
    return "No render device.";
  std::string text = "Renderer: " + device->GetName() + "\n\n";
  // The extension list is long: it goes last.
  const std::map<std::string, std::string> info(device->GetInfo().begin(), device->GetInfo().end());
  for (const auto &[name, value] : info) {
    if (name != "EXTENSIONS")
      text += name + ": " + value + "\n";
  }
  text += "\n";
  for (const std::string &line : device->GetCapabilityLines())
    text += line + "\n";
  const auto extensions = info.find("EXTENSIONS");
  if (extensions != info.end())
    text += "\nEXTENSIONS:\n" + extensions->second + "\n";
  return text;
}
