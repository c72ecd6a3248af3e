#pragma once

#include "v/v_GUIView.h"

#include <functional>
#include <string>
#include <vector>

namespace v {
class GUIButton;
}

// An in-window browser of the sample-project catalogue, one category deep:
// the top level lists the entries without a category and one folder per
// category (where its first entry stands); a folder lists ".." and its
// entries. "separator" entries are never listed. Choosing an entry hands
// its name to mChoose and hides the browser; Cancel hides it. The category
// shown survives hiding.
//
// The catalogue is read anew at every rebuild. Main thread only.
class QVStockBrowserView : public v::GUIView {
public:
  struct Entry {
    std::string title;
    std::string name; // a sample file, a web link ("http..."), or "separator"
    std::string category; // empty: the top level
  };
  using Catalogue = std::function<std::vector<Entry>()>;
  using Choice = std::function<void(const std::string &name)>;

  QVStockBrowserView();
  ~QVStockBrowserView() override;

  // Refills the entry list for the current category.
  void Rebuild();
  // Appends one entry button: the title as its text, the name as its view
  // name, an icon glyph in front (folder, web link or sample).
  void AddEntry(const std::string &title, const std::string &name);
  // Handler of every button's clicked event; acts on the release. True.
  bool OnButton(void *sender, bool &pressed);

  // Where the entries come from and where a choice goes; set by the owner
  // (none: an empty catalogue, a choice goes nowhere).
  Catalogue mCatalogue;
  Choice mChoose;
  std::string mCategory; // empty: the top level
  v::GUIView *mEntries = nullptr;
  v::GUIButton *mCancelButton = nullptr;

private:
  void Close();
};
