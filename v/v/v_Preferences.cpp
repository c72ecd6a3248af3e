/*
 * Expands the preference table twice: once to define the key constants and once to store each
 * default under its key. The second expansion calls SetDefault for every row, and overload
 * resolution on the default's C++ type picks the Config setter.
 */
#include "v/v_Preferences.h"

#include "v/v_Config.h"
#include "v/v_GUITheme.h"

#include <glm/vec4.hpp>

namespace v {

namespace Pref {
#define V_DEFINE_PREFERENCE_KEY(name, key, type, value) const std::string name = key;
V_PREFERENCES(V_DEFINE_PREFERENCE_KEY)
#undef V_DEFINE_PREFERENCE_KEY
} // namespace Pref

namespace {
void SetDefault(Config &c, const std::string &key, bool value) {
  c.SetBool(key, value);
}
void SetDefault(Config &c, const std::string &key, int value) {
  c.SetInt(key, value);
}
void SetDefault(Config &c, const std::string &key, unsigned int value) {
  c.SetUInt(key, value);
}
void SetDefault(Config &c, const std::string &key, double value) {
  c.SetDouble(key, value);
}
// Needed for string literals: without this overload they would convert to bool and be stored
// through SetBool.
void SetDefault(Config &c, const std::string &key, const char *value) {
  c.SetString(key, value);
}
// Colours go through the string setter as hex text, so to the store they are ordinary strings.
void SetDefault(Config &c, const std::string &key, const glm::vec4 &value) {
  c.SetString(key, ColorToHex(value));
}
} // namespace

void SetDefaultPreferences(Config &config) {
  // Every key is written without asking whether it already has a value, so saved preferences have
  // to be loaded after this call. Notifications are on afterwards, whatever their state was
  // before.
  config.SetNotifying(false);
#define V_SET_PREFERENCE_DEFAULT(name, key, type, value) SetDefault(config, Pref::name, value);
  V_PREFERENCES(V_SET_PREFERENCE_DEFAULT)
#undef V_SET_PREFERENCE_DEFAULT
  config.SetNotifying(true);
}

} // namespace v
