#include "platform/framework/icon.h"

#include <array>
#include <cmath>
#include <vector>

namespace platform::framework {

namespace {

struct Point {
    float x, y;
};

struct Colour {
    float r, g, b;
};

constexpr Colour kSkyInner{0.55f, 0.80f, 1.00f};
constexpr Colour kSkyOuter{0.20f, 0.50f, 0.90f};
constexpr Colour kRim{0.10f, 0.25f, 0.55f};
constexpr Colour kFeathers{0.16f, 0.20f, 0.27f};
constexpr Colour kWingTips{0.05f, 0.06f, 0.09f};
constexpr Colour kBeak{1.00f, 0.62f, 0.10f};

bool InEllipse(Point p, Point centre, float rx, float ry) {
    float dx = (p.x - centre.x) / rx;
    float dy = (p.y - centre.y) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// Convex polygon with vertices in either winding.
template <std::size_t N>
bool InPolygon(Point p, const std::array<Point, N>& v) {
    int sign = 0;
    for (std::size_t i = 0; i < N; ++i) {
        Point a = v[i];
        Point b = v[(i + 1) % N];
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s == 0) continue;
        if (sign == 0) sign = s;
        if (s != sign) return false;
    }
    return true;
}

Point Mirror(Point p) {
    return {64.0f - p.x, p.y};
}

// The colour at p and whether anything covers it; the bird's head points up.
bool Sample(Point p, Colour* out) {
    const std::array<Point, 4> innerWing{{{35, 25}, {50, 29}, {49, 37}, {35, 35}}};
    const std::array<Point, 4> outerWing{{{50, 29}, {61, 37}, {59, 41}, {49, 37}}};
    const std::array<Point, 3> tail{{{32, 40}, {25, 55}, {39, 55}}};
    const std::array<Point, 3> beak{{{32, 6}, {29.5f, 12}, {34.5f, 12}}};
    auto mirrored = [](auto shape) {
        for (Point& v : shape) v = Mirror(v);
        return shape;
    };
    if (InPolygon(p, beak)) {
        *out = kBeak;
        return true;
    }
    if (InPolygon(p, outerWing) || InPolygon(p, mirrored(outerWing))) {
        *out = kWingTips;
        return true;
    }
    if (InEllipse(p, {32, 31}, 5.5f, 14) || InEllipse(p, {32, 15}, 4.5f, 5) ||
        InPolygon(p, innerWing) || InPolygon(p, mirrored(innerWing)) || InPolygon(p, tail)) {
        *out = kFeathers;
        return true;
    }
    float d = std::hypot(p.x - 32.0f, p.y - 32.0f);
    if (d > 31.0f) return false;
    if (d > 29.5f) {
        *out = kRim;
        return true;
    }
    float t = d / 29.5f;
    *out = {kSkyInner.r + (kSkyOuter.r - kSkyInner.r) * t,
            kSkyInner.g + (kSkyOuter.g - kSkyInner.g) * t,
            kSkyInner.b + (kSkyOuter.b - kSkyInner.b) * t};
    return true;
}

}  // namespace

std::vector<std::uint8_t> DrawBirdIcon(int size) {
    // Four by four samples a pixel, so the edges are smooth at small sizes; the shapes are laid
    // out on a 64-unit square.
    constexpr int kSamples = 4;
    const float unit = 64.0f / static_cast<float>(size);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0;
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Point p{(x + (sx + 0.5f) / kSamples) * unit,
                            (y + (sy + 0.5f) / kSamples) * unit};
                    Colour c{};
                    if (!Sample(p, &c)) continue;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++covered;
                }
            }
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            if (covered == 0) continue;
            out[0] = static_cast<std::uint8_t>(r / covered * 255.0f + 0.5f);
            out[1] = static_cast<std::uint8_t>(g / covered * 255.0f + 0.5f);
            out[2] = static_cast<std::uint8_t>(b / covered * 255.0f + 0.5f);
            out[3] = static_cast<std::uint8_t>(covered * 255 / (kSamples * kSamples));
        }
    }
    return pixels;
}

const std::uint8_t* BirdIconPixels() {
    static const std::vector<std::uint8_t> pixels = DrawBirdIcon(kIconSize);
    return pixels.data();
}

}  // namespace platform::framework
