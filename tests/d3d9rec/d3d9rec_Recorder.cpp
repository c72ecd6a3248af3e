/*
 * Keeps the call log, the scheduled failures and the fake objects, and plugs itself into the d3d9
 * runtime hooks. Constructing a Recorder makes it the current one; the hook functions, which are
 * plain functions, find it through a global pointer. The objects created from there report back to
 * it through their reference counting and their own methods. Shader compilation is hooked
 * separately, only after InstallCompiler, and is answered by a script or by minimal bytecode. The
 * helpers at the end turn Direct3D values into stable text for the log.
 */
#include "d3d9rec_Recorder.h"

#include <GLFW/glfw3.h>

#include <Poco/Format.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace d3d9rec {

namespace {

// The most recently constructed Recorder. It is null before the first one and after the current
// one is destroyed.
Recorder *gCurrent = nullptr;

IDirect3D9 *CreateDirect3D(UINT sdkVersion) {
  Recorder *recorder = gCurrent;
  if (recorder == nullptr)
    return nullptr;
  Direct3D *d3d = recorder->Make<Direct3D>("d3d9", false);
  // LiveObjects compares against this pointer to leave the interface object out.
  recorder->SetDirect3D(d3d);
  recorder->Record(Poco::format("Direct3DCreate9(%u) -> %s", sdkVersion, d3d->Name()));
  return d3d;
}

GLFWwindow *CreateWindow(int width, int height, const char *title) {
  // Direct3D draws into the window, so GLFW must not create an OpenGL context for it. The hint
  // stays set for windows created later.
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  return glfwCreateWindow(width, height, title, nullptr, nullptr);
}

void FramebufferSize(GLFWwindow *window, int *width, int *height) {
  Recorder *recorder = gCurrent;
  // A size set through SetFramebufferSize wins; GLFW is asked only when none is stored for this
  // window.
  if (recorder == nullptr || !recorder->WindowSize(window, width, height))
    glfwGetFramebufferSize(window, width, height);
}

HRESULT Compile(const void *pSrcData, SIZE_T SrcDataSize, const char *pSourceName,
                const D3D_SHADER_MACRO *pDefines, ID3DInclude *pInclude, const char *pEntrypoint,
                const char *pTarget, UINT Flags1, UINT Flags2, ID3DBlob **ppCode,
                ID3DBlob **ppErrorMsgs) {
  Recorder *recorder = Recorder::Current();
  if (recorder == nullptr)
    return D3DERR_NOTAVAILABLE;
  return recorder->Compile(pSrcData, SrcDataSize, pSourceName, pDefines, pInclude, pEntrypoint,
                           pTarget, Flags1, Flags2, ppCode, ppErrorMsgs);
}

// A bytecode that is only a version token and the end token.
std::vector<std::uint8_t> MinimalBytecode(const std::string &target) {
  // Searching backwards from position 0 makes rfind a prefix test. A target starting with ps_
  // gives 0xFFFF0300, anything else, even an empty one, 0xFFFE0300. The version digits in the
  // target are not read.
  const DWORD version = (target.rfind("ps_", 0) == 0 ? 0xFFFF0000u : 0xFFFE0000u) | 0x0300u;
  const DWORD tokens[2] = {version, 0x0000FFFFu};
  std::vector<std::uint8_t> bytes(sizeof tokens);
  std::memcpy(bytes.data(), tokens, sizeof tokens);
  return bytes;
}

} // namespace

// --- Object ---------------------------------------------------------------------------

Object::Object(Recorder &recorder, std::string name, bool defaultPool)
    : recorder_(recorder), name_(std::move(name)), defaultPool_(defaultPool) {}

Object::~Object() = default;

// Counts first and logs afterwards, so the line shows the new count.
ULONG Object::DoAddRef() {
  ++refs_;
  recorder_.Record(Poco::format("%s.AddRef() -> %d", name_, refs_));
  return static_cast<ULONG>(refs_);
}

// Reaching 0 does not destroy the object. The recorder keeps it, which is what lets later calls on
// it be reported as use after release.
ULONG Object::DoRelease() {
  // An extra release leaves the count at 0 instead of going negative, so a later AddRef starts
  // from a sound value.
  if (refs_ <= 0) {
    recorder_.Fault(name_ + " released more often than held");
    recorder_.Record(name_ + ".Release() -> over-release");
    return 0;
  }
  --refs_;
  recorder_.Record(Poco::format("%s.Release() -> %d", name_, refs_));
  return static_cast<ULONG>(refs_);
}

