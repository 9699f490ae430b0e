/*
 * Computes WCAG 2 relative luminance from 0x00BBGGRR colours, with red taken from the low byte,
 * then the ratio of the lighter to the darker, each plus 0.05.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double relativeLuminance(Bgr c)
{
    auto linear = [](unsigned channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear((c >> 16) & 0xFF);
}

} // namespace

double contrastRatio(Bgr a, Bgr b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Bgr readableTextOn(Bgr back)
{
    constexpr Bgr kBlack = 0x000000, kWhite = 0xFFFFFF;
    // On a tie, black wins.
    return contrastRatio(kBlack, back) >= contrastRatio(kWhite, back) ? kBlack : kWhite;
}
