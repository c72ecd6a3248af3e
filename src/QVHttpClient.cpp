#include "QVHttpClient.h"

#include <Poco/Exception.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace {

std::atomic<QVHttpClient *> g_client{nullptr};

// Whether libcurl opens under one of the names the web input stream loads it
// by, on the first request. The stream does not survive its absence, so a
// request without it fails here instead; the library is kept open.
bool CurlLoads() {
  static const bool loads = [] {
    static juce::DynamicLibrary curl;
    for (const char *name : {"libcurl.so", "libcurl.so.4", "libcurl.so.3"}) {
      if (curl.open(name)) {
        return true;
      }
    }
    return false;
  }();
  return loads;
}

} // namespace

bool QVHttpClient::IsLoopbackHost(const std::string &host) {
  if (Poco::icompare(host, "localhost") == 0) {
    return true;
  }
  Poco::Net::IPAddress address;
  return Poco::Net::IPAddress::tryParse(host, address) && address.isLoopback();
}

bool QVHttpClient::IsAllowedAddress(const std::string &url) {
  try {
    const Poco::URI uri(url);
    if (uri.getHost().empty()) {
      return false;
    }
    if (uri.getScheme() == "https") {
      return true;
    }
    return uri.getScheme() == "http" && IsLoopbackHost(uri.getHost());
  } catch (const Poco::Exception &) {
    return false;
  }
}

QVHttpClient::Response QVHttpClient::Get(const std::string &url, int timeoutMs,
                                         std::size_t maxBytes) {
  Response response;
  std::string address = url;
  // Redirects are followed here rather than by the stream, so each target
  // passes the same address test as the first request.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (!IsAllowedAddress(address)) {
      response = Response();
      response.error = "address not allowed: " + address;
      return response;
    }
    if (!CurlLoads()) {
      response = Response();
      response.error = "libcurl cannot be loaded";
      return response;
    }
    juce::WebInputStream stream(juce::URL(juce::String::fromUTF8(address.c_str())), false);
    stream.withConnectionTimeout(timeoutMs).withNumRedirectsToFollow(0);
    response = Response();
    if (!stream.connect(nullptr) || stream.isError()) {
      response.status = stream.getStatusCode();
      response.error = "no response";
      return response;
    }
    response.connected = true;
    response.status = stream.getStatusCode();
    if (response.status >= 300 && response.status < 400) {
      const juce::String location = stream.getResponseHeaders().getValue("Location", "");
      if (location.isEmpty()) {
        return response;
      }
      try {
        Poco::URI next(address);
        next.resolve(location.toStdString());
        address = next.toString();
      } catch (const Poco::Exception &e) {
        response.error = "bad redirect: " + e.displayText();
        return response;
      }
      continue;
    }
    const juce::int64 length = stream.getTotalLength();
    if (length > 0 && static_cast<juce::uint64>(length) > maxBytes) {
      response.incomplete = true;
      response.error = "body larger than the limit";
      return response;
    }
    char buffer[64 * 1024];
    while (!stream.isExhausted()) {
      const int read = stream.read(buffer, sizeof buffer);
      if (read < 0 || stream.isError()) {
        response.incomplete = true;
        break;
      }
      if (read == 0) {
        break;
      }
      if (response.body.size() + static_cast<std::size_t>(read) > maxBytes) {
        response.body.clear();
        response.incomplete = true;
        response.error = "body larger than the limit";
        return response;
      }
      response.body.append(buffer, static_cast<std::size_t>(read));
    }
    if (response.incomplete) {
      response.error = "transfer broke off";
    } else if (length > 0 && response.body.size() < static_cast<std::size_t>(length)) {
      response.incomplete = true;
      response.error = "transfer broke off";
    }
    return response;
  }
  response.error = "too many redirects";
  return response;
}

QVHttpClient &QVHttpClient::GetInstance() {
  static QVHttpClient defaultClient;
  QVHttpClient *client = g_client.load();
  return client ? *client : defaultClient;
}

QVHttpClient *QVHttpClient::SetInstance(QVHttpClient *client) {
  return g_client.exchange(client);
}
