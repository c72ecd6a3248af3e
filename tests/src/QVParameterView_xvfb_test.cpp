// The parameter view base: the header row (type title and variable name),
// the name commit, the subscriptions a view holds and gives back, and the
// factory's choice of view per kind.

#include "QVParameterView.h"

#include "QVModelTestSupport.h"
#include "QVEditViewSliderFloat.h"
#include "QVParameterClockView.h"
#include "QVParameterDateView.h"
#include "QVParameterFactory.h"
#include "QVParameterSpectrumSplitView.h"
#include "QVParameterTimeView.h"
#include "QVEditViewTexture2D.h"
#include "QVParameterViewAVPlayer.h"
#include "QVParameterViewCamera.h"
#include "QVParameterViewColor.h"
#include "QVParameterViewFrameNumber.h"
#include "QVParameterViewFrameResolution.h"
#include "QVParameterViewGamePad.h"
#include "QVParameterViewMIDIChannel.h"
#include "QVParameterViewMouseSimple.h"
#include "QVParameterViewNoise.h"
#include "QVParameterViewShared.h"
#include "QVParameterViewPrevPass.h"
#include "QVParameterViewTexture2D.h"
#include "QVParameterViewMatrix.h"
#include "QVParameterViewVector.h"
#include "QVViewTestSupport.h"

#include "qvtest_DeviceDoubles.h"
#include "qvtest_FakeDisplay.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using T = v::ShaderParameterType;

using viewtest::ViewDeleter;
using ViewPtr = std::unique_ptr<QVParameterView, ViewDeleter>;

v::Display::KeyEventData Enter() {
  v::Display::KeyEventData key;
  key.key = v::GUITextField::kKeyEnter;
  key.action = 2;
  return key;
}

TEST(ParameterViewTitles, EveryValueTypeHasItsTitleAndOthersNone) {
  const std::vector<std::pair<T, std::string>> titles = {
      {T::Int1, "Integer"},         {T::Int2, "Integer 2"},       {T::Int3, "Integer 3"},
      {T::Int4, "Integer 4"},       {T::Float1, "Float"},         {T::Float2, "Float 2"},
      {T::Float3, "Float 3"},       {T::Float4, "Float 4"},       {T::FloatMat22, "Float 2x2"},
      {T::FloatMat33, "Float 3x3"}, {T::FloatMat44, "Float 4x4"}, {T::Sampler, "Sampler"},
      {T::Image, "Image"},          {T::None, ""},                {static_cast<T>(14), ""},
      {static_cast<T>(-1), ""},
  };
  for (const auto &[type, title] : titles)
    EXPECT_EQ(ShaderParameterTypeTitle(type), title) << static_cast<int>(type);
}

TEST(ParameterViewTitles, SharedListsHoldTheirTexts) {
  EXPECT_EQ(QVComponentLabels(), (std::vector<std::string>{"X", "Y", "Z", "W"}));
  EXPECT_EQ(QVGamePadNumbers(), (std::vector<std::string>{"1", "2", "3", "4"}));
  const std::vector<std::string> &channels = QVMIDIChannelTitles();
  ASSERT_EQ(channels.size(), 17u);
  EXPECT_EQ(channels.front(), "Any");
  EXPECT_EQ(channels[1], "1");
  EXPECT_EQ(channels.back(), "16");
}

class ParameterView : public modeltest::ModelTest {};

// The kind field is read-only, centred and shows the first uniform's type;
// the header follows a uniform replaced by another type.
TEST_F(ParameterView, HeaderShowsTypeAndNameAndFollowsAReplacedUniform) {
  QVParameter parameter("Texture", "tex", 37, T::Sampler);
  ViewPtr view(QVParameterView::Create(&parameter));
  EXPECT_EQ(view->mKindField->GetText(), "Sampler");
  EXPECT_EQ(view->mVariableField->GetText(), "tex");
  EXPECT_EQ(view->mKindField->name, "value");
  EXPECT_EQ(view->mVariableField->name, "value2");
  EXPECT_FALSE(view->mKindField->GetFlag(v::GUIViewFlag::Enabled));
  EXPECT_TRUE(view->mVariableField->GetFlag(v::GUIViewFlag::Enabled));
  EXPECT_EQ(view->mKindField->mTextAlignment.h, v::GUIAlignment::CENTER);
  EXPECT_EQ(view->mVariableField->mTextAlignment.h, v::GUIAlignment::RIGHT);
  ASSERT_NE(view->FindView("Variable"), nullptr);

  parameter.SetValueType(T::Image);
  EXPECT_EQ(view->mKindField->GetText(), "Image");
  parameter.SetVariableName("renamed");
  EXPECT_EQ(view->mVariableField->GetText(), "renamed");
}

