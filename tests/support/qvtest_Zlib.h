#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>

namespace qvtest {

// The bytes a zlib stream inflates to, at most `limit` of them (a buffer of
// that size is filled first, so keep it near the size expected); empty for a
// stream that is not zlib, is cut short or inflates to more.
inline std::string Inflate(const void *data, std::size_t size, std::size_t limit = 64u << 20) {
  std::string out(limit, '\0');
  uLongf length = out.size();
  if (uncompress(reinterpret_cast<Bytef *>(out.data()), &length, static_cast<const Bytef *>(data),
                 size) != Z_OK)
    return std::string();
  out.resize(length);
  return out;
}

} // namespace qvtest
