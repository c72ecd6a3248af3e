// The parameter view base: the header row (type title and variable name),
// the name commit, the subscriptions a view holds and gives back, and the
// factory's choice of view per kind.

#include "QVParameterView.h"

#include "QVModelTestSupport.h"
#include "QVParameterFactory.h"

#include "v/v_EventHandler.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using T = v::ShaderParameterType;

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};
using ViewPtr = std::unique_ptr<QVParameterView, ViewDeleter>;

v::Display::KeyEventData Enter() {
  v::Display::KeyEventData key;
  key.key = v::GUITextField::kKeyEnter;
  key.action = 2;
  return key;
}

// Counts a parameter's uniform events.
struct UniformEvents {
  explicit UniformEvents(QVParameter &p) : parameter(p) {
    parameter.uniformChanged.AddHandler(
        v::EventHandler<UniformEvents, v::VoidEventArg>(this, &UniformEvents::On));
  }
  ~UniformEvents() {
    parameter.uniformChanged.RemoveHandler(
        v::EventHandler<UniformEvents, v::VoidEventArg>(this, &UniformEvents::On));
  }
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  QVParameter &parameter;
  int count = 0;
};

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
  UniformEvents events(parameter);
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

// Until the kinds' own views exist, every kind gets the header view.
TEST_F(ParameterView, FactoryGivesEachKindItsView) {
  QVDocument document;
  QVPass *pass = document.AddRenderPass();
  for (QVParameterKind::Type kind = 0; kind <= 40; ++kind) {
    std::unique_ptr<QVParameter> parameter(
        CreateParameterOfKind(kind, "Shown", "named", &document, pass));
    if (!parameter)
      continue;
    SCOPED_TRACE(kind);
    ViewPtr view(QVParameterView::Create(parameter.get()));
    EXPECT_EQ(typeid(*view), typeid(QVParameterView));
    EXPECT_EQ(view->mVariableField->GetText(), "named");
  }
}

} // namespace
