// The About dialog without an application: its pictures uploaded from the
// embedded PNGs, its four pages from the embedded texts in both interface
// languages, the pulse of the header picture and the build line.
#include "QVAboutView.h"

#include "QVStrings.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUIHyperlink.h"
#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextAreaHTML.h"
#include "v/v_Resource.h"
#include "v/v_TextureResource.h"

#include "qvtest_FakeClock.h"
#include "qvtest_LogCapture.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/String.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

class AboutView : public dialogtest::DialogTest {
protected:
  void TearDown() override {
    QVLanguage.store(0);
    dialogtest::DialogTest::TearDown();
  }
};

TEST_F(AboutView, TheHeaderPictureIsUploadedAsOpaqueRGBAAndTheIconWithItsOwnAlpha) {
  widgettest::Held<QVAboutView> view(new QVAboutView);
  v::TextureResource *header = v::Resources::GetInstance().GetTextureResource("about_header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetFormat(), v::TextureFormat::RGBA8);
  EXPECT_EQ(header->GetWidth(), 619);
  EXPECT_EQ(header->GetHeight(), 131);
  ASSERT_EQ(header->GetSize(), 619u * 131u * 4u);
  ASSERT_NE(header->GetPixels(), nullptr);
  int opaque = 0;
  for (std::uint64_t i = 3; i < header->GetSize(); i += 4)
    opaque += header->GetPixels()[i] == 255 ? 1 : 0;
  EXPECT_EQ(opaque, 619 * 131) << "the RGB picture gets alpha 255";

  v::TextureResource *icon = v::Resources::GetInstance().GetTextureResource("about_icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 25);
  EXPECT_EQ(icon->GetHeight(), 25);
  ASSERT_EQ(icon->GetSize(), 25u * 25u * 4u);
  EXPECT_LT(icon->GetPixels()[3], 16) << "the icon's corner is transparent";

  v::GUIView *headerView = view->FindView("root")->FindView("header");
  EXPECT_EQ(headerView->children.front(), view->headerImage) << "under everything else";
  EXPECT_EQ(view->headerImage->scaleMode, v::SCALE_FILL);
}

TEST_F(AboutView, FourPagesInOrderWithTheirTitlesInBothLanguages) {
  const struct {
    int language;
    const char *titles[4];
  } cases[] = {
      {0, {"Credits", "License Agreement", "Privacy Policy", "Acknowledgements"}},
      {1, {"チーム", "許諾契約", "プライバシーポリシー", "謝辞"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    QVLanguage.store(c.language);
    widgettest::Held<QVAboutView> view(new QVAboutView);
    ASSERT_EQ(view->tabPanel->GetTabCount(), 4u);
    EXPECT_EQ(view->tabPanel->selectedIndex, QVAboutView::CREDITS);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(view->tabPanel->tabBar->GetTabTitle(i), c.titles[i]) << i;
  }
}

TEST_F(AboutView, PagesHoldTheCreditsTheLicenceNoticePrivacyAndAcknowledgements) {
  widgettest::Held<QVAboutView> view(new QVAboutView);
  const struct {
    QVAboutView::Page page;
    const char *phrase;
    bool markupMode;
  } cases[] = {
      {QVAboutView::LICENSE, "either version 3 of the License, or (at your option) any later",
       false},
      {QVAboutView::PRIVACY, "sends nothing", false},
      {QVAboutView::ACKNOWLEDGEMENTS, "DejaVu Sans and DejaVu Sans Mono", true},
      {QVAboutView::ACKNOWLEDGEMENTS, "JUCE modules (juce-modules-source): GPL-3", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.phrase);
    auto *page = dynamic_cast<v::GUITextAreaHTML *>(view->pages[c.page]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view->tabPanel->GetTabView(static_cast<std::size_t>(c.page)), page);
    EXPECT_EQ(page->mPreserveLineBreaks, c.markupMode);
    EXPECT_FALSE(page->IsEditable());
    const std::string text = page->GetText();
    EXPECT_NE(text.find(c.phrase), std::string::npos) << text;
    EXPECT_EQ(text.find("<li>"), std::string::npos) << "the markup is gone";
  }
  // Credits: three roles, then the two dimmed headings.
  const std::string credits = view->pages[QVAboutView::CREDITS]->GetText();
  EXPECT_EQ(credits.rfind("Designed and built by ", 0), 0u) << credits;
  for (const char *line : {"\nSupport and testing by ", "\nLogo design by ",
                           "\n\n\x1b"
                           "cffffff77\x1b\xE2\x80\xA2 Additional content",
                           "\n\n\x1b"
                           "cffffff77\x1b\xE2\x80\xA2 Thank you"})
    EXPECT_NE(credits.find(line), std::string::npos) << line;
  EXPECT_FALSE(view->pages[QVAboutView::CREDITS]->IsEditable());
}

// --- what the build links and the program loads ---------------------------------------------

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

bool StartsWith(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The name the page gives a library file: its file name up to ".so" or ".a",
// without a version after a dash ("/usr/lib/x86_64-linux-gnu/
// libPocoFoundation.so.80" gives "libPocoFoundation", "libm-2.36.a"
// "libm"); empty for a file that is no library.
std::string LibraryName(const std::string &path) {
  static const std::regex library(
      R"(((?:lib|ld-)[A-Za-z0-9_+.-]*?)(?:-[0-9]+\.[0-9.]+)?\.(?:so(?:\.[0-9]+)*|a))");
  std::smatch match;
  const std::string file = path.substr(path.rfind('/') + 1);
  return std::regex_match(file, match, library) ? match[1].str() : std::string();
}

// The static archives in a linker's dependency record of a program (every
// file the link read), less those the build made itself (named relative to
// the build folder, or inside it). The shared libraries it read are not
// taken from here: the linker also reads those that linked libraries use
// in turn, which the program does not link.
void AddLinkedArchives(const std::string &record, const std::string &buildDir,
                       std::set<std::string> &libraries) {
  std::string text = ReadWhole(record);
  Poco::replaceInPlace(text, std::string("\\\n"), std::string(" "));
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (word.size() < 3 || word.back() == ':' || word.front() != '/' ||
        StartsWith(word, buildDir) || word.compare(word.size() - 2, 2, ".a") != 0)
      continue;
    const std::string name = LibraryName(word);
    if (!name.empty())
      libraries.insert(name);
  }
}

// The data the program file loads into memory: its sections that take
// room at run time (the dynamic string table, the read-only data), not its
// code or debugging information, read alone (a debug build's program is
// mostly debugging information). The whole file when it is no 64-bit ELF
// file.
std::string LoadedBytes(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char *>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr))
    return ReadWhole(file);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  in.seekg(static_cast<std::streamoff>(header.e_shoff));
  if (!in.read(reinterpret_cast<char *>(sections.data()),
               static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr))))
    return ReadWhole(file);
  std::string loaded;
  for (const Elf64_Shdr &section : sections) {
    if ((section.sh_flags & SHF_ALLOC) == 0 || (section.sh_flags & SHF_EXECINSTR) != 0 ||
        section.sh_type == SHT_NOBITS)
      continue;
    std::string bytes(section.sh_size, '\0');
    in.seekg(static_cast<std::streamoff>(section.sh_offset));
    if (in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
      loaded.append(bytes).push_back('\0');
    in.clear();
  }
  return loaded;
}

// The shared libraries a program file names among its strings: its needed
// entries and the names it opens at run time. A path into the build
// folder is a module of the program's own, whose file is read the same way.
// (A name the program puts together at run time is not found here.)
void AddNamedLibraries(const std::string &file, const std::string &buildDir,
                       std::set<std::string> &libraries, std::deque<std::string> &modules) {
  const std::string bytes = LoadedBytes(file);
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\0'); end != std::string::npos;
       start = end + 1, end = bytes.find('\0', start)) {
    // The printable text that ends at this NUL.
    std::size_t first = end;
    while (first > start && bytes[first - 1] >= 0x20 && bytes[first - 1] < 0x7f)
      --first;
    const std::string_view view(bytes.data() + first, end - first);
    if (view.size() < 5 || view.find(".so") == std::string_view::npos)
      continue;
    const std::string text(view);
    const std::string name = LibraryName(text);
    if (name.empty())
      continue;
    if (StartsWith(text, buildDir))
      modules.push_back(text);
    else
      libraries.insert(name);
  }
}

