#pragma once

#include "v/v_GUITypes.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

namespace v {
class Config;
class GUICheckbox;
class GUIColorChooser;
class GUILabel;
class GUIPopup;
class GUISection;
class GUIView;
class NotificationQueue;
} // namespace v

// What the preference pages share: the page frame, titled sections, the
// labelled rows, and reads and writes of the application's preference store
// that never let a malformed value escape as an exception.
//
// Every page fills its controls from the store before it attaches its
// handlers, so building a page writes nothing; a control's change is stored
// at once and comes back through the store's notification, which the page
// shows again without raising the control's event. Main thread only.
namespace QVOptionsPage {

// The page's own frame: {FILL, WRAP}; a vertical layout with spacing
// {0, 15}, default child size mode {FILL, WRAP}, padding 10, 20, 20, 20.
void SetUpFrame(v::GUIView &page);

// "Title (note)" with the note in translucent white.
std::string NoteTitle(const std::string &title, const std::string &note);

// Appends a section to the page; an empty title hides the whole header.
v::GUISection *AddSection(v::GUIView &page, const std::string &title);

// Adds a view to a parent and drops the creation reference.
template <class View> View *Add(v::GUIView &parent, View *view);

// A view of {width, height} whose own size mode keeps that size.
void SetFixedSize(v::GUIView &view, float width, float height);

// A row: a view of the size mode with a horizontal layout and that spacing.
v::GUIView *AddRowView(v::GUIView &parent, const v::GUISizeMode &mode, const glm::vec2 &spacing);

// A label of a fixed size with a transparent background.
v::GUILabel *AddLabel(v::GUIView &parent, const std::string &text, float width, float height,
                      const v::GUIAlignment &textAlignment);

// Controls of a fixed size with rounded corners, appended to the parent.
v::GUIPopup *AddPopup(v::GUIView &parent, float width, float height);
v::GUICheckbox *AddCheckbox(v::GUIView &parent, const std::string &title, float width,
                            float height);
// Outlined too; the alpha entry of its chooser is shown only when editable.
v::GUIColorChooser *AddSwatch(v::GUIView &parent, float width, float height, bool alphaEditable);

// The application's store and own notification queue; null without an
// application.
v::Config *Store();
v::NotificationQueue *Queue();

// Typed reads with the page default (0, false, 0.0, ""): an absent key, a
// store-less process, and a value that does not convert (an empty one
// among them) all read as the default.
std::int32_t ReadInt(const std::string &key);
bool ReadBool(const std::string &key);
double ReadDouble(const std::string &key);
std::string ReadString(const std::string &key);

// Typed writes. A stored value that cannot be compared with the new one is
// replaced by it (and notified) instead of throwing.
void WriteInt(const std::string &key, std::int32_t value);
void WriteBool(const std::string &key, bool value);
void WriteDouble(const std::string &key, double value);
void WriteString(const std::string &key, const std::string &value);

} // namespace QVOptionsPage

#include "v/v_GUIView.h"

template <class View> View *QVOptionsPage::Add(v::GUIView &parent, View *view) {
  parent.AddView(view);
  view->Release();
  return view;
}
