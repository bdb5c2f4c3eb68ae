// 未成熟梨: green pears hanging from an orchard branch. Deliberately not square.
#include "paint.hpp"

namespace pg {

namespace {

// Drawing size in units: 640 x 480 gives the 4:3 frame, and Image::canvas scales it to the
// requested pixel width.
constexpr int W = 640, H = 480; // drawing units

// Paints the whole background before any fruit or branch. It lays a per-pixel sky-to-meadow
// gradient with noise foliage, sun patches and grain, then out-of-focus discs, boughs with leaves,
// grass blades and flowers on top.
void orchard(Image& im) {
    for (int py = 0; py < im.h; ++py)
        for (int px = 0; px < im.w; ++px) {
            // Laid out with pixel corners on whole units.
            V2 q = im.centre(px, py) - V2 {0.5, 0.5};
            double x = q.x, y = q.y;
            double t = y / double(H - 1);
            Rgb c = mix(rgb8(192, 212, 228), rgb8(178, 202, 150), smoothstep(0.0, 1.0, t));
            // Blurred tree crowns behind, thicker toward the ground.
            double mask = smoothstep(0.45, 0.64, fbm(x / 95.0, y / 80.0, 401, 5)) * (0.55 + 0.45 * t);
            Rgb foliage = mix(rgb8(64, 104, 54), rgb8(138, 166, 84), fbm(x / 26.0, y / 26.0, 402, 3));
            c = mix(c, foliage, mask * 0.8);
            double sun = smoothstep(0.6, 0.8, fbm(x / 30.0, y / 30.0, 403, 3));
            c = mix(c, rgb8(244, 240, 196), sun * 0.35);
            // valueNoise is in [0, 1], so this grain scales each pixel by 0.97 to 1.03.
            c = c * (0.97 + 0.06 * valueNoise(x / 2.6, y / 2.6, 404));
            im.at(px, py) = c;
        }

    // One generator feeds the discs, bough leaves, grass and flowers in that order. Adding or
    // removing any draw shifts every later random value and changes the picture.
    Rng rng(41);
    const Rgb tints[] = {rgb8(255, 252, 220), rgb8(232, 246, 200), rgb8(255, 255, 255), rgb8(200, 226, 150)};
    for (int i = 0; i < 44; ++i) {
        V2 c {rng.range(0, W), rng.range(0, H)};
        double r = rng.range(6, 28);
        Rgb col = tints[rng.below(4)];
        double op = rng.range(0.1, 0.3);
        // The disc shade brightens toward the rim: smoothstep(-5, 0, d) is 0 deeper than 5 units
        // inside and 1 at the edge, giving col * 1.08 there.
        fill(
            im, circleBox(im, c, r + 4), [&](V2 p) { return circleSdf(p, c, r); },
            [&](V2, double d) { return col * (1 + 0.08 * smoothstep(-5, 0, d)); }, op, 2.5);
    }

    // Out-of-focus boughs of the next trees, so no part of the sky is empty.
    const std::vector<std::vector<V2>> boughs = {
        catmullRom({{-30, 262}, {60, 236}, {150, 246}, {250, 226}}, 14),
        catmullRom({{670, 196}, {600, 216}, {540, 206}, {470, 226}}, 14),
        catmullRom({{180, -10}, {200, 20}, {250, 38}}, 14),
    };
    for (const auto& bough : boughs) {
        std::vector<StrokePt> pts;
        // Half-width tapers from 7 to 3 units along the bough. The division needs at least two
        // points.
        for (size_t i = 0; i < bough.size(); ++i) pts.push_back({bough[i], mixd(7, 3, double(i) / (bough.size() - 1))});
        // The pad of 6 units leaves room for the 4-unit soft edge used below.
        StrokeField f = strokeField(im, pts, {}, 6);
        paintStroke(
            im, f,
            [](V2, double, double s) { return rgb8(104, 94, 78) * (0.8 + 0.2 * std::sqrt(std::max(0.0, 1 - s * s))); },
            0.55, 4);
        // The width peaks near v = 0.38, where sqrt(v) * (1 - v)^0.8 is about 0.42. Dividing by
        // 0.42 makes the peak half-width about 0.5 in u.
        auto oval =
            outlineFromWidth([](double v, int) { return 0.5 * std::sqrt(v) * std::pow(1 - v, 0.8) / 0.42; }, 30);
        for (int k = 0; k < 9; ++k) {
            V2 node = bough[size_t(rng.below(int(bough.size())))];
            double len0 = rng.range(45, 80);
            // Leaves face any direction from a random bough point, with a width of half the length
            // and no bend.
            LeafFrame fr({node, rng.range(0, 2 * kPi), len0, len0 * 0.5, 0});
            std::vector<V2> w;
            for (V2 q : oval) w.push_back(fr.toWorld(q));
            // Bough leaves are flat, blurred fills of the outline mapped to world space, not full
            // drawLeaf leaves.
            Polygon poly(w);
            Rgb col = hsv(rng.range(0.22, 0.3), rng.range(0.4, 0.6), rng.range(0.38, 0.58));
            fill(
                im, poly.box(im, 6), [&](V2 p) { return poly.sdf(p); },
                [&](V2 p, double) { return col * (0.9 + 0.2 * valueNoise(p.x / 12.0, p.y / 12.0, 405)); },
                rng.range(0.45, 0.65), 4.5);
        }
    }

    // Meadow grass, out of focus, along the bottom edge.
    for (int i = 0; i < 170; ++i) {
        // Roots sit 6 units below the bottom edge, so blade bases never show.
        V2 root {rng.range(-10, W + 10), H + 6.0};
        // Height is the product of two draws, so it lies in 10 to 110 and leans toward shorter
        // blades.
        double h = rng.range(20, 110) * rng.range(0.5, 1.0), lean = rng.sym(0.6);
        // The middle control point leans only 0.3 as far as the tip, so blades curve more toward
        // the top.
        std::vector<V2> c {root, root + V2 {lean * h * 0.3, -h * 0.5}, root + V2 {lean * h, -h}};
        std::vector<StrokePt> blade;
        auto pts = catmullRom(c, 8);
        for (size_t k = 0; k < pts.size(); ++k) blade.push_back({pts[k], mixd(2.6, 0.6, double(k) / (pts.size() - 1))});
        Rgb col = hsv(rng.range(0.2, 0.3), rng.range(0.4, 0.6), rng.range(0.45, 0.75));
        StrokeField f = strokeField(im, blade);
        // Blades brighten from 0.8 at the root (t = 0) to 1.1 at the tip.
        auto shade = [&](V2, double t, double) { return col * (0.8 + 0.3 * t); };
        paintStroke(im, f, shade, rng.range(0.35, 0.6));
    }
    // Daisies and buttercups in the grass.
    for (int i = 0; i < 30; ++i) {
        // Flowers stay within the bottom 60 units, among the grass.
        V2 c {rng.range(0, W), rng.range(H - 60, H - 5)};
        double r = rng.range(2, 4.5);
        Rgb col = rng.chance(0.6) ? rgb8(252, 252, 240) : rgb8(250, 220, 70);
        fill(
            im, circleBox(im, c, r + 3), [&](V2 p) { return circleSdf(p, c, r); },
            [&](V2 p, double) { return mix(col, rgb8(230, 190, 40), smoothstep(r * 0.5, 0.0, len(p - c))); }, 0.85,
            1.5);
    }
}

// Bark shading shared by the branch and the fruit spurs.
Rgb bark(double along, double s, uint32_t seed) {
    // `along` is a distance in units (t times stroke length) and s runs across the stroke from -1
    // to 1. Texture density therefore does not stretch with stroke length.
    Rgb c = mix(rgb8(86, 62, 44), rgb8(126, 96, 66), fbm(along / 14.0, s * 2.5, seed, 4));
    // Fissures run along the wood: ridged noise stretched lengthwise.
    double ridge = 1 - std::fabs(2 * fbm(along / 26.0, (s + 1) * 2.6, seed + 1, 3) - 1);
    double crack = smoothstep(0.82, 0.96, ridge);
    double lichen = smoothstep(0.66, 0.8, fbm(along / 18.0, s * 1.8, seed + 2, 3));
    c = mix(c, rgb8(150, 158, 118), lichen * 0.6);
    // Round-limb shading: 1 on the centreline, 0.5 at the edges, plus a highlight of up to 0.22
    // centred at s = -0.5. Cracks then darken by up to 38%.
    double k = 0.5 + 0.5 * std::sqrt(std::max(0.0, 1 - s * s));
    k += 0.22 * std::exp(-std::pow((s + 0.5) / 0.25, 2));
    k *= 1 - 0.38 * crack;
    return c * k;
}

void drawBark(Image& im, const std::vector<StrokePt>& pts, uint32_t seed, double shadowK) {
    // The shadow is painted first so the bark covers its own shadow.
    shadowStroke(im, pts, {8, 9}, 7, shadowK);
    StrokeField f = strokeField(im, pts);
    double L = f.length;
    paintStroke(im, f, [&](V2, double t, double s) { return bark(t * L, s, seed); });
}

// Picks the path point with the closest x only, ignoring y. The path must be non-empty, and ties
// keep the earlier point.
V2 nearestAtX(const std::vector<V2>& path, double x) {
    V2 best = path[0];
    for (V2 p : path)
        if (std::fabs(p.x - x) < std::fabs(best.x - x)) best = p;
    return best;
}

// Image y points down, so up() at lean 0 is (0, -1). c1 is the centre of the lower, larger circle
// and the neck circle sits gap() above it. For R1 = 50: R2 = 28, gap = 54, fillet 25.2.
struct Pear {
    V2 c1;
    double R1, lean;
    Rgb dark, light;
    uint32_t seed;

