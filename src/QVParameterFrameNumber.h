#pragma once

#include "QVParameter.h"

#include <string>

class QVDocument;

// The number of frames the document has rendered (uniform INT1).
class QVParameterFrameNumber : public QVParameter {
public:
  QVParameterFrameNumber(const std::string &displayName, const std::string &variableName,
                         QVDocument *document);

  // Starts the document's count again at 0.
  void ResetFrameNumber();

  void Update() override;

private:
  QVDocument *document_; // not owned: the document owns the parameter
};