// What the user commits goes to the model as typed; an unchanged name and
// typing without a commit fire nothing.
TEST_F(ParameterView, CommittedNamesRenameOnceAndUnchangedOnesFireNothing) {
  QVParameter parameter("Float", "speed", 29, T::Float1);
  viewtest::EventCount events(parameter.uniformChanged);
  ViewPtr view(QVParameterView::Create(&parameter));
  v::GUITextField *field = view->mVariableField;

  field->OnFocusGained();
  field->OnTextInput("red");
  EXPECT_EQ(parameter.GetVariableName(), "speed") << "no commit without Enter";
  field->OnKey(Enter());
  EXPECT_EQ(parameter.GetVariableName(), "red");
  EXPECT_EQ(events.count, 1);
  field->OnKey(Enter());
  field->OnFocusLost();
  EXPECT_EQ(events.count, 1);

  // The same name typed again is no change.
  field->OnFocusGained();
  field->OnTextInput("red");
  field->OnKey(Enter());
  EXPECT_EQ(events.count, 1);

  // Untrimmed, unchecked, empty included.
  for (const std::string name : {" two words ", ""}) {
    field->OnFocusGained();
    field->SelectAll();
    field->DeleteBackward();
    field->OnTextInput(name);
    field->OnFocusLost();
    EXPECT_EQ(parameter.GetVariableName(), name);
    EXPECT_EQ(field->GetText(), name);
  }
  EXPECT_EQ(events.count, 3);
}

// A view leaves the parameter's events when it goes, so firing them later
// calls nothing (the sanitizer build would catch a dangling handler); a
// parameter that goes first leaves the view with an empty link.
TEST_F(ParameterView, SubscriptionsLastExactlyAsLongAsTheView) {
  QVParameter parameter("Float", "speed", 29, T::Float1);
  ViewPtr view(QVParameterView::Create(&parameter));
  EXPECT_EQ(parameter.valueChanged.HandlerCount(), 1u);
  EXPECT_EQ(parameter.settingsChanged.HandlerCount(), 1u);
  EXPECT_EQ(parameter.uniformChanged.HandlerCount(), 1u);
  view.reset();
  EXPECT_EQ(parameter.valueChanged.HandlerCount(), 0u);
  EXPECT_EQ(parameter.settingsChanged.HandlerCount(), 0u);
  EXPECT_EQ(parameter.uniformChanged.HandlerCount(), 0u);
  parameter.valueChanged.Notify(&parameter);
  parameter.settingsChanged.Notify(&parameter);
  parameter.uniformChanged.Notify(&parameter);

  auto gone = std::make_unique<QVParameter>("Float", "speed", 29, T::Float1);
  view.reset(QVParameterView::Create(gone.get()));
  gone.reset();
  EXPECT_EQ(view->GetParameter(), nullptr);
  view.reset();
}

// A field the user was typing into outlives its view when the list is
// rebuilt (the GUI keeps the focused view); losing the focus afterwards
// commits nothing to the view that is gone.
TEST_F(ParameterView, AFocusedFieldThatOutlivesItsViewReachesNothing) {
  qvtest::FakeDisplay display;
  v::GUI &gui = *display.GetGUI();
  QVParameter parameter("Float", "speed", 29, T::Float1);
  auto *view = QVParameterView::Create(&parameter);
  gui.AddView(view);
  view->Release();
  v::GUITextField *name = view->mVariableField;
  gui.SetFocus(name);
  name->OnTextInput("typed");
  gui.RemoveView(view); // the view is gone, the field held by the focus
  EXPECT_EQ(name->mEditEndedEvent.HandlerCount(), 0u);
  gui.SetFocus(nullptr);
  EXPECT_EQ(parameter.GetVariableName(), "speed");
}

