/*
 * Gives a GL back-end's test file a fixture with a live context and a loaded function table, and
 * checks to run on them. The fixture starts GLFW, opens a hidden window, makes its context current
 * and only then loads the table, which the checks need before any gl call. They compare the
 * loader's version and extension records with GLFW's answers, follow the call counters, and send
 * enumerators through ToGL to the driver and back.
 */
#pragma once

// Checks shared by the test files of the GL back-ends. Each file
// includes its back-end's header first, which fixes VGL_NAMESPACE; everything
// here has internal linkage, so each file gets its own copy.

#include "qvtest_Env.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace vgl = v::VGL_NAMESPACE;
namespace gl = v::VGL_NAMESPACE::gl;

// A hidden window whose context is made with the back-end's own hints and is
// current on the creating thread.
class BackendWindow {
public:
  // Creates the window but leaves the current context alone: callers make it current themselves,
  // after testing Get() for null, since creation can fail. A non-null share lets the two contexts
  // share objects.
  explicit BackendWindow(GLFWwindow *share = nullptr) {
    const gl::sys::ContextHints &h = gl::sys::GetContextHints();
    // GLFW keeps hints between windows, so an earlier window's profile would otherwise carry over.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, h.clientApi);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, h.major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, h.minor);
    // A negative profile means the back-end asks for none; GLFW accepts a specific profile only
    // from OpenGL 3.2 on.
    if (h.profile >= 0)
      glfwWindowHint(GLFW_OPENGL_PROFILE, h.profile);
    mWindow = glfwCreateWindow(8, 8, "", nullptr, share);
  }
  ~BackendWindow() {
    if (mWindow != nullptr)
      glfwDestroyWindow(mWindow);
  }
  // The window has one owner; a copy would destroy it twice.
  BackendWindow(const BackendWindow &) = delete;
  BackendWindow &operator=(const BackendWindow &) = delete;

  GLFWwindow *Get() const { return mWindow; }

private:
  GLFWwindow *mWindow = nullptr;
};

// Starts the window library, opens the back-end's context and loads the table.
class GLBackendTest : public ::testing::Test {
protected:
  // A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs, so it has to
  // cope with a null mWindow.
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    mWindow = std::make_unique<BackendWindow>();
    ASSERT_NE(mWindow->Get(), nullptr) << "no context for the back-end's hints";
    // Entry points are looked up for the current context, so this comes before the load.
    glfwMakeContextCurrent(mWindow->Get());
    ASSERT_TRUE(gl::sys::LoadFunctions()) << "missing " << gl::sys::GetMissingFunction();
  }
  void TearDown() override {
    // The window goes first: glfwTerminate destroys the windows that are left, and the destructor
    // would then use a dead handle.
    mWindow.reset();
    glfwTerminate();
  }

  std::unique_ptr<BackendWindow> mWindow;
};

void CheckVersionAgreesWithWindowLibrary(GLFWwindow *window) {
  const gl::sys::ContextHints &h = gl::sys::GetContextHints();
  const int major = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR);
  const int minor = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR);
  EXPECT_EQ(gl::sys::GetMajorVersion(), major);
  EXPECT_EQ(gl::sys::GetMinorVersion(), minor);
  // A driver may give a newer context than asked for, never an older one. With a 3.3 context for a
  // 3.0 request this compares 33 with 30.
  EXPECT_GE(major * 10 + minor, h.major * 10 + h.minor);
}

void CheckExtensionRecordsAgreeWithWindowLibrary() {
  int present = 0;
  for (std::size_t i = 0; i < gl::kExtensionCount; ++i) {
    const auto ext = static_cast<gl::Ext>(i);
    const char *name = gl::sys::GetExtensionName(ext);
    const bool expected = glfwExtensionSupported(name) == GLFW_TRUE;
    EXPECT_EQ(gl::sys::HasExtension(ext), expected) << name;
    present += expected ? 1 : 0;
  }
  // Without this, the loop would also pass if both sides answered false for every extension.
  EXPECT_GT(present, 0) << "a real driver reports some of the listed extensions";
}

// Clear to a colour and read it back through the table, counting the calls.
void CheckCountingMatchesCallsMade() {
  gl::ClearColor(0.f, 0.f, 0.f, 0.f); // before any counter: not counted anywhere

  // True turns on tracing, which TraceNames needs below.
  gl::CallCounter counter(true);
  EXPECT_EQ(counter.Total(), 0u);
  gl::ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT);
  std::array<unsigned char, 4> px{};
  gl::ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));

  // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25; the tolerance of 1 allows for either
  // rounding.
  EXPECT_NEAR(px[0], 64, 1);
  EXPECT_NEAR(px[1], 128, 1);
  EXPECT_NEAR(px[2], 191, 1);
  // ClearColor, Clear, ReadPixels and GetError: the error query is counted like any other call.
  EXPECT_EQ(counter.Total(), 4u);
  EXPECT_EQ(counter.Count(gl::Id::Clear), 1u);
  EXPECT_EQ(counter.Count(gl::Id::ClearColor), 1u);
  EXPECT_EQ(counter.Count(gl::Id::Viewport), 0u);
  EXPECT_EQ(counter.TraceNames(),
            (std::vector<std::string>{"glClearColor", "glClear", "glReadPixels", "glGetError"}));

  {
    gl::CallCounter inner; // not tracing
    gl::Flush();
    gl::Flush();
    EXPECT_EQ(inner.Total(), 2u);
    EXPECT_TRUE(inner.Trace().empty());
  }
  // The four calls above plus the two flushes made while inner was alive.
  EXPECT_EQ(counter.Total(), 6u) << "an inner counter's calls count in the outer one";
  EXPECT_EQ(counter.Count(gl::Id::Flush), 2u);

  // Reset clears the trace as well as the total, so only the Finish that follows shows up.
  counter.Reset();
  gl::Finish();
  EXPECT_EQ(counter.Total(), 1u);
  EXPECT_EQ(counter.TraceNames(), std::vector<std::string>{"glFinish"});
}