// Every library of the program, its launcher and its own modules: the
// archives linked in, the needed entries and the names opened at run time.
std::set<std::string> LinkedAndLoadedLibraries() {
  const std::string buildDir = QV_BUILD_DIR;
  std::set<std::string> libraries;
  std::deque<std::string> programs = {QV_PROGRAM_FILE};
  std::set<std::string> seen;
  for (const std::string &launcher : {std::string(QV_LAUNCHER_FILE)}) {
    EXPECT_TRUE(Poco::File(launcher + ".link.d").exists()) << launcher << ": no link record";
    if (Poco::File(launcher + ".link.d").exists())
      AddLinkedArchives(launcher + ".link.d", buildDir, libraries);
  }
  while (!programs.empty()) {
    const std::string program = programs.front();
    programs.pop_front();
    if (!seen.insert(program).second)
      continue;
    EXPECT_TRUE(Poco::File(program + ".link.d").exists()) << program << ": no link record";
    if (Poco::File(program + ".link.d").exists())
      AddLinkedArchives(program + ".link.d", buildDir, libraries);
    AddNamedLibraries(program, buildDir, libraries, programs);
  }
  return libraries;
}

// Whether the page has a line that names the library as a word of its own
// and gives a licence after a colon.
bool HasLicenceLine(const std::string &page, const std::string &library) {
  const auto isNameChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '+' || c == '-';
  };
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    for (std::size_t at = line.find(library); at != std::string::npos;
         at = line.find(library, at + 1)) {
      const std::size_t end = at + library.size();
      if ((at > 0 && isNameChar(line[at - 1])) || (end < line.size() && isNameChar(line[end])))
        continue;
      const std::size_t colon = line.find(": ", end);
      if (colon != std::string::npos && colon + 2 < line.size())
        return true;
    }
  }
  return false;
}

