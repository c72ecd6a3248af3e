#include "QVInputRefusal.h"

#include "v/v_Log.h"
#include "v/v_Text.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/NumberParser.h>

void QVRefuseInput(const std::string &field, const std::string &takes, const std::string &typed,
                   const std::string &holds) {
  poco_warning(v::Log::GetLogger("qv"),
               Poco::format("Input refused: %s takes %s, not '%s'; it stays %s.", field, takes,
                            typed, holds));
}

std::string QVWholeNumberRange(std::uint64_t smallest, std::uint64_t largest) {
  return "a whole number from " + std::to_string(smallest) + " to " + std::to_string(largest);
}

bool QVReadWholeNumber(const std::string &text, std::int32_t &value) {
  return text.find_first_of("0123456789") != std::string::npos && v::TextToInt(text, value);
}

bool QVReadSide(const std::string &text, const std::string &field, std::uint32_t largest,
                std::int32_t held, std::uint32_t &value) {
  unsigned typed = 0;
  if (!Poco::NumberParser::tryParseUnsigned(text, typed, ',') || typed == 0 || typed > largest) {
    QVRefuseInput(field, QVWholeNumberRange(1, largest), text, std::to_string(held));
    return false;
  }
  value = typed;
  return true;
}