// Another thread's calls, on a context of its own, go to that thread's
// counter only.
void CheckCountingIsPerThread(GLFWwindow *share) {
  // Made here and not in the worker because GLFW allows window creation on the main thread only.
  BackendWindow second(share);
  ASSERT_NE(second.Get(), nullptr);
  // A context is current on one thread at a time, so this thread keeps share and the worker takes
  // the second one.
  glfwMakeContextCurrent(share);

  gl::CallCounter mine;
  std::uint64_t theirs = 0;
  std::thread worker([&] {
    glfwMakeContextCurrent(second.Get());
    gl::CallCounter counter;
    gl::Flush();
    gl::Flush();
    gl::Flush();
    theirs = counter.Total();
    // Lets go of the context before the thread ends: GLFW forbids destroying a window whose
    // context is current on another thread.
    glfwMakeContextCurrent(nullptr);
  });
  // The join also makes the plain variable theirs ready to read here.
  worker.join();
  EXPECT_EQ(theirs, 3u);
  EXPECT_EQ(mine.Total(), 0u);
  gl::Flush();
  EXPECT_EQ(mine.Total(), 1u);
}

// Casts 0 to count - 1 to E, so AllOf<v::SrcBlendFactor>(9) gives the values 0 to 8. The
// enumeration must be numbered from 0 without gaps, and the count must follow when an enumerator
// is added.
template <typename E> std::vector<E> AllOf(int count) {
  std::vector<E> all;
  for (int i = 0; i < count; ++i)
    all.push_back(static_cast<E>(i));
  return all;
}

// Starts at -1 so that a refused query, which writes nothing, is not taken for a real 0 such as
// GL_ZERO.
GLint GetInt(GLenum name) {
  GLint value = -1;
  gl::GetIntegerv(name, &value);
  return value;
}

// Every enumerator's GL value is one the driver takes and keeps; a value
// outside an enumeration is refused without changing the state.
void CheckRenderStateValuesAcceptedByDriver() {
  // Errors left from earlier calls would be blamed on the first factor below.
  while (gl::GetError() != GL_NO_ERROR) {
  }
  gl::CallCounter counter;
  for (v::SrcBlendFactor f : AllOf<v::SrcBlendFactor>(9)) {
    gl::BlendFuncSeparate(vgl::ToGL(f), GL_ZERO, vgl::ToGL(f), GL_ZERO);
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR)) << static_cast<int>(f);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), static_cast<GLint>(vgl::ToGL(f)));
  }
  // One fewer than the source factors, as SRC_ALPHA_SATURATE is left out.
  for (v::DstBlendFactor f : AllOf<v::DstBlendFactor>(8)) {
    gl::BlendFuncSeparate(GL_ONE, vgl::ToGL(f), GL_ONE, vgl::ToGL(f));
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR)) << static_cast<int>(f);
    EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), static_cast<GLint>(vgl::ToGL(f)));
  }
  for (v::BlendEquation e : AllOf<v::BlendEquation>(5)) {
    gl::BlendEquationSeparate(vgl::ToGL(e), vgl::ToGL(e));
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR)) << static_cast<int>(e);
    EXPECT_EQ(GetInt(GL_BLEND_EQUATION_ALPHA), static_cast<GLint>(vgl::ToGL(e)));
  }
  for (v::CompareFunc c : AllOf<v::CompareFunc>(8)) {
    gl::DepthFunc(vgl::ToGL(c));
    // Set for the back face only, hence the back-face query below; the stencil operations further
    // down use the front face and its query.
    gl::StencilFuncSeparate(GL_BACK, vgl::ToGL(c), 0, 0xFF);
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR)) << static_cast<int>(c);
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), static_cast<GLint>(vgl::ToGL(c)));
    EXPECT_EQ(GetInt(GL_STENCIL_BACK_FUNC), static_cast<GLint>(vgl::ToGL(c)));
  }
  for (v::StencilOp op : AllOf<v::StencilOp>(8)) {
    gl::StencilOpSeparate(GL_FRONT, vgl::ToGL(op), GL_KEEP, GL_KEEP);
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR)) << static_cast<int>(op);
    EXPECT_EQ(GetInt(GL_STENCIL_FAIL), static_cast<GLint>(vgl::ToGL(op)));
  }
  EXPECT_EQ(counter.Count(gl::Id::DepthFunc), 8u);
  // 9 source plus 8 destination factors, one call each.
  EXPECT_EQ(counter.Count(gl::Id::BlendFuncSeparate), 17u);

  gl::DepthFunc(vgl::ToGL(v::CompareFunc::GREATER));
  // 8 is one past the last comparison. The state was just set to GREATER, so the last query shows
  // that the refused call left it alone.
  gl::DepthFunc(vgl::ToGL(static_cast<v::CompareFunc>(8)));
  EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_GREATER);
}

} // namespace