// Every library the build links into the program (the archives in the
// linker's record of the program, its launcher and the model importer
// module, and the shared libraries they need) and every one the program
// names to load has a line on the acknowledgements page with its licence:
// a library added to the build without a line fails here.
TEST_F(AboutView, EveryLibraryTheBuildLinksOrTheProgramLoadsHasALineWithItsLicence) {
  const std::set<std::string> libraries = LinkedAndLoadedLibraries();
  // The records are real: static archives, needed entries, a library the
  // program opens itself, and one its module links.
  for (const char *known : {"libbrotlidec", "libavahi-client", "libdbus-1", "libexpat", "libudev",
                            "libavcodec", "libstdc++", "libassimp"})
    EXPECT_EQ(libraries.count(known), 1u) << known << " not found among the build's libraries";
  widgettest::Held<QVAboutView> view(new QVAboutView);
  const std::string page = view->pages[QVAboutView::ACKNOWLEDGEMENTS]->GetText();
  for (const std::string &library : libraries)
    EXPECT_TRUE(HasLicenceLine(page, library)) << library << " has no line with its licence";
}

TEST_F(AboutView, TheHeaderPicturePulsesBetween75And100PercentWithTheClock) {
  qvtest::FakeClock clock(0.0);
  widgettest::Held<QVAboutView> view(new QVAboutView);
  view->Present();
  const struct {
    double milliseconds;
    float brightness;
  } cases[] = {{0.0, 0.75f}, {1000.0 * M_PI / 2.0, 1.0f}, {1000.0 * M_PI, 0.75f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.milliseconds);
    clock.Set(c.milliseconds);
    Draw();
    const glm::vec4 tint = view->headerImage->foregroundColor;
    EXPECT_NEAR(tint.r, c.brightness, 1e-5);
    EXPECT_NEAR(tint.g, c.brightness, 1e-5);
    EXPECT_NEAR(tint.b, c.brightness, 1e-5);
    EXPECT_EQ(tint.a, 1.0f);
  }
  view->Dismiss();
}

