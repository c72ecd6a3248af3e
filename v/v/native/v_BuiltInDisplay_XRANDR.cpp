/*
 * Works out through RandR how the built-in panel is turned and whether its own mode is portrait.
 * BuiltInDisplayWatch opens its own X connection and asks for change events; TakeChanges drains
 * them, and Measure copies the current outputs into plain records that FindBuiltInDisplay judges
 * without touching X. The connection pointer stays null when no display opens or RandR is absent,
 * and the queries then answer -1, false or the default state.
 */
#include "v/native/v_BuiltInDisplay_XRANDR.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>

namespace v::native {

namespace {

bool IsBuiltInName(const std::string &name) {
  for (const char *prefix : {"eDP", "LVDS", "DSI"}) {
    // With position 0, rfind tests only the start: "eDP-1" matches, "DP-1" does not.
    if (name.rfind(prefix, 0) == 0) {
      return true;
    }
  }
  return false;
}

std::int32_t Degrees(Rotation rotation) {
  // The mask drops the reflection bits, so a picture turned by 90 and also mirrored still gives
  // 90.
  switch (rotation & (RR_Rotate_0 | RR_Rotate_90 | RR_Rotate_180 | RR_Rotate_270)) {
  case RR_Rotate_90:
    return 90;
  case RR_Rotate_180:
    return 180;
  case RR_Rotate_270:
    return 270;
  default:
    return 0;
  }
}

} // namespace

BuiltInDisplayState FindBuiltInDisplay(const std::vector<DisplayOutput> &outputs) {
  for (const DisplayOutput &output : outputs) {
    if (output.connected && output.active && IsBuiltInName(output.name)) {
      // The mode's size ignores rotation: an 800x1280 panel stays portrait when turned by 90.
      return {output.rotation, output.modeHeight > output.modeWidth};
    }
  }
  return {};
}

struct BuiltInDisplayWatch::Connection {
  Display *display = nullptr;
  Window root = 0;
  int eventBase = 0;
};

BuiltInDisplayWatch::BuiltInDisplayWatch() {
  const char *name = std::getenv("DISPLAY");
  if (!name || !*name) {
    return;
  }
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    return;
  }
  int eventBase = 0;
  int errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
    XCloseDisplay(display);
    return;
  }
  connection_ = new Connection{display, DefaultRootWindow(display), eventBase};
  XRRSelectInput(display, connection_->root,
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  // Sends the buffered event request now; a caller that only waits on the descriptor would
  // otherwise wait for events never asked for.
  XFlush(display);
}

BuiltInDisplayWatch::~BuiltInDisplayWatch() {
  if (connection_) {
    XCloseDisplay(connection_->display);
    delete connection_;
  }
}

int BuiltInDisplayWatch::GetDescriptor() const {
  return connection_ ? ConnectionNumber(connection_->display) : -1;
}

bool BuiltInDisplayWatch::TakeChanges() {
  if (!connection_) {
    return false;
  }
  bool changed = false;
  // Empties the queue, because events Xlib has already read no longer make the descriptor
  // readable.
  while (XPending(connection_->display) > 0) {
    XEvent event;
    XNextEvent(connection_->display, &event);
    XRRUpdateConfiguration(&event);
    // RandR's event numbers start at the base the server assigned; RRNotify carries both the CRTC
    // and the output changes.
    if (event.type == connection_->eventBase + RRScreenChangeNotify ||
        event.type == connection_->eventBase + RRNotify) {
      changed = true;
    }
  }
  return changed;
}

BuiltInDisplayState BuiltInDisplayWatch::Measure() {
  if (!connection_) {
    return {};
  }
  Display *display = connection_->display;
  XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, connection_->root);
  if (!resources) {
    return {};
  }
  std::vector<DisplayOutput> outputs;
  for (int i = 0; i < resources->noutput; ++i) {
    XRROutputInfo *info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (!info) {
      continue;
    }
    DisplayOutput output;
    output.name.assign(info->name, static_cast<std::size_t>(info->nameLen));
    output.connected = info->connection == RR_Connected;
    // An output without a CRTC keeps active false and is passed over later.
    if (info->crtc != 0) {
      if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
        output.active = crtc->mode != 0;
        output.rotation = Degrees(crtc->rotation);
        // The CRTC names its mode only by id; the size is in the screen's mode table.
        for (int m = 0; m < resources->nmode; ++m) {
          if (resources->modes[m].id == crtc->mode) {
            output.modeWidth = static_cast<std::int32_t>(resources->modes[m].width);
            output.modeHeight = static_cast<std::int32_t>(resources->modes[m].height);
          }
        }
        XRRFreeCrtcInfo(crtc);
      }
    }
    XRRFreeOutputInfo(info);
    outputs.push_back(std::move(output));
  }
  XRRFreeScreenResources(resources);
  return FindBuiltInDisplay(outputs);
}

} // namespace v::native
