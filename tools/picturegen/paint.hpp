// Small software rasteriser shared by the picture generators.
// Everything is double precision and drawn with signed-distance coverage,
// so edges come out anti-aliased without supersampling.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace pg {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- vectors

struct V2 {
    double x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, double k) { return {a.x * k, a.y * k}; }
inline V2 operator*(double k, V2 a) { return {a.x * k, a.y * k}; }
inline double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline double cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
inline double len(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 normalize(V2 a) {
    double l = len(a);
    return l > 0 ? a * (1.0 / l) : V2 {0, 0};
}
inline V2 perp(V2 a) { return {-a.y, a.x}; }
inline V2 dir(double ang) { return {std::cos(ang), std::sin(ang)}; }
inline V2 rotate(V2 a, double ang) {
    double c = std::cos(ang), s = std::sin(ang);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
inline V2 lerp(V2 a, V2 b, double t) { return a + (b - a) * t; }

// ---------------------------------------------------------------- scalars

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double mixd(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Polynomial smooth minimum: joins two distance fields with a fillet of size k.
inline double smin(double a, double b, double k) {
    double h = clamp01(0.5 + 0.5 * (b - a) / k);
    return mixd(b, a, h) - k * h * (1 - h);
}

// ---------------------------------------------------------------- colour

struct Rgb {
    double r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(double k, Rgb a) { return a * k; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, double t) { return a + (b - a) * t; }
inline Rgb rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
inline Rgb grey(double v) { return {v, v, v}; }
Rgb hsv(double h, double s, double v);

// ---------------------------------------------------------------- randomness

// splitmix64: tiny, fast and, unlike the <random> distributions, gives the
// same numbers with every standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uni() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uni(); }
    double sym(double a) { return range(-a, a); }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(double p) { return uni() < p; }

private:
    uint64_t s_;
};

uint32_t hash2(int32_t x, int32_t y, uint32_t seed);
inline double hashUnit(int32_t x, int32_t y, uint32_t seed) { return hash2(x, y, seed) * (1.0 / 4294967296.0); }
double valueNoise(double x, double y, uint32_t seed);           // [0, 1]
double fbm(double x, double y, uint32_t seed, int octaves = 4); // [0, 1], roughly centred on 0.5

// ---------------------------------------------------------------- image

// The pictures are drawn in units of their own (a 512-unit square for most of
// them) and rasterised at `scale` pixels per unit, so one drawing gives the
// same picture at any size, with detail down to the pixel.
struct Image {
    int w = 0, h = 0; // pixels
    double scale = 1;
    std::vector<Rgb> px;
    Image(int w_, int h_, Rgb c = {}) : w(w_), h(h_), px(size_t(w_) * size_t(h_), c) {}
    // A canvas `width` pixels wide for a drawing of `unitsW` x `unitsH` units.
    static Image canvas(int unitsW, int unitsH, int width);
    Rgb& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    const Rgb& at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    // The centre of pixel (x, y) in drawing units.
    V2 centre(int x, int y) const { return {(x + 0.5) / scale, (y + 0.5) / scale}; }
    // Edges are softened over at least one pixel, so they stay anti-aliased at every size.
    double edge(double soft) const { return std::max(soft, 1 / scale); }
    void blend(int x, int y, Rgb c, double a) {
        Rgb& d = at(x, y);
        d = mix(d, c, a);
    }
};

// Half-open pixel rectangle, always clipped to an image; clipBox takes drawing units.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Box clipBox(const Image& im, double minx, double miny, double maxx, double maxy);
inline Box circleBox(const Image& im, V2 c, double r) { return clipBox(im, c.x - r, c.y - r, c.x + r, c.y + r); }
inline Box shift(const Image& im, Box b, V2 off, double grow) {
    return clipBox(im, b.x0 / im.scale + std::min(0.0, off.x) - grow, b.y0 / im.scale + std::min(0.0, off.y) - grow,
                   b.x1 / im.scale + std::max(0.0, off.x) + grow, b.y1 / im.scale + std::max(0.0, off.y) + grow);
}

// Paints shade(p, d) wherever sdf(p) < 0, with an edge blurred over `soft` units.
template<class Sdf, class Shade>
void fill(Image& im, Box b, Sdf&& sdf, Shade&& shade, double opacity = 1.0, double soft = 0) {
    soft = im.edge(soft);
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            V2 p = im.centre(x, y);
            double d = sdf(p);
            double a = clamp01(0.5 - d / soft);
            if (a <= 0) continue;
            im.blend(x, y, shade(p, d), a * opacity);
        }
}

// Darkens under a shape displaced by `off`; used for drop shadows that give depth.
template<class Sdf>
void shadow(Image& im, Box b, Sdf&& sdf, V2 off, double soft, double strength) {
    Box sb = shift(im, b, off, soft);
    for (int y = sb.y0; y < sb.y1; ++y)
        for (int x = sb.x0; x < sb.x1; ++x) {
            V2 p = im.centre(x, y) - off;
            double a = smoothstep(soft, -soft, sdf(p));
            if (a <= 0) continue;
            im.at(x, y) = im.at(x, y) * (1 - strength * a);
        }
}

inline double circleSdf(V2 p, V2 c, double r) { return len(p - c) - r; }

// ---------------------------------------------------------------- polygons and curves

class Polygon {
public:
    explicit Polygon(std::vector<V2> pts);
    double sdf(V2 p) const; // negative inside
    Box box(const Image& im, double pad) const;
    const std::vector<V2>& points() const { return v_; }

private:
    std::vector<V2> v_;
    double minx_, miny_, maxx_, maxy_;
};

V2 bezier3(V2 a, V2 b, V2 c, V2 d, double t);
void appendBezier3(std::vector<V2>& out, V2 a, V2 b, V2 c, V2 d, int n); // skips the first point
std::vector<V2> catmullRom(const std::vector<V2>& ctrl, int perSegment);

// A polyline with a half-width at each point.
struct StrokePt {
    V2 p;
    double hw;
};

// Per-pixel distance to a whole stroke plus where along (t in 0..1) and across
// (s in -1..1) it was nearest; computed once so overlapping segments blend once.
struct StrokeField {
    Box box;
    std::vector<double> d, t, s;
    double length = 0;
};
StrokeField strokeField(const Image& im, const std::vector<StrokePt>& pts, V2 offset = {}, double pad = 2);

template<class Shade>
void paintStroke(Image& im, const StrokeField& f, Shade&& shade, double opacity = 1.0, double soft = 0) {
    soft = im.edge(soft);
    int bw = f.box.x1 - f.box.x0;
    for (int y = f.box.y0; y < f.box.y1; ++y)
        for (int x = f.box.x0; x < f.box.x1; ++x) {
            size_t i = size_t(y - f.box.y0) * size_t(bw) + size_t(x - f.box.x0);
            double a = clamp01(0.5 - f.d[i] / soft);
            if (a <= 0) continue;
            im.blend(x, y, shade(im.centre(x, y), f.t[i], f.s[i]), a * opacity);
        }
}
void shadowStroke(Image& im, const std::vector<StrokePt>& pts, V2 off, double soft, double strength);

// ---------------------------------------------------------------- leaves

// Leaf outlines live in leaf space: u across (about -0.5..0.5), v along the
// midrib from 0 at the stalk to 1 at the tip.
std::vector<V2> outlineHeart(double lobes = 1.0);
std::vector<V2> outlineFromWidth(const std::function<double(double v, int side)>& halfWidth, int n = 80);

enum class Venation { Pinnate, Parallel, Palmate, None };

struct LeafLook {
    Rgb base {0.3, 0.55, 0.2};
    Rgb tip {0.4, 0.6, 0.25};
    Rgb vein {0.55, 0.75, 0.4};
    Venation venation = Venation::Pinnate;
    double veinStrength = 0.4;
    int veins = 6;
    double veinSlope = 1.2; // how steeply side veins climb toward the tip
    double midrib = 1.2;    // midrib half-width in pixels
    double fold = 0.08;     // brightness split between the two halves
    double gloss = 0.0;
    double chevron = 0.0; // pale V mark, as on clover
    double edgeDark = 0.15;
    double brightness = 1.0;
    uint32_t seed = 1;
};

struct LeafPlace {
    V2 base;
    double angle = 0; // direction from stalk to tip
    double length = 50;
    double width = 30; // pixels per unit of u
    double bend = 0;   // parabolic sideways bend of the tip, in lengths
};

struct LeafFrame {
    LeafPlace pl;
    V2 ax, nx;
    explicit LeafFrame(const LeafPlace& p);
    V2 toWorld(V2 uv) const;
    V2 toLeaf(V2 p) const;
};

void drawLeaf(Image& im, const std::vector<V2>& outline, const LeafPlace& pl, const LeafLook& look,
              double shadowStrength = 0.3, V2 shadowOff = {3, 4});

// ---------------------------------------------------------------- BMP files

bool writeBmp24(const std::filesystem::path& path, const Image& im);
bool writeBmp8(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& index,
               const std::array<uint32_t, 256>& paletteRgb);

// ---------------------------------------------------------------- PNG files

// 8-bit RGB, zlib stream of stored blocks: no compressor needed, same bytes every run.
bool writePng(const std::filesystem::path& path, const Image& im);

// ---------------------------------------------------------------- the pictures

// Each picture keeps its drawing's proportions at any width.
Image drawMorningGlory(int width); // square
Image drawUnripePears(int width);  // 4:3
Image drawWildGreens(int width);   // square
Image drawIcon(int size);          // size x size, 16..256
bool writeIconBmp(const std::filesystem::path& path, int size);

} // namespace pg
