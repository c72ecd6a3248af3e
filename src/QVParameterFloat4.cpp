/*
 * Fixes kind 32 and four components; the shared float base does the work.
 */
#include "QVParameterFloat4.h"

QVParameterFloat4::QVParameterFloat4(const std::string &displayName,
                                     const std::string &variableName)
    : QVParameterFloatValue(displayName, variableName, 32, 4) {}
