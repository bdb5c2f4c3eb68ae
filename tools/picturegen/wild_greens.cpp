// 野菜: a basket heaped with foraged wild greens and a few of their flowers.
#include "paint.hpp"

namespace pg {

namespace {

// Drawing units, not pixels: the canvas is made W by H units and each pixel's centre is mapped
// back into these units, so every coordinate below is independent of the output width.
constexpr int W = 512, H = 512; // drawing units

// Front edge of the basket rim, seen slightly from above.
double rimY(double x) {
    // Half-ellipse centred at x = 256 with half-width 340, wider than the canvas, so the rim
    // crosses the whole picture. At x = 256 it gives 318 + 122 = 440; at x = 0, u ≈ -0.75 and it
    // gives about 398. Beyond |u| > 1 the max clamps it to 318.
    double u = (x - 256) / 340.0;
    return 318 + 122 * std::sqrt(std::max(0.0, 1 - u * u));
}

// Writes every pixel, so it must run before anything else is painted. Above the rim curve goes the
// dark interior, below it the wicker, and then the rolled rim band on top.
void basket(Image& im) {
    for (int py = 0; py < im.h; ++py)
        for (int px = 0; px < im.w; ++px) {
            V2 p = im.centre(px, py);
            // The textures were laid out with pixel corners on whole units.
            double x = p.x - 0.5, y = p.y - 0.5;
            // The rim test uses the unshifted centre p, while the textures use the
            // half-unit-shifted x and y.
            double ry = rimY(p.x);
            // Vertical distance below the rim in drawing units, negative above it; it also drives
            // the wicker rows, so they follow the rim's curve.
            double w = p.y - ry;
            Rgb c;
            if (w < 0) {
                // Shadowy depths of the heap, seen only through gaps between leaves.
                double n = fbm(x / 20.0, y / 20.0, 501, 3);
                c = mix(rgb8(30, 44, 22), rgb8(70, 88, 40), n);
            } else {
                // Wicker: staggered pillows of cane, rows following the rim's curve.
                double row = w / 12.0;
                // w is non-negative in this branch, so ri % 2 is 0 or 1 and odd rows shift half a
                // column. Example: w = 30 gives row 2.5, ri = 2, fy = 0.5, sin = 1, the middle of
                // a pillow.
                int ri = int(std::floor(row));
                double fy = row - ri;
                double col = x / 22.0 + (ri % 2) * 0.5;
                double fx = col - std::floor(col);
                // Zero on each row boundary and largest mid-row; across a column it runs from 0.55
                // at the seams to 1.0 at the centre. k then spans 0.35 to 1.10 before noise and
                // shading.
                double pillow = std::sin(kPi * fy) * (0.55 + 0.45 * std::sin(kPi * fx));
                Rgb straw = mix(rgb8(150, 108, 58), rgb8(206, 164, 98), fbm(x / 9.0, y / 3.0, 502, 3));
                double k = 0.35 + 0.75 * pillow;
                k *= 0.92 + 0.16 * valueNoise(x / 1.5, w / 6.0, 503);
                // With its edges reversed, this shading is strongest at the rim and gone 40 units
                // below it, darkening by at most 35%.
                k *= 1 - 0.35 * smoothstep(40, 0, w); // greens overhang and shade the top rows
                c = straw * k;
            }
            im.at(px, py) = c;
        }

    // Rolled rim: a twisted band along the edge.
    std::vector<StrokePt> rim;
    // Points every 4 units from -20 to W + 20, so the band runs past both canvas edges with no
    // visible end.
    for (int x = -20; x <= W + 20; x += 4) rim.push_back({{double(x), rimY(x) + 2}, 11});
    // Shadow first, offset downward, so the band itself covers the part of it beneath.
    shadowStroke(im, rim, {0, 9}, 7, 0.45);
    StrokeField f = strokeField(im, rim);
    paintStroke(im, f, [&](V2 p, double, double s) {
        // The phase mixes position along the rim with the cross-stroke coordinate s, so the bright
        // bands slant across the band.
        double twist = std::sin((p.x * 0.42 + s * 9.0) * 0.9);
        Rgb straw = mix(rgb8(160, 116, 62), rgb8(214, 174, 108), fbm(p.x / 7.0, p.y / 7.0, 504, 3));
        // Rounded cross-section: 1.0 on the centre line, 0.55 at |s| = 1; the twist then scales by
        // 0.75 to 1.05.
        double k = 0.55 + 0.45 * std::sqrt(std::max(0.0, 1 - s * s));
        k *= 0.75 + 0.3 * (0.5 + 0.5 * twist);
        return straw * k;
    });
}

std::vector<V2> dandelionOutline(Rng& rng) {
    int lobes = 4 + rng.below(3);
    double off = rng.range(0, 1);
    return outlineFromWidth(
        [=](double v, int side) {
            // The 0.513 divisor is the peak of v^0.7 (1-v)^0.35, reached at v = 2/3, so env tops
            // out at 1 there.
            double env = std::pow(v, 0.7) * std::pow(1 - v, 0.35) / 0.513;
            // The two edges are offset by 0.45 of a lobe, so their teeth alternate rather than
            // face each other.
            double ph = v * lobes + off + (side > 0 ? 0.0 : 0.45);
            double f = ph - std::floor(ph);
            // Teeth point back toward the stalk, as on a real dandelion leaf.
            double g = f < 0.12 ? mixd(0.3, 1.0, f / 0.12) : 1 - 0.7 * std::pow((f - 0.12) / 0.88, 0.8);
            // Toward the tip (v from 0.78 to 0.95) g is forced to 1, leaving a smooth, untoothed
            // end. A tooth narrows the width to 0.35 + 0.65 × 0.3 ≈ 0.55 of the envelope.
            g = mixd(g, 1.0, smoothstep(0.78, 0.95, v));
            return 0.5 * env * (0.35 + 0.65 * g);
        },
        220);
}

std::vector<V2> ovalOutline(double wave, int waves) {
    return outlineFromWidth(
        [=](double v, int side) {
            // sin(π v^0.9) peaks where v^0.9 = 0.5, at v ≈ 0.46, so the oval is widest slightly
            // before halfway. The integer side shifts the ripple's phase, putting the two edges
            // out of step.
            double e = std::pow(std::sin(kPi * std::pow(v, 0.9)), 0.8);
            return 0.5 * e * (1 + wave * std::sin(v * waves * kPi + side));
        },
        120);
}

std::vector<V2> bladeOutline(double taper) {
    return outlineFromWidth(
        [=](double v, int) { return 0.5 * std::pow(1 - v, taper) * smoothstep(0.0, 0.04, v) + 0.02 * (1 - v); }, 60);
}

std::vector<V2> broadBladeOutline() {
    // Widest at v = 0.5^1.25 ≈ 0.42.
    return outlineFromWidth([](double v, int) { return 0.5 * std::pow(std::sin(kPi * std::pow(v, 0.8)), 0.9); }, 60);
}

std::vector<V2> goosefootOutline() {
    return outlineFromWidth(
        [](double v, int side) {
            // Envelope rises to 1 at v = 0.35 and falls to 0 at the tip, so the leaf is widest a
            // third of the way along.
            double e = v < 0.35 ? std::pow(v / 0.35, 0.7) : std::pow((1 - v) / 0.65, 0.9);
            double t = v * 9 + (side > 0 ? 0.0 : 0.3);
            t -= std::floor(t);
            // Nine sawtooth teeth per edge, each cutting the width by up to 10%. They fade in
            // between v 0.15 and 0.3 and out between 0.8 and 0.95, leaving base and tip smooth.
            return 0.5 * e * (1 - 0.1 * t * smoothstep(0.15, 0.3, v) * smoothstep(0.95, 0.8, v));
        },
        160);
}

std::vector<V2> crenateHeart() {
    std::vector<V2> h = outlineHeart(1.25);
    for (size_t i = 0; i < h.size(); ++i) {
        V2 c {0, 0.35};
        // Pushes each point out from (0, 0.35) by 1 to 1.035 times its distance, varying with the
        // point's index. The spacing of the crenations therefore depends on how many points
        // outlineHeart returns.
        h[i] = c + (h[i] - c) * (1 + 0.035 * std::fabs(std::sin(double(i) * 0.9)));
    }
    return h;
}

std::vector<V2> cloverLeaflet() {
    std::vector<V2> h = outlineHeart(0.8);
    for (V2& p : h) p.y = 1 - p.y; // notch at the far end, point at the stalk
    return h;
}

Rgb stemColour(Rgb base, double s) {
    // Across the stroke, brightness runs from 0.6 at the edges to 1.0 on the centre line. A
    // Gaussian highlight centred at s = -0.4 adds up to 0.18, giving about 1.15 there.
    return base * (0.6 + 0.4 * std::sqrt(std::max(0.0, 1 - s * s)) + 0.18 * std::exp(-std::pow((s + 0.4) / 0.3, 2)));
}

void drawStem(Image& im, const std::vector<V2>& path, double w0, double w1, Rgb col, double shadowK) {
    std::vector<StrokePt> pts;
    // Width runs linearly from w0 at the first point to w1 at the last. The path needs at least
    // two points; every caller here passes one from curvedPath with n ≥ 4.
    for (size_t i = 0; i < path.size(); ++i) pts.push_back({path[i], mixd(w0, w1, double(i) / (path.size() - 1))});
    if (shadowK > 0) shadowStroke(im, pts, {3, 4}, 3, shadowK);
    StrokeField f = strokeField(im, pts);
    paintStroke(im, f, [&](V2 p, double t, double s) {
        // The colour brightens by up to 15% along the stroke toward its end.
        return stemColour(mix(col, col * 1.15, t), s) * (0.93 + 0.14 * valueNoise(p.x / 3.0, p.y / 3.0, 55));
    });
}

// Returns n + 1 points. Each step turns by curl / n before advancing length / n, so the total turn
// is curl and the polyline's length is length.
std::vector<V2> curvedPath(V2 a, double ang, double length, double curl, int n = 10) {
    std::vector<V2> out {a};
    V2 p = a;
    for (int i = 1; i <= n; ++i) {
        ang += curl / n;
        p = p + dir(ang) * (length / n);
        out.push_back(p);
    }
    return out;
}

LeafLook greenLook(Rng& rng, double hue0, double hue1, double sat0, double sat1, double val0, double val1) {
    LeafLook lk;
    double h = rng.range(hue0, hue1), s = rng.range(sat0, sat1), v = rng.range(val0, val1);
    lk.base = hsv(h, s, v);
    // The tip colour stays close to the base: hue within ±0.025, saturation and value scaled by
    // small factors.
    lk.tip = hsv(h + rng.sym(0.025), s * rng.range(0.85, 1.1), v * rng.range(0.9, 1.15));
    lk.vein = mix(lk.base, rgb8(214, 236, 180), 0.55);
    // A fresh seed per leaf, so two leaves with similar colours still get different textures.
    lk.seed = uint32_t(rng.next());
    return lk;
}

enum class Kind { Dandelion, Plantain, Violet, Clover, Blade, Ramsons, Pinnate, Goosefoot, Stalk };

Kind pickKind(Rng& rng) {
    // Weights total 102. The loop walks the cumulative ranges: a draw of 20 passes Dandelion (20 ≥
    // 18), leaves 2, and lands on Plantain.
    static const std::pair<Kind, int> weights[] = {{Kind::Dandelion, 18}, {Kind::Plantain, 13},  {Kind::Violet, 11},
                                                   {Kind::Clover, 12},    {Kind::Blade, 10},     {Kind::Ramsons, 10},
                                                   {Kind::Pinnate, 11},   {Kind::Goosefoot, 11}, {Kind::Stalk, 6}};
    int total = 0;
    for (auto& w : weights) total += w.second;
    int r = rng.below(total);
    for (auto& w : weights) {
        if (r < w.second) return w.first;
        r -= w.second;
    }
    return Kind::Dandelion;
}

// Uses rng throughout; changing the number or order of its draws shifts every later random choice
// in the picture.
void drawGreen(Image& im, Rng& rng, Kind kind, V2 at, double ang, double depth) {
    const double sh = 0.38;
    const V2 so {4, 5};
    switch (kind) {
    case Kind::Dandelion: {
        LeafLook lk = greenLook(rng, 0.25, 0.3, 0.6, 0.78, 0.38, 0.6);
        // Many dandelions have a reddish midrib.
        lk.vein = mix(lk.base, rng.chance(0.4) ? rgb8(196, 96, 96) : rgb8(226, 214, 196), 0.7);
        lk.midrib = 2.2;
        lk.veins = 6;
        lk.veinSlope = 1.0;
        // Greens drawn later in drawWildGreens get larger depth values, so the top of the heap is
        // brighter.
        lk.brightness = depth;
        double L = rng.range(95, 160);
        drawLeaf(im, dandelionOutline(rng), {at, ang, L, L * 0.36, rng.sym(0.12)}, lk, sh, so);
        break;
    }
    case Kind::Plantain: {
        LeafLook lk = greenLook(rng, 0.2, 0.26, 0.5, 0.66, 0.42, 0.6);
        lk.venation = Venation::Parallel;
        lk.veins = 5;
        lk.veinStrength = 0.32;
        lk.midrib = 1.6;
        lk.brightness = depth;
        double L = rng.range(60, 100);
        // The leaf blade starts 0.45 L out along ang, the same length as its leafstalk.
        V2 base = at + dir(ang) * (L * 0.45);
        drawStem(im, curvedPath(at, ang, L * 0.45, rng.sym(0.3), 6), 3.2, 2.6, lk.base * 1.25 * depth, sh);
        drawLeaf(im, ovalOutline(0.02, 9), {base, ang, L, L * 0.62, rng.sym(0.08)}, lk, sh, so);
        break;
    }
    case Kind::Violet: {
        LeafLook lk = greenLook(rng, 0.29, 0.36, 0.55, 0.72, 0.32, 0.5);
        lk.venation = Venation::Palmate;
        lk.veins = 7;
        lk.gloss = 0.3;
        lk.brightness = depth;
        double L = rng.range(45, 75);
        V2 base = at + dir(ang) * (L * 0.6);
        drawStem(im, curvedPath(at, ang, L * 0.6, rng.sym(0.4), 6), 1.8, 1.5, lk.base * 1.3 * depth, sh);
        drawLeaf(im, crenateHeart(), {base, ang, L, L * 1.05, rng.sym(0.06)}, lk, sh, so);
        break;
    }
    case Kind::Clover: {
        LeafLook lk = greenLook(rng, 0.27, 0.33, 0.55, 0.7, 0.4, 0.58);
        lk.venation = Venation::Pinnate;
        lk.veins = 7;
        lk.veinSlope = 0.4;
        lk.veinStrength = 0.3;
        lk.chevron = rng.range(0.35, 0.7);
        lk.brightness = depth;
        double stalk = rng.range(25, 50), L = rng.range(17, 27);
        // The stalk's last segment sets the direction the three leaflets fan out from.
        auto path = curvedPath(at, ang, stalk, rng.sym(0.5), 8);
        drawStem(im, path, 1.6, 1.3, rgb8(150, 178, 110) * depth, sh);
        V2 hub = path.back();
        V2 dd = normalize(path.back() - path[path.size() - 2]);
        double a0 = std::atan2(dd.y, dd.x);
        auto leaflet = cloverLeaflet();
        for (double da : {-1.95, 0.0, 1.95}) {
            // Each leaflet gets a different seed, and spreads ±1.95 rad from the stalk's
            // direction.
            lk.seed += 3;
            drawLeaf(im, leaflet, {hub, a0 + da + rng.sym(0.15), L, L * 0.95, 0}, lk, sh * 0.8, {3, 4});
        }
        break;
    }
    case Kind::Blade: {
        LeafLook lk = greenLook(rng, 0.22, 0.3, 0.55, 0.75, 0.45, 0.66);
        lk.venation = Venation::Parallel;
        lk.veins = 4;
        lk.midrib = 0.8;
        lk.fold = 0.2;
        lk.brightness = depth;
        double L = rng.range(120, 210);
        drawLeaf(im, bladeOutline(rng.range(0.4, 0.8)), {at, ang, L, L * rng.range(0.05, 0.08), rng.sym(0.18)}, lk, sh,
                 so);
        break;
    }
    case Kind::Ramsons: {
        LeafLook lk = greenLook(rng, 0.3, 0.35, 0.6, 0.76, 0.45, 0.64);
        lk.venation = Venation::Parallel;
        lk.veins = 9;
        lk.veinStrength = 0.25;
        lk.gloss = 0.6;
        lk.fold = 0.14;
        lk.brightness = depth;
        double L = rng.range(100, 150);
        // Starts 30 units behind the leaf's base and runs 32 straight, so the stalk ends 2 units
        // under the leaf.
        drawStem(im, curvedPath(at - dir(ang) * 30.0, ang, 32, 0, 4), 2.4, 2.2, rgb8(168, 196, 140) * depth, sh);
        drawLeaf(im, broadBladeOutline(), {at, ang, L, L * rng.range(0.26, 0.34), rng.sym(0.12)}, lk, sh, so);
        break;
    }
    case Kind::Pinnate: {
        LeafLook lk = greenLook(rng, 0.3, 0.4, 0.4, 0.6, 0.32, 0.5);
        lk.venation = Venation::None;
        lk.midrib = 0.9;
        lk.veinStrength = 0.5;
        lk.brightness = depth;
        double L = rng.range(70, 120);
        double curl = rng.sym(0.6);
        auto path = curvedPath(at, ang, L, curl, 12);
        drawStem(im, path, 2.2, 1.0, lk.base * 1.2 * depth, sh);
        auto lance = outlineFromWidth(
            [](double v, int side) {
                double t = v * 4 + (side > 0 ? 0 : 0.5);
                t -= std::floor(t);
                // The sawtooth gives four stepped notches per edge, with width cut to between 0.75
                // and 1 of the envelope.
                return 0.5 * std::pow(std::sin(kPi * std::pow(v, 0.7)), 0.8) * (0.75 + 0.25 * t);
            },
            60);
        int pairs = 3 + rng.below(3);
        for (int i = 1; i <= pairs; ++i) {
            double f = double(i) / (pairs + 1);
            // Leaflet pairs sit at evenly spaced fractions that skip both ends. The index is
            // clamped so k + 1 stays inside the path. Example: with 3 pairs on a 13-point path, f
            // = 0.25 gives k = 3 and f = 0.75 gives k = 9.
            size_t k = std::min(path.size() - 2, size_t(f * (path.size() - 1)));
            V2 p = path[k];
            V2 d = normalize(path[k + 1] - path[k]);
            double a = std::atan2(d.y, d.x);
            // Leaflets shrink toward the tip: 0.38 L at f = 0.25, 0.26 L at f = 0.75.
            double ll = L * 0.4 * (1.1 - 0.6 * f);
            for (int side : {-1, 1}) {
                lk.seed += 5;
                drawLeaf(im, lance, {p, a + side * 0.9, ll, ll * 0.46, side * 0.06}, lk, sh * 0.6, {2, 3});
            }
        }
        V2 d = normalize(path.back() - path[path.size() - 2]);
        // A smaller terminal leaflet at the stalk's end, along its last segment.
        drawLeaf(im, lance, {path.back(), std::atan2(d.y, d.x), L * 0.28, L * 0.13, 0}, lk, sh * 0.6, {2, 3});
        break;
    }
    case Kind::Goosefoot: {
        LeafLook lk = greenLook(rng, 0.24, 0.3, 0.28, 0.42, 0.48, 0.62);
        lk.base = mix(lk.base, rgb8(200, 214, 196), 0.25); // mealy bloom near the stalk
        lk.veins = 5;
        lk.veinSlope = 0.8;
        lk.brightness = depth;
        double L = rng.range(50, 85);
        V2 base = at + dir(ang) * (L * 0.3);
        drawStem(im, curvedPath(at, ang, L * 0.3, rng.sym(0.3), 5), 2.0, 1.6, rgb8(170, 120, 120) * depth, sh);
        drawLeaf(im, goosefootOutline(), {base, ang, L, L * 0.78, rng.sym(0.08)}, lk, sh, so);
        break;
    }
    case Kind::Stalk: {
        Rgb c = rng.chance(0.5) ? rgb8(150, 84, 90) : rgb8(140, 170, 96);
        drawStem(im, curvedPath(at, ang, rng.range(70, 140), rng.sym(0.8), 14), rng.range(2.2, 3.4), 1.4, c * depth,
                 sh);
        break;
    }
    }
}

// Round flower head seen at an angle, with `petals` scalloped around its edge.
template<class Colour>
void drawFlowerHead(Image& im, V2 c, double R, double rot, double squash, int petals, double depthOfCut,
                    Colour&& colour) {
    // The local frame rotates by rot and divides the cross axis by squash, so an ellipse in the
    // image becomes a circle here.
    V2 ex = dir(rot), ey = perp(ex);
    auto local = [&](V2 p) {
        V2 r = p - c;
        return V2 {dot(r, ex), dot(r, ey) / squash};
    };
    auto edge = [&](double th) {
        // |cos(petals θ / 2)| has `petals` humps per turn. At each hump the edge reaches R;
        // between humps it drops to R(1 - depthOfCut). For example, 0.7 R for the violet.
        return R * (1 - depthOfCut * (1 - std::pow(std::fabs(std::cos(petals * th * 0.5)), 0.6)));
    };
    auto sdf = [&](V2 p) {
        V2 q = local(p);
        double r = len(q), th = std::atan2(q.y, q.x);
        // Scaled by squash and 0.9, because the local frame stretches distances along its second
        // axis.
        return (r - edge(th)) * squash * 0.9;
    };
    Box box = circleBox(im, c, R + 3);
    shadow(im, box, sdf, {3, 4}, 3, 0.35);
    fill(im, box, sdf, [&](V2 p, double d) {
        V2 q = local(p);
        double r = len(q), th = std::atan2(q.y, q.x);
        // t is r / R: 0 at the centre and 1 at a petal's full radius.
        return colour(p, r / R, th, d);
    });
}

void drawDandelionFlower(Image& im, Rng& rng, V2 c, double R) {
    auto lance =
        outlineFromWidth([](double v, int) { return 0.5 * std::pow(std::sin(kPi * std::pow(v, 0.6)), 0.8); }, 24);
    LeafLook bract;
    bract.base = rgb8(70, 116, 48);
    bract.tip = rgb8(96, 140, 60);
    bract.venation = Venation::None;
    // Ten bracts at 0.63 rad steps, roughly one turn, each 1.05–1.25 R long so their tips show
    // past the head. They are drawn first, so the head covers their bases.
    for (int i = 0; i < 10; ++i)
        drawLeaf(im, lance, {c, i * 0.63 + rng.sym(0.2), R * rng.range(1.05, 1.25), R * 0.22, rng.sym(0.1)}, bract,
                 0.25);
    double rot = rng.range(0, 6.3), squash = rng.range(0.75, 1.0);
    uint32_t seed = uint32_t(rng.next());
    drawFlowerHead(im, c, R, rot, squash, 34, 0.12, [&](V2 p, double t, double th, double d) {
        Rgb col = mix(rgb8(232, 150, 18), rgb8(255, 214, 40), smoothstep(0.0, 0.75, t));
        // Rings of strap-shaped florets: fine radial lines that shift per ring.
        double ring = t < 0.45 ? 23 : (t < 0.75 ? 29 : 34);
        double lines = std::pow(std::fabs(std::cos(th * ring * 0.5 + std::floor(t * 3.3) * 0.7)), 0.4);
        double k = 0.78 + 0.24 * lines;
        k *= 1 - 0.25 * smoothstep(0.3, 0.0, t);
        k *= 0.93 + 0.14 * valueNoise(p.x / 2.0, p.y / 2.0, seed);
        k *= 1 - 0.12 * smoothstep(-2.0, 0.0, d);
        return col * k;
    });
}

void drawStarFlower(Image& im, Rng& rng, V2 c, double R) {
    double rot = rng.range(0, 6.3);
    // Ten narrow lobes: five petals, each split almost to the base.
    drawFlowerHead(im, c, R, rot, rng.range(0.8, 1.0), 10, 0.55, [&](V2, double t, double, double) {
        Rgb col = mix(rgb8(236, 240, 224), rgb8(255, 255, 252), smoothstep(0.2, 0.8, t));
        col = mix(col, rgb8(196, 210, 120), smoothstep(0.28, 0.12, t));
        return col;
    });
}

void drawVioletFlower(Image& im, Rng& rng, V2 c, double R) {
    double rot = rng.range(-0.5, 0.5) - kPi / 2;
    drawFlowerHead(im, c, R, rot, rng.range(0.8, 0.95), 5, 0.3, [&](V2, double t, double th, double d) {
        Rgb col = mix(rgb8(118, 60, 176), rgb8(150, 92, 210), smoothstep(0.3, 1.0, t));
        col = mix(col, rgb8(250, 250, 246), smoothstep(0.32, 0.12, t));
        col = mix(col, rgb8(240, 208, 60), smoothstep(0.1, 0.03, t));
        // Dark nectar guides radiating from the throat.
        double guide = std::pow(std::fabs(std::cos(th * 6)), 12) * smoothstep(0.1, 0.25, t) * smoothstep(0.6, 0.3, t);
        col = mix(col, rgb8(60, 20, 90), guide * 0.6);
        return col * (1 - 0.15 * smoothstep(-2.0, 0.0, d));
    });
}

} // namespace

Image drawWildGreens(int width) {
    // width sets the output's pixel size; the drawing itself stays in W by H units.
    Image im = Image::canvas(W, H, width);
    basket(im);
    // Fixed seed: the same picture is produced every run.
    Rng rng(314159);

    const int count = 230;
    // int(193.2) = 193, so the flowers are painted after greens 0 to 193, and the last 36 greens
    // may cover them.
    int flowersAt = int(count * 0.84);
    for (int i = 0; i < count; ++i) {
        double x = rng.range(-40, W + 40);
        // Greens may start anywhere from above the canvas to just below the rim at their own x.
        double y = rng.range(-40, rimY(x) + 5);
        // Runs from 0.8 for the first green to about 1.12 for the last.
        double depth = 0.8 + 0.32 * double(i) / count;
        drawGreen(im, rng, pickKind(rng), {x, y}, rng.range(0, 2 * kPi), depth);
        if (i == flowersAt) {
            for (int k = 0; k < 6; ++k) {
                double fx = rng.range(40, W - 40);
                // Flower centres stay at least 30 units above the rim, so the heads sit on the
                // heap.
                drawDandelionFlower(im, rng, {fx, rng.range(30, rimY(fx) - 30)}, rng.range(16, 24));
            }
            for (int k = 0; k < 9; ++k) {
                double fx = rng.range(20, W - 20);
                drawStarFlower(im, rng, {fx, rng.range(20, rimY(fx) - 10)}, rng.range(6, 9));
            }
            for (int k = 0; k < 5; ++k) {
                double fx = rng.range(30, W - 30);
                drawVioletFlower(im, rng, {fx, rng.range(20, rimY(fx) - 20)}, rng.range(9, 13));
            }
        }
    }
    // A few greens spilling over the rim and hanging down the basket's side.
    for (int i = 0; i < 9; ++i) {
        // Spread about every 56 units from x ≈ 20 to 468. They are drawn after everything else, so
        // they lie over the rim, with kinds cycling dandelion, blade, plantain.
        double x = 20 + i * 56 + rng.sym(15);
        Kind k = i % 3 == 0 ? Kind::Dandelion : (i % 3 == 1 ? Kind::Blade : Kind::Plantain);
        drawGreen(im, rng, k, {x, rimY(x) - rng.range(10, 25)}, kPi / 2 + rng.sym(0.6), 1.05);
    }
    return im;
}

} // namespace pg
