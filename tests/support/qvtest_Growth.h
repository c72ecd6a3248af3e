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

// `prepare`, when given, runs before each run and is not timed.
inline double FastestSeconds(const std::function<void()> &job, int runs,
                             const std::function<void()> &prepare = {}) {
  double fastest = std::numeric_limits<double>::max();
  for (int i = 0; i < runs; ++i) {
    if (prepare)
      prepare();
    const auto start = std::chrono::steady_clock::now();
    job();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    fastest = std::min(fastest, took.count());
  }
  return fastest;
}

inline double GrowthRatio(const std::function<void()> &whole, const std::function<void()> &pieces,
                          int runs = 5) {
  const double wholeSeconds = FastestSeconds(whole, runs);
  const double piecesSeconds = FastestSeconds(pieces, runs);
  return wholeSeconds / std::max(piecesSeconds, 1e-9);
}

// The same with an untimed preparation before each run of either job (a
// job that uses up what it works on).
inline double GrowthRatio(const std::function<void()> &prepareWhole,
                          const std::function<void()> &whole,
                          const std::function<void()> &preparePieces,
                          const std::function<void()> &pieces, int runs = 5) {
  const double wholeSeconds = FastestSeconds(whole, runs, prepareWhole);
  const double piecesSeconds = FastestSeconds(pieces, runs, preparePieces);
  return wholeSeconds / std::max(piecesSeconds, 1e-9);
}

} // namespace qvtest
