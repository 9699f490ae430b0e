#include "pointerpicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

RgbaPicture readXpmPicture(const char *const *xpm)
{
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || perPixel != 1
        || width < 1 || height < 1 || colours < 1 || colours > 256)
        return {};
    std::array<std::uint32_t, 256> table{};  // 0xAARRGGBB
    for (int i = 1; i <= colours; ++i) {
        const std::string_view line(xpm[i]);
        if (line.size() < 5 || line.substr(1, 3) != " c ")
            return {};
        const std::string_view value = line.substr(4);
        std::uint32_t rgb = 0;
        if (value == "None")
            rgb = 0;
        else if (value.size() == 7 && value[0] == '#' && std::sscanf(xpm[i] + 5, "%6x", &rgb) == 1)
            rgb |= 0xFF000000u;
        else
            return {};
        table[static_cast<unsigned char>(line[0])] = rgb;
    }
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        const char *row = xpm[1 + colours + y];
        if (std::strlen(row) != std::size_t(width))
            return {};
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = table[static_cast<unsigned char>(row[x])];
            std::uint8_t *p = &picture.rgba[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
            p[3] = std::uint8_t(c >> 24);
        }
    }
    return picture;
}

namespace {

// The picture pixels a span [from, to) of a scaled axis covers, each with the
// length it covers.
template <typename F>
void covered(double from, double to, int size, F each)
{
    for (int i = std::max(0, int(std::floor(from))); i < std::min(size, int(std::ceil(to))); ++i) {
        const double length = std::min(to, i + 1.0) - std::max(from, double(i));
        if (length > 0)
            each(i, length);
    }
}

} // namespace

PointerPicture drawPointerPicture(const RgbaPicture &picture, int hotX, int hotY, int devicePixels)
{
    const int W = picture.width, H = picture.height;
    if (W < 1 || H < 1 || devicePixels < 1)
        return {};
    const int w = W >= H ? devicePixels : std::max(1, int(std::lround(double(W) * devicePixels / H)));
    const int h = W >= H ? std::max(1, int(std::lround(double(H) * devicePixels / W))) : devicePixels;
    const double sx = double(W) / w, sy = double(H) / h;

    PointerPicture out{{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)}, 0, 0};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Premultiplied sums, so that the transparent black around the
            // hand does not darken the edge pixels that stay.
            double area = 0, alpha = 0, r = 0, g = 0, b = 0;
            covered(y * sy, (y + 1) * sy, H, [&](int v, double dy) {
                covered(x * sx, (x + 1) * sx, W, [&](int u, double dx) {
                    const std::uint8_t *p = &picture.rgba[(std::size_t(v) * W + u) * 4];
                    const double weight = dx * dy, a = weight * p[3];
                    area += weight;
                    alpha += a;
                    r += a * p[0];
                    g += a * p[1];
                    b += a * p[2];
                });
            });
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
