// The renderer-information dialog's text and build, without an
// application: the device's information map as dimmed keys over their
// values, in the order the device's kind asks for.
#include "QVDialogRendererInfo.h"

#include "QVStrings.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how a device's information map becomes the dialog's text: MakeText orders the entries and
// wraps each key in colour codes, the text area shows the result, and PlainText strips the codes
// again. The fake device's map is filled before the dialog is built, because the text is expected
// right after construction. Keys run descending for the fixture's device and ascending for one
// named MTL.
class RendererInfo : public dialogtest::DialogTest {
protected:
  void TearDown() override {
    QVLanguage.store(0);
    dialogtest::DialogTest::TearDown();
  }
};

// The literal is split because a hexadecimal escape takes in every hex digit that follows: written
// in one piece, the c and the digits after it would become part of the escape's value.
const std::string kKey = "\x1b"
                         "cffffff77"
                         "\x1b";
const std::string kValue = "\x1b"
                           "c"
                           "\x1b";

TEST_F(RendererInfo, KeysRunFromTheLastInByteOrderToTheFirst) {
  device->Info() = {{"ADAPTER", "Test Adapter"},
                    {"PIXEL_SHADER_VERSION", "3.0"},
                    {"VERTEX_SHADER_VERSION", "3.0"}};
  widgettest::Held<QVDialogRendererInfo> dialog(new QVDialogRendererInfo);
  EXPECT_EQ(dialog->textArea->GetText(), kKey + "VERTEX_SHADER_VERSION" + kValue + "\n3.0\n\n" +
                                             kKey + "PIXEL_SHADER_VERSION" + kValue + "\n3.0\n\n" +
                                             kKey + "ADAPTER" + kValue + "\nTest Adapter\n\n");
  // Filling the area must leave the cursor at the start of the text, not behind the last entry.
  EXPECT_EQ(dialog->textArea->GetCursorPosition().line, 0u);
  EXPECT_EQ(dialog->textArea->GetCursorPosition().column, 0u);
}

TEST_F(RendererInfo, AMetalDeviceListsItsKeysAscending) {
  std::vector<rdtest::Call> calls;
  rdtest::FakeDevice metal("MTL", calls);
  // Byte order puts capitals first: B (0x42) comes before a (0x61), so ascending gives B, a, b. A
  // sort that ignored case would start with a.
  metal.Info() = {{"b", "2"}, {"a", "1"}, {"B", "3"}};
  EXPECT_EQ(QVDialogRendererInfo::PlainText(QVDialogRendererInfo::MakeText(&metal)),
            "B\n3\n\na\n1\n\nb\n2\n\n");
}

TEST_F(RendererInfo, ExtensionsShowOneALineAndTheCopyHasNoColourCodes) {
  device->Info() = {{"EXTENSIONS", "GL_A GL_B GL_C"}, {"VERSION", "4.5"}};
  widgettest::Held<QVDialogRendererInfo> dialog(new QVDialogRendererInfo);
  const std::string plain = QVDialogRendererInfo::PlainText(dialog->textArea->GetText());
  // Descending order puts VERSION ahead of EXTENSIONS, and each space in the extensions value
  // becomes a line break, so three names take three lines.
  EXPECT_EQ(plain, "VERSION\n4.5\n\nEXTENSIONS\nGL_A\nGL_B\nGL_C\n\n");
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
}

TEST_F(RendererInfo, HasTheCopyButtonASpacerAndOKOnly) {
  const struct {
    int language;
    const char *title;
  } cases[] = {{0, "Renderer"}, {1, "レンダラー"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    QVLanguage.store(c.language);
    widgettest::Held<QVDialogRendererInfo> dialog(new QVDialogRendererInfo);
    EXPECT_EQ(dialog->titleLabel->text, c.title);
    EXPECT_EQ(dialog->frame.z, 400.0f);
    EXPECT_EQ(dialog->contentView->frame.w, 240.0f);
    auto *icon = dynamic_cast<v::GUILabel *>(dialog->headerView->children.front());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->text, "\xE2\x84\xB9");
    const auto &bar = dialog->buttonsView->children;
    // A lower bound, as only indexes 0 and 1 are read below.
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar[0], dialog->copyButton);
    EXPECT_EQ(dialog->copyButton->label->text, "\xEE\xA4\xAC");
    EXPECT_EQ(bar[1]->sizeMode.h, v::GUISizeMode::FILL) << "the spacer";
    EXPECT_TRUE(dialog->okButton->GetFlag(v::GUIViewFlag::Visible));
    EXPECT_FALSE(dialog->cancelButton->GetFlag(v::GUIViewFlag::Visible));
    EXPECT_FALSE(dialog->otherButton->GetFlag(v::GUIViewFlag::Visible));
    EXPECT_FALSE(dialog->textArea->IsEditable());
  }
}

TEST(RendererInfoText, WithoutADeviceIsEmpty) {
  EXPECT_EQ(QVDialogRendererInfo::MakeText(nullptr), "");
}

} // namespace