// --- Recorder --------------------------------------------------------------------------

Recorder::Recorder() {
  // The hooks must be filled in before InstallRuntime gets the address of runtime_. That address
  // is inside this Recorder, so the destructor has to withdraw it.
  runtime_.create = &CreateDirect3D;
  runtime_.createWindow = &CreateWindow;
  runtime_.framebufferSize = &FramebufferSize;
  gCurrent = this;
  d3d9::InstallRuntime(&runtime_);
  // Starts without a compiler hook, even if an earlier Recorder had installed one.
  d3d9::InstallCompiler(nullptr);
}

Recorder::~Recorder() {
  // If a newer Recorder has taken over, destroying the older one must not remove the newer one's
  // hooks.
  if (gCurrent == this) {
    d3d9::InstallRuntime(nullptr);
    d3d9::InstallCompiler(nullptr);
    gCurrent = nullptr;
  }
}

Recorder *Recorder::Current() {
  return gCurrent;
}

std::string Recorder::CallText() const {
  std::string text;
  for (const std::string &line : calls_)
    text += line + "\n";
  return text;
}

// Matches plain substrings, so searching for surface#1 also finds surface#10. Include the
// following character, as in "surface#1.", to be exact.
std::vector<std::string> Recorder::CallsContaining(const std::string &text) const {
  std::vector<std::string> found;
  for (const std::string &line : calls_) {
    if (line.find(text) != std::string::npos)
      found.push_back(line);
  }
  return found;
}

// Counts matching lines; a text that occurs twice in one line counts once.
std::size_t Recorder::Count(const std::string &text) const {
  return CallsContaining(text).size();
}

// The key is a bare method name, or an object and method such as surface#1.LockRect. A second call
// with the same key replaces the first, and times of 0 or less injects nothing.
void Recorder::FailNext(const std::string &method, HRESULT result, int times) {
  failures_[method] = Failure{result, times};
}

bool Recorder::Inject(const std::string &object, const char *method, HRESULT &result) {
  // The key with the object's name is tried first, then the bare method, and a call uses up at
  // most one scheduled failure. After FailNext("LockRect", E_FAIL, 2), two calls get E_FAIL and
  // the third finds no entry. When nothing is found, result is left unchanged.
  for (const std::string &key : {object + "." + method, std::string(method)}) {
    auto found = failures_.find(key);
    if (found == failures_.end() || found->second.times <= 0)
      continue;
    result = found->second.result;
    if (--found->second.times == 0)
      failures_.erase(found);
    return true;
  }
  return false;
}

void Recorder::InstallCompiler(CompileScript script) {
  compileScript_ = std::move(script);
  // The qualified name is needed: plain Compile would find the member function here, which doesn't
  // fit a function pointer.
  d3d9::InstallCompiler(&d3d9rec::Compile, "the recording compiler (d3d9rec)");
}

