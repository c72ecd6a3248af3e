/*
 * Supplies the preference pages with ready-made views and with guarded access to the store. The
 * view helpers create an object, hand it to its parent and return a plain pointer that the
 * parent's tree keeps alive. Typed reads and writes are thin wrappers: each passes a small lambda
 * to Read or Write, which find the store, catch Poco exceptions and log a warning. Store and Queue
 * look the application up on every call, so nothing here holds state between calls.
 */
#include "QVOptionsPage.h"

#include "v/v_App.h"
#include "v/v_Config.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUIColorChooserDialog.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISection.h"
#include "v/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

namespace QVOptionsPage {

namespace {

Poco::Logger &Logger() {
  return v::Log::GetLogger("qv.QVOptionsView");
}

// The fallback covers a missing store and a failed conversion; an absent key is covered by the
// default that the lambda itself passes to the getter. T has to be named by the caller, while Get
// is deduced.
template <class T, class Get> T Read(const std::string &key, T fallback, Get get) {
  v::Config *config = Store();
  if (config == nullptr)
    return fallback;
  try {
    return get(*config);
  } catch (const Poco::Exception &e) {
    // Only the shown value falls back. The stored text is not changed by a read, so it stays until
    // the user picks a new value.
    poco_warning(Logger(), Poco::format("Preference '%s' unreadable (%s): shown as default.", key,
                                        e.displayText()));
    return fallback;
  }
}

// The set callable can run twice, so it must give the same result when repeated. For example,
// WriteInt with 2 on a key that holds "abc": if the first SetInt throws, the key is removed and
// SetInt runs again with 2.
template <class Set> void Write(const std::string &key, Set set) {
  v::Config *config = Store();
  if (config == nullptr)
    return;
  // Held until the function returns, so the removal and the second set happen under the same lock
  // as the first attempt.
  auto lock = config->Lock();
  try {
    set(*config);
  } catch (const Poco::Exception &e) {
    // The stored value did not convert for the comparison: the new one
    // replaces it outright.
    poco_warning(Logger(), Poco::format("Preference '%s' held an unreadable value (%s): replaced.",
                                        key, e.displayText()));
    // With the old value gone, the second set has nothing left to convert and compare.
    config->Remove(key);
    set(*config);
  }
}

} // namespace

void SetUpFrame(v::GUIView &page) {
  page.SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *layout = new v::GUILayoutVertical();
  layout->SetSpacing({0.0f, 15.0f});
  layout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  layout->SetPadding({10.0f, 20.0f, 20.0f, 20.0f});
  page.SetLayout(layout);
}

// An octal escape ends after three digits, so the "c" after each \033 is an ordinary character.
// Title and note go in as arguments, so a percent sign in either is not read as a format. The
// result contains control characters and is meant for display, not for comparing or storing.
std::string NoteTitle(const std::string &title, const std::string &note) {
  return Poco::format("%s \033cffffff77\033(%s)\033c\033", title, note);
}

// Callers add their controls to the section's contentView, not to the section itself.
v::GUISection *AddSection(v::GUIView &page, const std::string &title) {
  auto *section = Add(page, new v::GUISection());
  if (title.empty())
    section->headerView->SetVisible(false);
  else
    section->titleLabel->SetText(title);
  return section;
}

// Fixes both directions, so a later change of mode can free one of them: the MIDI page sets its
// port boxes to FILL in width and keeps the height given here.
void SetFixedSize(v::GUIView &view, float width, float height) {
  view.SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  view.SetSize({width, height});
}

// The layout is reachable through the returned row, so a caller can refine it, as the MIDI page
// does with the default size mode.
v::GUIView *AddRowView(v::GUIView &parent, const v::GUISizeMode &mode, const glm::vec2 &spacing) {
  auto *row = Add(parent, new v::GUIView());
  row->SetSizeMode(mode);
  auto *layout = new v::GUILayoutHorizontal();
  layout->SetSpacing(spacing);
  row->SetLayout(layout);
  return row;
}

v::GUILabel *AddLabel(v::GUIView &parent, const std::string &text, float width, float height,
                      const v::GUIAlignment &textAlignment) {
  auto *label = Add(parent, new v::GUILabel(text));
  label->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  label->textAlignment = textAlignment;
  SetFixedSize(*label, width, height);
  return label;
}

v::GUIPopup *AddPopup(v::GUIView &parent, float width, float height) {
  auto *popup = Add(parent, new v::GUIPopup());
  SetFixedSize(*popup, width, height);
  popup->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  return popup;
}

v::GUICheckbox *AddCheckbox(v::GUIView &parent, const std::string &title, float width,
                            float height) {
  auto *box = Add(parent, new v::GUICheckbox());
  box->title = title;
  SetFixedSize(*box, width, height);
  box->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  return box;
}

v::GUIColorChooser *AddSwatch(v::GUIView &parent, float width, float height, bool alphaEditable) {
  auto *swatch = Add(parent, new v::GUIColorChooser());
  SetFixedSize(*swatch, width, height);
  swatch->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  swatch->SetFlag(v::GUIViewFlag::DrawOutline, true);
  // Only switching alpha off needs a call; otherwise the dialog is left as it was created.
  if (!alphaEditable)
    swatch->dialog->SetAlphaEditable(false);
  return swatch;
}

// The pointer refers to an object of the application, so use it at once and do not keep it beyond
// the application's life.
v::Config *Store() {
  v::App *app = v::App::GetInstance();
  return app != nullptr ? &app->GetConfig() : nullptr;
}

// Pages call this both when joining and when leaving, and skip the step when it returns null.
v::NotificationQueue *Queue() {
  v::App *app = v::App::GetInstance();
  return app != nullptr ? &app->GetNotificationQueue() : nullptr;
}

// The default is given twice on purpose: once for Read's own failures and once for a key that is
// absent. The two must agree. The lambda runs before Read returns, so capturing the key by
// reference is enough.
std::int32_t ReadInt(const std::string &key) {
  return Read<std::int32_t>(key, 0, [&](v::Config &c) { return c.GetInt(key, 0); });
}

bool ReadBool(const std::string &key) {
  return Read<bool>(key, false, [&](v::Config &c) { return c.GetBool(key, false); });
}

double ReadDouble(const std::string &key) {
  return Read<double>(key, 0.0, [&](v::Config &c) { return c.GetDouble(key, 0.0); });
}

std::string ReadString(const std::string &key) {
  return Read<std::string>(key, std::string(),
                           [&](v::Config &c) { return c.GetString(key, std::string()); });
}

// As in the other three writers, the lambda only sets one value, so running it a second time does
// no harm.
void WriteInt(const std::string &key, std::int32_t value) {
  Write(key, [&](v::Config &c) { c.SetInt(key, value); });
}

void WriteBool(const std::string &key, bool value) {
  Write(key, [&](v::Config &c) { c.SetBool(key, value); });
}

void WriteDouble(const std::string &key, double value) {
  Write(key, [&](v::Config &c) { c.SetDouble(key, value); });
}

void WriteString(const std::string &key, const std::string &value) {
  Write(key, [&](v::Config &c) { c.SetString(key, value); });
}

} // namespace QVOptionsPage
