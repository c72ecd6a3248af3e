/*
 * Fixes kind 30 and two components; the shared float base does the work.
 */
#include "QVParameterFloat2.h"

QVParameterFloat2::QVParameterFloat2(const std::string &displayName,
                                     const std::string &variableName)
    : QVParameterFloatValue(displayName, variableName, 30, 2) {}
