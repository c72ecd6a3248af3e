#pragma once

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
};
