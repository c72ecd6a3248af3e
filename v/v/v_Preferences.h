/*
 * Keeps the preferences in a single table and lets the preprocessor build code from it.
 * V_PREFERENCES takes the name of another macro and calls it once per row with the constant name,
 * the key, the value type and the default. The expansion below declares the key constants; the
 * source that implements SetDefaultPreferences expands the same rows to define them and to write
 * the defaults, so a new row reaches all three places at once. Changing the text of a key still
 * compiles, but a value stored under the old text is no longer found through that constant.
 */
#pragma once

#include <string>

namespace v {

// Only a reference to Config appears in this header, so its name is enough here; a source file
// that calls methods on the store includes v_Config.h itself. The table does without the glm
// header in a similar way: its glm::vec4 defaults are mere tokens until an expansion uses the
// value column, so a file whose macro keeps that column needs glm/vec4.hpp, while the declarations
// below do not. The commas in glm::vec4(0, 0, 0, 1) sit inside parentheses, so a colour still
// counts as one macro argument.
class Config;

// Every preference: constant name, key, value type and default, in the order
// the defaults are written. Colours are stored as RRGGBBAA text.
#define V_PREFERENCES(X)                                                                           \
  X(GeneralFirstRun, "general.first.run", Bool, true)                                              \
  X(GeneralLang, "general.lang", Int, 0)                                                           \
  X(GeneralCommentsShow, "general.comments.show", Bool, true)                                      \
  X(GeneralUiScale, "general.ui.scale", Double, 1.0)                                               \
  X(GeneralUiEditor, "general.ui.editor", Bool, true)                                              \
  X(GeneralUiDialbaypanel, "general.ui.dialbaypanel", Bool, true)                                  \
  X(GeneralUiDialbaypanelProjectPreviewHeight, "general.ui.dialbaypanel.project.preview.height",   \
    Double, 140.0)                                                                                 \
  X(GeneralUiDialbaypanelPassPreviewHeight, "general.ui.dialbaypanel.pass.preview.height", Double, \
    140.0)                                                                                         \
  X(GeneralUiMappingpanel, "general.ui.mappingpanel", Bool, false)                                 \
  X(GeneralUiWindowPositionX, "general.ui.window.position.x", Int, 100)                            \
  X(GeneralUiWindowPositionY, "general.ui.window.position.y", Int, 50)                             \
  X(GeneralUiWindowSizeWidth, "general.ui.window.size.width", Int, 1280)                           \
  X(GeneralUiWindowSizeHeight, "general.ui.window.size.height", Int, 720)                          \
  X(GeneralUiWindowOutputPositionX, "general.ui.window.output.position.x", Int, 150)               \
  X(GeneralUiWindowOutputPositionY, "general.ui.window.output.position.y", Int, 100)               \
  X(GeneralUiWindowOutputSizeWidth, "general.ui.window.output.size.width", Int, 640)               \
  X(GeneralUiWindowOutputSizeHeight, "general.ui.window.output.size.height", Int, 320)             \
  X(GeneralUiWindowSplit1, "general.ui.window.split.1", Double, 0.5)                               \
  X(GeneralUiWindowSplit2, "general.ui.window.split.2", Double, 0.75)                              \
  X(GeneralUiWindowSplit3, "general.ui.window.split.3", Double, 0.65)                              \
  X(GeneralUiFullscreen, "general.ui.fullscreen", Bool, false)                                     \
  X(GeneralAutosaveload, "general.autosaveload", Bool, true)                                       \
  X(GeneralAutosaveloadPath, "general.autosaveload.path", String, "")                              \
  X(GeneralDebug, "general.debug", Bool, false)                                                    \
  X(GeneralUpdate, "general.update", Bool, true)                                                   \
  X(GeneralUpdateBeta, "general.update.beta", Bool, false)                                         \
  X(GeneralUpdateInterval, "general.update.interval", UInt, 86400u)                                \
  X(GeneralUpdateLast, "general.update.last", UInt, 0u)                                            \
  X(GeneralUsage, "general.usage", Bool, true)                                                     \
  X(GeneralLimiter, "general.limiter", Bool, false)                                                \
  X(GeneralDisplayMode, "general.displayMode", Int, 0)                                             \
  X(GeneralRendererEnable, "general.renderer.enable", Bool, true)                                  \
  X(GeneralAudioEnable, "general.audio.enable", Bool, true)                                        \
  X(GeneralMidiEnable, "general.midi.enable", Bool, true)                                          \
  X(GeneralGamepadEnable, "general.gamepad.enable", Bool, true)                                    \
  X(GeneralRenderer, "general.renderer", String, "")                                               \
  X(GeneralRecent0, "general.recent.0", String, "")                                                \
  X(GeneralRecent1, "general.recent.1", String, "")                                                \
  X(GeneralRecent2, "general.recent.2", String, "")                                                \
  X(GeneralRecent3, "general.recent.3", String, "")                                                \
  X(GeneralRecent4, "general.recent.4", String, "")                                                \
  X(GeneralRecent5, "general.recent.5", String, "")                                                \
  X(GeneralRecent6, "general.recent.6", String, "")                                                \
  X(GeneralRecent7, "general.recent.7", String, "")                                                \
  X(GeneralRecent8, "general.recent.8", String, "")                                                \
  X(GeneralRecent9, "general.recent.9", String, "")                                                \
  X(OutputScaling, "output.scaling", Int, 1)                                                       \
  X(OutputAa, "output.aa", Int, 0)                                                                 \
  X(OutputFilterMin, "output.filter.min", String, "LINEAR")                                        \
  X(OutputFilterMag, "output.filter.mag", String, "LINEAR")                                        \
  X(OutputBackground, "output.background", Color, glm::vec4(0, 0, 0, 1))                           \
  X(OutputExtType, "output.ext.type", Int, 0)                                                      \
  X(OutputExtScaling, "output.ext.scaling", Int, 0)                                                \
  X(OutputExtBackground, "output.ext.background", Color, glm::vec4(0, 0, 0, 1))                    \
  X(OutputOverscan, "output.overscan", Int, 2)                                                     \
  X(OutputSharingServer, "output.sharing.server", Bool, false)                                     \
  X(OutputSharingServerOutput, "output.sharing.server.output", Bool, true)                         \
  X(OutputSharingServerEditor, "output.sharing.server.editor", Bool, false)                        \
  X(OutputSharingServerCombined, "output.sharing.server.combined", Bool, false)                    \
  X(EditorFontSize, "editor.font.size", Int, 13)                                                   \
  X(EditorTabSize, "editor.tab.size", Int, 4)                                                      \
  X(EditorTabbar, "editor.tabbar", Bool, true)                                                     \
  X(EditorMessagepanelAuto, "editor.messagepanel.auto", Bool, false)                               \
  X(EditorMessagepanel, "editor.messagepanel", Bool, true)                                         \
  X(EditorGutter, "editor.gutter", Bool, true)                                                     \
  X(EditorGutterColor, "editor.gutter.color", Color, glm::vec4(0, 0, 0, 0.75f))                    \
  X(EditorGutterLineNumbers, "editor.gutter.lineNumbers", Bool, true)                              \
  X(EditorLineHighlight, "editor.line.highlight", Bool, true)                                      \
  X(EditorLineHighlightType, "editor.line.highlight.type", Bool, false)                            \
  X(EditorLineHighlightColor, "editor.line.highlight.color", Color, glm::vec4(1, 1, 1, 0.15f))     \
  X(EditorLineHighlightPulse, "editor.line.highlight.pulse", Bool, true)                           \
  X(EditorLineError, "editor.line.error", Bool, true)                                              \
  X(EditorLineErrorColor, "editor.line.error.color", Color, glm::vec4(1, 0, 0, 0.5f))              \
  X(EditorWordWrap, "editor.wordWrap", Bool, false)                                                \
  X(EditorCodeComplete, "editor.code.complete", Bool, true)                                        \
  X(EditorCodeHighlight, "editor.code.highlight", Bool, true)                                      \
  X(EditorScrollV, "editor.scroll.v", Int, 0)                                                      \
  X(EditorScrollH, "editor.scroll.h", Int, 0)                                                      \
  X(EditorTextBackground, "editor.text.background", Bool, true)                                    \
  X(EditorTextBackgroundType, "editor.text.background.type", Bool, false)                          \
  X(EditorTextBackgroundColor, "editor.text.background.color", Color, glm::vec4(0, 0, 0, 0.75f))   \
  X(EditorTextShadow, "editor.text.shadow", Bool, true)                                            \
  X(EditorTextShadowColor, "editor.text.shadow.color", Color, glm::vec4(0, 0, 0, 1))               \
  X(EditorPaddingTop, "editor.padding.top", Int, 0)                                                \
  X(EditorPaddingBottom, "editor.padding.bottom", Int, 0)                                          \
  X(EditorPaddingLeft, "editor.padding.left", Int, 2)                                              \
  X(EditorPaddingRight, "editor.padding.right", Int, 0)                                            \
  X(EditorMobileToolbar, "editor.mobile.toolbar", Bool, true)                                      \
  X(EditorBackgroundColor, "editor.background.color", Color, glm::vec4(0.33f, 0.33f, 0.33f, 1))    \
  X(ShaderEval, "shader.eval", Int, 1)                                                             \
  X(ShaderValidatePre, "shader.validate.pre", Bool, false)                                         \
  X(ShaderImportHost, "shader.import.host", String, "https://www.shadertoy.com")                   \
  X(ShaderImportDomain, "shader.import.domain", String, "shadertoy.com")                           \
  X(ShaderImportKey, "shader.import.key", String, "Wb4nXe")                                        \
  X(MappingMidiEnable, "mapping.midi.enable", Bool, false)                                         \
  X(MappingMidiInputPort, "mapping.midi.input.port", Bool, false)                                  \
  X(MappingOscEnable, "mapping.osc.enable", Bool, false)                                           \
  X(MappingOscUdpPort, "mapping.osc.udp.port", Int, 12321)                                         \
  X(MappingOscUdpAdvertise, "mapping.osc.udp.advertise", Bool, true)                               \
  X(MappingGamepadEnable, "mapping.gamepad.enable", Bool, false)                                   \
  X(RunCount130, "run.count.1.3.0", UInt, 0u)

// One named constant per preference key, so no module spells a key itself.
namespace Pref {
// The first row becomes "extern const std::string GeneralFirstRun;". A const at namespace scope is
// otherwise local to its source file, so without extern each file including this header would
// define its own empty string instead of sharing the one that holds the key. The defining source
// includes this header before its definitions, which is what gives them external linkage. Because
// the constants are std::string objects, a static initialiser in another source file should not
// read them: it may run before they are constructed.
#define V_DECLARE_PREFERENCE_KEY(name, key, type, value) extern const std::string name;
// Uses the name column alone. The type column is read neither here nor by the two expansions in
// v_Preferences.cpp, so the form of the default decides how it is stored: 86400u goes to SetUInt
// where 86400 would go to SetInt, and a Double row needs 140.0, not 140. Two rows with the same
// name fail to compile at the definitions, but two rows with the same key text do not: both
// defaults are written to that key, the lower row last. Macros ignore namespaces, so the helper is
// undefined again to keep it out of including files.
V_PREFERENCES(V_DECLARE_PREFERENCE_KEY)
#undef V_DECLARE_PREFERENCE_KEY
} // namespace Pref

// Writes the default of every preference into the store with notifications
// off, then turns them back on.
void SetDefaultPreferences(Config &config);

} // namespace v