TEST_F(AboutView, TheBuildLineNamesDateTimeBitsAndConfiguration) {
  EXPECT_TRUE(std::regex_match(
      QVAboutView::BuildLine(),
      std::regex(R"([A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d  64-bit  Release)")))
      << QVAboutView::BuildLine();
  widgettest::Held<QVAboutView> view(new QVAboutView);
  auto *build = dynamic_cast<v::GUILabel *>(view->FindView("root")
                                                ->FindView("header")
                                                ->FindView("headerContent")
                                                ->FindView("headerContentRight")
                                                ->children.front()
                                                ->children.front()
                                                ->FindView("build"));
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->text, QVAboutView::BuildLine());
  auto *link = dynamic_cast<v::GUIHyperlink *>(view->FindView("root")
                                                   ->FindView("header")
                                                   ->FindView("headerContent")
                                                   ->FindView("headerContentLeft")
                                                   ->FindView("link"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text, "q u o r v a n e . o r g");
  EXPECT_EQ(link->url, "https://quorvane.org");
}

// At a large interface scale in a small window the header is narrower than
// its lines (the maker's notice, the build line): a line that does not fit
// ends in "…" rather than in a letter cut in half.
TEST_F(AboutView, AHeaderLineTooWideForTheWindowIsShortenedNotCut) {
  gui->SetScale(3.0f);
  widgettest::Held<QVAboutView> view(new QVAboutView);
  view->Present();
  Draw();
  std::vector<v::GUILabel *> labels;
  const std::function<void(v::GUIView *)> collect = [&](v::GUIView *under) {
    for (v::GUIView *child : under->children) {
      if (auto *label = dynamic_cast<v::GUILabel *>(child))
        labels.push_back(label);
      collect(child);
    }
  };
  collect(view->FindView("root")->FindView("header"));
  int tooWide = 0;
  for (const v::GUILabel *label : labels) {
    SCOPED_TRACE(label->text);
    const float room = label->frame.z - label->padding.left - label->padding.right;
    if (label->textWidth <= room)
      continue;
    ++tooWide;
    EXPECT_TRUE(label->ellipsis) << label->textWidth << " in " << room;
  }
  EXPECT_GE(tooWide, 2) << "the notice and build lines overflow at this scale";
  view->Dismiss();
}

TEST_F(AboutView, APictureThatDoesNotDecodeGivesNoTextureAndALogLine) {
  qvtest::LogCapture::Get().Clear();
  const unsigned char garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_EQ(QVAboutView::LoadPicture("about_broken", garbage, sizeof garbage, 4), nullptr);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("the picture 'about_broken' does not decode"));
  EXPECT_EQ(v::Resources::GetInstance().GetTextureResource("about_broken"), nullptr);
}

TEST(AboutViewText, ATextThatDoesNotInflateIsEmptyWithALogLine) {
  qvtest::LogCapture::Get().Clear();
  const unsigned char garbage[] = {0x78, 0x9c, 0xff, 0xff, 0x00, 0x12};
  EXPECT_EQ(QVAboutView::Inflate(garbage, sizeof garbage, "broken"), "");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("the page 'broken' does not inflate"));
  // "ok" compressed: the same reader gives it back.
  const unsigned char ok[] = {0x78, 0x9c, 0xcb, 0xcf, 0x06, 0x00, 0x01, 0x4b, 0x00, 0xdb};
  EXPECT_EQ(QVAboutView::Inflate(ok, sizeof ok, "ok"), "ok");
}

} // namespace
