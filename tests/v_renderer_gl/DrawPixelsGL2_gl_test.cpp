/*
 * Runs the shared pixel and upload checks on the GL 2 back-end, each test on its fixture's context
 * and, for buffer refills and webcam frames, its device. The alias gives the shared fixture this
 * back-end's suite name.
 */
#include "v_renderer_gl2/v_GL2.h"

#include "DrawPixelChecks.h"
#include "WebcamUploadChecks.h"

namespace {

using GL2DrawPixels = GLObjectTest;

TEST_F(GL2DrawPixels, CheckerBoard) {
  CheckCheckerBoard(*context_);
}

TEST_F(GL2DrawPixels, BuiltInShaders) {
  CheckBuiltInShaderPixels(*context_);
}

TEST_F(GL2DrawPixels, MipmapFiltersWithoutMipmapsShowTheLevelThereIs) {
  CheckMipmapFiltersWithoutMipmaps(*context_);
}

TEST_F(GL2DrawPixels, SphereSilhouette) {
  CheckSphereSilhouette(*context_);
}

TEST_F(GL2DrawPixels, EmptySamplersReadZeros) {
  CheckEmptySamplers(*context_);
}

TEST_F(GL2DrawPixels, StaticBufferRefillDraws) {
  CheckStaticBufferRefillDraws(*device_, *context_);
}

TEST_F(GL2DrawPixels, WebcamFrameUpload) {
  CheckWebcamUpload(*device_, *context_);
}

} // namespace
