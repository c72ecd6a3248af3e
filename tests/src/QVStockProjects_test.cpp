// The sample catalogue and the table behind it: every row is a sample of the
// table, a link or a separator, laid out as the sample menu and the sample
// browser expect.
#include "QVStockProjects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

bool IsSample(const StockProjectEntry &row) {
  return !IsStockLink(row.file) && !IsStockSeparator(row.file);
}

// The groups in order of their first row.
std::vector<std::string> GroupOrder(const std::vector<StockProjectEntry> &rows) {
  std::vector<std::string> order;
  for (const StockProjectEntry &row : rows) {
    if (order.empty() || order.back() != row.group)
      order.push_back(row.group);
  }
  return order;
}

TEST(StockProjects, EverySampleRowResolvesToACompressedBlockAndEveryBlockIsListedOnce) {
  std::map<std::string, int> listed;
  for (const StockProjectEntry &row : GetStockProjects()) {
    if (!IsSample(row))
      continue;
    SCOPED_TRACE(row.file);
    ++listed[row.file];
    const StockProjectBlock block = GetStockProjectData(row.file);
    ASSERT_NE(block.data, nullptr);
    ASSERT_GT(block.size, 2u);
    EXPECT_EQ(block.data[0], 'x'); // a zlib stream
  }
  EXPECT_EQ(listed.size(), StockProjectTable.size());
  for (const auto &[name, block] : StockProjectTable) {
    EXPECT_EQ(listed[name], 1) << name;
  }
}

TEST(StockProjects, UnknownNamesHaveNoData) {
  for (const char *name : {"", "separator", "QV - MIDI Input", "qv - midi input.qvproj",
                           "https://en.wikipedia.org/wiki/Perlin_noise"}) {
    const StockProjectBlock block = GetStockProjectData(name);
    EXPECT_EQ(block.data, nullptr) << name;
    EXPECT_EQ(block.size, 0u) << name;
  }
  const StockProjectBlock midi = GetStockProjectData("QV - MIDI Input.qvproj");
  ASSERT_NE(midi.data, nullptr);
  EXPECT_EQ(midi.data[0], 'x');
}

TEST(StockProjects, TheFirstTwoGroupsHoldTheTemplatesAndTheApplicationsOwnExamples) {
  const std::vector<StockProjectEntry> rows = GetStockProjects();
  ASSERT_GE(rows.size(), 6u);
  const StockProjectEntry expected[] = {
      {"Shadertoy", "TMPL - Shadertoy.qvproj", "Templates"},
      {"The Book of Shaders", "TMPL - The Book of Shaders.qvproj", "Templates"},
      {"Audio Input", "QV - Audio Input.qvproj", "Quorvane"},
      {"MIDI Input", "QV - MIDI Input.qvproj", "Quorvane"},
      {"Gamepad Input", "QV - Gamepad Input.qvproj", "Quorvane"},
      {"Compute Mandelbrot", "QV - Compute Mandelbrot.qvproj", "Quorvane"},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].title, expected[i].title);
    EXPECT_EQ(rows[i].file, expected[i].file);
    EXPECT_EQ(rows[i].group, expected[i].group);
  }
}

// Each group's rows are together; every group after the first two is an
// author group: its links, then one separator, then its samples. The menu
// turns a separator row into a menu separator and gives a link row the
// arrow, so each row must be exactly one of the three.
TEST(StockProjects, GroupsAreContiguousAndAuthorGroupsListLinksThenOneSeparatorThenSamples) {
  const std::vector<StockProjectEntry> rows = GetStockProjects();
  const std::vector<std::string> order = GroupOrder(rows);
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size())
      << "a group comes back after another one";
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "Templates");
  EXPECT_EQ(order[1], "Quorvane");

  for (std::size_t g = 0; g < order.size(); ++g) {
    SCOPED_TRACE(order[g]);
    EXPECT_FALSE(order[g].empty());
    std::vector<StockProjectEntry> group;
    for (const StockProjectEntry &row : rows) {
      if (row.group == order[g])
        group.push_back(row);
    }
    int links = 0, separators = 0, samples = 0;
    // 0 links, 1 the separator, 2 samples: a row never goes back a phase.
    int phase = 0;
    for (const StockProjectEntry &row : group) {
      SCOPED_TRACE(row.title);
      EXPECT_FALSE(row.title.empty());
      const int rowPhase = IsStockLink(row.file) ? 0 : IsStockSeparator(row.file) ? 1 : 2;
      EXPECT_GE(rowPhase, phase);
      phase = rowPhase;
      if (rowPhase == 0) {
        ++links;
        // Only web pages, and only through a secure address.
        EXPECT_EQ(row.file.rfind("https://", 0), 0u);
        EXPECT_GT(row.file.size(), std::string("https://").size());
      } else if (rowPhase == 1) {
        ++separators;
        EXPECT_TRUE(row.title == std::string(9, '-') || row.title == std::string(17, '-'));
      } else {
        ++samples;
      }
    }
    EXPECT_GT(samples, 0);
    if (g < 2) {
      EXPECT_EQ(links, 0);
      EXPECT_EQ(separators, 0);
    } else {
      EXPECT_GT(links, 0);
      EXPECT_EQ(separators, 1);
    }
  }
}

// A sample's file name is its group's prefix, " - ", (in a numbered group a
// three-digit number and " - "), the title and ".qvproj"; the title is what
// stands between the last " - " and the extension.
TEST(StockProjects, SampleFileNamesArePrefixNumberTitleAndExtension) {
  std::map<std::string, std::set<std::string>> prefixes;
  for (const StockProjectEntry &row : GetStockProjects()) {
    if (!IsSample(row))
      continue;
    SCOPED_TRACE(row.file);
    const std::string extension = ".qvproj";
    ASSERT_GT(row.file.size(), extension.size());
    ASSERT_EQ(row.file.substr(row.file.size() - extension.size()), extension);
    const std::string stem = row.file.substr(0, row.file.size() - extension.size());
    const std::size_t last = stem.rfind(" - ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(stem.substr(last + 3), row.title);
    const std::size_t first = stem.find(" - ");
    prefixes[row.group].insert(stem.substr(0, first));
    if (first != last) {
      const std::string number = stem.substr(first + 3, last - first - 3);
      ASSERT_EQ(number.size(), 3u);
      EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    }
  }
  // One prefix per group, no two groups sharing one.
  std::set<std::string> all;
  for (const auto &[group, set] : prefixes) {
    EXPECT_EQ(set.size(), 1u) << group;
    all.insert(set.begin(), set.end());
  }
  EXPECT_EQ(all.size(), prefixes.size());
}

TEST(StockProjects, EachCallGivesANewList) {
  std::vector<StockProjectEntry> first = GetStockProjects();
  ASSERT_FALSE(first.empty());
  first.front().title = "changed";
  first.pop_back();
  const std::vector<StockProjectEntry> second = GetStockProjects();
  EXPECT_EQ(second.front().title, "Shadertoy");
  EXPECT_EQ(second.size(), first.size() + 1);
}

} // namespace
