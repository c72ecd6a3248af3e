#pragma once

#include "QVStockProjects.h"
#include "qvtest_Zlib.h"

#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// One sample project of the catalogue, inflated.
struct StockSample {
  std::string file; // the catalogue row's file name
  std::string text; // the project XML; empty when the stored stream is broken
};

// Every sample row of the catalogue in catalogue order, links and separators
// passed over, each inflated (a sample is well under a megabyte).
inline std::vector<StockSample> StockSamples() {
  std::vector<StockSample> samples;
  for (const StockProjectEntry &row : GetStockProjects()) {
    if (IsStockLink(row.file) || IsStockSeparator(row.file))
      continue;
    const StockProjectBlock block = GetStockProjectData(row.file);
    std::string text = Inflate(block.data, block.size, 1u << 20);
    text.shrink_to_fit();
    samples.push_back({row.file, std::move(text)});
  }
  return samples;
}

} // namespace qvtest
