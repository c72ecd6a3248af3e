/*
 * Builds the contents of an about dialog in code and keeps its header picture pulsing. The
 * constructor decodes the embedded pictures, looks up named views that must already exist, and
 * hangs the header labels, link, copy button and tabbed pages under them. The credits page takes a
 * text constant, while the other pages are inflated from embedded data. After that, Draw only
 * retints the header picture before the base class paints, and the copy button gathers its text
 * anew at each use.
 */
#include "QVAboutView.h"

#include "QVStrings.h"
#include "Quorvane.h"
#include "qv_Version.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIHyperlink.h"
#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUITabBar.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextAreaHTML.h"
#include "v/v_Log.h"
#include "v/v_Platform.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_Time.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/InflatingStream.h>
#include <Poco/StreamCopier.h>

#include <stb_image.h>

#include <cmath>
#include <sstream>

// The pictures are PNG files decoded by stb_image; the arrays ending in _z are zlib streams
// unpacked by Inflate. Each needs its size beside it, since binary data may contain zero bytes.
extern const unsigned char qv_data_about_header_png[];
extern const std::size_t qv_data_about_header_png_size;
extern const unsigned char qv_data_about_icon_png[];
extern const std::size_t qv_data_about_icon_png_size;
extern const unsigned char qv_data_about_licence_html_z[];
extern const std::size_t qv_data_about_licence_html_z_size;
extern const unsigned char qv_data_about_privacy_html_z[];
extern const std::size_t qv_data_about_privacy_html_z_size;
extern const unsigned char qv_data_about_acknowledgements_html_z[];
extern const std::size_t qv_data_about_acknowledgements_html_z_size;

namespace {

// The escape byte stands in a literal of its own because a hex escape takes in every hex digit
// that follows: written together with the "c", it would be read as one longer number. The same
// holds for QV_RESET.
#define QV_DIM                                                                                     \
  "\x1b"                                                                                           \
  "cffffff77"                                                                                      \
  "\x1b"
#define QV_RESET                                                                                   \
  "\x1b"                                                                                           \
  "c"                                                                                              \
  "\x1b"
// Made of literals only, so the compiler joins it with the names on either side into one constant
// string.
#define QV_BULLET " " QV_DIM "\xE2\x80\xA2" QV_RESET " "

// The people by role, then what else is in the program and whom it builds
// on; the bullets and headings dimmed.
const char *const kCreditsText =
    "Designed and built by the " QV_PRODUCT_NAME " developers\n"
    "Support and testing by the " QV_PRODUCT_NAME " developers\n"
    "Logo design by the " QV_PRODUCT_NAME " developers\n"
    "\n" QV_DIM "\xE2\x80\xA2 Additional content \xE2\x80\xA2" QV_RESET "\n"
    "Sample projects" QV_BULLET "Built-in models" QV_BULLET "Icon font" QV_BULLET "Header picture\n"
    "\n" QV_DIM "\xE2\x80\xA2 Thank you \xE2\x80\xA2" QV_RESET "\n"
    "GLFW" QV_BULLET "POCO" QV_BULLET "JUCE" QV_BULLET "glslang" QV_BULLET "SPIRV-Tools" QV_BULLET
    "SPIRV-Cross" QV_BULLET "Assimp" QV_BULLET "FreeType" QV_BULLET "stb" QV_BULLET
    "oscpack" QV_BULLET "UTF8-CPP" QV_BULLET "GLM" QV_BULLET "zlib" QV_BULLET "libpng" QV_BULLET
    "ALSA" QV_BULLET "FLAC" QV_BULLET "Vorbis" QV_BULLET "Ogg" QV_BULLET "libcurl" QV_BULLET
    "GnuTLS" QV_BULLET "Xlib" QV_BULLET "systemd" QV_BULLET "Fontconfig" QV_BULLET "Mesa" QV_BULLET
    "libglvnd" QV_BULLET "DejaVu" QV_BULLET "Symbola" QV_BULLET "Noto CJK" QV_BULLET
    "Xvfb" QV_BULLET "Debian\n";

// The two lines of the notice under the version.
const char *const kNoticeLines[2] = {
    "\xC2\xA9 the " QV_PRODUCT_NAME " developers \xC2\xB7 free software",
    "GNU GPL version 3 or later, without warranty",
};

const std::string kWebAddress = "https://quorvane.org";

Poco::Logger &Logger() {
  return v::Log::GetLogger("qv");
}

// The address with a blank between all its letters, as the header shows it.
std::string Spaced(const std::string &text) {
  std::string spaced;
  for (char c : text) {
    // The blank goes before each letter but the first, so "abc" gives "a b c" with none at the
    // ends. The loop goes byte by byte, so the text must be ASCII: a blank inside a multi-byte
    // UTF-8 character would break it.
    if (!spaced.empty())
      spaced += ' ';
    spaced += c;
  }
  return spaced;
}

// Hands a newly made child to its parent: the parent's reference keeps it alive, and the creator's
// is dropped here. The returned pointer is borrowed and serves only for further setup, so the
// caller must not release it again.
template <class View> View *Add(v::GUIView *parent, View *child) {
  parent->AddView(child);
  child->Release();
  return child;
}

// Makes a white, see-through label that fills the width at a fixed height. The caller holds the
// only reference and passes it on through Add.
v::GUILabel *HeaderLabel(const std::string &text, float height, float alpha, std::int32_t size) {
  auto *label = new v::GUILabel(text);
  label->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  label->SetHeight(height);
  label->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  label->foregroundColor = {1.0f, 1.0f, 1.0f, alpha};
  label->textSize = size;
  // A large interface scale in a small window leaves the header narrower
  // than the notice and build lines: a shortened line, not a cut letter.
  label->ellipsis = true;
  return label;
}

} // namespace

