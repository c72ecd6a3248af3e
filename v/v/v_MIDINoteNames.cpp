/*
 * Holds the shared name table; note 61 has index 1, "C#".
 */
#include "v/v_MIDINoteNames.h"

namespace v {

const std::array<std::string, 12> MIDINoteNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};

} // namespace v
