#include "qvfuzz_Support.h"
#include "qvfuzz_Targets.h"

#include "QVDocument.h"
#include "QVHttpClient.h"
#include "QVLoader.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_Preferences.h"

#include <Poco/File.h>

#include <memory>
#include <string>

namespace qvfuzz {

namespace {

// The service's address as the importer is configured with it.
const std::string kHost = "https://sharing.invalid";

// A 2 x 2 RGBA image: the smallest whole answer to a media request.
const std::string kImage("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00"
                         "\x00\x02\x00\x00\x00\x02\x08\x06\x00\x00\x00\x72\xB6\x0D\x24\x00\x00\x00"
                         "\x11\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\xC0\xF0\x1F\x84\x19\x60\x0C\x00"
                         "\x47\xCA\x07\xF9\x67\x59\x6E\xB7\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42"
                         "\x60\x82",
                         74);

// Answers every request in the process, by a hash of the address, with one
// of the answers a real service or network gives: the image, a damaged
// image, an error status, an empty body or a body broken off. The same
// address always gets the same answer, so a run can be replayed.
class FakeService : public QVHttpClient {
public:
  Response Get(const std::string &url, int, std::size_t maxBytes) override {
    if (!IsAllowedAddress(url) || url.compare(0, kHost.size() + 1, kHost + "/") != 0) {
      Fail("the importer asked for an address outside the service: '" + url + "'");
    }
    std::uint32_t hash = 2166136261u;
    for (char c : url) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    Response response;
    response.connected = true;
    response.status = 200;
    switch (hash % 5) {
    case 0:
    case 1:
      response.body = kImage;
      break;
    case 2:
      response.body = kImage.substr(0, 40);
      break;
    case 3:
      response.status = 404;
      response.body = "not found";
      break;
    default:
      response.incomplete = true;
      response.error = "broken off";
      break;
    }
    if (response.body.size() > maxBytes) {
      response.body.clear();
      response.incomplete = true;
    }
    return response;
  }
};

struct SharingWorld {
  SharingWorld() : app(Application()) {
    file = std::string(getenv("HOME")) + "shader.json";
    app.GetConfig().SetString(v::Pref::ShaderImportHost, kHost);
    QVHttpClient::SetInstance(&service);
  }
  // The importer switches to OpenGL 3 (else OpenGL 2).
  FakeBackEnd gl2{"GL2", 120};
  FakeBackEnd gl3{"GL3", 330};
  Quorvane &app;
  FakeService service;
  std::string file;
};

SharingWorld &World() {
  static SharingWorld world;
  return world;
}

} // namespace

void SetUpSharingImport() {
  World();
}

int SharingImport(const std::uint8_t *data, std::size_t size) {
  SharingWorld &world = World();
  WriteFile(world.file, data, size);
  std::unique_ptr<QVDocument> document(QVLoader::Load_SHT(world.file));
  document.reset();
  world.app.DispatchEvents();
  // Media fetched for this input must not answer the next one's requests.
  const std::string cache = QVLoader::GetSHTCachePath();
  if (!cache.empty()) {
    try {
      Poco::File folder(cache);
      if (folder.exists()) {
        folder.remove(true);
      }
    } catch (const std::exception &e) {
      Fail("cannot empty the cache folder: " + std::string(e.what()));
    }
  }
  return 0;
}

} // namespace qvfuzz