// Decodes an embedded PNG and registers it as a texture under the given id. With channels 0 the
// pixels keep the number of channels in the file; any other value makes stb_image convert to that
// many. Returns null, after logging, when the picture does not decode, and also when the resource
// cannot be created, so callers must expect null.
v::Texture2D *QVAboutView::LoadPicture(const char *id, const unsigned char *png, std::size_t size,
                                       int channels) {
  int width = 0, height = 0, own = 0;
  stbi_uc *pixels =
      stbi_load_from_memory(png, static_cast<int>(size), &width, &height, &own, channels);
  if (pixels == nullptr) {
    poco_error(Logger(), Poco::format("QVAboutView: the picture '%s' does not decode: %s",
                                      std::string(id), std::string(stbi_failure_reason())));
    return nullptr;
  }
  // stb_image reports the file's own channel count in own even when it converts, so the count in
  // the buffer is the requested one unless that is 0.
  const int depth = channels != 0 ? channels : own;
  v::Resources &resources = v::Resources::GetInstance();
  v::TextureResource *resource = resources.CreateTextureResource(id, 0, v::TextureFormat::RGBA8,
                                                                 width, height, depth, 0, true, 0);
  if (resource != nullptr)
    resource->SetData(pixels, static_cast<std::uint64_t>(width) * height * depth, false);
  // The pixels belong to stb_image and are freed on both paths, whether or not a resource was
  // made.
  stbi_image_free(pixels);
  return resource != nullptr ? resources.GetTexture2D(id) : nullptr;
}

// Swings between 0.75 and 1: 0.75 at 0 ms, 1 at about 1571 ms and 0.75 again at about 3142 ms. The
// absolute value keeps the result from dropping below 0.75 and halves the period of the sine.
float QVAboutView::Brightness(double milliseconds) {
  return static_cast<float>(0.75 + 0.25 * std::abs(std::sin(milliseconds * 0.001)));
}

std::string QVAboutView::BuildLine() {
  // The date and time are those of compiling this source file, so they stay the same when only
  // other files are rebuilt. In Poco's format, %?d accepts an integer of any width.
  return Poco::format("%s  %?d-bit  %s", std::string(__DATE__ " " __TIME__), 64,
                      std::string("Release"));
}

std::string QVAboutView::CopyText(v::App &app) {
  std::string text = app.GetSystemInfo();
  const v::VarMap &properties = app.GetProperties();
  // The extra line is added only when the property exists, so the text never ends in a blank line
  // for a missing one.
  if (properties.Contains("countlyDeviceID"))
    text += "\n" + properties.GetString("countlyDeviceID", "");
  return text;
}

// Unpacks one embedded page. A failure is logged under the page's name and gives an empty string,
// so a damaged page shows up blank while the rest of the dialog still opens.
std::string QVAboutView::Inflate(const unsigned char *data, std::size_t size, const char *name) {
  try {
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    // STREAM_ZLIB expects the zlib header and checksum; data packed as gzip would be refused.
    Poco::InflatingInputStream inflate(in, Poco::InflatingStreamBuf::STREAM_ZLIB);
    // A stream that fails as it reads keeps the exception to itself and goes
    // bad: ask it to throw instead.
    inflate.exceptions(std::ios::badbit);
    std::string text;
    Poco::StreamCopier::copyToString(inflate, text);
    return text;
  } catch (const Poco::Exception &e) {
    // Poco::Exception derives from std::exception, so it has to be caught first for its fuller
    // displayText to reach the log.
    poco_error(Logger(), Poco::format("QVAboutView: the page '%s' does not inflate: %s",
                                      std::string(name), e.displayText()));
  } catch (const std::exception &e) {
    poco_error(Logger(), Poco::format("QVAboutView: the page '%s' does not inflate: %s",
                                      std::string(name), std::string(e.what())));
  }
  return {};
}

