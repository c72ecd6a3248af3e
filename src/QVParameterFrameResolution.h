#pragma once

#include "QVParameter.h"

#include <string>

class QVDocument;

// The output size in pixels (uniform FLOAT2).
class QVParameterFrameResolution : public QVParameter {
public:
  QVParameterFrameResolution(const std::string &displayName, const std::string &variableName,
                             QVDocument *document);
  ~QVParameterFrameResolution() override;

  QVDocument *GetDocument() const { return document_; }

private:
  QVDocument *document_; // not owned
};
