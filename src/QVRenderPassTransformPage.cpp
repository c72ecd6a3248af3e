/*
 * Turns rows of text fields into an editor for one transform of a render pass, using
 * member-function pointers so that a derived page only names the accessors and the reset. A
 * committed field runs OnControlChanged, which has Change read the text and write the pass, then
 * refreshes the fields and last reports a refused text. Read leaves the refusal in members that
 * OnControlChanged clears before and after, so it outlives the refresh that overwrites the field.
 */
#include "QVRenderPassTransformPage.h"

#include "QVInputRefusal.h"
#include "QVRenderPass.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextField.h"
#include "v/v_Text.h"

namespace {

using ControlHandler = v::EventHandler<QVRenderPassTransformPage, v::VoidEventArg>;

} // namespace

QVRenderPassTransformPage::QVRenderPassTransformPage(
    v::Event<v::VoidEventArg> QVRenderPass::*passEvent, void (QVRenderPass::*resetTransform)())
    : QVRenderPassPage(passEvent), resetTransform_(resetTransform) {
  reset = new v::GUIButton;
  reset->label->SetText(QVText(kReset));
  AddRow("", reset);
  // The row holds the button from here on, so the reference taken by new is given up and `reset`
  // stays a plain pointer.
  reset->Release();
  reset->clickedEvent.AddHandler(v::EventHandler<QVRenderPassTransformPage, bool>(
      this, &QVRenderPassTransformPage::OnResetClicked));
}

QVRenderPassTransformPage::~QVRenderPassTransformPage() = default;

std::array<v::GUITextField *, 3> QVRenderPassTransformPage::AddVectorRow(QVStringId caption,
                                                                         Getter get, Setter set) {
  const std::vector<v::GUITextField *> fields = AddTextFieldTripleRow(QVText(caption));
  for (v::GUITextField *field : fields)
    field->mEditEndedEvent.AddHandler(
        ControlHandler(this, &QVRenderPassTransformPage::OnControlChanged));
  const char *components[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i)
    names_[fields[i]] = std::string(QVText(caption)) + " " + components[i];
  rows_.push_back({{fields[0], fields[1], fields[2]}, get, set});
  return rows_.back().fields;
}

v::GUITextField *QVRenderPassTransformPage::AddNumberRow(const std::string &caption) {
  v::GUITextField *field = AddTextFieldRow(caption);
  names_[field] = caption;
  field->mEditEndedEvent.AddHandler(
      ControlHandler(this, &QVRenderPassTransformPage::OnControlChanged));
  return field;
}

bool QVRenderPassTransformPage::Read(const v::GUITextField &field, float &value) {
  if (v::TextToFloat(field.GetText(), value))
    return true;
  refused_ = &field;
  // Copied, because Refresh replaces the field's text before the refusal is worded.
  refusedText_ = field.GetText();
  return false;
}

void QVRenderPassTransformPage::Show(v::GUITextField &field, const QVRenderPass *pass,
                                     float value) {
  field.SetText(pass != nullptr ? v::FloatToText(value) : std::string());
}

void QVRenderPassTransformPage::Refresh() {
  const QVRenderPass *pass = GetRenderPass();
  for (const VectorRow &row : rows_) {
    // The zero vector is only a filler: without a pass Show empties the field whatever the value.
    const glm::vec3 vector = pass != nullptr ? (pass->*row.get)() : glm::vec3(0.0f);
    for (int i = 0; i < 3; ++i)
      Show(*row.fields[i], pass, vector[i]);
  }
}

void QVRenderPassTransformPage::Change(QVRenderPass &pass, void *sender) {
  // Every vector as stored, the committed component replaced.
  std::vector<glm::vec3> vectors;
  bool changed = false;
  for (const VectorRow &row : rows_) {
    glm::vec3 vector = (pass.*row.get)();
    // At most one field is the sender, so `changed` ends as that field's read result; when the
    // read fails no setter runs at all.
    for (int i = 0; i < 3; ++i)
      if (sender == row.fields[i])
        changed = Read(*row.fields[i], vector[i]);
    vectors.push_back(vector);
  }
  // Setters start only after every getter has run, so all values come from one state of the pass.
  // Committing 5 in y of a stored (1, 2, 3) sets (1, 5, 3), and the other rows are set to what
  // they held.
  if (changed)
    for (std::size_t r = 0; r < rows_.size(); ++r)
      (pass.*rows_[r].set)(vectors[r].x, vectors[r].y, vectors[r].z);
}

bool QVRenderPassTransformPage::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return true;
  refused_ = nullptr;
  Change(*pass, sender);
  // A text that did not read, or a value the pass kept, shows the stored one.
  Refresh();
  if (refused_ != nullptr) {
    const auto name = names_.find(refused_);
    // The field is read after Refresh, so the report carries both the typed text and the stored
    // value that replaced it.
    QVRefuseInput((name != names_.end() ? name->second : std::string("A field")) + " of pass '" +
                      pass->GetName() + "'",
                  "a number", refusedText_, refused_->GetText());
    refused_ = nullptr;
  }
  return true;
}

bool QVRenderPassTransformPage::OnResetClicked(void *, bool &pressed) {
  if (!pressed)
    if (QVRenderPass *pass = GetRenderPass())
      (pass->*resetTransform_)();
  return true;
}
