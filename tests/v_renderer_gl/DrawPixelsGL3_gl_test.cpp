/*
 * Runs the shared pixel and upload checks on the GL 3 back-end, each test on its fixture's context
 * and, for buffer refills and webcam frames, its device. The alias gives the shared fixture this
 * back-end's suite name.
 */
#include "v_renderer_gl3/v_GL3.h"

#include "DrawPixelChecks.h"
#include "WebcamUploadChecks.h"

namespace {

using GL3DrawPixels = GLObjectTest;

TEST_F(GL3DrawPixels, CheckerBoard) {
  CheckCheckerBoard(*context_);
}

TEST_F(GL3DrawPixels, BuiltInShaders) {
  CheckBuiltInShaderPixels(*context_);
}

TEST_F(GL3DrawPixels, MipmapFiltersWithoutMipmapsShowTheLevelThereIs) {
  CheckMipmapFiltersWithoutMipmaps(*context_);
}

TEST_F(GL3DrawPixels, SphereSilhouette) {
  CheckSphereSilhouette(*context_);
}

TEST_F(GL3DrawPixels, EmptySamplersReadZeros) {
  CheckEmptySamplers(*context_);
}

TEST_F(GL3DrawPixels, StaticBufferRefillDraws) {
  CheckStaticBufferRefillDraws(*device_, *context_);
}

TEST_F(GL3DrawPixels, WebcamFrameUpload) {
  CheckWebcamUpload(*device_, *context_);
}

} // namespace
