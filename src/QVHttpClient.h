#pragma once

#include <cstddef>
#include <string>

// Blocking HTTP GET for the shader importer. The default client runs over
// the framework's web input stream (libcurl underneath); tests put a fake in
// its place with SetInstance.
//
// What every client promises: only https addresses, or plain http to a
// loopback host, are requested; certificates are always checked; a redirect
// is followed only to an address that passes the same test (at most
// kMaxRedirects of them); a body is read only up to maxBytes. Failure is a
// state of the response, never an exception.
class QVHttpClient {
public:
  struct Response {
    // False when no HTTP answer came: the address was refused, no
    // connection, no response, or the time ran out before the headers.
    bool connected = false;
    // The HTTP status of the last answer; 0 without one.
    int status = 0;
    std::string body;
    // The body ran past maxBytes (body then holds nothing), or the stream
    // broke off before its end.
    bool incomplete = false;
    // Why the request failed, for a log line; empty on success.
    std::string error;

    // A whole body under a 2xx status.
    bool Ok() const { return connected && !incomplete && status >= 200 && status < 300; }
  };

  static constexpr int kMaxRedirects = 5;

  virtual ~QVHttpClient() = default;

  // Fetches the address. timeoutMs bounds the connection and every stall
  // of the transfer.
  virtual Response Get(const std::string &url, int timeoutMs, std::size_t maxBytes);

  // True for an https address, or an http one whose host is a loopback
  // address ("localhost", 127.0.0.0/8, "::1").
  static bool IsAllowedAddress(const std::string &url);
  static bool IsLoopbackHost(const std::string &host);

  // The client the importer uses: the one set last, else the default one.
  static QVHttpClient &GetInstance();
  // Puts a client in place (not owned; null goes back to the default) and
  // returns the previous one.
  static QVHttpClient *SetInstance(QVHttpClient *client);
};
