#pragma once

#include <cstdint>
#include <string>

// " 57", " 0", "-3": the sign position holds a space for zero and above.
std::string rtcVarStrFromVar(std::int16_t value);

// "57", "0", "-3".
std::string intToText(std::int16_t value);
