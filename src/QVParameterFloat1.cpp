/*
 * Fixes kind 29 and one component; the shared float base does the work.
 */
#include "QVParameterFloat1.h"

QVParameterFloat1::QVParameterFloat1(const std::string &displayName,
                                     const std::string &variableName)
    : QVParameterFloatValue(displayName, variableName, 29, 1) {}
