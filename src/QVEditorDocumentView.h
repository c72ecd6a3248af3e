#pragma once

#include "v/v_GUITabPanel.h"

#include <cstddef>
#include <cstdint>

class QVDocument;
class QVEditorShaderStageView;

// The editors of one document: a tab per pass, titled with the pass's name;
// each pass tab is a tab panel with a tab per stage slot that holds a stage,
// titled with the stage's kind, whose page is that stage's code editor. The
// document's selected pass and each pass's selected stage are selected (the
// first when the selection holds none). The pages are
// transparent, so the output shows through behind the code.
//
// The document is not owned and must outlive the view. Main thread only.
class QVEditorDocumentView : public v::GUITabPanel {
public:
  explicit QVEditorDocumentView(QVDocument *document);
  ~QVEditorDocumentView() override;

  // The selected pass tab's selected stage editor; null when there is none.
  QVEditorShaderStageView *GetSelectedStageView() const;
  // The editor of stage type `type` (v::ShaderStage::Type) of the pass at
  // `passIndex` in document order; null when that pass or stage has none.
  QVEditorShaderStageView *GetStageView(std::size_t passIndex, std::int32_t type) const;
  // Selects the tabs the model has selected: the document's selected pass
  // and, in every pass tab, that pass's selected stage. The tabs follow the
  // model only when asked, after a selection made from outside the tabs.
  void ShowSelection();

  QVDocument *const document;
};
