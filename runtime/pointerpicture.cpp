#include "pointerpicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// An XPM picture of one character a pixel, read in place: its rows and the
// colour of each character, 0xAARRGGBB.
struct XpmRows {
    int width = 0;
    int height = 0;
    const char *const *rows = nullptr;
    std::array<std::uint32_t, 256> colour{};

    std::uint32_t at(int x, int y) const { return colour[static_cast<unsigned char>(rows[y][x])]; }
};

// False for any XPM but one of one character a pixel whose colours are
// "#rrggbb" or None.
bool readXpmRows(const char *const *xpm, XpmRows &out)
{
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || perPixel != 1
        || width < 1 || height < 1 || colours < 1 || colours > 256)
        return false;
    for (int i = 1; i <= colours; ++i) {
        const std::string_view line(xpm[i]);
        if (line.size() < 5 || line.substr(1, 3) != " c ")
            return false;
        const std::string_view value = line.substr(4);
        std::uint32_t rgb = 0;
        if (value == "None")
            rgb = 0;
        else if (value.size() == 7 && value[0] == '#' && std::sscanf(xpm[i] + 5, "%6x", &rgb) == 1)
            rgb |= 0xFF000000u;
        else
            return false;
        out.colour[static_cast<unsigned char>(line[0])] = rgb;
    }
    out.rows = xpm + 1 + colours;
    for (int y = 0; y < height; ++y) {
        if (std::strlen(out.rows[y]) != std::size_t(width))
            return false;
    }
    out.width = width;
    out.height = height;
    return true;
}

struct RgbaPixels {
    const RgbaPicture &picture;

    std::uint32_t at(int x, int y) const
    {
        const std::uint8_t *p = &picture.rgba[(std::size_t(y) * picture.width + x) * 4];
        return std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

// A picture pixel that a pixel of the scaled axis covers, and the length it
// covers.
struct Cover {
    int index;
    double length;
};

// For each pixel of a scaled axis of `scaled` pixels, each `step` picture
// pixels long, the picture pixels it covers, in order; `first[i]` is where
// pixel i's run begins, `first[scaled]` the end.
void covers(int scaled, double step, int size, std::vector<Cover> &all, std::vector<int> &first)
{
    first.assign(std::size_t(scaled) + 1, 0);
    for (int k = 0; k < scaled; ++k) {
        first[k] = int(all.size());
        const double from = k * step, to = (k + 1) * step;
        for (int i = std::max(0, int(std::floor(from))); i < std::min(size, int(std::ceil(to))); ++i) {
            const double length = std::min(to, i + 1.0) - std::max(from, double(i));
            if (length > 0)
                all.push_back({i, length});
        }
    }
    first[scaled] = int(all.size());
}

template <typename Pixels>
PointerPicture draw(const Pixels &pixels, int W, int H, int hotX, int hotY, int devicePixels)
{
    if (W < 1 || H < 1 || devicePixels < 1)
        return {};
    const int w = W >= H ? devicePixels : std::max(1, int(std::lround(double(W) * devicePixels / H)));
    const int h = W >= H ? std::max(1, int(std::lround(double(H) * devicePixels / W))) : devicePixels;
    std::vector<Cover> columns, rows;
    std::vector<int> firstColumn, firstRow;
    covers(w, double(W) / w, W, columns, firstColumn);
    covers(h, double(H) / h, H, rows, firstRow);

    PointerPicture out{{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)}, 0, 0};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Premultiplied sums, so that the transparent black around the
            // hand does not darken the edge pixels that stay. A transparent
            // pixel adds its area only: its other terms are zeros.
            double area = 0, alpha = 0, r = 0, g = 0, b = 0;
            for (int j = firstRow[y]; j < firstRow[y + 1]; ++j) {
                const Cover row = rows[j];
                for (int i = firstColumn[x]; i < firstColumn[x + 1]; ++i) {
                    const Cover column = columns[i];
                    const double weight = column.length * row.length;
                    area += weight;
                    const std::uint32_t c = pixels.at(column.index, row.index);
                    if (c >> 24 == 0)
                        continue;
                    const double a = weight * double(c >> 24);
                    alpha += a;
                    r += a * double((c >> 16) & 0xFF);
                    g += a * double((c >> 8) & 0xFF);
                    b += a * double(c & 0xFF);
                }
            }
            std::uint8_t *q = &out.picture.rgba[(std::size_t(y) * w + x) * 4];
            if (alpha / area < 127.5)
                continue;
            q[0] = std::uint8_t(std::lround(r / alpha));
            q[1] = std::uint8_t(std::lround(g / alpha));
            q[2] = std::uint8_t(std::lround(b / alpha));
            q[3] = 255;
        }
    }
    out.hotX = int(std::floor((hotX + 0.5) * w / W));
    out.hotY = int(std::floor((hotY + 0.5) * h / H));
    return out;
}

} // namespace

RgbaPicture readXpmPicture(const char *const *xpm)
{
    XpmRows rows;
    if (!readXpmRows(xpm, rows))
        return {};
    RgbaPicture picture{rows.width, rows.height, std::vector<std::uint8_t>(std::size_t(rows.width) * rows.height * 4)};
    for (int y = 0; y < rows.height; ++y) {
        for (int x = 0; x < rows.width; ++x) {
            const std::uint32_t c = rows.at(x, y);
            std::uint8_t *p = &picture.rgba[(std::size_t(y) * rows.width + x) * 4];
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
            p[3] = std::uint8_t(c >> 24);
        }
    }
    return picture;
}

PointerPicture drawPointerPicture(const RgbaPicture &picture, int hotX, int hotY, int devicePixels)
{
    return draw(RgbaPixels{picture}, picture.width, picture.height, hotX, hotY, devicePixels);
}

PointerPicture drawXpmPointer(const char *const *xpm, int hotX, int hotY, int devicePixels)
{
    XpmRows rows;
    if (!readXpmRows(xpm, rows))
        return {};
    return draw(rows, rows.width, rows.height, hotX, hotY, devicePixels);
}