    V2 up() const { return dir(-kPi / 2 + lean); }
    double R2() const { return R1 * 0.56; }
    double gap() const { return R1 * 1.08; }
    V2 c2() const { return c1 + up() * gap(); }
    // The stalk point sits 2 units inside the neck circle so the stalk join is hidden.
    V2 top() const { return c2() + up() * (R2() - 2); }
    // Two circles fused with a fillet give the waist of a pear.
    double blobSdf(double across, double axial) const {
        return smin(len(V2 {across, axial}) - R1, len(V2 {across, axial - gap()}) - R2(), R2() * 0.9);
    }
};

// The fruit is lit as a solid of revolution, so the silhouette's half-width
// along the axis is tabulated once and both outline and normals come from it.
struct PearProfile {
    // Axial range from the bottom of the lower circle to the top of the upper one. rho holds the
    // half-width at 241 evenly spaced samples.
    double a0, a1;
    std::vector<double> rho;
    explicit PearProfile(const Pear& pr) {
        a0 = -pr.R1;
        a1 = pr.gap() + pr.R2();
        const int n = 240;
        for (int i = 0; i <= n; ++i) {
            double a = mixd(a0, a1, double(i) / n);
            // Samples where the axis itself lies outside the blob get zero width, which pins the
            // ends.
            if (pr.blobSdf(0, a) >= 0) {
                rho.push_back(0);
                continue;
            }
            // Bisection for the edge across the axis. At 1.3 * R1 the point is outside, since smin
            // can subtract at most k/4, about 0.13 * R1. Forty halvings leave lo, the last inside
            // point, accurate to far below a pixel.
            double lo = 0, hi = pr.R1 * 1.3;
            for (int k = 0; k < 40; ++k) {
                double mid = (lo + hi) / 2;
                (pr.blobSdf(mid, a) < 0 ? lo : hi) = mid;
            }
            rho.push_back(lo);
        }
    }
    double at(double a) const {
        // Maps a to a fractional sample index, clamped to the ends. For example, a at the midpoint
        // of a0..a1 gives f = 120.
        double f = clampd((a - a0) / (a1 - a0), 0, 1) * double(rho.size() - 1);
        // Capping at size - 2 keeps i + 1 valid when a reaches a1.
        size_t i = std::min(rho.size() - 2, size_t(f));
        return mixd(rho[i], rho[i + 1], f - double(i));
    }
    // Central difference over plus or minus 0.75 units; used to tilt the normal where the width
    // changes.
    double slope(double a) const { return (at(a + 0.75) - at(a - 0.75)) / 1.5; }
};

void drawPear(Image& im, const Pear& pr) {
    PearProfile prof(pr);
    V2 up = pr.up(), across = perp(up);
    std::vector<V2> outline;
    size_t n = prof.rho.size();
    // The outline goes up one side, then back down the other. The reverse loop visits n - 2 down
    // to 1, skipping the zero-width end samples already placed.
    for (size_t i = 0; i < n; ++i)
        outline.push_back(pr.c1 + up * mixd(prof.a0, prof.a1, double(i) / (n - 1)) + across * prof.rho[i]);
    for (size_t i = n - 1; i-- > 1;)
        outline.push_back(pr.c1 + up * mixd(prof.a0, prof.a1, double(i) / (n - 1)) - across * prof.rho[i]);
    Polygon poly(outline);
    Box box = poly.box(im, 2);
    auto sdf = [&](V2 p) { return poly.sdf(p); };
    shadow(im, box, sdf, {12, 14}, 14, 0.35);

    // The light is normalised from (-0.5, -0.6, 0.62): up and to the left, toward the viewer. h is
    // the half vector between the light and a view along +z, used for the highlight.
    const double ll = std::sqrt(0.5 * 0.5 + 0.6 * 0.6 + 0.62 * 0.62);
    const double lx = -0.5 / ll, ly = -0.6 / ll, lz = 0.62 / ll;
    const double hl = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
    const double hx = lx / hl, hy = ly / hl, hz = (lz + 1) / hl;
    V2 top = pr.top(), bottom = pr.c1 - up * (pr.R1 - 3);
    auto shade = [&](V2 p, double) {
        V2 r = p - pr.c1;
        double la = dot(r, across), lu = dot(r, up);
        // rho is kept at least 0.5 so the division below cannot blow up near the tips.
        double rho = std::max(0.5, prof.at(lu));
        double xn = clampd(la / rho, -1, 1);
        // Treats each cross-section as a circle of radius rho, so z is the depth out of the
        // picture.
        double z = std::sqrt(1 - xn * xn) * rho;
        // The normal of a surface of revolution, scaled by rho: the across part la, the axial tilt
        // -rho * rho', and depth z.
        V2 n2 = across * la + up * (-rho * prof.slope(lu));
        double nl = std::sqrt(dot(n2, n2) + z * z);
        double nx = n2.x / nl, ny = n2.y / nl, nz = z / nl;
        double diff = std::max(0.0, nx * lx + ny * ly + nz * lz);

        Rgb c = mix(pr.dark, pr.light, clamp01(0.15 + 0.9 * diff));
        c = mix(c, rgb8(206, 206, 92), 0.3 * smoothstep(0.45, 0.75, fbm(la / 30.0, lu / 30.0, pr.seed, 4)));
        c = c * (0.95 + 0.1 * valueNoise(la / 3.0, lu / 22.0, pr.seed + 1));
        // Positive ny faces down the image, so lower skin picks up green bounce light.
        c = c + rgb8(16, 24, 6) * std::max(0.0, ny); // light bounced up from the grass

        // Lenticels: tiny pale dots, fewer where the skin turns away from us.
        double dots = 0;
        bool darkDot = false;
        // Lenticels come from 7-unit cells. The 3 x 3 neighbourhood is searched because a dot of
        // radius up to 1.35 can spill from its cell into the next one.
        int ci = int(std::floor(la / 7.0)), cj = int(std::floor(lu / 7.0));
        for (int j = cj - 1; j <= cj + 1; ++j)
            for (int i = ci - 1; i <= ci + 1; ++i) {
                uint32_t h = hash2(i, j, pr.seed + 7);
                // Hash bytes give the dot offset within its cell, radius 0.55 to 1.35, and one dot
                // in eight is dark (bits 24 to 26 all zero).
                V2 centre {(i + (h & 255) / 255.0) * 7.0, (j + ((h >> 8) & 255) / 255.0) * 7.0};
                double rad = 0.55 + 0.8 * ((h >> 16) & 255) / 255.0;
                // Distance is converted to pixels, so each dot has a one-pixel anti-aliased edge
                // at any scale.
                double cov = clamp01(0.5 - (len(V2 {la, lu} - centre) - rad) * im.scale);
                if (cov > dots) {
                    dots = cov;
                    darkDot = ((h >> 24) & 7) == 0;
                }
            }
        // Dots fade out where nz is below 0.7 and vanish below 0.25, toward the silhouette.
        c = mix(c, darkDot ? rgb8(88, 92, 40) : rgb8(222, 226, 160), dots * 0.7 * smoothstep(0.25, 0.7, nz));

        // Russet round the stalk and the dried calyx at the bottom.
        double dt = len(p - top) / pr.R2();
        c = mix(c, rgb8(142, 124, 62),
                smoothstep(0.5, 0.12, dt) * (0.45 + 0.4 * fbm(p.x / 4.0, p.y / 4.0, pr.seed + 3, 2)));
        // Calyx: full darkening within 2.5 units of the bottom, fading out by 6.
        c = mix(c, rgb8(70, 56, 32), smoothstep(6.0, 2.5, len(p - bottom)) * 0.85);

        double shine = std::max(0.0, nx * hx + ny * hy + nz * hz);
        // Two highlight lobes: a tight one (power 36) and a broad faint one (power 6).
        return c + grey(1.0) * (0.32 * std::pow(shine, 36) + 0.07 * std::pow(shine, 6));
    };
    fill(im, box, sdf, shade);
}

std::vector<V2> outlinePearLeaf() {
    return outlineFromWidth(
        [](double v, int side) {
            // Same envelope as the bough oval. A sawtooth with 26 teeth along v, offset by 0.3
            // between sides, cuts up to 4% into the width; it is faded in between v = 0.05 and 0.2
            // so the base stays smooth.
            double env = std::sqrt(v) * std::pow(1 - v, 0.8) / 0.42;
            double saw = v * 26 + side * 0.3;
            saw -= std::floor(saw);
            return 0.5 * env * (1 - 0.04 * saw * smoothstep(0.05, 0.2, v));
        },
        140);
}

void drawPearLeaf(Image& im, V2 node, double angle, double length, uint32_t seed) {
    Rng rng(seed);
    V2 ad = dir(angle);
    // The stalk takes the first 14% of the length, and the blade starts where it ends.
    V2 base = node + ad * (length * 0.14);
    // Its middle point is pushed 1.5 units sideways to bend the stalk slightly.
    std::vector<StrokePt> stalk {{node, 2.2}, {lerp(node, base, 0.5) + perp(ad) * 1.5, 1.9}, {base, 1.6}};
    StrokeField f = strokeField(im, stalk);
    paintStroke(im, f, [](V2, double, double s) {
        return rgb8(96, 110, 48) * (0.7 + 0.3 * std::sqrt(std::max(0.0, 1 - s * s)));
    });

    LeafLook lk;
    double hue = rng.range(0.24, 0.3);
    lk.base = hsv(hue, rng.range(0.55, 0.7), rng.range(0.36, 0.52));
    lk.tip = hsv(hue - 0.03, rng.range(0.55, 0.7), rng.range(0.45, 0.6));
    lk.vein = mix(lk.base, rgb8(200, 226, 150), 0.6);
    lk.veins = 8;
    lk.veinSlope = 0.7;
    lk.gloss = 0.55;
    lk.fold = 0.12;
    lk.seed = seed;
    // The blade is 0.52 of its length wide, with a random bend of up to 0.12 lengths.
    LeafPlace pl {base, angle, length, length * 0.52, rng.sym(0.12)};
    drawLeaf(im, outlinePearLeaf(), pl, lk, 0.3, {6, 7});
}

} // namespace

// Layering follows draw order: background, leaves behind, shoot, main limb, leaves in front, then
// each pear with its spur and stalk, and last two leaves over the fruit.
Image drawUnripePears(int width) {
    Image im = Image::canvas(W, H, width);
    orchard(im);
    Rng rng(77);

    // The branch runs across the top and overshoots both edges (-20 to 660) so it leaves the
    // frame.
    std::vector<V2> branch = catmullRom({{-20, 74}, {120, 104}, {260, 92}, {380, 70}, {520, 58}, {660, 86}}, 18);
    std::vector<StrokePt> limb;
    for (size_t i = 0; i < branch.size(); ++i)
        limb.push_back({branch[i], mixd(16, 9, double(i) / (branch.size() - 1))});
    // A side shoot going up and right.
    std::vector<V2> shoot = catmullRom({{430, 68}, {470, 40}, {520, 22}, {600, -10}}, 12);
    std::vector<StrokePt> shootS;
    for (size_t i = 0; i < shoot.size(); ++i) shootS.push_back({shoot[i], mixd(7, 4, double(i) / (shoot.size() - 1))});

    // Pears are drawn in this order, so later ones overlap earlier ones. The largest, R1 = 86, is
    // drawn last.
    const Pear pears[] = {
        {{446, 252}, 50, 0.2, rgb8(66, 110, 34), rgb8(150, 184, 70), 601},
        {{150, 318}, 64, 0.16, rgb8(102, 140, 38), rgb8(206, 214, 96), 602},
        {{528, 338}, 68, -0.22, rgb8(78, 128, 38), rgb8(176, 204, 82), 603},
        {{318, 340}, 86, -0.08, rgb8(86, 134, 40), rgb8(188, 210, 88), 604},
    };

    struct LeafSpot {
        V2 node;
        double angle, length;
        uint32_t seed;
    };
    std::vector<LeafSpot> behind, front;
    for (int i = 0; i < 16; ++i) {
        // Skips 10 points at each end of the branch. The branch must have more than 20 points.
        V2 node = branch[size_t(rng.below(int(branch.size()) - 20) + 10)];
        // Image y points down, so pi/2 hangs a leaf downward; 70% hang, the rest point up.
        double a = rng.chance(0.7) ? kPi / 2 + rng.sym(1.2) : -kPi / 2 + rng.sym(0.9);
        (i % 2 ? front : behind).push_back({node, a, rng.range(72, 118), 700 + uint32_t(i)});
    }
    for (int i = 0; i < 5; ++i) {
        // Five upward leaves are spaced about 55 units apart from x = 20, on the part of the
        // branch that has no shoot.
        V2 node = nearestAtX(branch, 20 + i * 55 + rng.sym(15));
        behind.push_back({node, -kPi / 2 + rng.sym(0.9), rng.range(66, 100), 740 + uint32_t(i)});
    }
    for (int i = 0; i < 5; ++i) {
        V2 node = shoot[size_t(rng.below(int(shoot.size())))];
        behind.push_back({node, -kPi / 2 + rng.sym(1.4), rng.range(60, 95), 730 + uint32_t(i)});
    }

    for (const LeafSpot& l : behind) drawPearLeaf(im, l.node, l.angle, l.length, l.seed);
    drawBark(im, shootS, 502, 0.25);
    drawBark(im, limb, 501, 0.3);
    for (const LeafSpot& l : front) drawPearLeaf(im, l.node, l.angle, l.length, l.seed);

    for (const Pear& p : pears) {
        // Fruit spur on the branch, then the stalk down to the pear.
        V2 onBranch = nearestAtX(branch, p.top().x + 10 * std::sin(p.seed * 1.3));
        V2 spurTip = onBranch + V2 {std::sin(p.seed * 2.1) * 8, 22};
        // The spur hangs 22 units below the branch and is drawn before the pear, so the fruit
        // covers nothing of it that matters and the stalk is painted last over both.
        drawBark(im, {{onBranch, 7}, {lerp(onBranch, spurTip, 0.5), 5.5}, {spurTip, 4.2}}, p.seed, 0.2);
        drawPear(im, p);
        V2 top = p.top();
        // The midpoint is pushed 7 units sideways so the stalk curves.
        V2 mid = lerp(top, spurTip, 0.5) + perp(normalize(spurTip - top)) * 7.0;
        // The stalk starts 3 units inside the pear top, so its end is hidden in the fruit.
        std::vector<V2> c = catmullRom({top + p.up() * -3.0, top + p.up() * 8.0, mid, spurTip}, 8);
        std::vector<StrokePt> stalk;
        for (size_t i = 0; i < c.size(); ++i) {
            double f = double(i) / (c.size() - 1);
            // Half-width is 4.6 at the pear, easing to 2.6 over the first 30% of the stalk.
            stalk.push_back({c[i], mixd(4.6, 2.6, smoothstep(0.0, 0.3, f))});
        }
        shadowStroke(im, stalk, {5, 6}, 3, 0.3);
        StrokeField f = strokeField(im, stalk);
        paintStroke(im, f, [&](V2 q, double t, double s) {
            // t is 0 at the pear end, so the stalk goes from green at the fruit to brown at the
            // spur.
            Rgb col = mix(rgb8(120, 130, 52), rgb8(112, 86, 52), smoothstep(0.2, 0.9, t));
            double k =
                0.55 + 0.45 * std::sqrt(std::max(0.0, 1 - s * s)) + 0.2 * std::exp(-std::pow((s + 0.4) / 0.3, 2));
            return col * (k * (0.92 + 0.16 * valueNoise(q.x / 2.0, q.y / 2.0, p.seed)));
        });
    }

    // Two leaves in front of the fruit for depth.
    drawPearLeaf(im, nearestAtX(branch, 250), 1.25, 96, 790);
    drawPearLeaf(im, nearestAtX(branch, 585), 1.95, 88, 791);
    return im;
}

} // namespace pg
