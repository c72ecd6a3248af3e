/*
 * Builds the widgets once in the constructor, fills them at each OnAttach and writes them back
 * from OnButtonClicked. The weak link document_ joins the last two steps: it is set when the
 * fields are filled and is the only target of the store. The check box takes a path of its own,
 * from OnShowToggled straight to the configuration, and never touches the document.
 */
#include "QVDialogComments.h"

#include "QVDocument.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>

namespace {

// A caption above a field: the text and ":".
v::GUILabel *Caption(QVStringId id) {
  auto *label = new v::GUILabel(std::string(QVText(id)) + ":");
  label->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  label->SetHeight(18.0f);
  label->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  return label;
}

// Gives the creator's reference away once the parent holds the child, so a pointer kept
// afterwards, such as authorField, lasts only as long as the tree.
void Add(v::GUIView *parent, v::GUIView *child) {
  parent->AddView(child);
  child->Release();
}

} // namespace

QVDialogComments::QVDialogComments() {
  // The box.
  SetSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  SetSize({400.0f, 305.0f});
  contentView->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  // The cast is unchecked and relies on the base dialog having installed a vertical layout.
  static_cast<v::GUILayoutVertical *>(layout)->SetSpacing({0.0f, 15.0f});
  SetTitle(QVText(kComments));

  // The title bar's icon.
  auto *icon = new v::GUILabel("\xEE\xA4\xA2"); // U+E922
  icon->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  icon->autoWidth = true;
  const Quorvane *app = Quorvane::GetInstance();
  // A negative index means there is no icon font; the label then keeps its default one.
  if (app != nullptr && app->mFontIcons >= 0)
    icon->font = app->mFontIcons;
  headerView->AddViewFirst(icon);
  icon->Release();

  // Only OK.
  cancelButton->SetVisible(false);
  otherButton->SetVisible(false);

  // The fields.
  auto *container = new v::GUIView;
  container->name = "container";
  container->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({20.0f, 5.0f});
  // Captions and the author field override this with fixed heights. The comment area sets no size
  // mode, so it fills the height they leave.
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  column->SetDefaultAlignment({v::GUIAlignment::CENTER, v::GUIAlignment::TOP});
  container->SetLayout(column);
  SetContentView(container);
  // The dialog holds the container by now, so the pointer stays usable for the Add calls below.
  container->Release();

  Add(container, Caption(kAuthor));
  authorField = new v::GUITextField;
  authorField->name = "author";
  authorField->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  authorField->SetHeight(25.0f);
  Add(container, authorField);
  Add(container, Caption(kComments));
  commentArea = new v::GUITextArea;
  commentArea->name = "comment";
  commentArea->SetWordWrap(false);
  Add(container, commentArea);

  // The check box, left of OK.
  showCheckbox = new v::GUICheckbox;
  showCheckbox->name = "show";
  showCheckbox->title = QVText(kShowAfterLoading);
  showCheckbox->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  showCheckbox->SetAlignment({v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  showCheckbox->SetMargins({5.0f, 5.0f, 0.0f, 0.0f});
  showCheckbox->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  showCheckbox->toggledEvent.AddHandler(
      v::EventHandler<QVDialogComments, v::VoidEventArg>(this, &QVDialogComments::OnShowToggled));
  buttonsView->AddViewFirst(showCheckbox);
  showCheckbox->Release();
}

QVDialogComments::~QVDialogComments() = default;

// For "ab \n" the last kept index is 1, so two characters remain. Empty and all-whitespace text
// both give npos and come back empty.
std::string QVDialogComments::TrimEnd(const std::string &text) {
  const std::size_t end = text.find_last_not_of(" \t\n\v\f\r");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void QVDialogComments::OnAttach() {
  v::GUIDialog::OnAttach();
  Quorvane *app = Quorvane::GetInstance();
  QVDocument *document = app != nullptr ? app->GetCurrentDocument() : nullptr;
  // Also set when there is no document, which clears the link of an earlier presentation so that
  // OK then stores nothing.
  document_ = document;
  authorField->SetText(document != nullptr ? document->author : std::string());
  commentArea->SetText(document != nullptr ? document->comment : std::string());
  bool show = false;
  if (app != nullptr) {
    v::Config &config = app->GetConfig();
    try {
      // Held only to the end of the try block, so the check box is updated after the lock is gone.
      const auto lock = config.Lock();
      show = config.GetBool(v::Pref::GeneralCommentsShow, false);
    } catch (const Poco::Exception &) {
      show = false; // an unreadable value counts as off, as when loading
    }
  }
  showCheckbox->SetChecked(show);
}

bool QVDialogComments::OnButtonClicked(v::GUIView *sender, bool pressed) {
  QVDocument *document = document_.Get();
  if (!pressed && sender == okButton && document != nullptr) {
    // Both texts are copied into the list before the first pass, so a commentsChanged handler that
    // touches the fields cannot alter what the second pass stores.
    for (auto [field, stored] :
         {std::pair<std::string, std::string *>{authorField->GetText(), &document->author},
          {commentArea->GetText(), &document->comment}}) {
      const std::string text = TrimEnd(field);
      // The trimmed text is compared with the stored one as it stands: a stored "hi\n" differs
      // from "hi" and is rewritten even if the user typed nothing.
      if (text != *stored) {
        *stored = text;
        // Sent after the assignment, so handlers read the new value.
        document->commentsChanged.Notify(document);
      }
    }
  }
  // Every event reaches the base, OK included, and only after the fields are stored.
  return v::GUIDialog::OnButtonClicked(sender, pressed);
}

bool QVDialogComments::OnShowToggled(void *sender, v::VoidEventArg &) {
  Quorvane *app = Quorvane::GetInstance();
  // Relies on isChecked already holding the new state when the event fires.
  if (sender == showCheckbox && app != nullptr)
    app->GetConfig().SetBool(v::Pref::GeneralCommentsShow, showCheckbox->isChecked);
  return true;
}
