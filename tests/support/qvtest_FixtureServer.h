#pragma once

// An HTTP server inside the test process on 127.0.0.1 (a free port), for the
// code that downloads: each path answers with a scripted reply, and every
// request line is recorded. Unknown paths answer 404. Stops, and wakes any
// reply that is still waiting, when destroyed.

#include <Poco/Event.h>
#include <Poco/Net/HTTPServer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qvtest {

class FixtureServer {
public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    // Sent as the Location header when set.
    std::string location;
    // The reply waits this long before its headers (cut short when the
    // server stops).
    int delayMs = 0;
  };

  FixtureServer();
  ~FixtureServer();
  FixtureServer(const FixtureServer &) = delete;
  FixtureServer &operator=(const FixtureServer &) = delete;

  // "http://127.0.0.1:<port>", without a trailing "/".
  std::string BaseUrl() const;
  std::uint16_t Port() const;

  // The reply for a path (the query is not part of the match).
  void Route(const std::string &path, const Reply &reply);
  // A 200 reply with the bytes of a file.
  void RouteFile(const std::string &path, const std::string &file,
                 const std::string &contentType = "application/json");

  // "GET /path?query" for each request received, in order.
  std::vector<std::string> Requests() const;
  void ClearRequests();

  // The address of a port on 127.0.0.1 that nothing listens on.
  static std::string ClosedPortUrl();
  // The bytes of a small generated PNG image.
  static std::string PngBytes(int width, int height);
  // The folder of the shared test fixtures, with a trailing separator.
  static std::string FixturesDir();
  static std::string ReadFile(const std::string &path);

  // Called by the request handlers.
  Reply Find(const std::string &path) const;
  void Record(const std::string &line);
  // Waits up to the delay; returns early when the server stops.
  void Wait(int delayMs);

private:
  mutable std::mutex mutex_;
  std::map<std::string, Reply> routes_;
  std::vector<std::string> requests_;
  Poco::Event stopping_{Poco::Event::EVENT_MANUALRESET};
  std::unique_ptr<Poco::Net::HTTPServer> server_;
};

} // namespace qvtest
