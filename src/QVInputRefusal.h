#pragma once

#include <cstdint>
#include <string>

// How a field that refuses what the user typed says so: one warning line
// on the "qv" log naming the field, what it takes, the refused text and
// the value that holds, e.g.
//   Input refused: Width takes a whole number from 1 to 16384, not 'abc'; it stays 1280.
// The caller puts the value that holds back into the field.
void QVRefuseInput(const std::string &field, const std::string &takes, const std::string &typed,
                   const std::string &holds);

// A whole number typed into a field, as v::TextToInt reads it, except that
// a sign alone ("-", "+"), which that reads as 0, is refused: a user who
// typed only a sign did not mean 0.
bool QVReadWholeNumber(const std::string &text, std::int32_t &value);

// What a side of a texture takes, for QVRefuseInput: "a whole number from
// 1 to <largest>".
std::string QVWholeNumberRange(std::uint64_t smallest, std::uint64_t largest);

// A typed side of a texture: a whole number ("," separating thousands) from
// 1 to `largest`. Anything else is refused aloud through QVRefuseInput,
// naming the field and the side `held` that stays, and gives false.
bool QVReadSide(const std::string &text, const std::string &field, std::uint32_t largest,
                std::int32_t held, std::uint32_t &value);
