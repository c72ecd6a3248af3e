/*
 * Runs the shared pixel and upload checks on the ES 3 back-end, each test on its fixture's context
 * and, for buffer refills and webcam frames, its device. The alias gives the shared fixture this
 * back-end's suite name.
 */
#include "v_renderer_es3/v_ES3.h"

#include "DrawPixelChecks.h"
#include "WebcamUploadChecks.h"

namespace {

using ES3DrawPixels = GLObjectTest;

TEST_F(ES3DrawPixels, CheckerBoard) {
  CheckCheckerBoard(*context_);
}

TEST_F(ES3DrawPixels, BuiltInShaders) {
  CheckBuiltInShaderPixels(*context_);
}

TEST_F(ES3DrawPixels, MipmapFiltersWithoutMipmapsShowTheLevelThereIs) {
  CheckMipmapFiltersWithoutMipmaps(*context_);
}

TEST_F(ES3DrawPixels, SphereSilhouette) {
  CheckSphereSilhouette(*context_);
}

TEST_F(ES3DrawPixels, EmptySamplersReadZeros) {
  CheckEmptySamplers(*context_);
}

TEST_F(ES3DrawPixels, StaticBufferRefillDraws) {
  CheckStaticBufferRefillDraws(*device_, *context_);
}

TEST_F(ES3DrawPixels, WebcamFrameUpload) {
  CheckWebcamUpload(*device_, *context_);
}

} // namespace
