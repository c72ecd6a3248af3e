/*
 * Shows the settings of one document as rows of controls and writes the user's edits back to it.
 * The constructor builds the rows and leads the value controls into OnChanged, which tells them
 * apart by sender, changes the document and ends in Refresh, so the controls show what the
 * document really took. The document's own events lead to Refresh as well. Renderer changes and
 * the comments dialog are posted as notifications, and the frame rate is renewed at each draw. The
 * presets menu stays outside the rows and is released by the destructor.
 */
#include "QVDocumentPropertiesView.h"

#include "QVCommentsDialogNotification.h"
#include "QVDocument.h"
#include "QVInputRefusal.h"
#include "QVRenderersProbedNotification.h"
#include "QVSetRendererNotification.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_RenderDevice.h"

#include <Poco/Format.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <algorithm>
#include <limits>
#include <map>

namespace {

using ValueHandler = v::EventHandler<QVDocumentPropertiesView, v::VoidEventArg>;
using ButtonHandler = v::EventHandler<QVDocumentPropertiesView, bool>;
using ConfigHandler = v::NotificationHandler<QVDocumentPropertiesView, v::ConfigNotification>;
using ProbedHandler =
    v::NotificationHandler<QVDocumentPropertiesView, QVRenderersProbedNotification>;

const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const char *const kInfoGlyph = "\xE2\x84\xB9";     // U+2139
// A code point of the private use area, so it shows the intended picture only in the icon font
// GlyphButton selects.
const char *const kPresetsGlyph = "\xEE\xA6\xBB";  // U+E9BB
const char *const kDimStar = " \033cffffff77\033\xE2\x98\x85\033c\033"; // U+2605, dimmed

// Output formats offered: title, and the format code as item name.
const std::pair<const char *, const char *> kFormats[] = {
    {"RGBA8", "7"}, {"RGBA16F", "14"}, {"RGBA32F", "17"}};

// Null when no application exists; the callers test for it, so the page can also be built without
// one.
Quorvane *App() {
  return Quorvane::GetInstance();
}

// A glyph button of the icon font, 24 wide, white.
v::GUIButton *GlyphButton(const char *glyph, const char *name) {
  // The caller owns the new button and releases it after adding it to a row. A negative font index
  // means there is no icon font to use, and the label then keeps its own font.
  auto *button = new v::GUIButton;
  button->name = name;
  button->SetWidth(24.0f);
  button->label->SetText(glyph);
  if (Quorvane *app = App(); app != nullptr && app->mFontIcons >= 0)
    button->label->font = app->mFontIcons;
  button->foregroundColor = kWhite;
  button->UpdateColors();
  return button;
}

} // namespace

// --- tables -------------------------------------------------------------------------------

std::string QVDocumentPropertiesView::GetRendererDisplayName(const std::string &backend) {
  static const std::map<std::string, std::string> names = {
      {"GL2", "OpenGL Compatibility"}, {"GL3", "OpenGL Core"}, {"ES3", "OpenGL ES 3"},
      {"ES2", "OpenGL ES 2"},          {"MTL", "Metal"},       {"DX9", "DirectX 9"},
  };
  const auto found = names.find(backend);
  // An unlisted back-end shows under its own name. Titles have to stay distinct, because
  // SelectCurrentRenderer finds the popup item by title.
  return found != names.end() ? found->second : backend;
}

const std::vector<std::pair<std::uint32_t, std::uint32_t>> &
QVDocumentPropertiesView::GetResolutionPresets() {
  // The order here is the order of the menu, and OnChanged uses the item's index to look up the
  // size: index 2 is 1920 x 1080.
  static const std::vector<std::pair<std::uint32_t, std::uint32_t>> presets = {
      {3840, 2160}, {2560, 1440}, {1920, 1080}, {1440, 900}, {1280, 720},
      {1024, 768},  {800, 600},   {640, 480},   {640, 360},
  };
  return presets;
}

bool QVDocumentPropertiesView::ParseUnsigned(const std::string &text, std::uint32_t &value) {
  // The comma is accepted as thousands separator, so "1,920" gives 1920. On failure `value` is
  // left as it was.
  unsigned parsed = 0;
  if (!Poco::NumberParser::tryParseUnsigned(text, parsed, ','))
    return false;
  value = parsed;
  return true;
}

// --- construction -------------------------------------------------------------------------

