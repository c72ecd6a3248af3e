#pragma once

#include <cstdint>

// The wall clock of the project model in microseconds since the epoch. The
// clock and frame parameters read time only through here, so tests can run
// them on a clock they control.
namespace QVTime {

using Source = std::int64_t (*)();

std::int64_t Now();
// Replaces the source (none restores the system clock); returns the previous
// one.
Source SetSource(Source source);

} // namespace QVTime
