#include "QVDialbayPanelView.h"

#include "v/v_App.h"
#include "v/v_Preferences.h"

namespace {

// The preference defaults; the store's values win when there is one.
constexpr double kProjectPreviewHeight = 140.0;
constexpr double kPassPreviewHeight = 140.0;

} // namespace

QVDialbayPanelView::QVDialbayPanelView()
    : projectPreviewHeight(kProjectPreviewHeight), passPreviewHeight(kPassPreviewHeight) {
  name = "dialbay";
  if (v::App *app = v::App::GetInstance()) {
    const v::Config &config = app->GetConfig();
    projectPreviewHeight =
        config.GetDouble(v::Pref::GeneralUiDialbaypanelProjectPreviewHeight, projectPreviewHeight);
    passPreviewHeight =
        config.GetDouble(v::Pref::GeneralUiDialbaypanelPassPreviewHeight, passPreviewHeight);
  }
}

QVDialbayPanelView::~QVDialbayPanelView() = default;

void QVDialbayPanelView::StorePreviewHeights() {
  v::App *app = v::App::GetInstance();
  if (app == nullptr)
    return;
  v::Config &config = app->GetConfig();
  config.SetDouble(v::Pref::GeneralUiDialbaypanelProjectPreviewHeight, projectPreviewHeight);
  config.SetDouble(v::Pref::GeneralUiDialbaypanelPassPreviewHeight, passPreviewHeight);
}
