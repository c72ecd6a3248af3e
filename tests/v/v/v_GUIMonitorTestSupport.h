#pragma once

// Shared by the monitor tests: an application (so device events are queued
// and adapters are updated per frame as in the program), views held by the
// test, and the log's lines.

#include "qvtest_Env.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"
#include "v/v_GUILogView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace monitortest {

struct ViewDeleter {
  void operator()(v::GUIView *view) const {
    if (view)
      view->Release();
  }
};
// Holds the creation reference of a view built by the test.
template <class T> using Held = std::unique_ptr<T, ViewDeleter>;

// The log's text, one entry per line; none for an empty log. The text
// area ends every hard row with a line break, the last one included.
inline std::vector<std::string> Lines(const v::GUILogView &log) {
  std::vector<std::string> lines;
  if (log.mLineCount == 0)
    return lines;
  std::string text = log.GetText();
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      return lines;
    start = end + 1;
  }
}

class AppTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    app = std::make_unique<v::App>();
  }
  void TearDown() override {}
  // What the main loop does once per pass for queued events.
  void Deliver() { app->GetEventQueue().Dispatch(); }

  // The application writes its log and folders under a home of the test's own.
  qvtest::TempHome home;
  std::unique_ptr<v::App> app;
};

} // namespace monitortest
