/*
 * Supplies the shared drawing toolkit: HSV conversion, hash-seeded value noise and fbm, a canvas
 * that maps drawing units to pixels, clipped pixel boxes, polygon signed distance, Bezier and
 * Catmull-Rom sampling, stroke distance fields, leaf outlines with a bendable leaf frame and vein
 * shading, and BMP and PNG writers. Shapes are given in drawing units and turned into pixel ranges
 * through clipBox and the image's scale. Stroke and polygon code pass per-pixel distances and
 * coordinates to shading callbacks, which pick colours, often from noise. Each writer builds its
 * whole file in memory, and save then writes it in one call.
 */
#include "paint.hpp"

#include <fstream>
#include <limits>

namespace pg {

// h wraps into [0,1), and each of the six sectors blends one channel. Example: h = 0.5 gives k = 3
// and f = 0, so case 3 returns (p, v, v), a cyan.
Rgb hsv(double h, double s, double v) {
    h = h - std::floor(h);
    double k = h * 6;
    int i = int(k) % 6;
    double f = k - std::floor(k);
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

// A multiply-xor mix of the seed and both coordinates, followed by shift-xor and multiply rounds
// that spread the bits. The same inputs always give the same value.
uint32_t hash2(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A bilinear blend of the lattice values at the four surrounding integer corners. At whole-number
// inputs it returns that corner's value exactly.
double valueNoise(double x, double y, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int32_t ix = int32_t(fx), iy = int32_t(fy);
    double tx = x - fx, ty = y - fy;
    // Quintic fade hides the lattice better than smoothstep.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    double a = hashUnit(ix, iy, seed), b = hashUnit(ix + 1, iy, seed);
    double c = hashUnit(ix, iy + 1, seed), d = hashUnit(ix + 1, iy + 1, seed);
    return mixd(mixd(a, b, tx), mixd(c, d, tx), ty);
}

double fbm(double x, double y, uint32_t seed, int octaves) {
    // Each octave halves its amplitude and offsets the seed by 1013. Dividing by norm makes the
    // result a weighted average of valueNoise samples. Example: 3 octaves weigh 0.5, 0.25 and
    // 0.125 over a norm of 0.875.
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, seed + uint32_t(o) * 1013u);
        norm += amp;
        // Rotate between octaves so lattice lines of different octaves don't align.
        double nx = 1.6 * x + 1.2 * y + 31.7, ny = -1.2 * x + 1.6 * y + 11.3;
        // Both rows of the matrix have length 2, so each step doubles the frequency as it rotates.
        // The added constants shift the origin.
        x = nx;
        y = ny;
        amp *= 0.5;
    }
    return sum / norm;
}

Image Image::canvas(int unitsW, int unitsH, int width) {
    // The height keeps the unit aspect ratio and is rounded, and scale is pixels per unit.
    // Example: 512 by 512 units at width 1024 gives 1024 by 1024 pixels and a scale of 2.
    Image im(width, int(std::lround(double(unitsH) * width / unitsW)));
    im.scale = double(width) / unitsW;
    return im;
}

Box clipBox(const Image& im, double minx, double miny, double maxx, double maxy) {
    Box b;
    // Turns a rectangle in units into the half-open pixel range [x0, x1) × [y0, y1), clamped to
    // the image. The +1 takes in the partly covered pixel at the max edge. The last two checks
    // give an empty box when the rectangle lies off the canvas.
    b.x0 = std::max(0, int(std::floor(minx * im.scale)));
    b.y0 = std::max(0, int(std::floor(miny * im.scale)));
    b.x1 = std::min(im.w, int(std::ceil(maxx * im.scale)) + 1);
    b.y1 = std::min(im.h, int(std::ceil(maxy * im.scale)) + 1);
    if (b.x1 < b.x0) b.x1 = b.x0;
    if (b.y1 < b.y0) b.y1 = b.y0;
    return b;
}

// ---------------------------------------------------------------- polygon

Polygon::Polygon(std::vector<V2> pts) : v_(std::move(pts)) {
    // The bounding box is computed once here and reused by box().
    minx_ = miny_ = std::numeric_limits<double>::max();
    maxx_ = maxy_ = std::numeric_limits<double>::lowest();
    for (V2 p : v_) {
        minx_ = std::min(minx_, p.x);
        miny_ = std::min(miny_, p.y);
        maxx_ = std::max(maxx_, p.x);
        maxy_ = std::max(maxy_, p.y);
    }
}

// Exact signed distance: nearest edge for the magnitude, crossing parity for the sign.
double Polygon::sdf(V2 p) const {
    size_t n = v_.size();
    // Starts from the squared distance to vertex 0. Each edge then projects p onto the segment,
    // clamped to its ends, and keeps the smallest squared distance. The sign flips for each edge
    // whose crossing test passes, so points inside come out negative.
    double d = dot(p - v_[0], p - v_[0]);
    double s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        V2 e = v_[j] - v_[i];
        V2 w = p - v_[i];
        double ee = dot(e, e);
        // A zero-length edge falls back to its start vertex.
        double h = ee > 0 ? clamp01(dot(w, e) / ee) : 0;
        V2 b = w - e * h;
        d = std::min(d, dot(b, b));
        bool c1 = p.y >= v_[i].y, c2 = p.y<v_[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Box Polygon::box(const Image& im, double pad) const {
    return clipBox(im, minx_ - pad, miny_ - pad, maxx_ + pad, maxy_ + pad);
}

// ---------------------------------------------------------------- curves

V2 bezier3(V2 a, V2 b, V2 c, V2 d, double t) {
    double u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

void appendBezier3(std::vector<V2>& out, V2 a, V2 b, V2 c, V2 d, int n) {
    // Starts at i = 1, skipping a, so chained segments don't repeat their shared joint.
    for (int i = 1; i <= n; ++i) out.push_back(bezier3(a, b, c, d, double(i) / n));
}

std::vector<V2> catmullRom(const std::vector<V2>& c, int per) {
    std::vector<V2> out;
    // Fewer than two points are returned as given.
    if (c.size() < 2) return c;
    out.push_back(c[0]);
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        // At the ends, missing neighbours reuse the end points, so the curve still passes through
        // every control point. The output holds 1 + (n-1)·per points; for example, 4 points at per
        // 12 give 37.
        V2 p0 = c[i == 0 ? 0 : i - 1], p1 = c[i], p2 = c[i + 1], p3 = c[i + 2 < c.size() ? i + 2 : i + 1];
        for (int k = 1; k <= per; ++k) {
            double t = double(k) / per, t2 = t * t, t3 = t2 * t;
            V2 q = (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3)
                * 0.5;
            out.push_back(q);
        }
    }
    return out;
}

StrokeField strokeField(const Image& im, const std::vector<StrokePt>& pts, V2 off, double pad) {
    StrokeField f;
    // The field box spans every point shifted by off, padded by the widest half-width plus pad.
    double minx = 1e18, miny = 1e18, maxx = -1e18, maxy = -1e18, maxw = 0;
    for (const StrokePt& q : pts) {
        minx = std::min(minx, q.p.x);
        miny = std::min(miny, q.p.y);
        maxx = std::max(maxx, q.p.x);
        maxy = std::max(maxy, q.p.y);
        maxw = std::max(maxw, q.hw);
    }
    double g = maxw + pad;
    f.box = clipBox(im, minx + off.x - g, miny + off.y - g, maxx + off.x + g, maxy + off.y + g);
    int bw = f.box.x1 - f.box.x0, bh = f.box.y1 - f.box.y0;
    size_t n = size_t(std::max(0, bw)) * size_t(std::max(0, bh));
    // d starts at 1e9, meaning no segment has reached that pixel yet. With fewer than two points
    // or an empty box, that is all the field holds.
    f.d.assign(n, 1e9);
    f.t.assign(n, 0);
    f.s.assign(n, 0);
    if (pts.size() < 2 || n == 0) return f;

    // Cumulative arc length at each point, so that t comes out as a fraction of the whole stroke.
    std::vector<double> arc(pts.size(), 0);
    for (size_t i = 1; i < pts.size(); ++i) arc[i] = arc[i - 1] + len(pts[i].p - pts[i - 1].p);
    f.length = arc.back();
    double total = std::max(1e-9, f.length);

    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        V2 a = pts[i].p + off, b = pts[i + 1].p + off;
        double wa = pts[i].hw, wb = pts[i + 1].hw;
        double mw = std::max(wa, wb) + pad;
        // Each segment visits only the pixels inside its own padded box.
        Box sb = clipBox(im, std::min(a.x, b.x) - mw, std::min(a.y, b.y) - mw, std::max(a.x, b.x) + mw,
                         std::max(a.y, b.y) + mw);
        V2 e = b - a;
        double ee = std::max(1e-12, dot(e, e));
        double el = std::sqrt(ee);
        for (int y = sb.y0; y < sb.y1; ++y)
            for (int x = sb.x0; x < sb.x1; ++x) {
                V2 p = im.centre(x, y);
                V2 w = p - a;
                // h is the clamped projection along the segment. The half-width is interpolated by
                // h, so d is the distance to a tapered capsule, negative inside.
                double h = clamp01(dot(w, e) / ee);
                double dist = len(w - e * h);
                double hw = mixd(wa, wb, h);
                double d = dist - hw;
                size_t k = size_t(y - f.box.y0) * size_t(bw) + size_t(x - f.box.x0);
                // Where segments overlap, the nearest surface wins and sets t and s.
                if (d < f.d[k]) {
                    f.d[k] = d;
                    f.t[k] = (arc[i] + h * el) / total;
                    // s is signed across the stroke, reaching -1 or 1 at the edges. The sign of
                    // the cross product picks the side.
                    double side = cross(e, w) >= 0 ? 1.0 : -1.0;
                    f.s[k] = hw > 0 ? clampd(side * dist / hw, -1, 1) : 0;
                }
            }
    }
    return f;
}

void shadowStroke(Image& im, const std::vector<StrokePt>& pts, V2 off, double soft, double strength) {
    // Builds the field already displaced by off and padded by soft + 1, so the faded fringe is
    // covered.
    StrokeField f = strokeField(im, pts, off, soft + 1);
    int bw = f.box.x1 - f.box.x0;
    for (int y = f.box.y0; y < f.box.y1; ++y)
        for (int x = f.box.x0; x < f.box.x1; ++x) {
            size_t i = size_t(y - f.box.y0) * size_t(bw) + size_t(x - f.box.x0);
            // Darkening is full more than soft inside the edge and absent beyond soft outside it.
            // Example: strength 0.25 with a = 1 scales the pixel by 0.75.
            double a = smoothstep(soft, -soft, f.d[i]);
            if (a <= 0) continue;
            im.at(x, y) = im.at(x, y) * (1 - strength * a);
        }
}

// ---------------------------------------------------------------- leaves

std::vector<V2> outlineHeart(double lobes) {
    // Right half from the notch round the lobe to a drawn-out tip, then mirrored.
    std::vector<V2> half {{0, 0}};
    // lobes scales how far the lobes dip below the notch (negative v) before swinging out to u =
    // 0.5.
    appendBezier3(half, {0, 0}, {0.08, -0.12 * lobes}, {0.42, -0.22 * lobes}, {0.5, 0.12}, 16);
    appendBezier3(half, {0.5, 0.12}, {0.56, 0.42}, {0.36, 0.6}, {0.15, 0.78}, 14);
    appendBezier3(half, {0.15, 0.78}, {0.08, 0.86}, {0.03, 0.93}, {0, 1}, 8);
    std::vector<V2> out = half;
    // Mirrors half from its second-to-last point down to index 1, leaving out the tip and the
    // notch so neither is repeated. half holds 39 points, so the outline has 76.
    for (size_t i = half.size() - 1; i-- > 1;) out.push_back({-half[i].x, half[i].y});
    return out;
}

std::vector<V2> outlineFromWidth(const std::function<double(double, int)>& hw, int n) {
    std::vector<V2> out;
    // The right side runs from v = 0 to 1, then the left side comes back from (n-1)/n to 1/n, so
    // the ends aren't doubled: 2n points in all. The second argument tells hw which side it is
    // evaluating.
    out.reserve(size_t(2 * n + 2));
    for (int i = 0; i <= n; ++i) {
        double v = double(i) / n;
        out.push_back({hw(v, 1), v});
    }
    for (int i = n - 1; i >= 1; --i) {
        double v = double(i) / n;
        out.push_back({-hw(v, -1), v});
    }
    return out;
}

LeafFrame::LeafFrame(const LeafPlace& p) : pl(p), ax(dir(p.angle)), nx(perp(dir(p.angle))) {}

V2 LeafFrame::toWorld(V2 uv) const {
    double v = uv.y;
    // u is scaled by width and v by length. The bend adds a sideways offset that grows with v²,
    // which curves the tip.
    return pl.base + ax * (v * pl.length) + nx * (uv.x * pl.width + pl.bend * v * v * pl.length);
}

V2 LeafFrame::toLeaf(V2 p) const {
    V2 r = p - pl.base;
    double v = dot(r, ax) / pl.length;
    // The bend offset lies along nx only, so v is read from the axial part first. The bend is then
    // subtracted before dividing by width, which undoes toWorld.
    double u = (dot(r, nx) - pl.bend * v * v * pl.length) / pl.width;
    return {u, v};
}

void drawLeaf(Image& im, const std::vector<V2>& outline, const LeafPlace& pl, const LeafLook& lk, double shadowStrength,
              V2 shadowOff) {
    LeafFrame fr(pl);
    std::vector<V2> world;
    world.reserve(outline.size());
    for (V2 q : outline) world.push_back(fr.toWorld(q));
    Polygon poly(std::move(world));
    Box b = poly.box(im, 2);
    auto sdf = [&](V2 p) { return poly.sdf(p); };
    // The shadow is skipped when the strength is 0, as it is for sepals.
    if (shadowStrength > 0) shadow(im, b, sdf, shadowOff, 3.5, shadowStrength);

    const double veinPx = 0.9;
    auto shade = [&](V2 p, double d) {
        V2 uv = fr.toLeaf(p);
        double u = uv.x, v = clampd(uv.y, -0.2, 1.0);
        double au = std::fabs(u);
        // The base colour blends toward the tip over v 0.15–1 and reaches 80% of the tip colour.
        Rgb c = mix(lk.base, lk.tip, smoothstep(0.15, 1.0, v) * 0.8);
        double n = fbm(p.x / 7.0, p.y / 7.0, lk.seed, 3);
        double k = 0.88 + 0.24 * n;
        // fold brightens one half and darkens the other according to the sign of u, with the
        // change spread over about 4 units from the midrib.
        k *= 1 + lk.fold * std::tanh(u * pl.width / 4.0);

        double vein = 0;
        // The midrib is a Gaussian about midrib units wide across the leaf, fading out near the
        // tip.
        double mr = std::exp(-std::pow(u * pl.width / lk.midrib, 2)) * smoothstep(1.02, 0.85, v);
        vein = std::max(vein, mr);
        if (lk.venation == Venation::Pinnate) {
            // Pinnate: vein lines repeat veins times along v and tilt by veinSlope·|u|, so they
            // sweep toward the tip. px is the distance in units to the nearest line.
            double ph = (v - lk.veinSlope * au * pl.width / pl.length) * lk.veins;
            double f = ph - std::round(ph);
            double px = f / lk.veins * pl.length;
            double taper = smoothstep(0.5, 0.05, au) * smoothstep(0.0, 0.08, v) * smoothstep(1.0, 0.8, v);
            vein = std::max(vein, std::exp(-std::pow(px / veinPx, 2)) * taper * 0.8);
        } else if (lk.venation == Venation::Parallel) {
            // Parallel: lines fan across u, with spacing scaled by a spread that is widest
            // mid-leaf.
            double spread = std::max(0.04, std::sqrt(std::max(0.0, v * (1 - v))) * 0.95);
            double ph = u / spread * lk.veins * 0.5;
            double f = ph - std::round(ph);
            double px = f * spread / (lk.veins * 0.5) * pl.width;
            vein = std::max(vein, std::exp(-std::pow(px / veinPx, 2)) * 0.7);
        } else if (lk.venation == Venation::Palmate) {
            // Palmate: veins radiate from a point at v = 0.12 and are spaced by angle. px is the
            // arc distance at radius r.
            double ang = std::atan2(u * pl.width, (v - 0.12) * pl.length);
            double ph = ang / kPi * lk.veins * 0.5;
            double f = ph - std::round(ph);
            double r = len(V2 {u * pl.width, (v - 0.12) * pl.length});
            double px = f * kPi / (lk.veins * 0.5) * r;
            double taper = smoothstep(0.0, 6.0, r) * smoothstep(0.5, 0.0, r / pl.length);
            vein = std::max(vein, std::exp(-std::pow(px / veinPx, 2)) * taper * 0.8);
        }
        c = mix(c, lk.vein, clamp01(vein * lk.veinStrength));

        if (lk.chevron > 0) {
            double ch = std::exp(-std::pow((v - 0.32 - au * 0.8) / 0.07, 2)) * smoothstep(0.45, 0.1, au);
            c = mix(c, Rgb {0.85, 0.92, 0.78}, ch * lk.chevron);
        }
        if (lk.gloss > 0) {
            double band = std::exp(-std::pow((v - 0.45 + u * 0.9) / 0.16, 2)) * (0.5 + 0.5 * n);
            c = c + Rgb {0.9, 1.0, 0.85} * (band * lk.gloss * 0.35);
        }
        // edgeDark darkens the last 4 units inside the outline, where d is negative.
        k *= 1 - lk.edgeDark * smoothstep(4.0, 0.0, -d);
        return c * (k * lk.brightness);
    };
    fill(im, b, sdf, shade);
}

// ---------------------------------------------------------------- BMP

namespace {

// Little-endian writers for the BMP header fields.
void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}

void putHeaders(std::vector<uint8_t>& o, int w, int h, int bpp, uint32_t paletteBytes, uint32_t imageBytes,
                uint32_t colours) {
    // The file header is 14 bytes and the info header 40, so pixels start after both plus any
    // palette.
    uint32_t offset = 14 + 40 + paletteBytes;
    o.push_back('B');
    o.push_back('M');
    put32(o, offset + imageBytes);
    put32(o, 0);
    put32(o, offset);
    put32(o, 40);
    put32(o, uint32_t(w));
    put32(o, uint32_t(h)); // positive height: rows stored bottom-up
    put16(o, 1);
    put16(o, uint32_t(bpp));
    put32(o, 0); // BI_RGB
    put32(o, imageBytes);
    put32(o, 2835); // 72 dpi
    put32(o, 2835);
    put32(o, colours);
    put32(o, 0);
}

// Returns false if the file can't be opened or if the write fails.
bool save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// Clamps to [0,1] before rounding, so out-of-range channel values saturate.
uint8_t toByte(double v) { return uint8_t(std::lround(clamp01(v) * 255.0)); }

} // namespace

bool writeBmp24(const std::filesystem::path& path, const Image& im) {
    // Rows are padded to a multiple of 4 bytes. For example, w = 3 gives 9 bytes, padded to 12.
    uint32_t row = (uint32_t(im.w) * 3 + 3) & ~3u;
    uint32_t imageBytes = row * uint32_t(im.h);
    std::vector<uint8_t> o;
    o.reserve(54 + imageBytes);
    putHeaders(o, im.w, im.h, 24, 0, imageBytes, 0);
    // The bottom row is written first to match the positive height, with each pixel in B, G, R
    // order.
    for (int y = im.h - 1; y >= 0; --y) {
        size_t start = o.size();
        for (int x = 0; x < im.w; ++x) {
            const Rgb& c = im.at(x, y);
            o.push_back(toByte(c.b));
            o.push_back(toByte(c.g));
            o.push_back(toByte(c.r));
        }
        while (o.size() - start < row) o.push_back(0);
    }
    return save(path, o);
}

bool writeBmp8(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& index,
               const std::array<uint32_t, 256>& pal) {
    // One index byte per pixel. index is row-major with the top row first, and the rows are
    // written in reverse.
    uint32_t row = (uint32_t(w) + 3) & ~3u;
    uint32_t imageBytes = row * uint32_t(h);
    std::vector<uint8_t> o;
    putHeaders(o, w, h, 8, 256 * 4, imageBytes, 256);
    // Each palette entry holds R in bits 16–23, G in bits 8–15 and B in bits 0–7.
    for (uint32_t c : pal) {
        o.push_back(uint8_t(c));       // B
        o.push_back(uint8_t(c >> 8));  // G
        o.push_back(uint8_t(c >> 16)); // R
        o.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        size_t start = o.size();
        for (int x = 0; x < w; ++x) o.push_back(index[size_t(y) * size_t(w) + size_t(x)]);
        while (o.size() - start < row) o.push_back(0);
    }
    return save(path, o);
}

namespace {

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    // The table is built once, on the first call, by a function-local static initialiser.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The value is inverted before and after the loop. Passing an earlier result as crc continues
    // a running checksum.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 255] ^ (crc >> 8);
    return ~crc;
}

void putBe32(std::vector<uint8_t>& o, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.push_back(uint8_t(v >> s));
}

// The length counts the data only. The CRC covers type plus data, which is why start is taken
// after the length is written.
void putChunk(std::vector<uint8_t>& o, const char type[4], const std::vector<uint8_t>& data) {
    putBe32(o, uint32_t(data.size()));
    size_t start = o.size();
    o.insert(o.end(), type, type + 4);
    o.insert(o.end(), data.begin(), data.end());
    putBe32(o, crc32(o.data() + start, o.size() - start));
}

} // namespace

