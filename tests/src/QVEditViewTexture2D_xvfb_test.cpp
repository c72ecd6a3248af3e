// The texture edit views: the file, size and preview of the texture, the
// variant with its sampler or image rows, and the open requests a path or
// "..." sends for the parameter.

#include "QVEditViewTexture2D.h"

#include "QVEditViewTextureImage.h"
#include "QVEditViewTextureSampler.h"
#include "QVFileNotification.h"
#include "QVParameterTexture2D.h"
#include "QVParameterViewTexture2D.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "qvtest_Env.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_ShaderParameters.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::ViewDeleter;

// The file requests a queue delivers, as "kind path type parameter".
struct Requests {
  void On(v::FileNotification *n) {
    const auto *file = dynamic_cast<QVFileNotification *>(n);
    lines.push_back(std::to_string(n->GetKind()) + " '" + n->GetPath() + "' " +
                    std::to_string(file != nullptr ? file->GetFileType() : -1) + " " +
                    n->GetValues().GetString("parameter", "none"));
  }
  std::vector<std::string> lines;
};

using viewtest::Pick;

class TextureViews : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    doc = std::make_unique<QVDocument>();
    doc->AddRenderPass();
    parameter = new QVParameterTexture2D("Texture", "tex");
    doc->AddParameter(parameter);
    app->SetNotificationQueue(&platform);
    for (v::NotificationQueue *queue : {&platform, &app->GetNotificationQueue()})
      queue->AddObserver(v::NotificationHandler<Requests, v::FileNotification>(
          queue == &platform ? &dialogs : &opened, &Requests::On));
    view.reset(new QVEditViewTexture2D(parameter));
  }
  void TearDown() override {
    view.reset();
    doc.reset();
    if (app) {
      app->GetNotificationQueue().RemoveObserver(
          v::NotificationHandler<Requests, v::FileNotification>(&opened, &Requests::On));
      app->SetNotificationQueue(nullptr);
    }
    platform.RemoveAllObservers();
    platform.Clear();
    rendertest::RenderModelTest::TearDown();
  }
  // A PNG of the size, written into the test's folder; its path.
  std::string WritePng(int width, int height) {
    const std::string path = home.Path() + "image.png";
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3), 200);
    EXPECT_NE(stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3), 0);
    return path;
  }
  // What the application does with an answered open request for the
  // parameter.
  void Open(const std::string &path) {
    QVFileNotification answer(0, path, 3);
    answer.GetValues()["parameter"] = QVMakeObjectId(parameter);
    app->AddDocument(doc.release());
    app->OnFile(&answer);
  }
  std::string Label(const char *row, const char *value) {
    return static_cast<v::GUILabel *>(view->FindView(row)->FindView(value))->text;
  }
  v::GUIImage *Preview() {
    return static_cast<v::GUIImage *>(view->FindView("Image")->FindView("value"));
  }
  void Deliver() {
    app->GetNotificationQueue().Dispatch();
    platform.Dispatch();
  }

  qvtest::TempHome home;
  v::NotificationQueue platform;
  Requests dialogs;
  Requests opened;
  QVParameterTexture2D *parameter = nullptr; // owned by the document
  std::unique_ptr<QVDocument> doc; // the application's once opened
  std::unique_ptr<QVEditViewTexture2D, ViewDeleter> view;
};

// Without a texture everything is empty; a file's texture shows its path,
// size and preview.
TEST_F(TextureViews, ShowsTheFileSizeAndPreviewOfTheTexture) {
  EXPECT_EQ(view->mPathField->GetText(), "");
  EXPECT_EQ(Label("Resolution", "value"), "");
  EXPECT_EQ(Label("Resolution", "value2"), "");
  EXPECT_EQ(Preview()->texture.Get(), nullptr);

  const std::string path = WritePng(512, 256);
  Open(path);
  EXPECT_EQ(view->mPathField->GetText(), path);
  EXPECT_EQ(Label("Resolution", "value"), "512");
  EXPECT_EQ(Label("Resolution", "value2"), "256");
  EXPECT_EQ(Preview()->texture.Get(), parameter->GetUniform(0)->GetTexture());
  EXPECT_NE(Preview()->texture.Get(), nullptr);

  // Hidden, the file row keeps its text; size and preview still follow.
  view->SetFileRowVisible(false);
  parameter->SetTexture(nullptr);
  EXPECT_EQ(view->mPathField->GetText(), path);
  EXPECT_EQ(Label("Resolution", "value"), "");
  EXPECT_EQ(Preview()->texture.Get(), nullptr);
}

