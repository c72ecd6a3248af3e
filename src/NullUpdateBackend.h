#pragma once

#include "UpdateBackend.h"

#include <string>

// The update back-end of this platform: it opens no connection and
// downloads or runs nothing, because updates come from the system's package
// manager. A silent check logs one line; an interactive one tells the user
// so in a message box titled "Updates".
class NullUpdateBackend : public UpdateBackend {
public:
  void SetFeedURL(const std::string &url) override { mURL = url; }
  void Init() override {}
  void CheckWithoutUI() override;
  void CheckWithUI() override;

  // The feed last set; only logged.
  const std::string &GetFeedURL() const { return mURL; }

private:
  std::string mURL;
};
