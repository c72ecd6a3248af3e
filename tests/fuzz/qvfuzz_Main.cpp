// The libFuzzer program of one target, chosen at build time by
// QVFUZZ_TARGET (its name in qvfuzz::Targets()).

#include "qvfuzz_Targets.h"

#include <cstdio>
#include <cstdlib>

namespace {

const qvfuzz::Target &TheTarget() {
  static const qvfuzz::Target *target = [] {
    const qvfuzz::Target *found = qvfuzz::FindTarget(QVFUZZ_TARGET);
    if (found == nullptr) {
      std::fprintf(stderr, "qvfuzz: unknown target '%s'\n", QVFUZZ_TARGET);
      std::abort();
    }
    return found;
  }();
  return *target;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  TheTarget().setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  return TheTarget().entry(data, size);
}
