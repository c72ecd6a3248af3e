#pragma once

#include "QVParameterTexture2D.h"

#include <string>

class QVDocument;

// The document's previous output frame.
class QVParameterPrevFrame : public QVParameterTexture2D {
public:
  QVParameterPrevFrame(const std::string &displayName, const std::string &variableName,
                       QVDocument *document);
  ~QVParameterPrevFrame() override;

  QVDocument *GetDocument() const { return document_; }

private:
  QVDocument *document_; // not owned
};
