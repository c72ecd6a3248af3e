/*
 * Checks that a hyperlink label takes its text as its address and, on a pointer release inside its
 * frame, opens that address and raises its click event. The platform's open function is swapped
 * for one that appends to a global list, and a small listener gathers the senders of the click
 * event. The tests call the pointer handlers directly with root coordinates, so no display is
 * needed. The list is shared by the whole file, so it is emptied before each test and each case.
 */
#include "v/v_GUIHyperlink.h"

#include "v/v_EventHandler.h"
#include "v/v_GUITheme.h"
#include "v/v_Platform.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using v::GUIHyperlink;
using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// Views are reference counted, so the holder gives up its reference instead of deleting the view.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
using ViewPtr = std::unique_ptr<GUIView, ViewDeleter>;

// A global because RecordOpen is handed over as a plain function and has no object to write to.
std::vector<std::string> gOpened;
void RecordOpen(const std::string &url) {
  gOpened.push_back(url);
}

// Registers its own address with the link, so it must stay where it is and outlive any click the
// link can still raise.
struct Clicks {
  explicit Clicks(GUIHyperlink &link) {
    link.clickedEvent.AddHandler(v::EventHandler<Clicks, v::VoidEventArg>(this, &Clicks::On));
  }
  bool On(void *sender, v::VoidEventArg &) {
    senders.push_back(sender);
    return false;
  }
  std::vector<void *> senders;
};

// Addresses never reach the desktop here.
class Hyperlink : public ::testing::Test {
protected:
  void SetUp() override {
    gOpened.clear();
    // The swap returns the function in place before, which TearDown() puts back so that later
    // tests find it unchanged.
    previous_ = v::Platform::SetOpenURLFunction(&RecordOpen);
  }
  void TearDown() override { v::Platform::SetOpenURLFunction(previous_); }

private:
  v::Platform::OpenURLFunction previous_ = nullptr;
};

TEST_F(Hyperlink, IsALabelThatTakesThePointerAndItsTextAsAddress) {
  ViewPtr holder(new GUIHyperlink("https://example.org/a b", 13,
                                  {v::GUIAlignment::CENTER, v::GUIAlignment::TOP}));
  auto *link = static_cast<GUIHyperlink *>(holder.get());
  // The address equals the text exactly, with the space kept and not encoded.
  EXPECT_EQ(link->url, "https://example.org/a b");
  EXPECT_EQ(link->textSize, 13);
  EXPECT_TRUE(link->autoWidth);
  EXPECT_TRUE(link->widthDirty);
  EXPECT_TRUE(link->GetFlag(Flag::AcceptsPointer));
  EXPECT_TRUE(link->GetFlag(Flag::TracksHover));
  EXPECT_FALSE(link->GetFlag(Flag::HoverHighlight));
  EXPECT_EQ(link->foregroundColor, v::GUITheme::Instance().GetColor("label.text"));

  ViewPtr empty(new GUIHyperlink);
  EXPECT_TRUE(static_cast<GUIHyperlink *>(empty.get())->url.empty());
  EXPECT_EQ(static_cast<GUIHyperlink *>(empty.get())->textSize, v::GUIDefaultFontSize);
}

TEST_F(Hyperlink, AReleaseInsideOpensANonEmptyAddressThenFiresTheClick) {
  // The link at {10, 10, 80, 20} inside a parent at (100, 50): root x
  // 110..190, y 60..80.
  struct Case {
    std::string what, url;
    float x, y;
    std::vector<std::string> opened;
    // Counted apart from the opened addresses, because an empty address opens nothing but still
    // raises the click.
    std::size_t clicks;
  } cases[] = {
      {"inside", "https://example.org", 150, 70, {"https://example.org"}, 1},
      {"on the bottom-right corner", "/tmp/logs", 190, 80, {"/tmp/logs"}, 1},
      {"on the top-left corner", "/tmp/logs", 110, 60, {"/tmp/logs"}, 1},
      {"empty address", "", 150, 70, {}, 1},
      {"outside", "https://example.org", 191, 70, {}, 0},
      {"above", "https://example.org", 150, 59, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gOpened.clear();
    ViewPtr root(new GUIView({100, 50, 300, 200}, {0, 0, 0, 0}));
    auto *link = new GUIHyperlink("text", 12, {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
    link->SetFrame({10, 10, 80, 20});
    root->AddView(link);
    // The parent keeps the link from here, so link is valid until root goes at the end of the
    // round.
    link->Release();
    // Replaces the address taken from the text, so what opens must come from url and not from the
    // label "text".
    link->url = c.url;
    Clicks clicks(*link);
    link->OnPointerDown(0, 0, c.x, c.y);
    EXPECT_THAT(gOpened, IsEmpty()); // the press does nothing
    // The edges count as inside: 110 + 80 = 190 and 60 + 20 = 80 still open the link, while x 191
    // and y 59, one unit out, do nothing.
    link->OnPointerUp(0, 0, c.x, c.y);
    EXPECT_EQ(gOpened, c.opened);
    // Stops the case on a wrong count, so the sender below is read only when there is one.
    ASSERT_EQ(clicks.senders.size(), c.clicks);
    if (c.clicks) {
      EXPECT_EQ(clicks.senders[0], link);
    }
  }
}

} // namespace