// The view each kind gets: its own for the kinds with one, else by the
// first uniform's type, the header alone for a type no value view shows;
// computed values come read-only.
TEST_F(ParameterView, FactoryGivesEachKindItsView) {
  // The audio split parameter takes the audio engine: a stand-in, so that
  // no process-wide engine outlives the test.
  qvtest::FakeAudio audio(48000.0);
  QVDocument document;
  QVPass *pass = document.AddRenderPass();
  const std::vector<std::pair<QVParameterKind::Type, const std::type_info *>> table = {
      {0, &typeid(QVParameterClockView)},   {1, &typeid(QVParameterDateView)},
      {2, &typeid(QVParameterTimeView)},    {11, &typeid(QVParameterViewFloat1)},
      {15, &typeid(QVParameterViewFloat1)}, {14, &typeid(QVParameterViewFrameNumber)},
      {16, &typeid(QVParameterViewFrameResolution)}, {5, &typeid(QVParameterViewMouseSimple)},
      {13, &typeid(QVParameterViewTexture2D)}, {17, &typeid(QVParameterViewTexture2D)},
      {18, &typeid(QVParameterViewTexture2D)}, {19, &typeid(QVParameterViewPrevPass)},
      {37, &typeid(QVParameterViewTexture2D)},
      {12, &typeid(QVParameterSpectrumSplitView)}, {20, &typeid(QVParameterViewFloat44)},
      {21, &typeid(QVParameterViewFloat33)}, {22, &typeid(QVParameterViewFloat44)},
      {23, &typeid(QVParameterViewFloat44)}, {24, &typeid(QVParameterViewFloat44)},
      {25, &typeid(QVParameterViewInt1)},   {26, &typeid(QVParameterViewInt2)},
      {27, &typeid(QVParameterViewInt3)},   {28, &typeid(QVParameterViewInt4)},
      {29, &typeid(QVParameterViewFloat1)}, {30, &typeid(QVParameterViewFloat2)},
      {31, &typeid(QVParameterViewFloat3)}, {32, &typeid(QVParameterViewFloat4)},
      {33, &typeid(QVParameterViewFloat22)}, {34, &typeid(QVParameterViewFloat33)},
      {35, &typeid(QVParameterViewFloat44)}, {36, &typeid(QVParameterViewColor)},
      {4, &typeid(QVParameterViewShared)},  {9, &typeid(QVParameterViewMIDIChannel)},
      {10, &typeid(QVParameterViewGamePad)}, {39, &typeid(QVParameterViewAVPlayer)},
      {40, &typeid(QVParameterViewCamera)}, {3, &typeid(QVParameterViewNoise)},
  };
  for (const auto &[kind, type] : table) {
    std::unique_ptr<QVParameter> parameter(
        CreateParameterOfKind(kind, "Shown", "named", &document, pass));
    ASSERT_NE(parameter, nullptr) << kind;
    SCOPED_TRACE(kind);
    ViewPtr view(QVParameterView::Create(parameter.get()));
    EXPECT_EQ(typeid(*view), *type);
    EXPECT_EQ(view->mVariableField->GetText(), "named");
  }
  // Computed values: no slider, no keys.
  for (QVParameterKind::Type kind : {11, 15}) {
    std::unique_ptr<QVParameter> parameter(CreateParameterOfKind(kind, "K", "k", &document, pass));
    ViewPtr view(QVParameterView::Create(parameter.get()));
    auto *values = static_cast<QVParameterViewFloat1 *>(view.get());
    EXPECT_FALSE(values->mSliders[0]->GetFlag(v::GUIViewFlag::Visible)) << kind;
    EXPECT_FALSE(values->mFields[0]->IsEditable()) << kind;
  }
  for (QVParameterKind::Type kind : {20, 21, 24}) {
    std::unique_ptr<QVParameter> parameter(CreateParameterOfKind(kind, "K", "k", &document, pass));
    ViewPtr view(QVParameterView::Create(parameter.get()));
    const v::GUIView *cellRow = view->FindView("0");
    ASSERT_NE(cellRow, nullptr) << kind;
    EXPECT_FALSE(static_cast<const v::GUITextField *>(cellRow->FindView("value"))->IsEditable())
        << kind;
  }
  // Textures the program makes have no file row; a texture from a file has.
  for (const auto &[kind, fileRow] :
       std::vector<std::pair<QVParameterKind::Type, bool>>{{13, false}, {17, false}, {18, false}, {37, true}}) {
    std::unique_ptr<QVParameter> parameter(CreateParameterOfKind(kind, "K", "k", &document, pass));
    ViewPtr view(QVParameterView::Create(parameter.get()));
    auto *texture = static_cast<QVParameterViewTexture2D *>(view.get());
    EXPECT_EQ(texture->mTextureView->FindView("File")->GetFlag(v::GUIViewFlag::Visible), fileRow)
        << kind;
  }
  // Devices and players: their texture without a file row.
  for (QVParameterKind::Type kind : {4, 9, 10, 39, 40}) {
    std::unique_ptr<QVParameter> parameter(CreateParameterOfKind(kind, "K", "k", &document, pass));
    ViewPtr view(QVParameterView::Create(parameter.get()));
    const v::GUIView *texture = view->children.back();
    ASSERT_NE(texture->FindView("File"), nullptr) << kind;
    EXPECT_FALSE(texture->FindView("File")->GetFlag(v::GUIViewFlag::Visible)) << kind;
  }
  // A sampler whose kind has no view of its own: the header alone.
  QVParameter sampler("S", "s", 38, T::Sampler);
  ViewPtr header(QVParameterView::Create(&sampler));
  EXPECT_EQ(typeid(*header), typeid(QVParameterView));
  EXPECT_EQ(header->children.size(), 1u);
}

} // namespace