HRESULT Recorder::Compile(const void *pSrcData, SIZE_T SrcDataSize, const char *pSourceName,
                          const D3D_SHADER_MACRO *pDefines, ID3DInclude *pInclude,
                          const char *pEntrypoint, const char *pTarget, UINT Flags1, UINT Flags2,
                          ID3DBlob **ppCode, ID3DBlob **ppErrorMsgs) {
  CompileCall call;
  const char *text = static_cast<const char *>(pSrcData);
  // Stops at the first zero byte or at the given size, whichever comes first, so unterminated
  // sources work. The size as passed is kept in length: "abc" passed with its terminator has
  // length 4 but a 3-character source.
  call.source = text != nullptr ? std::string(text, strnlen(text, SrcDataSize)) : std::string();
  call.length = SrcDataSize;
  call.sourceName = pSourceName != nullptr ? pSourceName : "";
  call.entryPoint = pEntrypoint != nullptr ? pEntrypoint : "";
  call.target = pTarget != nullptr ? pTarget : "";
  call.flags1 = Flags1;
  call.flags2 = Flags2;
  call.defines = pDefines != nullptr;
  call.include = pInclude != nullptr;
  // Stored before the script runs, so failed compilations are listed too.
  compileCalls_.push_back(call);

  std::vector<std::uint8_t> code;
  std::string errors;
  HRESULT result = S_OK;
  // The script decides the result and fills in code and messages; without one, compilation
  // succeeds.
  if (compileScript_)
    result = compileScript_(call, code, errors);
  else
    code = MinimalBytecode(call.target);

  std::string codeName = "null";
  std::string errorName = "null";
  if (ppCode != nullptr) {
    *ppCode = nullptr;
    // Code is handed out only on success, and a caller that passes no pointer gets no blob.
    if (SUCCEEDED(result)) {
      Blob *blob = Make<Blob>("blob", std::move(code));
      *ppCode = blob;
      codeName = blob->Name();
    }
  }
  if (ppErrorMsgs != nullptr) {
    *ppErrorMsgs = nullptr;
    // Messages don't depend on the result, so a successful compilation can still return warnings.
    if (!errors.empty()) {
      std::vector<std::uint8_t> bytes(errors.begin(), errors.end());
      // Adds the terminator so that the blob can be read as a C string; its size is therefore one
      // more than the text.
      bytes.push_back(0);
      Blob *blob = Make<Blob>("blob", std::move(bytes));
      *ppErrorMsgs = blob;
      errorName = blob->Name();
    }
  }
  // Poco::format matches argument types strictly: %z needs a std::size_t and %s a std::string,
  // hence the conversions.
  Record(Poco::format("D3DCompile(%z bytes, \"%s\", %s, %s, \"%s\", \"%s\", %u, %u) -> %s %s %s",
                      static_cast<std::size_t>(SrcDataSize), call.sourceName,
                      std::string(call.defines ? "defines" : "null"),
                      std::string(call.include ? "include" : "null"), call.entryPoint, call.target,
                      Flags1, Flags2, ResultName(result), codeName, errorName));
  return result;
}

void Recorder::SetFramebufferSize(GLFWwindow *window, int width, int height) {
  sizes_[window] = {width, height};
}

bool Recorder::WindowSize(GLFWwindow *window, int *width, int *height) const {
  auto found = sizes_.find(window);
  // Without a stored size the outputs stay untouched, and the caller falls back to GLFW.
  if (found == sizes_.end())
    return false;
  *width = found->second.first;
  *height = found->second.second;
  return true;
}

// Numbers windows in the order they first appear, so the log doesn't contain handle values that
// change between runs. Null is not numbered.
std::string Recorder::WindowName(HWND window) {
  if (window == nullptr)
    return "null";
  auto found = windows_.find(window);
  if (found != windows_.end())
    return found->second;
  std::string name = Poco::format("hwnd#%z", windows_.size() + 1);
  windows_.emplace(window, name);
  return name;
}

Object *Recorder::Find(const std::string &name) const {
  for (const auto &object : objects_) {
    if (object->Name() == name)
      return object.get();
  }
  return nullptr;
}

// Default-pool resources must be gone before a Direct3D 9 device can be reset; this names those
// that would still block it. IsAlive also accounts for surfaces held from a container.
std::vector<std::string> Recorder::LiveDefaultPoolObjects() const {
  std::vector<std::string> live;
  for (const auto &object : objects_) {
    if (object->InDefaultPool() && object->IsAlive())
      live.push_back(object->Name());
  }
  return live;
}

std::vector<std::string> Recorder::LiveObjects() const {
  std::vector<std::string> live;
  for (const auto &object : objects_) {
    if (object.get() != d3d_ && object.get() != device_ && object->IsAlive())
      live.push_back(object->Name());
  }
  return live;
}

// The pointer must really be a COM interface pointer, because it is cast to IUnknown without a
// check. An object that is not one of the recorder's kinds yields "foreign".
std::string Recorder::NameOf(const void *iface) {
  if (iface == nullptr)
    return "null";
  Object *object = ObjectOf(static_cast<IUnknown *>(const_cast<void *>(iface)));
  return object != nullptr ? object->Name() : "foreign";
}

Object *Recorder::ObjectOf(IUnknown *iface) {
  // Casts across from the interface to the Object base of the same instance, or gives null if it
  // has none.
  return iface != nullptr ? dynamic_cast<Object *>(iface) : nullptr;
}

std::string Recorder::NextName(const std::string &kind) {
  // Each kind counts separately from 1: surface#1, surface#2, then blob#1.
  return Poco::format("%s#%d", kind, ++counters_[kind]);
}

// --- formatting ------------------------------------------------------------------------

