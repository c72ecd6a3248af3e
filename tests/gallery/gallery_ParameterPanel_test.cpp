// A parameter list drawn for real: each parameter's header on its tint with
// a readable title and remove button, and the header row of its view with
// the read-only type beside the editable name.

#include "gallery_Support.h"

#include "QVParameter.h"
#include "QVParameterPanel.h"
#include "QVParameterView.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUITextField.h"
#include "v/v_GUITheme.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using gallery::LumaRange;
using gallery::RootRect;

class ParameterPanelGallery : public gallery::GalleryTest {};

TEST_F(ParameterPanelGallery, HeadersAndNameRowsAreReadable) {
  std::vector<std::unique_ptr<QVParameter>> parameters;
  parameters.emplace_back(new QVParameter("Speed", "speed", 29, v::ShaderParameterType::Float1));
  parameters.emplace_back(
      new QVParameter("Texture", "tex", 37, v::ShaderParameterType::Sampler));
  auto *panel = Place(new QVParameterPanel, {0, 0, kWidth, kHeight});
  panel->SetParameters({parameters[0].get(), parameters[1].get()});

  const qvtest::ViewSnapshot shot = Frame("parameter_panel");
  ASSERT_TRUE(shot.IsValid());
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    v::GUIPanelHeader *header = panel->GetPanelHeader(i);
    const glm::vec4 title = RootRect(*header->titleLabel);
    const auto [titleLow, titleHigh] = LumaRange(shot, {title.x, title.y, 60, title.w});
    EXPECT_GT(titleHigh - titleLow, 0.5f) << "title";
    // The tint shows between the title and the remove button.
    const glm::vec4 tint = v::ColorFromHex("394c4c");
    const glm::vec4 plain = shot.At(title.x + title.z - 5, title.y + title.w / 2);
    EXPECT_NEAR(plain.g, tint.g, 0.08f);
    EXPECT_LT(plain.r, plain.g) << "teal, not the grey of other lists";

    const auto *remove = static_cast<v::GUIButton *>(header->FindView("remove"));
    const auto [xLow, xHigh] = LumaRange(shot, RootRect(*remove));
    EXPECT_GT(xHigh - xLow, 0.4f) << "remove button";

    auto *view = static_cast<QVParameterView *>(panel->GetPanelContent(i));
    const auto [kindLow, kindHigh] = LumaRange(shot, RootRect(*view->mKindField));
    EXPECT_GT(kindHigh - kindLow, 0.2f) << "type, disabled";
    const auto [nameLow, nameHigh] = LumaRange(shot, RootRect(*view->mVariableField));
    EXPECT_GT(nameHigh - nameLow, 0.5f) << "name";
  }
}

} // namespace
