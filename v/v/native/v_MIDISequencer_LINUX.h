#pragma once

// Whether the system's MIDI sequencer (ALSA) can be opened: build servers
// and containers often have none, and asking the MIDI library for devices
// there only fails again and again.
namespace v::native {

// Opens and closes a sequencer client once; false when that fails.
bool IsMIDISequencerAvailable();

} // namespace v::native
