/*
 * Holds the process-wide registry of render back-ends and the one default device made from it.
 * Factories enter by name, some with a probe that Probe runs once, dropping the factory on
 * failure. GetDefaultRenderDevice tries the preferred names, then the registered ones, through
 * TryCreate. A lock covers the default device and the preferred names; the registry and the
 * release handlers have none of their own. The other methods merge context options, track contexts
 * and print capabilities.
 */
#include "v/v_RenderDevice.h"

#include "v/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Mutex.h>

#include <algorithm>
#include <map>
#include <exception>
#include <memory>

namespace v {

// Read afresh by each CreateRenderContext, so a change reaches later contexts and not those
// already made.
VarMap RenderDevice::defaultContextOptions;

namespace {

// The map callers see, plus the order in which names arrived and the probes
// still to run.
struct Registry {
  RenderDevice::FactoryMap factories;
  std::vector<std::string> order;
  // Holds a name only until its probe starts; a registered name absent here needs no probe or has
  // had it.
  std::unordered_map<std::string, std::function<bool(bool)>> pending;
};

// A factory that is a function-local static registers in its constructor, so this registry is
// complete before it and destroyed after it; the factory's destructor can still unregister at
// exit.
Registry &GetRegistry() {
  static Registry registry;
  return registry;
}

// The default device, its lock (recursive) and the preferred names it guards.
struct DefaultDevice {
  // Being recursive, it lets a factory or release handler that runs under it ask for the default
  // device on the same thread without deadlock.
  Poco::Mutex lock;
  std::unique_ptr<RenderDevice> device;
  std::vector<std::string> preferred;
};

DefaultDevice &GetDefault() {
  static DefaultDevice *state = new DefaultDevice; // lives until exit, never destroyed
  return *state;
}

// The release handlers by key, in the order they were added.
struct ReleaseHandlers {
  // Keys only grow and are not reused, so the map's key order is the order of adding: with 1, 2, 3
  // added and 2 removed, the next key is 4 and the order 1, 3, 4.
  std::int32_t nextKey = 1;
  std::map<std::int32_t, RenderDevice::ReleaseHandler> handlers;
};

ReleaseHandlers &GetReleaseHandlers() {
  // Never destroyed: single instances remove their handlers from their own
  // destructors, which may run after this one's would at exit.
  static ReleaseHandlers *handlers = new ReleaseHandlers;
  return *handlers;
}

// Lets the named factory make the default device; false when the name is not
// registered or its factory gives nothing. Called under the default lock.
// Runs the name's pending probe, if any, telling it whether the factory
// makes the default device next; a failure unregisters the factory.
void Probe(const std::string &name, bool creating) {
  Registry &registry = GetRegistry();
  const auto found = registry.pending.find(name);
  if (found == registry.pending.end()) {
    return;
  }
  // Moved out and erased before the call, so a probe that reads the registry does not start itself
  // again.
  const std::function<bool(bool)> probe = std::move(found->second);
  registry.pending.erase(found);
  if (!probe(creating)) {
    const auto factory = registry.factories.find(name);
    if (factory != registry.factories.end()) {
      RenderDevice::UnregisterFactory(name, factory->second);
    }
  }
}

bool TryCreate(DefaultDevice &state, const std::string &name) {
  // Must come before the lookup: a failed probe erases the entry, and an iterator taken earlier
  // would dangle.
  Probe(name, true);
  const auto &factories = GetRegistry().factories;
  auto it = factories.find(name);
  if (it == factories.end() || !it->second) {
    return false;
  }
  try {
    state.device.reset(it->second->Create());
  } catch (const std::exception &e) {
    // A factory fails only when memory runs out; treat it as "no device".
    poco_error(Log::GetLogger("v.RenderDevice"),
               Poco::format("Creating render device '%s' failed: %s", name, std::string(e.what())));
    state.device.reset();
  }
  return state.device != nullptr;
}

} // namespace

// Registering stores only the pointer, so it can happen before a derived factory is fully
// constructed.
RenderDeviceFactory::RenderDeviceFactory(const std::string &name) : name_(name) {
  RenderDevice::RegisterFactory(name_, this);
}

RenderDeviceFactory::~RenderDeviceFactory() {
  RenderDevice::UnregisterFactory(name_, this);
}

RenderDevice::RenderDevice(const std::string &name) : name_(name) {}

RenderDevice::~RenderDevice() = default;

RenderContext *RenderDevice::CreateRenderContext(const VarMap &options) {
  VarMap merged = defaultContextOptions;
  for (const auto &[key, value] : options) {
    // The caller wins on a shared key: defaults a=1, b=2 with options b=3 give a=1, b=3.
    merged[key] = value;
  }
  return NewRenderContext(merged);
}

void RenderDevice::AddContext(RenderContext *context) {
  if (context && std::find(contexts_.begin(), contexts_.end(), context) == contexts_.end()) {
    contexts_.push_back(context);
  }
}

void RenderDevice::RemoveContext(RenderContext *context) {
  contexts_.erase(std::remove(contexts_.begin(), contexts_.end(), context), contexts_.end());
}

std::vector<std::string> RenderDevice::GetCapabilityLines() const {
  std::vector<std::string> lines;
  const RenderCaps &c = caps_;
  auto line = [&lines](const char *label, const std::string &value) {
    // Poco::format takes %s from a std::string, hence the conversion. The longest label,
    // MAX_TEXTURE_UNITS_TESS_CONTROL, has 30 characters; one over 31 would push its colon out of
    // the column.
    lines.push_back(Poco::format("%-31s: %s", std::string(label), value));
  };
  auto integer = [&line](const char *label, std::int32_t value) {
    line(label, Poco::format("%i", static_cast<int>(value)));
  };
  auto boolean = [&line](const char *label, bool value) { line(label, Poco::format("%b", value)); };
  line("MAX_VIEWPORT_DIMS", Poco::format("%ix%i", static_cast<int>(c.MAX_VIEWPORT_DIMS[0]),
                                         static_cast<int>(c.MAX_VIEWPORT_DIMS[1])));
  integer("MAX_RENDERBUFFER_SIZE", c.MAX_RENDERBUFFER_SIZE);
  integer("MAX_TEXTURE_SIZE", c.MAX_TEXTURE_SIZE);
  integer("MAX_CUBE_MAP_TEXTURE_SIZE", c.MAX_CUBE_MAP_TEXTURE_SIZE);
  integer("MAX_TEXTURE_UNITS", c.MAX_TEXTURE_UNITS);
  integer("MAX_TEXTURE_UNITS_VERTEX", c.MAX_TEXTURE_UNITS_VERTEX);
  integer("MAX_TEXTURE_UNITS_TESS_CONTROL", c.MAX_TEXTURE_UNITS_TESS_CONTROL);
  integer("MAX_TEXTURE_UNITS_TESS_EVAL", c.MAX_TEXTURE_UNITS_TESS_EVAL);
  integer("MAX_TEXTURE_UNITS_GEOMETRY", c.MAX_TEXTURE_UNITS_GEOMETRY);
  integer("MAX_TEXTURE_UNITS_FRAGMENT", c.MAX_TEXTURE_UNITS_FRAGMENT);
  integer("MAX_TEXTURE_UNITS_COMPUTE", c.MAX_TEXTURE_UNITS_COMPUTE);
  integer("MAX_VERTEX_ATTRIBUTES", c.MAX_VERTEX_ATTRIBUTES);
  integer("MAX_DRAW_BUFFERS", c.MAX_DRAW_BUFFERS);
  integer("MAX_SAMPLES", c.MAX_SAMPLES);
  boolean("TEXTURE_DEPTH", c.TEXTURE_DEPTH);
  boolean("TEXTURE_ARRAY", c.TEXTURE_ARRAY);
  integer("TEXTURE_ARRAY_MAX_LAYERS", c.TEXTURE_ARRAY_MAX_LAYERS);
  boolean("TEXTURE_SWIZZLE", c.TEXTURE_SWIZZLE);
  boolean("TEXTURE_SAMPLER", c.TEXTURE_SAMPLER);
  boolean("TEXTURE_STORAGE", c.TEXTURE_STORAGE);
  boolean("TEXTURE_SHADER_STORE", c.TEXTURE_SHADER_STORE);
  boolean("BUFFER_STORAGE", c.BUFFER_STORAGE);
  boolean("BUFFER_SHADER_STORE", c.BUFFER_SHADER_STORE);
  boolean("INSTANCING_DRAW", c.INSTANCING_DRAW);
  boolean("SHADER_GEOMETRY", c.SHADER_GEOMETRY);
  boolean("SHADER_TESSELLATION", c.SHADER_TESSELLATION);
  boolean("SHADER_COMPUTE", c.SHADER_COMPUTE);
  boolean("SHADER_SPIRV", c.SHADER_SPIRV);
  boolean("TIMER_QUERY", c.TIMER_QUERY);
  boolean("DEBUG_MARKER", c.DEBUG_MARKER);
  boolean("DEBUG_LABEL", c.DEBUG_LABEL);
  boolean("DEBUG_OUTPUT", c.DEBUG_OUTPUT);
  return lines;
}

void RenderDevice::LogCapabilities(Poco::Logger &logger) const {
  // Checked first so that no lines are built when the logger would discard them.
  if (!logger.notice()) {
    return;
  }
  for (const std::string &line : GetCapabilityLines()) {
    poco_notice(logger, line);
  }
}

// The reference is to the live map: later registrations and removals show through it, and a
// removal invalidates an iterator to that entry.
const RenderDevice::FactoryMap &RenderDevice::GetFactories() {
  ProbePendingFactories();
  return GetRegistry().factories;
}

std::vector<std::string> RenderDevice::GetFactoryNames() {
  ProbePendingFactories();
  return GetRegistry().order;
}

std::vector<std::string> RenderDevice::GetProbedFactoryNames() {
  const Registry &registry = GetRegistry();
  std::vector<std::string> names;
  for (const std::string &name : registry.order)
    if (registry.pending.count(name) == 0)
      names.push_back(name);
  return names;
}

void RenderDevice::RegisterFactoryToProbe(const std::string &name,
                                          FactoryBase<RenderDevice> *factory,
                                          std::function<bool()> probe) {
  // The lambda needs a bool argument, which only the other overload's function type accepts, so
  // this does not call itself.
  RegisterFactoryToProbe(name, factory,
                         [probe = std::move(probe)](bool) { return probe(); });
}

void RenderDevice::RegisterFactoryToProbe(const std::string &name,
                                          FactoryBase<RenderDevice> *factory,
                                          std::function<bool(bool)> probe) {
  // RegisterFactory clears any pending probe of the name, so the new probe must be stored after it
  // or it would be lost.
  RegisterFactory(name, factory);
  GetRegistry().pending[name] = std::move(probe);
}

// Calling it again costs a lookup per name, since Probe returns at once when nothing is pending.
void RenderDevice::ProbePendingFactories() {
  // By name in registration order; a failed probe shortens the list.
  const std::vector<std::string> names = GetRegistry().order;
  for (const std::string &name : names) {
    Probe(name, false);
  }
}

void RenderDevice::RegisterFactory(const std::string &name, FactoryBase<RenderDevice> *factory) {
  Registry &registry = GetRegistry();
  // A factory registered outright needs no probe.
  registry.pending.erase(name);
  // A replaced factory gives inserted as false, so the order list gets no duplicate: registering
  // a, b, then a again leaves a, b.
  auto [it, inserted] = registry.factories.insert_or_assign(name, factory);
  (void)it;
  if (inserted) {
    registry.order.push_back(name);
  }
}

// The name must not refer to a string inside the registry, because the erasures would destroy it
// before its last use. Comparing the pointer keeps a replaced factory, destroyed late, from
// removing its successor.
void RenderDevice::UnregisterFactory(const std::string &name,
                                     const FactoryBase<RenderDevice> *factory) {
  Registry &registry = GetRegistry();
  auto it = registry.factories.find(name);
  if (it == registry.factories.end() || it->second != factory) {
    return;
  }
  registry.factories.erase(it);
  registry.pending.erase(name);
  registry.order.erase(std::remove(registry.order.begin(), registry.order.end(), name),
                       registry.order.end());
}

void RenderDevice::SetPreferredNames(const std::vector<std::string> &names) {
  DefaultDevice &state = GetDefault();
  Poco::Mutex::ScopedLock lock(state.lock);
  state.preferred = names;
}

std::vector<std::string> RenderDevice::GetPreferredNames() {
  DefaultDevice &state = GetDefault();
  Poco::Mutex::ScopedLock lock(state.lock);
  return state.preferred;
}

// The static state keeps ownership, so the pointer is valid only until DestroyDefaultRenderDevice.
// The lock is held through creation, so threads asking at the same moment share one device.
RenderDevice *RenderDevice::GetDefaultRenderDevice(bool create) {
  DefaultDevice &state = GetDefault();
  Poco::Mutex::ScopedLock lock(state.lock);
  if (state.device || !create) {
    return state.device.get();
  }
  for (const auto &name : state.preferred) {
    if (TryCreate(state, name)) {
      return state.device.get();
    }
  }
  // Every registered back-end, the preferred ones included, in registry order.
  for (const auto &name : GetFactoryNames()) {
    // GetFactoryNames has run the remaining probes and returned a copy, so a factory removed
    // during the loop does not disturb it.
    if (TryCreate(state, name)) {
      return state.device.get();
    }
  }
  return nullptr;
}

// An existing device is returned whatever its name, so the result may belong to another back-end
// than the one asked for.
RenderDevice *RenderDevice::CreateDefaultRenderDevice(const std::string &name) {
  DefaultDevice &state = GetDefault();
  Poco::Mutex::ScopedLock lock(state.lock);
  if (!state.device) {
    TryCreate(state, name);
  }
  return state.device.get();
}

// The lock stays held until the delete ends, so another thread cannot get the dying device or
// create a new one meanwhile.
void RenderDevice::DestroyDefaultRenderDevice() {
  DefaultDevice &state = GetDefault();
  Poco::Mutex::ScopedLock lock(state.lock);
  // What single instances hold for this device goes while it still exists.
  if (state.device)
    RunReleaseHandlers();
  // Cleared before the delete so that objects the device's destructor lets go
  // of find no default device to call back.
  std::unique_ptr<RenderDevice> device = std::move(state.device);
  device.reset();
}

std::int32_t RenderDevice::AddReleaseHandler(ReleaseHandler handler) {
  ReleaseHandlers &registry = GetReleaseHandlers();
  const std::int32_t key = registry.nextKey++;
  registry.handlers.emplace(key, std::move(handler));
  return key;
}

void RenderDevice::RemoveReleaseHandler(std::int32_t key) {
  GetReleaseHandlers().handlers.erase(key);
}

// Handlers stay registered after running and run again for the next device, so each must cope with
// having nothing to let go of. Adding or removing one from inside a handler would change the map
// under this loop.
void RenderDevice::RunReleaseHandlers() {
  for (const auto &[key, handler] : GetReleaseHandlers().handlers)
    handler();
}

} // namespace v
