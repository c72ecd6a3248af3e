/*
 * Runs the shared pixel and upload checks on the ES 2 back-end, each test on its fixture's context
 * and, for buffer refills and webcam frames, its device. The alias gives the shared fixture this
 * back-end's suite name.
 */
#include "v_renderer_es2/v_ES2.h"

#include "DrawPixelChecks.h"
#include "WebcamUploadChecks.h"

namespace {

using ES2DrawPixels = GLObjectTest;

TEST_F(ES2DrawPixels, CheckerBoard) {
  CheckCheckerBoard(*context_);
}

TEST_F(ES2DrawPixels, BuiltInShaders) {
  CheckBuiltInShaderPixels(*context_);
}

TEST_F(ES2DrawPixels, MipmapFiltersWithoutMipmapsShowTheLevelThereIs) {
  CheckMipmapFiltersWithoutMipmaps(*context_);
}

TEST_F(ES2DrawPixels, SphereSilhouette) {
  CheckSphereSilhouette(*context_);
}

TEST_F(ES2DrawPixels, EmptySamplersReadZeros) {
  CheckEmptySamplers(*context_);
}

TEST_F(ES2DrawPixels, StaticBufferRefillDraws) {
  CheckStaticBufferRefillDraws(*device_, *context_);
}

TEST_F(ES2DrawPixels, WebcamFrameUpload) {
  CheckWebcamUpload(*device_, *context_);
}

} // namespace
