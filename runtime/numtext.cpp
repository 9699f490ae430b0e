#include "numtext.h"

QString rtcVarStrFromVar(std::int16_t value)
{
    const QString digits = QString::number(value);
    return value >= 0 ? QLatin1Char(' ') + digits : digits;
}

QString intToText(std::int16_t value)
{
    return QString::number(value);
}