std::string ResultName(HRESULT result) {
  switch (result) {
  case S_OK:
    return "S_OK";
  case E_FAIL:
    return "E_FAIL";
  case E_OUTOFMEMORY:
    return "E_OUTOFMEMORY";
  case D3DERR_OUTOFVIDEOMEMORY:
    return "D3DERR_OUTOFVIDEOMEMORY";
  case D3DERR_DEVICELOST:
    return "D3DERR_DEVICELOST";
  case D3DERR_DEVICENOTRESET:
    return "D3DERR_DEVICENOTRESET";
  case D3DERR_NOTAVAILABLE:
    return "D3DERR_NOTAVAILABLE";
  case D3DERR_INVALIDCALL:
    return "D3DERR_INVALIDCALL";
  default:
    // Unlisted codes appear as hexadecimal, so no result is lost from the log.
    return Hex(static_cast<DWORD>(result));
  }
}

// Only S_OK is left out of the line; another success code such as S_FALSE is shown as " -> 0x1".
std::string Outcome(HRESULT result) {
  return result == S_OK ? std::string() : " -> " + ResultName(result);
}

std::string FormatName(D3DFORMAT format) {
  switch (format) {
  case D3DFMT_UNKNOWN:
    return "UNKNOWN";
  case D3DFMT_A8R8G8B8:
    return "A8R8G8B8";
  case D3DFMT_X8R8G8B8:
    return "X8R8G8B8";
  case D3DFMT_A8:
    return "A8";
  case D3DFMT_G16R16:
    return "G16R16";
  case D3DFMT_A8L8:
    return "A8L8";
  case D3DFMT_D32:
    return "D32";
  case D3DFMT_D24S8:
    return "D24S8";
  case D3DFMT_D24X8:
    return "D24X8";
  case D3DFMT_INDEX16:
    return "INDEX16";
  case D3DFMT_INDEX32:
    return "INDEX32";
  case D3DFMT_R16F:
    return "R16F";
  case D3DFMT_G16R16F:
    return "G16R16F";
  case D3DFMT_A16B16G16R16F:
    return "A16B16G16R16F";
  case D3DFMT_R32F:
    return "R32F";
  case D3DFMT_G32R32F:
    return "G32R32F";
  case D3DFMT_A32B32G32R32F:
    return "A32B32G32R32F";
  case D3DFMT_DXT1:
    return "DXT1";
  case D3DFMT_DXT3:
    return "DXT3";
  case D3DFMT_DXT5:
    return "DXT5";
  }
  // Formats without a name above keep their number: D3DFMT_D16 becomes format(80).
  return Poco::format("format(%u)", static_cast<unsigned>(format));
}

std::string PoolName(D3DPOOL pool) {
  switch (pool) {
  case D3DPOOL_DEFAULT:
    return "DEFAULT";
  case D3DPOOL_MANAGED:
    return "MANAGED";
  case D3DPOOL_SYSTEMMEM:
    return "SYSTEMMEM";
  }
  return Poco::format("pool(%u)", static_cast<unsigned>(pool));
}

std::string Hex(DWORD value) {
  // The cast matters because DWORD is an unsigned long on Windows, while %x expects an unsigned
  // int.
  return Poco::format("0x%x", static_cast<unsigned>(value));
}

std::string RectText(const RECT *rect) {
  if (rect == nullptr)
    return "null";
  return Poco::format("{%d, %d, %d, %d}", rect->left, rect->top, rect->right, rect->bottom);
}

std::string PresentText(Recorder &recorder, const D3DPRESENT_PARAMETERS *p) {
  if (p == nullptr)
    return "null";
  std::ostringstream out;
  // WindowName may give the window its number here, which is why the recorder is passed as
  // non-const.
  out << "{" << p->BackBufferWidth << "x" << p->BackBufferHeight << " "
      << FormatName(p->BackBufferFormat) << " count " << p->BackBufferCount << " samples "
      << p->MultiSampleType << "/" << p->MultiSampleQuality << " swap " << p->SwapEffect << " "
      << recorder.WindowName(p->hDeviceWindow) << " windowed " << p->Windowed << " autodepth "
      << p->EnableAutoDepthStencil << "/" << FormatName(p->AutoDepthStencilFormat) << " flags "
      << p->Flags << " refresh " << p->FullScreen_RefreshRateInHz << " interval "
      << p->PresentationInterval << "}";
  return out.str();
}

} // namespace d3d9rec
