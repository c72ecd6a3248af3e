/*
 * Defines a factory object for the kind "section" and builds the section's whole tree in its
 * constructor: a column with a header row holding the title, then a padded box. Each view made
 * here is added to its parent and released once, so the tree alone keeps it alive and the members
 * are plain shortcuts into it.
 */
#include "v/v_GUISection.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"

namespace v {

class sectionViewFactory final : public KindFactory<GUIView, GUISection> {
public:
  using KindFactory::KindFactory;
};

namespace {

sectionViewFactory gSectionFactory("section");

} // namespace

GUISection::GUISection() {
  // The section: as tall as header and box.
  SetSizeMode({GUISizeMode::NONE, GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *column = new GUILayoutVertical();
  column->SetSpacing({0.0f, 3.0f});
  SetLayout(column);

  // The header row.
  headerView = new GUIView();
  headerView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *row = new GUILayoutHorizontal();
  row->SetDefaultAlignment({GUIAlignment::LEFT, GUIAlignment::MIDDLE});
  row->SetPadding({0.0f, 0.0f, 10.0f, 0.0f});
  row->SetSpacing({5.0f, 0.0f});
  headerView->SetLayout(row);
  AddView(headerView);
  // Gives up the reference held since `new`; the parent's own reference keeps the view from here
  // on, so the call must come after AddView.
  headerView->Release();

  // The title.
  titleLabel = new GUILabel();
  titleLabel->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  titleLabel->shadow = true;
  titleLabel->SetHeight(20.0f);
  titleLabel->SetText("Section");
  titleLabel->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
  titleLabel->SetAlignment({GUIAlignment::LEFT, GUIAlignment::MIDDLE});
  headerView->AddView(titleLabel);
  titleLabel->Release();

  // The box for the owner's rows.
  contentView = new GUIView();
  // Fill and outline share one grey, so the outline does not stand out as a line of its own.
  const glm::vec4 grey{0.33f, 0.33f, 0.33f, 1.0f};
  contentView->backgroundColor = grey;
  contentView->outlineColor = grey;
  contentView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
  contentView->SetFlag(GUIViewFlag::RoundedCorners, true);
  AddView(contentView);
  contentView->Release();
  auto *rows = new GUILayoutVertical();
  rows->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::NONE, 1.0f, 1.0f});
  rows->SetPadding({10.0f, 10.0f, 10.0f, 10.0f});
  rows->SetSpacing({0.0f, 10.0f});
  contentView->SetLayout(rows);
}

GUISection::~GUISection() = default;

} // namespace v
