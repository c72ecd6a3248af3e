#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The sample projects the program carries, and the catalogue that lists them.
//
// Each sample is a project file stored in the executable's read-only data as
// one zlib stream (first byte "x") that inflates to project XML with exactly
// one document, found by its file name ("QV - MIDI Input.qvproj"). The
// table is filled once during static initialisation and never changes.
//
// The catalogue is a fixed list of rows in a fixed order. A row's file is a
// key of the table (a sample row), a web address beginning with "http" (a
// link row), or exactly "separator" (a separator row); its group names the
// submenu or browser folder that holds it. Groups appear in the order of
// their first row; inside each author group the link rows come first, then
// one separator, then the samples.

// One stored sample: compressed bytes in the executable, never freed.
struct StockProjectBlock {
  const unsigned char *data = nullptr;
  std::size_t size = 0;
};

// One row of the catalogue.
struct StockProjectEntry {
  std::string title; // shown in the menu and the browser
  std::string file;  // a sample's file name, a web address, or "separator"
  std::string group; // the submenu or folder holding the row
};

// File name to stored sample.
using StockProjectMap = std::map<std::string, StockProjectBlock>;
extern const StockProjectMap StockProjectTable;

// The catalogue rows, a new list on each call.
std::vector<StockProjectEntry> GetStockProjects();

// The stored sample of that file name; {nullptr, 0} for a name that is not a
// key of the table.
StockProjectBlock GetStockProjectData(const std::string &file);

// Whether the row's file is a web address (begins with "http") or the
// separator marker.
bool IsStockLink(const std::string &file);
bool IsStockSeparator(const std::string &file);
