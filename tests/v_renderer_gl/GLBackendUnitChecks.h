#pragma once

// Checks without a GL context, shared by the unit test files of the GL
// back-ends; each file includes its back-end's header first.

#include "v/v_Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace vgl = v::VGL_NAMESPACE;
namespace gl = v::VGL_NAMESPACE::gl;

// Nothing is current (the window library is not even started): the lookup
// answers nothing and the load fails as a whole.
void CheckLoadFailsWithoutContext() {
  EXPECT_FALSE(gl::sys::LoadFunctions());
  EXPECT_FALSE(gl::sys::IsLoaded());
  const std::string missing = gl::sys::GetMissingFunction();
  EXPECT_EQ(missing.rfind("gl", 0), 0u) << missing;
  EXPECT_FALSE(gl::Clear);
  EXPECT_FALSE(gl::GetString);
  EXPECT_EQ(gl::sys::GetMajorVersion(), 0);
  for (std::size_t i = 0; i < gl::kExtensionCount; ++i)
    EXPECT_FALSE(gl::sys::HasExtension(static_cast<gl::Ext>(i)));
}

void CheckFatalPath(const char *fatalLineRegex) {
  EXPECT_EXIT(gl::sys::LoadFunctionsOrExit(v::Log::GetLogger("v.test")),
              ::testing::ExitedWithCode(1), fatalLineRegex);
}

// Values cast from outside an enumeration are refused, not wrapped into
// another factor or test.
void CheckOutOfRangeValuesAreInvalid() {
  for (int bad : {-1, 9, 1000}) {
    EXPECT_EQ(vgl::ToGL(static_cast<v::SrcBlendFactor>(bad)), vgl::kInvalidGLValue) << bad;
    EXPECT_EQ(vgl::ToGL(static_cast<v::DstBlendFactor>(bad)), vgl::kInvalidGLValue) << bad;
    EXPECT_EQ(vgl::ToGL(static_cast<v::BlendEquation>(bad)), vgl::kInvalidGLValue) << bad;
    EXPECT_EQ(vgl::ToGL(static_cast<v::CompareFunc>(bad)), vgl::kInvalidGLValue) << bad;
    EXPECT_EQ(vgl::ToGL(static_cast<v::StencilOp>(bad)), vgl::kInvalidGLValue) << bad;
    EXPECT_EQ(vgl::ToGL(static_cast<v::PrimitiveType>(bad)), vgl::kInvalidGLValue) << bad;
  }
  // The last value of each table is still inside it.
  EXPECT_NE(vgl::ToGL(v::SrcBlendFactor::SRC_ALPHA_SATURATE), vgl::kInvalidGLValue);
  EXPECT_EQ(vgl::ToGL(static_cast<v::DstBlendFactor>(8)), vgl::kInvalidGLValue)
      << "SRC_ALPHA_SATURATE is a source factor only";
  EXPECT_NE(vgl::ToGL(v::StencilOp::INVERT), vgl::kInvalidGLValue);
}

// The framework numbers comparisons and stencil operations differently from
// GL; the tables must follow the framework's order.
void CheckFrameworkNumberingIsNotGLs() {
  EXPECT_EQ(vgl::ToGL(v::CompareFunc::ALWAYS), static_cast<GLenum>(GL_ALWAYS));
  EXPECT_EQ(vgl::ToGL(v::CompareFunc::LESS), static_cast<GLenum>(GL_LESS));
  EXPECT_EQ(vgl::ToGL(v::StencilOp::ZERO), static_cast<GLenum>(GL_ZERO));
  EXPECT_EQ(vgl::ToGL(v::SrcBlendFactor::DST_COLOR), static_cast<GLenum>(GL_DST_COLOR));
  EXPECT_EQ(vgl::ToGL(v::DstBlendFactor::SRC_COLOR), static_cast<GLenum>(GL_SRC_COLOR));
}

} // namespace
