/*
 * Joins two sources of data: compressed sample files linked into the program, indexed by name in
 * StockProjectTable, and a hand-written list of rows returned by GetStockProjects. A row's file
 * field ties them together: IsStockLink and IsStockSeparator pick out the rows that have no stored
 * sample, and the rest are keys for GetStockProjectData.
 */
#include "QVStockProjects.h"

// The packed samples, generated at build time by qv_stockpack from
// data/stock/stock.list (the same declaration is written there).
struct QVStockBlob {
  const char *name;
  const unsigned char *data;
  std::size_t size;
};
// The array's bound is not known here, so its length has to come from qv_stock_blob_count.
extern const QVStockBlob qv_stock_blobs[];
extern const std::size_t qv_stock_blob_count;

namespace {

StockProjectMap BuildTable() {
  StockProjectMap table;
  for (std::size_t i = 0; i < qv_stock_blob_count; ++i) {
    // Only the pointer and size are stored, not the bytes. If two blobs share a name, the later
    // one replaces the earlier.
    table[qv_stock_blobs[i].name] = {qv_stock_blobs[i].data, qv_stock_blobs[i].size};
  }
  return table;
}

// QVStockBrowserView::Rebuild compares with its own literal of this text, so a change here has to
// be made there too.
const char *const kSeparator = "separator";
// The author groups' separator rows: nine dashes, seventeen in the numbered
// group.
const char *const kShortRule = "---------";
const char *const kLongRule = "-----------------";

} // namespace

// Filled during dynamic initialisation, so static initialisers in other source files must not rely
// on its contents yet.
const StockProjectMap StockProjectTable = BuildTable();

std::vector<StockProjectEntry> GetStockProjects() {
  return {
      {"Shadertoy", "TMPL - Shadertoy.qvproj", "Templates"},
      {"The Book of Shaders", "TMPL - The Book of Shaders.qvproj", "Templates"},

      {"Audio Input", "QV - Audio Input.qvproj", "Quorvane"},
      {"MIDI Input", "QV - MIDI Input.qvproj", "Quorvane"},
      {"Gamepad Input", "QV - Gamepad Input.qvproj", "Quorvane"},
      {"Compute Mandelbrot", "QV - Compute Mandelbrot.qvproj", "Quorvane"},

      {"OpenGL Reference", "https://registry.khronos.org/OpenGL-Refpages/gl4/", "Patterns"},
      {"OpenGL Shading Language", "https://www.khronos.org/opengl/wiki/OpenGL_Shading_Language",
       "Patterns"},
      {kShortRule, kSeparator, "Patterns"},
      {"Checker Waves", "PAT - Checker Waves.qvproj", "Patterns"},
      {"Polar Rings", "PAT - Polar Rings.qvproj", "Patterns"},
      {"Truchet Tiles", "PAT - Truchet Tiles.qvproj", "Patterns"},

      {"Perlin Noise", "https://en.wikipedia.org/wiki/Perlin_noise", "Noise"},
      {"Fractional Brownian Motion", "https://en.wikipedia.org/wiki/Fractional_Brownian_motion",
       "Noise"},
      {kShortRule, kSeparator, "Noise"},
      {"Value Clouds", "NOI - Value Clouds.qvproj", "Noise"},
      {"Warped Marble", "NOI - Warped Marble.qvproj", "Noise"},

      {"Signed Distance Functions", "https://en.wikipedia.org/wiki/Signed_distance_function",
       "Ray Marching"},
      {kShortRule, kSeparator, "Ray Marching"},
      {"Sphere Field", "RM - Sphere Field.qvproj", "Ray Marching"},
      {"Twisted Box", "RM - Twisted Box.qvproj", "Ray Marching"},

      {"OpenGL Wiki", "https://www.khronos.org/opengl/wiki/Framebuffer_Object", "Passes"},
      {"OpenGL ES Reference", "https://registry.khronos.org/OpenGL-Refpages/es3/", "Passes"},
      {kLongRule, kSeparator, "Passes"},
      {"Feedback Trails", "PS - 001 - Feedback Trails.qvproj", "Passes"},
      {"Two Pass Blur", "PS - 002 - Two Pass Blur.qvproj", "Passes"},
  };
}

StockProjectBlock GetStockProjectData(const std::string &file) {
  const auto it = StockProjectTable.find(file);
  return it == StockProjectTable.end() ? StockProjectBlock{} : it->second;
}

bool IsStockLink(const std::string &file) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "https" gives 0, "QV - MIDI Input.qvproj" gives npos.
  return file.rfind("http", 0) == 0;
}

bool IsStockSeparator(const std::string &file) {
  return file == kSeparator;
}
