#include "QVAboutView.h"

#include "QVStrings.h"
#include "qv_Version.h"

#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextAreaHTML.h"

namespace {

const char *const kAboutText =
    "<h2>" QV_PRODUCT_NAME "</h2>\n"
    "A live-coding editor for GPU shaders: edit the stages of a project and see\n"
    "the output change as you type.\n"
    "\n"
    QV_CONTACT_URL "\n";

const char *const kLicenseText =
    "<h3>Licences</h3>\n"
    "The terms under which this copy of " QV_PRODUCT_NAME " is distributed come\n"
    "with its source.\n"
    "\n"
    "The libraries it uses are the ones the system provides, each under its own\n"
    "licence; on Debian their terms are in /usr/share/doc/&lt;package&gt;/copyright.\n"
    "\n"
    "The built-in interface font is a subset of DejaVu Sans (Bitstream Vera\n"
    "licence with the DejaVu changes in the public domain). The icon font and\n"
    "the sample projects are this project's own work.\n";

const char *const kPrivacyText =
    "<h3>Privacy</h3>\n"
    QV_PRODUCT_NAME " sends no crash reports and no usage statistics.\n"
    "\n"
    "It reaches the network only when you ask it to: importing a shader from a\n"
    "web address downloads that shader and its media, and the OSC, MIDI and\n"
    "texture-sharing connections talk to the peers you set up. Opening a link\n"
    "hands the address to your web browser.\n"
    "\n"
    "Preferences, recent files and device set-ups stay in your configuration\n"
    "folder on this computer.\n";

// The first descendant with that name, depth first; the frame's parts sit
// a few levels down.
v::GUIView *FindDescendant(v::GUIView *view, const std::string &name) {
  for (v::GUIView *child : view->children) {
    if (child->name == name)
      return child;
    if (v::GUIView *found = FindDescendant(child, name))
      return found;
  }
  return nullptr;
}

} // namespace

std::string QVAboutView::GetVersionText() {
  return std::string(QV_PRODUCT_NAME) + " " + QV_VERSION_STRING;
}

QVAboutView::QVAboutView() {
  if (v::GUIView *left = FindDescendant(this, "headerContentLeft")) {
    auto *title = new v::GUILabel(GetVersionText());
    title->name = "version";
    // On the header's own grey, not a dark strip of its own.
    title->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
    left->AddView(title);
    title->Release();
  }

  v::GUIView *content = FindDescendant(this, "content");
  tabPanel = new v::GUITabPanel;
  tabPanel->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  if (content != nullptr)
    content->AddView(tabPanel);
  else
    AddView(tabPanel);
  tabPanel->Release();

  const struct {
    const char *title;
    const char *text;
  } texts[PAGE_COUNT] = {
      {QVText(kAboutQuorvane), kAboutText},
      {QVText(kLicenseAgreement), kLicenseText},
      {QVText(kPrivacyPolicy), kPrivacyText},
  };
  for (std::int32_t i = 0; i < PAGE_COUNT; ++i) {
    auto *page = new v::GUITextAreaHTML;
    page->mPreserveLineBreaks = true;
    page->SetEditable(false);
    page->backgroundColor = {0.1f, 0.1f, 0.1f, 1.0f};
    page->SetFontSize(11);
    page->SetPadding({10.0f, 10.0f, 12.0f, 12.0f});
    page->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
    page->SetText(texts[i].text);
    pages[i] = page;
    tabPanel->AddTab(texts[i].title, page);
    page->Release();
  }
  tabPanel->SelectTab(ABOUT);
}

QVAboutView::~QVAboutView() = default;