QVDocumentPropertiesView::QVDocumentPropertiesView() {
  name = "document_properties";
  MakeRowContainer();
  Quorvane *app = App();
  const std::int32_t mono = app != nullptr ? app->mFontMono : -1;

  // Renderer: the registered back-ends by name, titled for people.
  auto *rendererRow = new v::GUIView;
  auto *across = new v::GUILayoutHorizontal;
  across->SetSpacing({1.0f, 0.0f});
  across->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  rendererRow->SetLayout(across);
  rendererPopup = new v::GUIPopup;
  rendererPopup->name = "renderer";
  rendererPopup->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  rendererRow->AddView(rendererPopup);
  // The row holds the popup from here on, so the constructor gives up its own reference; the
  // member pointer stays in use without owning.
  rendererPopup->Release();
  rendererInfoButton = GlyphButton(kInfoGlyph, "renderer_info");
  rendererRow->AddView(rendererInfoButton);
  rendererInfoButton->Release();
  AddRow(QVText(kRenderer), rendererRow);
  rendererRow->Release();

  // Enabled, with the frame rate beside the box.
  enabledCheckbox = AddCheckboxRow(QVText(kEnabled));
  enabledCheckbox->SetSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::NONE, 1.0f, 1.0f});
  enabledCheckbox->SetWidth(24.0f);
  fpsLabel = new v::GUILabel;
  fpsLabel->name = "fps";
  fpsLabel->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  fpsLabel->textAlignment = {v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE};
  fpsLabel->foregroundColor = {1.0f, 1.0f, 1.0f, 0.65f};
  if (mono >= 0)
    fpsLabel->font = mono;
  // Rows are found by the title they were added with, so both calls need the same text.
  if (v::GUIView *row = FindView(QVText(kEnabled)))
    row->AddView(fpsLabel);
  fpsLabel->Release();

  // Resolution: width, height and the presets.
  const std::vector<v::GUITextField *> size = AddTextFieldPairRow(QVText(kResolution));
  widthField = size[0];
  heightField = size[1];
  presetsButton = GlyphButton(kPresetsGlyph, "resolution_presets");
  if (v::GUIView *row = FindView(QVText(kResolution)))
    row->AddView(presetsButton);
  presetsButton->Release();

  // Format.
  formatPopup = AddPopupRow(QVText(kTextureFormat), {});
  // The item name carries the code: Refresh selects by it and OnChanged parses it back, so the
  // titles can change freely.
  for (const auto &[title, code] : kFormats)
    formatPopup->AddItem(title, code);

  // Clear colour.
  clearColorChooser = AddColorChooserRow(QVText(kClearColor));

  // Comments. The white of the page's other buttons: the label colour
  // given for it lies outside the 0..1 range of colours.
  commentsButton = AddButtonRow(QVText(kComments));
  commentsButton->name = "comments";
  commentsButton->label->SetText(QVText(kShow));
  commentsButton->foregroundColor = kWhite;
  commentsButton->UpdateColors();

  // The presets menu: "1920 x 1080", the x dimmed, widths aligned.
  presetsMenu = new v::GUIMenu;
  presetsMenu->name = "resolution_presets";
  presetsMenu->SetWidth(115.0f);
  if (mono >= 0)
    presetsMenu->SetFont(mono);
  // "%4u" pads 640 to " 640", which lines up under 1920 only in a fixed-width font. The choice is
  // read back by index, so the items must follow GetResolutionPresets one to one.
  for (const auto &[width, height] : GetResolutionPresets())
    presetsMenu->AddItem(Poco::format("%4u \033cffffff77\033x\033c\033 %u", width, height), "", "");

  // Wiring.
  for (v::GUIView *sender : std::initializer_list<v::GUIView *>{rendererPopup, formatPopup})
    static_cast<v::GUIPopup *>(sender)->selectionChangedEvent.AddHandler(
        ValueHandler(this, &QVDocumentPropertiesView::OnChanged));
  clearColorChooser->colorChangedEvent.AddHandler(ValueHandler(this, &QVDocumentPropertiesView::OnChanged));
  enabledCheckbox->toggledEvent.AddHandler(ValueHandler(this, &QVDocumentPropertiesView::OnChanged));
  presetsMenu->itemChosenEvent.AddHandler(ValueHandler(this, &QVDocumentPropertiesView::OnChanged));
  // The size fields report at the end of an edit, so half-typed numbers do not resize the output.
  widthField->mEditEndedEvent.AddHandler(ValueHandler(this, &QVDocumentPropertiesView::OnChanged));
  heightField->mEditEndedEvent.AddHandler(ValueHandler(this, &QVDocumentPropertiesView::OnChanged));
  for (v::GUIButton *button : {rendererInfoButton, presetsButton, commentsButton})
    button->clickedEvent.AddHandler(ButtonHandler(this, &QVDocumentPropertiesView::OnButton));

  // No document is set yet, so an OnChanged set off while the controls are filled returns at once,
  // and Refresh shows the empty state.
  FillRendererPopup();
  Refresh();
  if (app != nullptr) {
    app->GetNotificationQueue().AddObserver(ConfigHandler(this, &QVDocumentPropertiesView::OnConfig));
    app->GetNotificationQueue().AddObserver(
        ProbedHandler(this, &QVDocumentPropertiesView::OnRenderersProbed));
  }
}

