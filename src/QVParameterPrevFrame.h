#pragma once

#include "QVParameterTexture2D.h"

#include <string>

class QVDocument;

// The document's output of the previous frame.
class QVParameterPrevFrame : public QVParameterTexture2D {
public:
  QVParameterPrevFrame(const std::string &displayName, const std::string &variableName,
                       QVDocument *document);

  QVDocument *GetDocument() const { return document_; }

  void Update() override;

private:
  QVDocument *document_; // not owned: the document owns the parameter
};
