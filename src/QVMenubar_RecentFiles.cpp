// The recent-file list of the menu bar and its Open Recent menu.

#include "QVMenubar.h"

#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_GUIMenu.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>

#include <algorithm>
#include <exception>

namespace {

constexpr std::size_t kMaxRecentFiles = 10;

std::string RecentKey(std::size_t index) {
  return Poco::format("general.recent.%?d", index);
}

// A file or folder of that path is there. Any failure of the query counts
// as "not there": the entry is skipped either way.
// The title of an entry: the last component, extension included; the whole
// path when it cannot be parsed.
std::string FileName(const std::string &path) {
  try {
    return Poco::Path(path, Poco::Path::PATH_NATIVE).getFileName();
  } catch (const Poco::Exception &) {
    return path;
  }
}

bool Exists(const std::string &path) {
  try {
    return Poco::File(path).exists();
  } catch (const Poco::Exception &) {
    return false;
  }
}

} // namespace

void QVMenubar::LoadRecentFiles() {
  mRecentFiles.clear();
  if (Quorvane *app = Quorvane::GetInstance()) {
    const v::Config &config = app->GetConfig();
    for (std::size_t i = 0; i < kMaxRecentFiles; ++i) {
      std::string path;
      try {
        path = config.GetString(RecentKey(i), "");
      } catch (const Poco::Exception &) {
        continue; // not readable as text
      }
      // Stored lists hold no duplicates (only SaveRecentFiles writes them),
      // so none are removed here.
      if (!path.empty() && Exists(path))
        mRecentFiles.push_back(path);
    }
  }
  UpdateRecentMenu();
}

void QVMenubar::AddRecentFile(const std::string &path) {
  // Byte comparison: paths differing only in case are different files on
  // this platform.
  auto it = std::find(mRecentFiles.begin(), mRecentFiles.end(), path);
  if (it != mRecentFiles.end())
    mRecentFiles.erase(it);
  mRecentFiles.insert(mRecentFiles.begin(), path);
  if (mRecentFiles.size() > kMaxRecentFiles)
    mRecentFiles.resize(kMaxRecentFiles);
  UpdateRecentMenu();
}

void QVMenubar::ClearRecentFiles() {
  mRecentFiles.clear();
  UpdateRecentMenu();
}

void QVMenubar::SaveRecentFiles() {
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return;
  v::Config &config = app->GetConfig();
  for (std::size_t i = 0; i < kMaxRecentFiles; ++i)
    config.SetString(RecentKey(i), i < mRecentFiles.size() ? mRecentFiles[i] : std::string());
}

void QVMenubar::UpdateRecentMenu() {
  const std::size_t count = mRecentFiles.size();
  mRecentMenu->RemoveAllItems();
  // Menu index i is list index i.
  for (const std::string &path : mRecentFiles)
    mRecentMenu->AddItem(FileName(path), "", "");
  if (count >= 1)
    mRecentMenu->AddSeparator("");
  mRecentMenu->AddItem(QVText(kClearMenu), "", "clear");
  mRecentMenu->SetItemEnabled(mRecentMenu->IndexOfItemWithName("clear"), count >= 1);
}
