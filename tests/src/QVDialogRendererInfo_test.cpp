// The renderer information dialog lists the device's name, its driver
// information and its capability record.
#include "QVDialogRendererInfo.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUITextArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RendererInfo : public dialogtest::DialogTest {};

TEST_F(RendererInfo, ListsTheDevicesNameInformationAndCapabilities) {
  device->Info()["VENDOR"] = "Test Vendor";
  device->Info()["EXTENSIONS"] = "GL_A GL_B";
  device->Caps().MAX_TEXTURE_SIZE = 8192;
  device->Caps().SHADER_COMPUTE = true;
  widgettest::Held<QVDialogRendererInfo> dialog(new QVDialogRendererInfo);
  const std::string text = dialog->textArea->GetText();
  for (const char *part : {"Renderer: FAKE", "VENDOR: Test Vendor", "GL_A GL_B"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  // Every field of the capability record, with its value.
  const std::vector<std::string> caps = device->GetCapabilityLines();
  EXPECT_GT(caps.size(), 30u);
  for (const std::string &line : caps) {
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
  }
  EXPECT_NE(text.find("MAX_TEXTURE_SIZE               : 8192"), std::string::npos);
  // The extensions come after the capabilities.
  EXPECT_LT(text.find("SHADER_COMPUTE"), text.find("GL_A GL_B"));
  EXPECT_FALSE(dialog->textArea->IsEditable());
  EXPECT_FALSE(dialog->cancelButton->GetFlag(v::GUIViewFlag::Visible));

  // A change of device shows at the next update.
  device->Caps().MAX_TEXTURE_SIZE = 1024;
  dialog->UpdateText();
  EXPECT_NE(dialog->textArea->GetText().find("1024"), std::string::npos);
}

TEST(RendererInfoText, WithoutADeviceSaysSo) {
  EXPECT_EQ(QVDialogRendererInfo::MakeText(nullptr), "No render device.");
}

} // namespace