bool writePng(const std::filesystem::path& path, const Image& im) {
    // Scanlines, each led by filter type 0.
    std::vector<uint8_t> raw;
    // Each row is one filter byte plus three bytes per pixel.
    raw.reserve(size_t(im.h) * (size_t(im.w) * 3 + 1));
    for (int y = 0; y < im.h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < im.w; ++x) {
            const Rgb& c = im.at(x, y);
            raw.push_back(toByte(c.r));
            raw.push_back(toByte(c.g));
            raw.push_back(toByte(c.b));
        }
    }

    std::vector<uint8_t> z {0x78, 0x01}; // deflate, 32 KiB window, no preset dictionary
    size_t at = 0;
    // Stored blocks hold at most 65535 bytes each, with LEN followed by its ones' complement NLEN,
    // both little-endian. The do-while emits at least one block even for empty data. Example: 512
    // by 512 pixels give 786944 raw bytes, which makes 12 full blocks and a final one of 524.
    do {
        size_t n = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0); // BFINAL, BTYPE 00 = stored
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0; // Adler-32 of the uncompressed bytes
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // The Adler-32 follows the blocks in big-endian order, with the b sum in the upper 16 bits.
    putBe32(z, b << 16 | a);

    // The PNG signature comes first, then IHDR, IDAT and an empty IEND.
    std::vector<uint8_t> o {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, uint32_t(im.w));
    putBe32(ihdr, uint32_t(im.h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8 bits, truecolour, deflate, adaptive filtering, no interlace
    putChunk(o, "IHDR", ihdr);
    putChunk(o, "IDAT", z);
    putChunk(o, "IEND", {});
    return save(path, o);
}

} // namespace pg
