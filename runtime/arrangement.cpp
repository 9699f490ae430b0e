/*
 * Turns a form description into pixel places. It uses either the described table converted from
 * twips, or whichever other arrangement fits the room at the largest scale, scaled and rounded
 * edge by edge. describedKeyPixels measures the smallest key of the described form at its best
 * fit, and wantsArrangement compares that with the touch-target size.
 */
#include "arrangement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double points(double pt)
{
    // Points to pixels at 96 dpi, unrounded: 12 pt gives 16 px.
    return pt * 96.0 / 72.0;
}

double fitScale(double width, double height, Room room)
{
    // The largest scale at which both sides still fit: 400 x 600 px in an 800 x 900 room gives
    // min(2, 1.5) = 1.5.
    return std::min(room.width / width, room.height / height);
}

int edge(int twips, double scale)
{
    return int(std::lround(twips * scale / kTwipsPerPixel));
}

} // namespace

Arrangement describedArrangement(const FormDesc &desc)
{
    Arrangement out{nullptr, 1.0, twipsToPixels(desc.clientWidth), twipsToPixels(desc.clientHeight), {}};
    for (int e = 0; e < int(desc.elements.size()); ++e) {
        const ElementDesc &row = desc.elements[e];
        if (row.kind == Kind::Timer)
            continue;
        const double text = pointsToPixels(row.font.points);
        const double line = row.font.lineTwips / double(kTwipsPerPixel);
        if (row.members.empty()) {
            out.places.push_back({e, -1, twipsToPixels(row.left), twipsToPixels(row.top), twipsToPixels(row.width),
                                  twipsToPixels(row.height), text, line});
            continue;
        }
        // Each member takes its own left, top and width but the row's height.
        for (const MemberDesc &m : row.members)
            out.places.push_back({e, m.index, twipsToPixels(m.left), twipsToPixels(m.top), twipsToPixels(m.width),
                                  twipsToPixels(row.height), text, line});
    }
    return out;
}

double describedKeyPixels(const FormDesc &desc, Room room)
{
    double key = std::numeric_limits<double>::infinity();
    for (const ElementDesc &row : desc.elements) {
        for (const MemberDesc &m : row.members)
            key = std::min({key, double(m.width), double(row.height)});
    }
    // With no control array the key size stays infinite, which never counts as below the touch
    // target.
    if (!std::isfinite(key))
        return key;
    return key / kTwipsPerPixel * fitScale(desc.clientWidth / double(kTwipsPerPixel),
                                           desc.clientHeight / double(kTwipsPerPixel), room);
}

bool wantsArrangement(const FormDesc &desc, Room room)
{
    return !desc.arrangements.empty() && describedKeyPixels(desc, room) < kTouchTargetPixels;
}

Arrangement scaledArrangement(const ArrangementDesc &arrangement, double scale)
{
    Arrangement out{&arrangement, scale, edge(arrangement.clientWidth, scale), edge(arrangement.clientHeight, scale), {}};
    for (const PlaceDesc &p : arrangement.places) {
        const int left = edge(p.left, scale), top = edge(p.top, scale);
        // Width and height come from the rounded right and bottom edges minus the rounded left and
        // top, so boxes that share an edge stay touching.
        out.places.push_back({p.element, p.index, left, top, edge(p.left + p.width, scale) - left,
                              edge(p.top + p.height, scale) - top, points(p.points) * scale});
    }
    return out;
}

Arrangement arrangeFor(const FormDesc &desc, Room room)
{
    const ArrangementDesc *best = nullptr;
    double bestScale = 0;
    for (const ArrangementDesc &a : desc.arrangements) {
        const double s = fitScale(a.clientWidth / double(kTwipsPerPixel), a.clientHeight / double(kTwipsPerPixel), room);
        // Strictly greater keeps the first of equally good arrangements; a room of zero size
        // leaves best null.
        if (s > bestScale) {
            best = &a;
            bestScale = s;
        }
    }
    if (!best)
        return describedArrangement(desc);
    // Rounded down a little, so that the edges rounded to whole pixels stay
    // within the room.
    return scaledArrangement(*best, std::floor(bestScale * 1000) / 1000);
}
