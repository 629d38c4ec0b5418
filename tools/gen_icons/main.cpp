// zv_gen_icons <out dir>: the game's desktop icon, Zib the penguin on a snowy
// mountain in a round badge, as PNG files at the sizes desktops ask for and as
// one SVG drawn from the same shapes, so every size shows the same picture.
// Fixed shapes and no randomness: the same program always writes the same bytes.
#include "common/raster.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zv_tools::Colour;

// Shapes in a 256 x 256 canvas, y down. Every shape but the badge itself is clipped to the badge.
struct Shape {
    enum class Kind { ellipse, polygon } kind;
    Colour colour;
    float cx = 0, cy = 0, rx = 0, ry = 0;  // ellipse
    std::vector<float> points;            // polygon: x0 y0 x1 y1 ...
};

constexpr float kBadgeX = 128, kBadgeY = 128, kBadgeR = 122;

const Colour kSky{0.48f, 0.63f, 0.90f};
const Colour kSnow{0.96f, 0.98f, 1.0f};
const Colour kShade{0.78f, 0.85f, 0.95f};
const Colour kBody{0.07f, 0.09f, 0.17f};
const Colour kBelly{1.0f, 1.0f, 1.0f};
const Colour kOrange{1.0f, 0.62f, 0.10f};

Shape ellipse(Colour c, float cx, float cy, float rx, float ry) { return {Shape::Kind::ellipse, c, cx, cy, rx, ry, {}}; }
Shape polygon(Colour c, std::vector<float> pts) { return {Shape::Kind::polygon, c, 0, 0, 0, 0, std::move(pts)}; }

std::vector<Shape> icon_shapes()
{
    return {
        ellipse(kSky, kBadgeX, kBadgeY, kBadgeR, kBadgeR),
        polygon(kShade, {0, 196, 70, 96, 120, 150, 176, 78, 256, 180, 256, 256, 0, 256}),
        polygon(kSnow, {70, 96, 86, 120, 76, 116, 60, 132, 54, 112}),
        polygon(kSnow, {176, 78, 196, 104, 182, 100, 168, 112, 160, 98}),
        ellipse(kSnow, 128, 250, 170, 48),
        // Zib: flippers behind the body, then body, belly, head, face, eyes, beak, feet.
        polygon(kBody, {86, 118, 58, 184, 66, 188, 94, 150}),
        polygon(kBody, {170, 118, 198, 184, 190, 188, 162, 150}),
        ellipse(kBody, 128, 150, 50, 70),
        ellipse(kBelly, 128, 164, 35, 54),
        ellipse(kBody, 128, 80, 38, 36),
        ellipse(kBelly, 128, 90, 25, 20),
        ellipse(kBody, 117, 84, 5, 6),
        ellipse(kBody, 139, 84, 5, 6),
        polygon(kOrange, {116, 95, 140, 95, 128, 112}),
        ellipse(kOrange, 108, 218, 18, 7),
        ellipse(kOrange, 148, 218, 18, 7),
    };
}

bool inside(const Shape& s, float x, float y)
{
    if (s.kind == Shape::Kind::ellipse) {
        const float u = (x - s.cx) / s.rx, v = (y - s.cy) / s.ry;
        return u * u + v * v <= 1.0f;
    }
    bool in = false;  // even-odd crossing test
    const size_t n = s.points.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = s.points[2 * i], yi = s.points[2 * i + 1];
        const float xj = s.points[2 * j], yj = s.points[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// The colour of one canvas point: the topmost shape covering it, transparent outside the badge.
Colour sample(const std::vector<Shape>& shapes, float x, float y)
{
    if (!inside(shapes.front(), x, y)) return {0, 0, 0, 0};
    Colour c = shapes.front().colour;
    for (size_t i = 1; i < shapes.size(); ++i)
        if (inside(shapes[i], x, y)) c = shapes[i].colour;
    return c;
}

// A square picture of size px, each pixel the average of 8 x 8 samples (colours premultiplied).
zv_tools::Image render(const std::vector<Shape>& shapes, int px)
{
    constexpr int k = 8;
    zv_tools::Image img(px, px, 4);
    const float scale = 256.0f / px;
    for (int y = 0; y < px; ++y)
        for (int x = 0; x < px; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < k; ++sy)
                for (int sx = 0; sx < k; ++sx) {
                    Colour c = sample(shapes, (x + (sx + 0.5f) / k) * scale, (y + (sy + 0.5f) / k) * scale);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            Colour out{0, 0, 0, a / (k * k)};
            if (a > 0) out = {r / a, g / a, b / a, a / (k * k)};
            img.put(x, y, out);
        }
    return img;
}

std::string hex(const Colour& c)
{
    char buf[8];
    auto byte = [](float v) { return static_cast<int>(std::lround(zv_tools::clamp01(v) * 255.0f)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

std::string svg(const std::vector<Shape>& shapes)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        << "  <title>Zelvaro</title>\n"
        << "  <clipPath id=\"badge\"><circle cx=\"" << kBadgeX << "\" cy=\"" << kBadgeY << "\" r=\"" << kBadgeR
        << "\"/></clipPath>\n"
        << "  <circle cx=\"" << kBadgeX << "\" cy=\"" << kBadgeY << "\" r=\"" << kBadgeR << "\" fill=\""
        << hex(shapes.front().colour) << "\"/>\n"
        << "  <g clip-path=\"url(#badge)\">\n";
    for (size_t i = 1; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        if (s.kind == Shape::Kind::ellipse) {
            out << "    <ellipse cx=\"" << s.cx << "\" cy=\"" << s.cy << "\" rx=\"" << s.rx << "\" ry=\"" << s.ry
                << "\" fill=\"" << hex(s.colour) << "\"/>\n";
        } else {
            out << "    <polygon points=\"";
            for (size_t p = 0; p < s.points.size(); p += 2)
                out << (p ? " " : "") << s.points[p] << "," << s.points[p + 1];
            out << "\" fill=\"" << hex(s.colour) << "\"/>\n";
        }
    }
    out << "  </g>\n</svg>\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<Shape> shapes = icon_shapes();
    for (int px : {16, 32, 48, 64, 128, 256}) {
        const std::string size = std::to_string(px) + "x" + std::to_string(px);
        if (!render(shapes, px).save(dir + "/" + size + "/apps/zelvaro.png")) return 1;
    }
    if (!zv_tools::make_dirs(dir + "/scalable/apps")) return 1;
    std::ofstream file(dir + "/scalable/apps/zelvaro.svg", std::ios::binary);
    file << svg(shapes);
    return file.good() ? 0 : 1;
}
