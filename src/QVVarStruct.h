#pragma once

#include <Poco/Dynamic/Struct.h>

#include <cstdint>
#include <string>
#include <vector>

// Typed reads of one member of a JSON object turned into a dynamic
// structure. Each returns true when it stored a value; when the key is
// missing or the value cannot be read as the type it returns false and
// leaves the output as it was. A value that is not a string is read through
// its text form. Numbers are parsed without exceptions: leading white space
// skipped, "," taken as a thousands separator, "." as the decimal point.
using QVVarStruct = Poco::Dynamic::Struct<std::string>;

// The value's text as it is (a null value has none).
bool VarStructGetString(const QVVarStruct &s, const std::string &key, std::string &out);
// Optional sign and decimal digits; overflow fails.
bool VarStructGetInt(const QVVarStruct &s, const std::string &key, std::int32_t &out);
// Optional "+" and decimal digits; "-" or overflow fails.
bool VarStructGetUInt(const QVVarStruct &s, const std::string &key, std::uint32_t &out);
// A decimal number, "inf" and "nan" accepted; narrowed to float.
bool VarStructGetFloat(const QVVarStruct &s, const std::string &key, float &out);
bool VarStructGetDouble(const QVVarStruct &s, const std::string &key, double &out);
// An integer (true unless 0) or, in any letter case, "true", "yes", "on",
// "false", "no", "off".
bool VarStructGetBool(const QVVarStruct &s, const std::string &key, bool &out);
// Appends the text of every element of a list. A null, string or object
// value is not a list; a list with an element that has no text (null)
// fails as a whole, appending nothing.
bool VarStructGetArray(const QVVarStruct &s, const std::string &key, std::vector<std::string> &out);
