#pragma once

#include "QVRenderPassPage.h"
#include "QVStrings.h"

#include <glm/vec3.hpp>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace v {
class GUIButton;
class GUITextField;
} // namespace v

// The common part of the transform inspector's pages: a Reset button on
// top that puts the page's transform of the selected render pass back to a
// new pass's values, then rows of number fields. A field shows the stored
// float in its shortest form and takes a committed text that reads as a
// finite number ('.' decimal point, ',' thousands separator: "1,5" is 15);
// after every commit, read or not, the page shows the stored values again.
// The values are stored as typed: equal or reversed planes and a zero
// scale included. Without a render pass every field is empty and edits do
// nothing.
class QVRenderPassTransformPage : public QVRenderPassPage {
public:
  ~QVRenderPassTransformPage() override;

  // The vector rows; a page with other controls adds its own after this.
  void Refresh() override;
  // A field committed or a choice made.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  // Acts on a release inside the button (false), never on the press.
  bool OnResetClicked(void *sender, bool &pressed);

  v::GUIButton *reset = nullptr; // the controls are held by their rows

protected:
  using Getter = const glm::vec3 &(QVRenderPass::*)() const;
  using Setter = void (QVRenderPass::*)(float, float, float);

  // `passEvent`: the pass event of this transform; `resetTransform`: the
  // pass's reset of it.
  QVRenderPassTransformPage(v::Event<v::VoidEventArg> QVRenderPass::*passEvent,
                            void (QVRenderPass::*resetTransform)());
  // A row of three fields x, y, z showing and setting one vector. On a
  // commit every row's vector is set, in the order the rows were added,
  // with the committed component replaced.
  std::array<v::GUITextField *, 3> AddVectorRow(QVStringId caption, Getter get, Setter set);
  // A single number field row, subscribed to OnControlChanged.
  v::GUITextField *AddNumberRow(const std::string &caption);
  // What a commit does with the linked pass: the vector rows' behaviour,
  // unless a page has other controls.
  virtual void Change(QVRenderPass &pass, void *sender);
  // The text of a committed field as a float; false when it is none, and
  // the refusal is said once the page shows the stored values again.
  bool Read(const v::GUITextField &field, float &value);
  // The value in a field, or an empty field without a pass.
  static void Show(v::GUITextField &field, const QVRenderPass *pass, float value);

private:
  struct VectorRow {
    std::array<v::GUITextField *, 3> fields;
    Getter get;
    Setter set;
  };
  void (QVRenderPass::*const resetTransform_)();
  std::vector<VectorRow> rows_;
  // What each field is called in a refusal: its row's caption, and the
  // component in a vector row.
  std::map<const v::GUITextField *, std::string> names_;
  // The field whose text the last commit refused, and that text.
  const v::GUITextField *refused_ = nullptr;
  std::string refusedText_;
};
