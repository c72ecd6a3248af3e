#include "v/native/v_MIDISequencer_LINUX.h"

#include <alsa/asoundlib.h>

#include <cstdarg>

namespace v::native {

namespace {

// The library prints its failures to the standard error; the caller logs
// the outcome once instead.
void Quiet(const char *, int, const char *, int, const char *, ...) {}

} // namespace

bool IsMIDISequencerAvailable() {
  snd_lib_error_set_handler(&Quiet);
  snd_seq_t *sequencer = nullptr;
  const bool available = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0) >= 0;
  if (sequencer != nullptr)
    snd_seq_close(sequencer);
  snd_lib_error_set_handler(nullptr);
  return available;
}

} // namespace v::native
