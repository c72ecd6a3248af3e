#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace v::native {

// How a read of another client's selection ended.
enum class SelectionRead {
  Read,      // the text is in the out parameter
  NoOwner,   // nobody holds the selection
  Refused,   // the owner has no text form of it
  TimedOut,  // the owner did not answer in time
  TooLarge,  // the text is past the size a read accepts
  NoDisplay, // no connection to the server could be made
};

// The largest selection text a read accepts, in bytes.
constexpr unsigned long kMaxSelectionBytes = 32ul << 20;

// True when the window belongs to the client on this connection: a selection
// held by the window library's own window must be read through the library,
// which answers itself without a round trip to the server.
bool IsOwnWindow(::Display *display, Window window);

// Reads the named selection (e.g. "CLIPBOARD") as UTF-8 text on a connection
// of its own to the display's server, waiting for the owner at most `wait`
// (for each piece of a transfer that comes in several). Text sent in Latin-1
// only is converted. `owner` receives the owner's window, for the log.
SelectionRead ReadSelection(::Display *display, const char *selection,
                            std::chrono::milliseconds wait, std::string &text, Window &owner);

} // namespace v::native
