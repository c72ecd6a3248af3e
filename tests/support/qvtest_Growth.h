#pragma once

// How a cost grows with the size of its input: the fastest of a few runs of
// a job over one large input against the fastest of a few runs of the same
// job over the same amount of input cut into small pieces. Work linear in
// the input gives a ratio near 1; work quadratic in it gives about the
// number of pieces. A ratio, not a time, so a check holds on a slow or
// loaded machine.

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

namespace qvtest {

// One timed run of `job`, after `prepare` (when given, untimed).
inline double TimedSeconds(const std::function<void()> &job,
                           const std::function<void()> &prepare = {}) {
  if (prepare)
    prepare();
  const auto start = std::chrono::steady_clock::now();
  job();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// The runs of the two jobs alternate, so a burst of load from other
// processes slows both rather than only the one that happened to run then;
// the fastest run of each is compared.
inline double GrowthRatio(const std::function<void()> &prepareWhole,
                          const std::function<void()> &whole,
                          const std::function<void()> &preparePieces,
                          const std::function<void()> &pieces, int runs = 7) {
  double wholeSeconds = std::numeric_limits<double>::max();
  double piecesSeconds = std::numeric_limits<double>::max();
  for (int i = 0; i < runs; ++i) {
    wholeSeconds = std::min(wholeSeconds, TimedSeconds(whole, prepareWhole));
    piecesSeconds = std::min(piecesSeconds, TimedSeconds(pieces, preparePieces));
  }
  return wholeSeconds / std::max(piecesSeconds, 1e-9);
}

inline double GrowthRatio(const std::function<void()> &whole, const std::function<void()> &pieces,
                          int runs = 7) {
  return GrowthRatio({}, whole, {}, pieces, runs);
}

} // namespace qvtest
