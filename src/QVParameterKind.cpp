/*
 * Holds the table that ties each kind number to a name stem and a label, and looks entries up in
 * it. The table is built on the first call and shared by all later ones.
 */
#include "QVParameterKind.h"

const QVParameterKindMap &QVParameterKinds() {
  static const QVParameterKindMap kinds = [] {
    // The numbers are stored in project files, so changing one would make saved parameters load as
    // another kind.
    const QVParameterKindInfo entries[] = {
        {0, "time", "Clock"},
        {1, "date", "Date"},
        {2, "time", "Time"},
        {3, "noise", "Noise"},
        {4, "shared", "Shared Image"},
        {5, "mouse", "Mouse Simple"},
        {9, "midi", "MIDI Channel"},
        {10, "gamepad", "Gamepad"},
        {11, "samplerate", "Audio Sample Rate"},
        {12, "spectrum", "Audio Spectrum Split"},
        {13, "spectrum", "Audio Spectrum"},
        {14, "frame", "Frame Number"},
        {15, "delta", "Frame Delta"},
        {16, "resolution", "Frame Resolution"},
        {17, "texture", "Editor"},
        {18, "texture", "Previous Frame"},
        {19, "texture", "Previous Render Pass"},
        {20, "model", "Model Matrix"},
        {21, "normal", "Normal Matrix"},
        {22, "view", "View Matrix"},
        {23, "projection", "Projection Matrix"},
        {24, "mvp", "Model View Projection Matrix"},
        {25, "value", "Integer"},
        {26, "value", "Integer 2"},
        {27, "value", "Integer 3"},
        {28, "value", "Integer 4"},
        {29, "value", "Float"},
        {30, "value", "Float 2"},
        {31, "value", "Float 3"},
        {32, "value", "Float 4"},
        {33, "value", "Float 2x2"},
        {34, "value", "Float 3x3"},
        {35, "value", "Float 4x4"},
        {36, "value", "Color"},
        {37, "texture", "Texture"},
        {39, "texture", "Video"},
        {40, "texture", "Camera"},
    };
    QVParameterKindMap map;
    for (const QVParameterKindInfo &entry : entries) {
      // emplace keeps the first entry when an id occurs twice, so a duplicate row would be dropped
      // silently.
      map.emplace(entry.id, entry);
    }
    return map;
  }();
  return kinds;
}

// Kind 29 finds "value" and "Float", while the reserved 38 gives nullptr, which callers must
// check. A returned pointer stays valid because the map is static and const.
const QVParameterKindInfo *FindParameterKind(QVParameterKind::Type kind) {
  const QVParameterKindMap &kinds = QVParameterKinds();
  auto it = kinds.find(kind);
  return it == kinds.end() ? nullptr : &it->second;
}
