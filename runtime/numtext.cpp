/*
 * Writes 16-bit integers as decimal text in two forms.
 */
#include "numtext.h"

std::string rtcVarStrFromVar(std::int16_t value)
{
    return value >= 0 ? ' ' + std::to_string(value) : std::to_string(value);
}

std::string intToText(std::int16_t value)
{
    return std::to_string(value);
}
