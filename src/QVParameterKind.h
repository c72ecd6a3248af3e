#pragma once

#include <cstdint>
#include <map>
#include <string>

// The kind of a parameter: the number the project file stores, which picks
// the editor view and the class. 6, 7, 8 and 38 are reserved and have no
// class.
namespace QVParameterKind {
using Type = std::int32_t;
} // namespace QVParameterKind

// One entry of the kind table.
struct QVParameterKindInfo {
  QVParameterKind::Type id = -1;
  // The stem of new variable names ("time" gives time1, time2, ...). Several
  // kinds share a stem; the appended number keeps names unique.
  std::string shortName;
  // The display name of new parameters.
  std::string label;
};

using QVParameterKindMap = std::map<QVParameterKind::Type, QVParameterKindInfo>;

// Every kind in ascending id order; built once, read-only afterwards.
const QVParameterKindMap &QVParameterKinds();
// The entry of a kind, or none.
const QVParameterKindInfo *FindParameterKind(QVParameterKind::Type kind);
