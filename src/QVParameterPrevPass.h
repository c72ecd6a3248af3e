#pragma once

#include "QVParameterTexture2D.h"

#include <string>

class QVDocument;

// The output of a previous render pass.
class QVParameterPrevPass : public QVParameterTexture2D {
public:
  QVParameterPrevPass(const std::string &displayName, const std::string &variableName,
                      QVDocument *document);
  ~QVParameterPrevPass() override;

  QVDocument *GetDocument() const { return document_; }

private:
  QVDocument *document_; // not owned
};
