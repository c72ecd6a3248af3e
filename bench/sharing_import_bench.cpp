// The shader-sharing import: a five-pass description whose media are already
// cached, against a one-pass description without media; and how long one
// loopback fetch blocks the caller through the importer's HTTP client,
// against a bare socket-level GET of the same reply. Needs an X server (run
// under xvfb-run) for the application object; without one it skips.

#include "QVDocument.h"
#include "QVHttpClient.h"
#include "QVLoader.h"
#include "Quorvane.h"

#include "../tests/v/v/v_RenderTestSupport.h"
#include "qvtest_FixtureServer.h"

#include "v/v_Preferences.h"

#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <Poco/File.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/TemporaryFile.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using Reply = qvtest::FixtureServer::Reply;

// One application in a home folder of its own, a fake OpenGL 3 back-end and
// the fixture server with the media of the five-pass fixture, for the whole
// run.
struct World {
  World() {
    home = Poco::TemporaryFile::tempName() + "/";
    Poco::File(home).createDirectories();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + ".local/share").c_str(), 1);
    if (!std::getenv("DISPLAY") || !glfwInit()) {
      return;
    }
    app = std::make_unique<Quorvane>();
    app->GetConfig().SetString(v::Pref::ShaderImportHost, server.BaseUrl());
    const std::string png = qvtest::FixtureServer::PngBytes(64, 64);
    for (int i = 0; i < 5; ++i) {
      server.Route("/media/a/bench" + std::to_string(i) + ".png",
                   Reply{200, png, "image/png", "", 0});
    }
    server.Route("/fetch", Reply{200, std::string(16 * 1024, 'x'), "text/plain", "", 0});
    onePass = Poco::TemporaryFile::tempName() + ".json";
    std::ofstream(onePass)
        << R"({"Shader":{"renderpass":[{"name":"","type":"image",)"
           R"("code":"void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }\n"}]}})";
    // Fill the cache once.
    delete QVLoader::Load_SHT(qvtest::FixtureServer::FixturesDir() + "sharing/five_pass.json");
  }
  ~World() {
    app.reset();
    try {
      Poco::File(home).remove(true);
      Poco::File(onePass).remove();
    } catch (...) {
    }
  }

  std::string home;
  std::string onePass;
  rdtest::FakeFactory gl3{"GL3"};
  qvtest::FixtureServer server;
  std::unique_ptr<Quorvane> app;
};

World &GetWorld() {
  static World world;
  return world;
}

void BM_LoadFivePassesCachedMedia(benchmark::State &state) {
  World &world = GetWorld();
  if (!world.app) {
    state.SkipWithError("no X server");
    return;
  }
  const std::string path = qvtest::FixtureServer::FixturesDir() + "sharing/five_pass.json";
  world.server.ClearRequests();
  for (auto _ : state) {
    std::unique_ptr<QVDocument> document(QVLoader::Load_SHT(path));
    benchmark::DoNotOptimize(document.get());
  }
  if (!world.server.Requests().empty()) {
    state.SkipWithError("media were fetched again");
  }
}
BENCHMARK(BM_LoadFivePassesCachedMedia)->Unit(benchmark::kMillisecond);

void BM_LoadOnePassReference(benchmark::State &state) {
  World &world = GetWorld();
  if (!world.app) {
    state.SkipWithError("no X server");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<QVDocument> document(QVLoader::Load_SHT(world.onePass));
    benchmark::DoNotOptimize(document.get());
  }
}
BENCHMARK(BM_LoadOnePassReference)->Unit(benchmark::kMillisecond);

void BM_LoopbackFetchThroughClient(benchmark::State &state) {
  World &world = GetWorld();
  const std::string url = world.server.BaseUrl() + "/fetch";
  for (auto _ : state) {
    QVHttpClient::Response response =
        QVHttpClient::GetInstance().Get(url, QVLoader::kSHTTimeoutMs, QVLoader::kSHTMaxJSONBytes);
    if (!response.Ok()) {
      state.SkipWithError("fetch failed");
      return;
    }
    benchmark::DoNotOptimize(response.body.data());
  }
}
BENCHMARK(BM_LoopbackFetchThroughClient)->Unit(benchmark::kMicrosecond);

void BM_LoopbackFetchBareReference(benchmark::State &state) {
  World &world = GetWorld();
  for (auto _ : state) {
    Poco::Net::HTTPClientSession session("127.0.0.1", world.server.Port());
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/fetch");
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream &in = session.receiveResponse(response);
    std::string body;
    Poco::StreamCopier::copyToString(in, body);
    benchmark::DoNotOptimize(body.data());
  }
}
BENCHMARK(BM_LoopbackFetchBareReference)->Unit(benchmark::kMicrosecond);

} // namespace
