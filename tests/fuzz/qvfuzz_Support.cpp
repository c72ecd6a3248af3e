#include "qvfuzz_Support.h"

#include "qvfuzz_Targets.h"

#include "QVBuiltInResources.h"
#include "Quorvane.h"

#include "v/v_Log.h"
#include "v/v_VarMap.h"

#include <Poco/File.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>

#include <GLFW/glfw3.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace qvfuzz {

namespace {

std::string &HomeFolder() {
  static std::string folder;
  return folder;
}

void RemoveHome() {
  try {
    Poco::File(HomeFolder()).remove(true);
  } catch (...) {
    // A folder left in /tmp is all that can go wrong here.
  }
}

class FakeDevice : public v::RenderDevice {
public:
  FakeDevice(const std::string &name, int shadingVersion) : v::RenderDevice(name) {
    properties_["shadingversion"] = shadingVersion;
  }
  void ReleaseAll() override {}
  void ReleaseVertexFormat(v::VertexFormat *) override {}
  void ReleaseRenderTarget(v::RenderTarget *) override {}
  void ReleaseShader(v::ShaderResource *) override {}
  void ReleaseTexture(v::TextureResource *) override {}
  void ReleaseIndexBuffer(v::IndexBuffer *) override {}
  void ReleaseVertexBuffer(v::VertexBuffer *) override {}
  bool CheckShaderStage(v::ShaderStage::Type, const std::string &, std::string &log) override {
    log = "fake back-end";
    return false;
  }
  bool CheckShaderProgram(const std::array<std::string, v::ShaderStage::kCount> &,
                          std::array<std::string, v::ShaderStage::kCount> &,
                          std::string &programLog, v::ProgramReads *) override {
    programLog = "fake back-end";
    return false;
  }

protected:
  v::RenderContext *NewRenderContext(const v::VarMap &) override { return nullptr; }
};

} // namespace

void PrepareProcess() {
  static const bool done = [] {
    char pattern[] = "/tmp/qvfuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      Fail("no temporary folder");
    }
    HomeFolder() = std::string(pattern) + "/";
    std::atexit(&RemoveHome);
    const std::string home = HomeFolder();
    for (const auto &[name, value] :
         {std::pair<const char *, std::string>{"HOME", home},
          {"XDG_CONFIG_HOME", home + ".config"},
          {"XDG_DATA_HOME", home + ".local/share"},
          {"XDG_CACHE_HOME", home + ".cache"},
          {"XDG_STATE_HOME", home + ".local/state"},
          {"XDG_RUNTIME_DIR", home + "run"}}) {
      Poco::File(value).createDirectories();
      setenv(name, value.c_str(), 1);
    }
    // Builds the logging pipeline first, so that the level set below is the
    // one every later logger inherits.
    v::GetFrameworkLogger();
    Poco::Logger::setLevel("", Poco::Message::PRIO_FATAL);
    return true;
  }();
  (void)done;
}

Quorvane &Application() {
  static Quorvane *app = [] {
    PrepareProcess();
    // The X server may be resetting after its last client left.
    bool started = false;
    for (int i = 0; i < 40 && !started; ++i) {
      started = glfwInit() == GLFW_TRUE;
      if (!started) {
        usleep(25000);
      }
    }
    if (!started) {
      Fail("this target needs an X server (run it under xvfb-run)");
    }
    auto *made = new Quorvane; // lives until the process ends
    // What the program's exit tears down through the audio library's
    // shutdown list (the default audio engine among them) goes before the
    // leak check at exit, as it goes in the program and the tests. The list
    // is made first, so that it is destroyed after the handler has run.
    struct ListEntry : juce::DeletedAtShutdown {};
    delete new ListEntry;
    std::atexit([] { juce::DeletedAtShutdown::deleteAll(); });
    QVBuiltInResources::Load();
    Poco::Logger::setLevel("", Poco::Message::PRIO_FATAL);
    return made;
  }();
  return *app;
}

v::RenderDevice *FakeBackEnd::Create() {
  return new FakeDevice(GetName(), shadingVersion_);
}

void WriteFile(const std::string &path, const void *data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
  if (!out) {
    Fail("cannot write '" + path + "'");
  }
}

void Fail(const std::string &what) {
  std::fprintf(stderr, "qvfuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

const std::vector<Target> &Targets() {
  static const std::vector<Target> targets = {
      {"resource_xml", &ResourceDocument, &SetUpResourceDocument, false},
      {"project", &Project, &SetUpProject, true},
      {"sharing_json", &SharingImport, &SetUpSharingImport, true},
      {"handoff", &HandOff, &SetUpHandOff, false},
      {"ctab", &ConstantTable, &SetUpConstantTable, false},
  };
  return targets;
}

const Target *FindTarget(const std::string &name) {
  for (const Target &target : Targets()) {
    if (name == target.name) {
      return &target;
    }
  }
  return nullptr;
}

} // namespace qvfuzz