QVDocumentPropertiesView::~QVDocumentPropertiesView() {
  if (Quorvane *app = App()) {
    app->GetNotificationQueue().RemoveObserver(
        ConfigHandler(this, &QVDocumentPropertiesView::OnConfig));
    app->GetNotificationQueue().RemoveObserver(
        ProbedHandler(this, &QVDocumentPropertiesView::OnRenderersProbed));
  }
  v::Relink(document_, nullptr, &QVDocumentPropertiesView::Subscribe, this);
  // Should anything else still hold the menu after the release, it could otherwise call into the
  // destroyed page.
  presetsMenu->itemChosenEvent.RemoveHandler(ValueHandler(this, &QVDocumentPropertiesView::OnChanged));
  presetsMenu->Release();
}

// --- document -----------------------------------------------------------------------------

void QVDocumentPropertiesView::Subscribe(QVDocument &document, bool add) {
  // One list serves both adding and removing, so the two cannot drift apart.
  v::SetHandler({&document.enabledChanged, &document.sizeChanged, &document.commentsChanged},
                ValueHandler(this, &QVDocumentPropertiesView::OnDocumentChanged), add);
}

void QVDocumentPropertiesView::SetDocument(QVDocument *document) {
  if (v::Relink(document_, document, &QVDocumentPropertiesView::Subscribe, this))
    Refresh();
}

void QVDocumentPropertiesView::Refresh() {
  QVDocument *document = document_.Get();
  // Without a document the controls fall back to neutral values, so nothing of the previous one
  // stays visible.
  if (document == nullptr) {
    enabledCheckbox->SetChecked(false);
    widthField->SetText("");
    heightField->SetText("");
    formatPopup->SetSelectedIndex(-1);
    clearColorChooser->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    commentsButton->label->SetText(QVText(kShow));
    return;
  }
  enabledCheckbox->SetChecked(document->IsEnabled());
  widthField->SetText(std::to_string(document->GetWidth()));
  heightField->SetText(std::to_string(document->GetHeight()));
  // The code is turned into the item name: 14 gives "14", the item titled RGBA16F.
  formatPopup->SelectItemWithName(std::to_string(static_cast<int>(document->format)));
  const std::array<float, 4> &c = document->clearColor;
  clearColorChooser->SetColor({c[0], c[1], c[2], c[3]});
  const bool hasComments = !document->author.empty() || !document->comment.empty();
  commentsButton->label->SetText(std::string(QVText(kShow)) + (hasComments ? kDimStar : ""));
}

void QVDocumentPropertiesView::FillRendererPopup() {
  // Reading the whole registry would run the probes start-up leaves until
  // after the first frame; the rest arrive with OnRenderersProbed.
  rendererNames = v::RenderDevice::GetProbedFactoryNames();
  // Sorted by back-end name, not title: DX9 comes before GL3. The list and the popup must be
  // filled in the same order, because OnChanged uses the selected index in rendererNames.
  std::sort(rendererNames.begin(), rendererNames.end());
  rendererPopup->RemoveAllItems();
  for (const std::string &backend : rendererNames)
    rendererPopup->AddItem(GetRendererDisplayName(backend), "");
  SelectCurrentRenderer();
}

void QVDocumentPropertiesView::SelectCurrentRenderer() {
  if (Quorvane *app = App())
    rendererPopup->SelectItemWithTitle(GetRendererDisplayName(app->GetRendererName()));
}

void QVDocumentPropertiesView::Draw(v::Graphics2D &) {
  // Polled at each draw because the document has no event for a new rate.
  ShowFrameRate();
}

void QVDocumentPropertiesView::ShowFrameRate() {
  QVDocument *document = document_.Get();
  std::string text;
  if (document != nullptr && document->IsEnabled()) {
    // The rate is 0 when frames have stopped, and the label is then empty. A rate of 59.94 is
    // shown as "59.9 fps".
    const float fps = document->GetFramesPerSecond();
    if (fps > 0.0f)
      text = Poco::NumberFormatter::format(static_cast<double>(fps), 1) + " fps";
  }
  if (fpsLabel->text != text)
    fpsLabel->SetText(text);
}

// --- handlers -----------------------------------------------------------------------------

