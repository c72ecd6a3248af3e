#include "v/native/v_X11Selection_LINUX.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <cerrno>
#include <climits>
#include <memory>

namespace v::native {

namespace {

using Clock = std::chrono::steady_clock;

struct EventMatch {
  Window window;
  int type;
  Atom property; // for PropertyNotify: the property that got a new value
};

Bool Matches(::Display *, XEvent *event, XPointer arg) {
  const auto *match = reinterpret_cast<const EventMatch *>(arg);
  if (event->type != match->type || event->xany.window != match->window) {
    return False;
  }
  if (event->type == PropertyNotify) {
    return event->xproperty.atom == match->property && event->xproperty.state == PropertyNewValue;
  }
  return True;
}

// Waits for the matching event until the deadline, on the connection's file
// descriptor so that an owner that never answers cannot hold the caller.
bool WaitForEvent(::Display *display, EventMatch match, Clock::time_point deadline, XEvent &event) {
  XFlush(display);
  for (;;) {
    if (XCheckIfEvent(display, &event, &Matches, reinterpret_cast<XPointer>(&match))) {
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
      return false;
    }
  }
}

struct ClosedDisplay {
  void operator()(::Display *display) const { XCloseDisplay(display); }
};

struct XFreed {
  void operator()(unsigned char *data) const { XFree(data); }
};

struct Property {
  Atom type = None;
  int format = 0;
  std::unique_ptr<unsigned char, XFreed> data;
  unsigned long items = 0;
  unsigned long bytes = 0; // the property's whole size
};

// Reads and deletes the property; its size is asked first so that an
// oversized one costs nothing to refuse (it is then left in place).
bool TakeProperty(::Display *display, Window window, Atom name, Property &out) {
  unsigned char *data = nullptr;
  unsigned long after = 0;
  if (XGetWindowProperty(display, window, name, 0, 0, False, AnyPropertyType, &out.type,
                         &out.format, &out.items, &after, &data) != Success) {
    return false;
  }
  if (data) {
    XFree(data);
    data = nullptr;
  }
  out.bytes = after;
  if (out.bytes > kMaxSelectionBytes) {
    return true;
  }
  if (XGetWindowProperty(display, window, name, 0, static_cast<long>((out.bytes + 3) / 4), True,
                         AnyPropertyType, &out.type, &out.format, &out.items, &after,
                         &data) != Success) {
    return false;
  }
  out.data.reset(data);
  return true;
}

void AppendText(const Property &property, Atom latin1, std::string &text) {
  if (property.format != 8 || !property.data) {
    return;
  }
  const auto *bytes = property.data.get();
  if (property.type != latin1) {
    text.append(reinterpret_cast<const char *>(bytes), property.items);
    return;
  }
  for (unsigned long i = 0; i < property.items; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back(static_cast<char>(0xc0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
}

} // namespace

bool IsOwnWindow(::Display *display, Window window) {
  xcb_connection_t *connection = XGetXCBConnection(display);
  const xcb_setup_t *setup = connection ? xcb_get_setup(connection) : nullptr;
  return setup && window != None &&
         (window & ~static_cast<Window>(setup->resource_id_mask)) == setup->resource_id_base;
}

SelectionRead ReadSelection(::Display *display, const char *selection,
                            std::chrono::milliseconds wait, std::string &text, Window &owner) {
  owner = None;
  std::unique_ptr<::Display, ClosedDisplay> own(
      XOpenDisplay(display ? DisplayString(display) : nullptr));
  if (!own) {
    return SelectionRead::NoDisplay;
  }
  ::Display *d = own.get();
  const Atom name = XInternAtom(d, selection, False);
  owner = XGetSelectionOwner(d, name);
  if (owner == None) {
    return SelectionRead::NoOwner;
  }
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom incr = XInternAtom(d, "INCR", False);
  const Atom into = XInternAtom(d, "QV_SELECTION", False);
  // The window goes with the connection.
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, window, PropertyChangeMask);

  for (const Atom target : {utf8, static_cast<Atom>(XA_STRING)}) {
    XConvertSelection(d, name, target, into, window, CurrentTime);
    XEvent event{};
    if (!WaitForEvent(d, {window, SelectionNotify, None}, Clock::now() + wait, event)) {
      return SelectionRead::TimedOut;
    }
    if (event.xselection.property == None) {
      continue; // this form refused: try the next
    }
    // The owner's writing of the answer left a new-value event queued; a
    // transfer in pieces must wait for the pieces that follow, not take
    // that one for the first.
    EventMatch written{window, PropertyNotify, into};
    while (XCheckIfEvent(d, &event, &Matches, reinterpret_cast<XPointer>(&written))) {
    }
    Property property;
    if (!TakeProperty(d, window, into, property)) {
      return SelectionRead::Refused;
    }
    if (property.bytes > kMaxSelectionBytes) {
      return SelectionRead::TooLarge;
    }
    std::string read;
    if (property.type != incr) {
      AppendText(property, XA_STRING, read);
      text = std::move(read);
      return SelectionRead::Read;
    }
    // A large text comes in pieces: each is put on the property after the
    // last was deleted, and an empty piece ends it. The INCR property was
    // deleted by the read above, which asks for the first piece.
    for (;;) {
      if (!WaitForEvent(d, {window, PropertyNotify, into}, Clock::now() + wait, event)) {
        return SelectionRead::TimedOut;
      }
      Property piece;
      if (!TakeProperty(d, window, into, piece)) {
        return SelectionRead::Refused;
      }
      if (piece.bytes == 0) {
        text = std::move(read);
        return SelectionRead::Read;
      }
      if (piece.bytes > kMaxSelectionBytes || read.size() + piece.bytes > kMaxSelectionBytes) {
        return SelectionRead::TooLarge;
      }
      AppendText(piece, XA_STRING, read);
    }
  }
  return SelectionRead::Refused;
}

} // namespace v::native
