#include "QVDialogComments.h"

#include "QVDocument.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUITextArea.h"

QVDialogComments::QVDialogComments() {
  SetSize({420.0f, 300.0f});
  SetTitle(QVText(kComments));
  cancelButton->SetVisible(false);
  otherButton->SetVisible(false);

  auto *column = new v::GUIView;
  column->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  auto *layout = new v::GUILayoutVertical;
  layout->SetSpacing({0.0f, 6.0f});
  column->SetLayout(layout);
  SetContentView(column);
  column->Release();

  authorLabel = new v::GUILabel;
  authorLabel->name = "author";
  authorLabel->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  authorLabel->SetHeight(20.0f);
  column->AddView(authorLabel);
  authorLabel->Release();

  commentArea = new v::GUITextArea;
  commentArea->name = "comment";
  commentArea->SetEditable(false);
  commentArea->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  column->AddView(commentArea);
  commentArea->Release();
}

QVDialogComments::~QVDialogComments() = default;

void QVDialogComments::OnAttach() {
  v::GUIDialog::OnAttach();
  const Quorvane *app = Quorvane::GetInstance();
  const QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr;
  SetTexts(document != nullptr ? document->author : std::string(),
           document != nullptr ? document->comment : std::string());
}

void QVDialogComments::SetTexts(const std::string &author, const std::string &comment) {
  authorLabel->SetText(std::string(QVText(kAuthor)) + ": " + author);
  commentArea->SetText(comment);
}
