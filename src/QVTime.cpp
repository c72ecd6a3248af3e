/*
 * Keeps the time source in one atomic pointer that is never null, so callers can swap it without
 * locking.
 */
#include "QVTime.h"

#include <Poco/Timestamp.h>

#include <atomic>

namespace {

std::int64_t SystemNow() {
  return Poco::Timestamp().epochMicroseconds();
}

std::atomic<QVTime::Source> gSource{&SystemNow};

} // namespace

std::int64_t QVTime::Now() {
  return gSource.load()();
}

QVTime::Source QVTime::SetSource(Source source) {
  return gSource.exchange(source ? source : &SystemNow);
}