namespace {

// The largest texture the device makes bounds the output (an unknown
// device: what the document's size type holds).
std::uint32_t LargestOutputSide() {
  // 2,147,483,647 when the device's limit is unknown, so the result fits the signed sizes of the
  // document.
  std::uint32_t largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  if (Quorvane *app = App(); app != nullptr && app->GetDeviceCaps().MAX_TEXTURE_SIZE > 0)
    largest = static_cast<std::uint32_t>(app->GetDeviceCaps().MAX_TEXTURE_SIZE);
  return largest;
}

} // namespace

void QVDocumentPropertiesView::ApplySize(QVDocument &document, std::uint32_t width,
                                         std::uint32_t height) {
  const std::uint32_t largest = LargestOutputSide();
  // Refuses the whole size when one side is too large, where SetSize would cut that side. The
  // limit also makes the casts below lossless; a side of 0 passes here and is ignored by SetSize.
  if (width > largest || height > largest)
    return;
  document.SetSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

bool QVDocumentPropertiesView::OnChanged(void *sender, v::VoidEventArg &) {
  // Without a document nothing is applied, not even a renderer choice.
  QVDocument *document = document_.Get();
  if (document == nullptr)
    return false;
  if (sender == enabledCheckbox) {
    document->SetEnabled(enabledCheckbox->isChecked);
  } else if (sender == rendererPopup) {
    // The popup's index counts in rendererNames; an index outside that list posts nothing.
    const std::int32_t index = rendererPopup->selectedIndex;
    Quorvane *app = App();
    if (app != nullptr && index >= 0 && static_cast<std::size_t>(index) < rendererNames.size())
      app->GetNotificationQueue().Post(
          new QVSetRendererNotification(rendererNames[static_cast<std::size_t>(index)]));
  } else if (sender == clearColorChooser) {
    const glm::vec4 &c = clearColorChooser->backgroundColor;
    document->clearColor = {c.r, c.g, c.b, c.a};
  } else if (sender == formatPopup) {
    std::uint32_t code = 0;
    // The format is set before UpdateTextures, which creates the textures in it. A name that does
    // not parse leaves both alone.
    if (ParseUnsigned(formatPopup->GetSelectedName(), code)) {
      document->format = static_cast<v::TextureFormat>(code);
      document->UpdateTextures();
    }
  } else if (sender == widthField || sender == heightField) {
    // Both fields are read: the size changes only when both hold one. The
    // refused side is said (Refresh shows the size that holds).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Each side is read in its own statement; inside one && condition a refused width would keep
    // the height from being read and reported.
    const bool widthTakes = QVReadSide(widthField->mText, "Width of the project",
                                       LargestOutputSide(), document->GetWidth(), width);
    const bool heightTakes = QVReadSide(heightField->mText, "Height of the project",
                                        LargestOutputSide(), document->GetHeight(), height);
    if (widthTakes && heightTakes)
      ApplySize(*document, width, height);
  } else if (sender == presetsMenu) {
    const std::int32_t index = presetsMenu->highlightedIndex;
    const auto &presets = GetResolutionPresets();
    if (index >= 0 && static_cast<std::size_t>(index) < presets.size())
      ApplySize(*document, presets[static_cast<std::size_t>(index)].first,
                presets[static_cast<std::size_t>(index)].second);
  }
  // Also puts the document's values back over refused input.
  Refresh();
  return true;
}

bool QVDocumentPropertiesView::OnButton(void *sender, bool &pressed) {
  // Acts on the release: the press comes with `pressed` true and is left alone.
  if (pressed)
    return true;
  Quorvane *app = App();
  if (app == nullptr)
    return true;
  if (sender == rendererInfoButton) {
    app->ShowRendererInfo();
  } else if (sender == commentsButton) {
    app->GetNotificationQueue().Post(new QVCommentsDialogNotification);
  } else if (sender == presetsButton) {
    const glm::vec4 &frame = presetsButton->frame;
    // The menu is placed in root coordinates: the position is converted, while width and height
    // are kept.
    const glm::vec2 origin = presetsButton->ConvertPointToRoot({frame.x, frame.y});
    if (app->mGUI != nullptr)
      app->mGUI->ShowPopup(presetsMenu, presetsButton, {origin.x, origin.y, frame.z, frame.w},
                           v::GUI::kPlaceBelow, false);
  }
  return true;
}

bool QVDocumentPropertiesView::OnDocumentChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}

void QVDocumentPropertiesView::OnConfig(v::ConfigNotification *notification) {
  // The selection follows the renderer in use, not the item picked.
  if (notification != nullptr && notification->GetKey() == "general.renderer")
    SelectCurrentRenderer();
}

void QVDocumentPropertiesView::OnRenderersProbed(QVRenderersProbedNotification *) {
  // New names can sort ahead of old ones and shift the indexes, so list and popup are rebuilt
  // together: with GL3 alone at 0, adding DX9 moves it to 1.
  FillRendererPopup();
}
