// The in-window file browser's listing of a documents folder of 10,000
// files (9,000 projects, 1,000 texts the project filter leaves out):
//
//   BM_FileBrowserRefresh10000     QVFileBrowserView::Refresh for the
//                                  project type: the walk, the filter, one
//                                  stat per candidate and an entry button
//                                  with its icon label per project
//   BM_ReferenceListing10000       the reference: the same walk with the
//                                  names sorted and every candidate
//                                  stat'ed, no views
//   BM_ReferenceButtons9000        the reference: 9,000 plain buttons with
//                                  the file names added to a column and
//                                  removed again, no file system
//
// Ratios against the references tell how the browser's time splits into
// the folder's reading and the views it makes.

#include "QVFileBrowserView.h"
#include "QVUtil.h"
#include "Quorvane.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutVertical.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;

// The folder, made once and removed when the process ends.
struct Folder {
  Folder() {
    path = Poco::TemporaryFile::tempName() + "/";
    Poco::File(path).createDirectories();
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), i % 10 == 9 ? "note%05d.txt" : "scene%05d.qvproj", i);
      std::ofstream(path + name) << "x";
    }
  }
  ~Folder() {
    try {
      Poco::File(path).remove(true);
    } catch (...) {
    }
  }
  std::string path;
};

const Folder &TheFolder() {
  static const Folder folder;
  return folder;
}

Quorvane *App() {
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    app = new Quorvane; // lives until the process ends, as in the program
  return app;
}

void BM_FileBrowserRefresh10000(benchmark::State &state) {
  const std::string &folder = TheFolder().path;
  Quorvane *app = App();
  const std::string previous = app->GetDocPath();
  app->GetProperties()["docPath"] = folder;
  auto *browser = new QVFileBrowserView;
  browser->ShowOpen(QVUtil::FILE_PROJECT, nullptr);
  for (auto _ : state) {
    browser->Refresh();
    benchmark::DoNotOptimize(browser->mEntries->children.size());
  }
  if (browser->mEntries->children.size() != kFiles / 10 * 9)
    state.SkipWithError("not every project was listed");
  browser->Release();
  app->GetProperties()["docPath"] = previous;
}

void BM_ReferenceListing10000(benchmark::State &state) {
  const std::string &folder = TheFolder().path;
  std::size_t listed = 0;
  for (auto _ : state) {
    std::vector<std::string> names;
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it)
      names.push_back(it.name());
    std::sort(names.begin(), names.end());
    listed = 0;
    for (const std::string &name : names)
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".qvproj") == 0 &&
          Poco::File(folder + name).isFile())
        ++listed;
    benchmark::DoNotOptimize(listed);
  }
  if (listed != kFiles / 10 * 9)
    state.SkipWithError("not every project was listed");
}

void BM_ReferenceButtons9000(benchmark::State &state) {
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i)
    if (i % 10 != 9)
      names.push_back("scene" + std::to_string(i) + ".qvproj");
  auto *column = new v::GUIView;
  column->SetLayout(new v::GUILayoutVertical);
  for (auto _ : state) {
    column->RemoveAllViews();
    for (const std::string &name : names) {
      auto *button = new v::GUIButton;
      button->name = name;
      button->label->SetText(name);
      column->AddView(button);
      button->Release();
    }
    benchmark::DoNotOptimize(column->children.size());
  }
  column->Release();
}

} // namespace

BENCHMARK(BM_FileBrowserRefresh10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceListing10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceButtons9000)->Unit(benchmark::kMillisecond);