// Works from the back of the header to the front and then down to the pages. It also copes without
// an application: the name and version are then empty and the icon font stays unset.
QVAboutView::QVAboutView() {
  Quorvane *app = Quorvane::GetInstance();
  // -1 stands for no icon font; the copy button then keeps its label's own font.
  const std::int32_t iconFont = app != nullptr ? app->mFontIcons : -1;

  // The pictures.
  headerTexture_.reset(
      LoadPicture("about_header", qv_data_about_header_png, qv_data_about_header_png_size, 4));
  // 0 keeps the icon's own channels, while the header picture above is always expanded to four.
  iconTexture_.reset(
      LoadPicture("about_icon", qv_data_about_icon_png, qv_data_about_icon_png_size, 0));

  // The header picture, under everything else in the header.
  v::GUIView *root = FindView("root");
  v::GUIView *header = root->FindView("header");
  headerImage = new v::GUIImage;
  headerImage->name = "image";
  headerImage->scaleMode = v::SCALE_FILL;
  headerImage->SetFlag(v::GUIViewFlag::ClipChildren, true);
  headerImage->SetTexture(headerTexture_.get());
  header->AddViewFirst(headerImage);
  // Released by hand because Add appends at the end and this view has to come first. The header's
  // reference keeps the picture alive for Draw, which uses the pointer in each frame.
  headerImage->Release();

  // Icon and name, version, notice and link.
  v::GUIView *headerContent = header->FindView("headerContent");
  v::GUIView *left = headerContent->FindView("headerContentLeft");
  auto *nameRow = new v::GUIView;
  nameRow->name = "nameRow";
  nameRow->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  // As high as the name label below, so the icon is centred against the name.
  nameRow->SetHeight(33.0f);
  auto *rowLayout = new v::GUILayoutHorizontal;
  rowLayout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  rowLayout->SetDefaultAlignment({v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  rowLayout->SetSpacing({5.0f, 0.0f});
  nameRow->SetLayout(rowLayout);
  Add(left, nameRow);
  auto *icon = new v::GUIImage;
  icon->name = "icon";
  icon->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  icon->SetSize({25.0f, 25.0f});
  icon->SetMargins({1.0f, 0.0f, 0.0f, 0.0f});
  icon->flipFlags = 2;
  icon->SetTexture(iconTexture_.get());
  Add(nameRow, icon);
  auto *name = HeaderLabel(app != nullptr ? app->GetProperties().GetString("appName", "") : "",
                           33.0f, 1.0f, 27);
  name->name = "name";
  Add(nameRow, name);
  // Add returns the label it was given, so it can be named in the same statement.
  Add(left, HeaderLabel(app != nullptr ? app->GetAppVersion() : "", 20.0f, 1.0f, 14))->name =
      "version";
  v::GUILabel *notice = Add(left, HeaderLabel(kNoticeLines[0], 15.0f, 0.5f, 11));
  notice->name = "notice1";
  notice->SetMargins({5.0f, 0.0f, 0.0f, 0.0f});
  Add(left, HeaderLabel(kNoticeLines[1], 15.0f, 0.5f, 11))->name = "notice2";
  auto *link = new v::GUIHyperlink;
  link->name = "link";
  link->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  link->SetSize({300.0f, 23.0f});
  link->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  link->textSize = 13;
  // Shows the address without its scheme, "q u o r v a n e . o r g", while the link opens the full
  // one. The address must contain "//": the text starts two characters after it.
  link->SetText(Spaced(kWebAddress.substr(kWebAddress.find("//") + 2)));
  link->url = kWebAddress;
  Add(left, link);

  // The build line and the copy button, bottom right.
  v::GUIView *right = headerContent->FindView("headerContentRight");
  auto *stack = new v::GUILayoutStack;
  stack->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  right->SetLayout(stack);
  // Fills the whole right side; its vertical layout pushes the row with the build line and button
  // down to the bottom right.
  auto *corner = new v::GUIView;
  corner->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  auto *cornerLayout = new v::GUILayoutVertical;
  cornerLayout->SetDefaultAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::BOTTOM});
  cornerLayout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  corner->SetLayout(cornerLayout);
  Add(right, corner);
  auto *buildRow = new v::GUIView;
  buildRow->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  buildRow->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *buildLayout = new v::GUILayoutHorizontal;
  buildLayout->SetDefaultAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
  buildLayout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  buildRow->SetLayout(buildLayout);
  Add(corner, buildRow);
  v::GUILabel *build = Add(buildRow, HeaderLabel(BuildLine(), 17.0f, 0.5f, 11));
  build->name = "build";
  build->textAlignment = {v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE};
  copyButton = new v::GUIButton;
  copyButton->name = "copy";
  copyButton->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  copyButton->SetSize({17.0f, 17.0f});
  copyButton->SetFlag(v::GUIViewFlag::DrawShade, false);
  copyButton->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  copyButton->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  copyButton->offBackgroundColor = copyButton->backgroundColor;
  copyButton->foregroundColor = {1.0f, 1.0f, 1.0f, 0.5f};
  copyButton->label->textSize = 11;
  copyButton->label->foregroundColor = {1.0f, 1.0f, 1.0f, 0.5f};
  if (iconFont >= 0)
    copyButton->label->font = iconFont;
  // The code point lies in Unicode's private use area, so which glyph appears depends entirely on
  // the font chosen above.
  copyButton->label->SetText("\xEE\xA4\xAC"); // U+E92C
  copyButton->clickedEvent.AddHandler(
      v::EventHandler<QVAboutView, bool>(this, &QVAboutView::OnCopyClicked));
  Add(buildRow, copyButton);

  // The pages.
  v::GUIView *content = root->FindView("content");
  tabPanel = new v::GUITabPanel;
  tabPanel->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  // Pages take the container's full size; a container without a layout is left as it is.
  if (v::GUILayout *pageLayout = tabPanel->pageContainer->layout)
    pageLayout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  // Wide enough for the longest English title.
  tabPanel->tabBar->SetTabWidth(150.0f);
  Add(content, tabPanel);

  auto *credits = new v::GUITextArea;
  credits->SetEditable(false);
  credits->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  credits->SetFontSize(12);
  credits->SetPadding({10.0f, 10.0f, 10.0f, 10.0f});
  credits->SetText(kCreditsText);
  // Keeps the creator's reference for now; the loop at the end releases it together with those of
  // the other pages.
  pages[CREDITS] = credits;
  // The rows follow the page constants from LICENSE on, because the loop reads html[i - LICENSE]:
  // LICENSE takes row 0, the next page row 1. A new page needs a constant, a row in the same place
  // and a title below.
  const struct {
    const unsigned char *data;
    std::size_t size;
    const char *name;
  } html[] = {
      {qv_data_about_licence_html_z, qv_data_about_licence_html_z_size, "licence"},
      {qv_data_about_privacy_html_z, qv_data_about_privacy_html_z_size, "privacy"},
      {qv_data_about_acknowledgements_html_z, qv_data_about_acknowledgements_html_z_size,
       "acknowledgements"},
  };
  for (int i = LICENSE; i < PAGE_COUNT; ++i) {
    auto *page = new v::GUITextAreaHTML;
    page->SetEditable(false);
    page->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
    page->SetFontSize(11);
    page->SetPadding({0.0f, 5.0f, 10.0f, 10.0f});
    // The acknowledgements are written as markup: their line breaks are the
    // source's own.
    page->mPreserveLineBreaks = i == ACKNOWLEDGEMENTS;
    const auto &text = html[i - LICENSE];
    page->SetText(Inflate(text.data, text.size, text.name));
    pages[i] = page;
  }
  // Indexed by page constant, so the order must match. The compiler accepts too few entries and
  // fills the rest with zero, so a forgotten title would not be reported.
  const QVStringId titles[PAGE_COUNT] = {kCredits, kLicenseAgreement, kPrivacyPolicy,
                                         kAcknowledgements};
  for (int i = 0; i < PAGE_COUNT; ++i) {
    pages[i]->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
    tabPanel->AddTab(QVText(titles[i]), pages[i]);
    // The tab panel holds the page from here on; the entry in pages remains as a borrowed pointer.
    pages[i]->Release();
  }

  // Done once all tabs exist, so the dialog opens on the credits whatever adding them selected.
  tabPanel->SelectTab(CREDITS);
}

QVAboutView::~QVAboutView() = default;

void QVAboutView::Draw(v::Graphics2D &g) {
  const float brightness = Brightness(v::GetElapsedMilliseconds());
  // Set before the base class draws, so the new brightness shows in this same frame. Equal red,
  // green and blue change the lightness without a colour cast, and the alpha is carried over
  // unchanged.
  headerImage->foregroundColor = {brightness, brightness, brightness,
                                  headerImage->foregroundColor.a};
  v::GUIDialogAbout::Draw(g);
}

bool QVAboutView::OnCopyClicked(void *, bool &pressed) {
  // The call with pressed true copies nothing; the copy waits for the one with false. The text is
  // built at that moment, so it reflects the application's current properties.
  if (!pressed) {
    if (Quorvane *app = Quorvane::GetInstance())
      v::Platform::SetClipboardText(CopyText(*app));
  }
  return true;
}
