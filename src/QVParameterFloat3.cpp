/*
 * Fixes kind 31 and three components; the shared float base does the work.
 */
#include "QVParameterFloat3.h"

QVParameterFloat3::QVParameterFloat3(const std::string &displayName,
                                     const std::string &variableName)
    : QVParameterFloatValue(displayName, variableName, 31, 3) {}
