#pragma once

#include <QString>
#include <cstdint>

// " 57", " 0", "-3": the sign position holds a space for zero and above.
QString rtcVarStrFromVar(std::int16_t value);

// "57", "0", "-3".
QString intToText(std::int16_t value);