// "Image" binds the texture as an image: the access row replaces the
// sampler rows, the uniform changes type and keeps its texture.
TEST_F(TextureViews, TheVariantSwitchesBetweenSamplerAndImageRows) {
  Open(WritePng(8, 8));
  v::Texture *texture = parameter->GetUniform(0)->GetTexture();
  EXPECT_TRUE(view->mSamplerEditor->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(view->mImageEditor->GetFlag(v::GUIViewFlag::Visible));
  Pick(*view->mVariant, "Image");
  EXPECT_EQ(parameter->GetVariant(), 1);
  EXPECT_EQ(parameter->GetUniform(0)->GetType(), v::ShaderParameterType::Image);
  EXPECT_EQ(parameter->GetUniform(0)->GetTexture(), texture);
  EXPECT_FALSE(view->mSamplerEditor->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_TRUE(view->mImageEditor->GetFlag(v::GUIViewFlag::Visible));
  ASSERT_NE(view->mImageEditor->FindView("Access"), nullptr);

  Pick(*view->mImageEditor->mAccess, "Read/Write");
  EXPECT_EQ(parameter->GetImageParams().accessMode, 2);
  Pick(*view->mVariant, "Sampler");
  EXPECT_TRUE(view->mSamplerEditor->GetFlag(v::GUIViewFlag::Visible));
}

// A pick starts from the whole state: the field no popup shows stays; a
// filter the popup cannot show is replaced at the next pick.
TEST_F(TextureViews, SamplerPicksKeepTheRestOfTheState) {
  QVSamplerState state;
  state.minFilter = 1;
  state.magFilter = 1;
  state.wrapS = 0;
  state.wrapT = 0;
  state.compare = 7;
  parameter->SetSamplerState(state);
  QVEditViewTextureSampler &sampler = *view->mSamplerEditor;
  EXPECT_EQ(sampler.mWrapT->GetSelectedTitle(), "REPEAT");
  Pick(*sampler.mWrapT, "CLAMP");
  const QVSamplerState expected{1, 1, 0, 1, 7};
  EXPECT_EQ(parameter->GetSamplerState(), expected);

  state = expected;
  state.minFilter = 5; // LINEAR_LINEAR
  parameter->SetSamplerState(state);
  EXPECT_EQ(sampler.mMinFilter->GetSelectedTitle(), "LINEAR");
  Pick(*sampler.mMagFilter, "NEAREST");
  const QVSamplerState rewritten{1, 0, 0, 1, 7};
  EXPECT_EQ(parameter->GetSamplerState(), rewritten);
}

// A committed path goes to the application's queue, "..." to the platform's,
// both naming the parameter by its id; a release outside "..." sends none.
TEST_F(TextureViews, PathsAndTheBrowseButtonAskTheApplication) {
  const std::string id = QVMakeObjectId(parameter);
  v::GUITextField &field = *view->mPathField;
  field.OnFocusGained();
  field.OnTextInput("/somewhere/image.png");
  field.OnFocusLost();
  field.OnFocusGained();
  field.OnFocusLost(); // unchanged: no second request
  Deliver();
  EXPECT_EQ(opened.lines, (std::vector<std::string>{"0 '/somewhere/image.png' 3 " + id}));
  EXPECT_TRUE(dialogs.lines.empty());

  v::GUIButton &browse = *view->mBrowseButton;
  view->SetFrame({0, 0, 300, 200});
  view->LayoutIfNeeded();
  const glm::vec2 p = browse.ConvertPointToRoot({browse.frame.x + 3, browse.frame.y + 3});
  browse.OnPointerDown(0, 0, p.x, p.y);
  browse.OnPointerUp(0, 0, p.x + 400, p.y);
  Deliver();
  EXPECT_TRUE(dialogs.lines.empty()) << "released outside";
  browse.OnPointerDown(0, 0, p.x, p.y);
  browse.OnPointerUp(0, 0, p.x, p.y);
  Deliver();
  EXPECT_EQ(dialogs.lines, (std::vector<std::string>{"0 '' 3 " + id}));
}

// The parameter view holds the header and one texture view.
TEST_F(TextureViews, TheParameterViewHoldsTheTextureView) {
  const std::size_t before = parameter->valueChanged.HandlerCount();
  std::unique_ptr<QVParameterViewTexture2D, ViewDeleter> holder(
      new QVParameterViewTexture2D(parameter));
  EXPECT_EQ(holder->children.back(), holder->mTextureView);
  EXPECT_EQ(holder->mTextureView->GetParameter(), parameter);
  holder.reset();
  EXPECT_EQ(parameter->valueChanged.HandlerCount(), before) << "all given back";
}

} // namespace
