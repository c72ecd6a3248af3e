#pragma once

#include "QVStrings.h"

#include "v/v_Event.h"
#include "v/v_GUIPanelList.h"
#include "v/v_Link.h"

#include <cstddef>
#include <vector>

class QVDocument;
class QVRenderPass;
class QVRenderPassPage;

// A nested list of collapsible inspector pages of the selected render pass
// (the render-state and transform inspectors). The list hands its document
// to its pages, which follow the selection themselves; the list itself only
// keeps each page's expanded state in the selected pass: it applies the
// pass's flags, without animation, whenever a render pass becomes selected
// (a compute pass leaves the pages as they are) and writes the flag of a
// page whose header is clicked. The flags are plain bytes of the pass;
// writing them fires nothing and marks nothing modified.
//
// Ownership: each page is held by its panel; the list keeps plain pointers.
class QVRenderPassPanelList : public v::GUIPanelList {
public:
  ~QVRenderPassPanelList() override;

  // The inspector header look (background #4C394C, hover 1.2 times its
  // colour) for a panel of any list.
  static void TintHeader(v::GUIPanelList &list, std::size_t index);

  // Re-targets the list and then its pages, in the order they were added;
  // the linked document changes nothing, null detaches.
  void SetDocument(QVDocument *document);
  bool OnSelectedPassChanged(void *sender, v::VoidEventArg &arg);
  bool OnPanelToggled(void *sender, v::VoidEventArg &arg);

  QVRenderPass *GetRenderPass() const { return renderPass.Get(); }

  v::Link<QVDocument> document;
  v::Link<QVRenderPass> renderPass;

protected:
  QVRenderPassPanelList();
  // Appends a page under its localised title; `flag` is its entry in the
  // pass's uiExpanded bytes. Takes over the caller's reference.
  void AddPage(QVStringId title, QVRenderPassPage *page, std::size_t flag);

private:
  struct Page {
    QVStringId title;
    QVRenderPassPage *view; // held by its panel
    std::size_t flag;
  };
  std::vector<Page> pages_;
};
