#pragma once

#include <cstddef>
#include <string>

class QVDocument;

// Project files: turns documents into project text and back.
class QVLoader {
public:
  // The "document" element of one document as the project file stores it:
  // its properties and parameters, then each pass with its properties,
  // parameters and stages, each stage with its properties, parameters and
  // its source for every profile the resource manager holds (profiles in
  // ascending byte order). No line breaks outside the sources; no side
  // effects. The document's saved-state digest is taken over this text.
  static std::string WriteDocumentXML(const QVDocument *document);

  // Shader-sharing service import ------------------------------------------
  // The service is reached at the host of "shader.import.host" (its API key
  // "shader.import.key"); page addresses are recognised by the domain of
  // "shader.import.domain". Everything runs on the main thread and every
  // download blocks it for at most kSHTTimeoutMs of silence.
  static constexpr int kSHTTimeoutMs = 15000;
  static constexpr std::size_t kSHTMaxJSONBytes = std::size_t(16) << 20;
  static constexpr std::size_t kSHTMaxMediaBytes = std::size_t(64) << 20;

  // A new document, owned by the caller, from a shader description in the
  // service's JSON form; null when nothing could be imported (one log line
  // says why). One render pass per buffer pass in order, then the output
  // pass; the service's uniforms become document parameters, texture inputs
  // texture parameters whose media files are fetched once into the cache
  // folder, buffer inputs links to the passes that write those outputs.
  // Switches the application to the OpenGL 3 back-end when it can (else
  // OpenGL 2) and keeps that switch.
  static QVDocument *Load_SHT(const std::string &path);
  // Fetches the description of the shader whose page address is given into
  // the cache folder (unless it is there and useCache is set) and imports
  // it. Null, without a request, for an address that is not a shader page
  // of the service; null with a log line when the download fails, and the
  // cache then keeps what it had.
  static QVDocument *Download_SHT(const std::string &pageAddress, bool useCache);
  // The folder "shadertoy" in the application's documents folder, worked
  // out once per process; empty when no application exists at first use.
  static const std::string &GetSHTCachePath();
  // The text put before the pass code of a fragment stage: for the OpenGL 3
  // back-end, and for every other one.
  static const std::string &GetSHTWrapperGL3();
  static const std::string &GetSHTWrapperGL2();
};
