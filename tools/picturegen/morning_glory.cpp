// 牽牛花: morning glories climbing a bamboo trellis against a summer sky.
#include "paint.hpp"

namespace pg {

namespace {

// Scene coordinates span W by H units whatever the output width. Image::canvas maps them to
// pixels, so every position, radius and width below is in these units.
constexpr int W = 512, H = 512; // drawing units

void sky(Image& im) {
    // Builds the background pixel by pixel, then scatters soft light discs over it. t runs from 0
    // on the top row to 1 on the bottom. The gradient goes from top to mid over the first 55% and
    // from mid to low after that. For example, t = 0.5 gives mix(top, mid, 0.909).
    for (int py = 0; py < im.h; ++py)
        for (int px = 0; px < im.w; ++px) {
            // Laid out with pixel corners on whole units.
            V2 q = im.centre(px, py) - V2 {0.5, 0.5};
            double x = q.x, y = q.y;
            double t = y / double(H - 1);
            Rgb top = rgb8(128, 178, 232), mid = rgb8(192, 220, 238), low = rgb8(160, 200, 160);
            Rgb c = t < 0.55 ? mix(top, mid, t / 0.55) : mix(mid, low, (t - 0.55) / 0.45);
            // Clouds are the upper band of an fbm field, stretched twice as wide as tall. They
            // fade toward the bottom: the factor 1 - 0.75t leaves a quarter of their strength at t
            // = 1.
            double cloud = smoothstep(0.5, 0.78, fbm(x / 150.0, y / 75.0, 101, 5)) * (1 - 0.75 * t);
            c = mix(c, rgb8(250, 251, 253), cloud * 0.8);
            // Out-of-focus garden toward the bottom.
            double g = smoothstep(0.42, 0.7, fbm(x / 55.0, y / 45.0, 102, 4)) * smoothstep(0.35, 1.0, t);
            Rgb foliage = mix(rgb8(80, 136, 76), rgb8(150, 186, 104), fbm(x / 18.0, y / 18.0, 103, 3));
            c = mix(c, foliage, g * 0.7);
            // Fine multiplicative grain at about a 2.7-unit scale, applied after every colour
            // layer.
            c = c * (0.97 + 0.06 * valueNoise(x / 2.7, y / 2.7, 104));
            im.at(px, py) = c;
        }

    // The fixed seed 7 puts the 34 light discs in the same places on every run. Each disc picks a
    // position, a radius of 7–30, one of four tints and an opacity of 0.1–0.28.
    Rng rng(7);
    const Rgb tints[] = {rgb8(255, 255, 255), rgb8(255, 246, 200), rgb8(255, 222, 236), rgb8(220, 248, 210)};
    for (int i = 0; i < 34; ++i) {
        V2 c {rng.range(0, W), rng.range(0, H)};
        double r = rng.range(7, 30);
        Rgb col = tints[rng.below(4)];
        double op = rng.range(0.1, 0.28);
        // circleBox pads the radius by 4 to leave room for the soft edge. The shade brightens by
        // up to 8% over the last 5 units inside the rim (d from -5 to 0).
        fill(
            im, circleBox(im, c, r + 4), [&](V2 p) { return circleSdf(p, c, r); },
            [&](V2, double d) { return col * (1 + 0.08 * smoothstep(-5, 0, d)); }, op, 2.5);
    }
}

// A straight pole from a to b with half-width hw. nodeGap and nodePhase place its joints along it
// in units, and seed varies its grain.
struct Pole {
    V2 a, b;
    double hw;
    double nodeGap, nodePhase;
    uint32_t seed;
};

std::vector<StrokePt> poleStroke(const Pole& p) {
    std::vector<StrokePt> s;
    for (int i = 0; i <= 8; ++i) s.push_back({lerp(p.a, p.b, i / 8.0), p.hw});
    return s;
}

// The shadow goes down first, offset by (6, 5), so the pole paints over its own shadow.
void drawPole(Image& im, const Pole& pole) {
    auto pts = poleStroke(pole);
    shadowStroke(im, pts, {6, 5}, 5, 0.25);
    StrokeField f = strokeField(im, pts);
    double L = f.length;
    paintStroke(im, f, [&](V2, double t, double s) {
        // t is normalised by the stroke length, so along is the distance from a in units.
        double along = t * L;
        Rgb c = mix(rgb8(206, 186, 128), rgb8(164, 160, 96), fbm(along / 45.0, s * 1.5, pole.seed, 3));
        // s is the signed position across the stroke (-1..1). The sqrt term rounds the pole like a
        // cylinder, and the Gaussian adds a highlight stripe at s = -0.35.
        double k = 0.5 + 0.5 * std::sqrt(std::max(0.0, 1 - s * s));
        k += 0.22 * std::exp(-std::pow((s + 0.35) / 0.2, 2));
        k *= 0.95 + 0.1 * valueNoise(along / 22.0, s * 7, pole.seed + 1);
        // dn is the distance to the nearest joint. Example: with gap 110 and phase 40, along 70
        // gives ph = 1 and dn = 0, so k drops by 40%. At along 73.5, dn = 3.5, and the last line
        // adds a 10% ridge just past the joint.
        double ph = (along + pole.nodePhase) / pole.nodeGap;
        double dn = std::fabs(ph - std::round(ph)) * pole.nodeGap;
        k *= 1 - 0.4 * std::exp(-std::pow(dn / 1.3, 2));
        k *= 1 + 0.1 * std::exp(-std::pow((dn - 3.5) / 1.5, 2));
        return c * k;
    });
}

// The colour drifts between green and a reddish tone through two-octave fbm in world position. k
// uses the same cylinder shading as the poles, with its highlight at s = -0.4.
Rgb vineColour(V2 p, double s, uint32_t seed) {
    Rgb c = mix(rgb8(86, 128, 50), rgb8(124, 84, 86), fbm(p.x / 30.0, p.y / 30.0, seed, 2));
    double k = 0.62 + 0.38 * std::sqrt(std::max(0.0, 1 - s * s)) + 0.2 * std::exp(-std::pow((s + 0.4) / 0.25, 2));
    return c * k;
}

// Strokes with fewer than two points are skipped. The shadow is drawn before the body, so the vine
// covers it.
void drawVine(Image& im, const std::vector<StrokePt>& pts, uint32_t seed, double shadowK = 0.25) {
    if (pts.size() < 2) return;
    shadowStroke(im, pts, {3, 3}, 2.5, shadowK);
    StrokeField f = strokeField(im, pts);
    paintStroke(im, f, [&](V2 p, double, double s) { return vineColour(p, s, seed); });
}

std::vector<StrokePt> widen(const std::vector<V2>& pts, double w0, double w1) {
    std::vector<StrokePt> s;
    // Half-width goes linearly from w0 at the first point to w1 at the last. The max with 1 keeps
    // a single-point path from dividing by zero.
    for (size_t i = 0; i < pts.size(); ++i)
        s.push_back({pts[i], mixd(w0, w1, double(i) / std::max<size_t>(1, pts.size() - 1))});
    return s;
}

// A tendril end: winds into a shrinking spiral carrying on from the last direction.
void appendCurl(std::vector<V2>& pts, double r0, double turns, int sign) {
    // Needs at least two points in pts, because the last segment gives the heading. The spiral
    // centre sits r0 to the side chosen by sign, so the circle through the end point is tangent to
    // that segment.
    size_t n = pts.size();
    V2 d = normalize(pts[n - 1] - pts[n - 2]);
    V2 centre = pts[n - 1] + perp(d) * (r0 * sign);
    double th = std::atan2(pts[n - 1].y - centre.y, pts[n - 1].x - centre.x);
    // Each turn takes 28 steps, and the radius shrinks linearly to 35% of r0. Example: turns 1.3
    // gives 36 new points, the last at radius 0.35·r0.
    int steps = int(turns * 28);
    for (int k = 1; k <= steps; ++k) {
        double f = double(k) / steps;
        th += sign * 2 * kPi * turns / steps;
        pts.push_back(centre + dir(th) * (r0 * (1 - 0.65 * f)));
    }
}

// A vine wound round a pole: split into the runs behind and in front of it.
struct Helix {
    // Each inner vector is one continuous run, and consecutive runs alternate between back and
    // front.
    std::vector<std::vector<StrokePt>> back, front;
    std::vector<std::pair<V2, V2>> frontNodes; // position and outward direction
};

// Walks the axis from a to b in 2.5-unit steps, swinging sideways by amp·sin(ang). cos(ang) >= 0
// marks the half of each turn in front of the pole. When the side flips, the current point is
// added to the closing run as well, so back and front runs share a point and meet without gaps.
Helix twine(V2 a, V2 b, double amp, double period, double phase, double hw) {
    Helix h;
    V2 axis = b - a;
    double L = len(axis);
    V2 ax = normalize(axis), nx = perp(ax);
    std::vector<StrokePt> run;
    bool runFront = false;
    // The first leaf node can only come after 30 units along the axis.
    double nextNode = 30;
    for (double s = 0; s <= L; s += 2.5) {
        double ang = 2 * kPi * s / period + phase;
        V2 p = a + ax * s + nx * (amp * std::sin(ang));
        bool front = std::cos(ang) >= 0;
        if (!run.empty() && front != runFront) {
            run.push_back({p, hw});
            (runFront ? h.front : h.back).push_back(run);
            run.clear();
        }
        runFront = front;
        run.push_back({p, hw});
        // Nodes go where |sin| > 0.6, near the outer edge of the swing, and face outward along nx
        // on that side. They are spaced at least 0.9 of a period apart.
        if (front && s > nextNode && std::fabs(std::sin(ang)) > 0.6) {
            h.frontNodes.push_back({p, nx * (std::sin(ang) > 0 ? 1.0 : -1.0)});
            nextNode = s + period * 0.9;
        }
    }
    // A trailing run of a single point would be a degenerate stroke, so it is dropped.
    if (run.size() > 1) (runFront ? h.front : h.back).push_back(run);
    return h;
}

// Where a leaf grows: the node on the vine, its direction in radians, blade length, the lobe depth
// passed to outlineHeart, a sideways bend and a seed for its colours and texture.
struct LeafAt {
    V2 node;
    double angle, length;
    double lobes, bend;
    uint32_t seed;
};

void drawHeartLeaf(Image& im, const LeafAt& l) {
    // Seeding from the leaf's own seed keeps each leaf's colours fixed, however many other leaves
    // are drawn.
    Rng rng(l.seed);
    // Stalk from the vine node to the notch of the leaf.
    V2 ad = dir(l.angle);
    // The stalk takes 32% of the leaf length and bows sideways by 12% of that at its middle. The
    // blade starts where the stalk ends.
    double pl = l.length * 0.32;
    V2 base = l.node + ad * pl;
    std::vector<V2> sp {l.node, l.node + ad * (pl * 0.5) + perp(ad) * (pl * 0.12), base};
    drawVine(im, widen(catmullRom(sp, 6), 1.6, 1.2), l.seed, 0.2);

    LeafLook lk;
    // Hue is drawn from 0.23–0.31 on hsv's 0..1 scale. The tip shifts hue slightly down and value
    // by up to 15% either way.
    double hue = rng.range(0.23, 0.31), sat = rng.range(0.5, 0.72), val = rng.range(0.42, 0.66);
    lk.base = hsv(hue, sat, val);
    lk.tip = hsv(hue - rng.range(0.0, 0.04), sat * rng.range(0.85, 1.05), val * rng.range(0.95, 1.15));
    lk.vein = mix(lk.base, rgb8(210, 235, 170), 0.55);
    lk.venation = Venation::Pinnate;
    lk.veins = 5;
    lk.veinSlope = 0.9;
    lk.veinStrength = 0.45;
    lk.fold = 0.1;
    lk.gloss = 0.25;
    lk.seed = l.seed;
    // A width of 0.95 of the length gives a broad heart.
    LeafPlace p {base, l.angle, l.length, l.length * 0.95, l.bend};
    drawLeaf(im, outlineHeart(l.lobes), p, lk, 0.32, {4, 5});
}

// Face centre c, radius R, rotation rot and squash (1 for a face seen head-on, smaller when
// tilted). Also rim and middle colours, the strength of the pale star and a seed.
struct Bloom {
    V2 c;
    double R, rot, squash;
    Rgb rim, mid;
    double star;
    uint32_t seed;
};

void drawSepals(Image& im, V2 foot, double towardFlower, double size, uint32_t seed) {
    Rng rng(seed);
    // Width profile for a lance shape: zero at both ends and widest where v^0.6 = 0.5, that is v ≈
    // 0.31, toward the base.
    auto lance = [](double v, int) { return 0.5 * std::pow(std::sin(kPi * std::pow(v, 0.6)), 0.8); };
    auto outline = outlineFromWidth(lance, 24);
    // Five sepals fan out 0.28 rad apart around towardFlower, each with small random jitter. A
    // shadowStrength of 0 skips their shadows.
    for (int k = -2; k <= 2; ++k) {
        LeafLook lk;
        lk.base = rgb8(70, 122, 52);
        lk.tip = rgb8(96, 146, 64);
        lk.vein = rgb8(130, 170, 90);
        lk.veinStrength = 0.3;
        lk.venation = Venation::None;
        lk.seed = seed + uint32_t(k + 3);
        LeafPlace p {foot, towardFlower + k * 0.28 + rng.sym(0.08), size * rng.range(0.8, 1.1), size * 0.32,
                     rng.sym(0.1)};
        drawLeaf(im, outline, p, lk, 0.0);
    }
}

void drawBloom(Image& im, const Bloom& b) {
    Rng rng(b.seed);
    V2 ex = dir(b.rot), ey = perp(ex);
    // Treating squash as the cosine of the tilt angle, tilt is its sine. For example, squash 0.72
    // gives tilt ≈ 0.69.
    double tilt = std::sqrt(std::max(0.0, 1 - b.squash * b.squash));
    double th0 = rng.range(0, 2 * kPi);
    double ph1 = rng.range(0, 6.3), ph2 = rng.range(0, 6.3);

    // The funnel's tube shows behind a face that is turned away from us.
    if (tilt > 0.2) {
        // The tube runs from just behind the throat to a foot that moves farther out as tilt
        // grows, narrowing from 0.34R to 0.085R. It is drawn before the face, so the face covers
        // its wide end.
        V2 throat = b.c + ey * (b.R * b.squash * 0.1);
        V2 foot = b.c + ey * (b.R * (0.45 + 1.05 * tilt));
        std::vector<StrokePt> tube;
        for (int i = 0; i <= 12; ++i) {
            double f = i / 12.0;
            tube.push_back({lerp(throat, foot, f), b.R * mixd(0.34, 0.085, std::pow(f, 0.6))});
        }
        shadowStroke(im, tube, {5, 6}, 5, 0.25);
        StrokeField f = strokeField(im, tube);
        Rgb pale = mix(b.mid, grey(1), 0.55);
        paintStroke(im, f, [&](V2 p, double t, double s) {
            Rgb c = mix(pale, mix(grey(0.97), rgb8(214, 230, 190), smoothstep(0.7, 1.0, t)), smoothstep(0.2, 0.85, t));
            double k = 0.7 + 0.3 * std::sqrt(std::max(0.0, 1 - s * s)) + 0.12 * std::exp(-std::pow((s + 0.4) / 0.3, 2));
            k *= 1 - 0.06 * std::pow(std::cos(s * kPi * 2.5), 2);
            k *= 0.96 + 0.08 * valueNoise(p.x / 4.0, p.y / 4.0, b.seed);
            return c * k;
        });
        // The sepals point back toward the flower, opposite to away, while the stalk carries on
        // away from it.
        V2 away = normalize(foot - throat);
        drawSepals(im, foot, std::atan2(-away.y, -away.x), b.R * 0.42, b.seed + 10);
        std::vector<V2> stalk {foot, foot + away * (b.R * 0.3) + perp(away) * (b.R * 0.08), foot + away * (b.R * 0.6)};
        drawVine(im, widen(catmullRom(stalk, 6), 2.2, 1.8), b.seed, 0.2);
    }

    // Maps a point into the face frame and undoes the squash in y, so the rim becomes a circle of
    // radius rimAt(th).
    auto local = [&](V2 p) {
        V2 r = p - b.c;
        return V2 {dot(r, ex), dot(r, ey) / b.squash};
    };
    // A five-fold wobble plus two irregular terms. The rim peaks at no more than 1.059R, inside
    // the 1.12R box below.
    auto rimAt = [&](double th) {
        return b.R
            * (1 + 0.032 * std::cos(5 * (th - th0)) + 0.015 * std::cos(3 * th + ph1) + 0.012 * std::cos(7 * th + ph2));
    };
    auto sdf = [&](V2 p) {
        V2 q = local(p);
        double r = len(q), th = std::atan2(q.y, q.x);
        double c = std::cos(th), s = std::sin(th);
        // The radial gap is measured in unsquashed space. Dividing by g, the stretch in direction
        // th, brings it close to image distance, so edge softening stays even all round.
        double g = std::sqrt(c * c + s * s / (b.squash * b.squash));
        return (r - rimAt(th)) / g;
    };
    V2 throatShift {0, b.R * 0.16 * tilt};
    auto shade = [&](V2 p, double d) {
        V2 q = local(p);
        double r = len(q), th = std::atan2(q.y, q.x);
        double t = r / rimAt(th);
        V2 qs = q - throatShift;
        double tt = len(qs) / b.R;
        // m is 0 on the five ridges at th0 + k·2π/5 and 1 midway between them.
        double m = std::fabs(std::remainder(th - th0, 2 * kPi / 5)) / (kPi / 5);

        Rgb col = mix(b.mid, b.rim, smoothstep(0.35, 1.0, t));
        // The star band narrows from 0.75 at the centre to 0.14 at the rim, and it fades over the
        // outer 40% of the radius.
        double sw = mixd(0.75, 0.14, clamp01(t));
        double star = smoothstep(sw, sw * 0.3, m) * (1 - 0.8 * smoothstep(0.6, 1.0, t)) * b.star;
        col = mix(col, mix(b.mid, grey(1), 0.78), star * 0.85);
        // tt is measured from the shifted throat. The throat is white inside the 0.5→0.24 range,
        // with a yellow centre inside 0.16.
        col = mix(col, rgb8(252, 250, 242), smoothstep(0.5, 0.24, tt));
        col = mix(col, rgb8(228, 222, 136), smoothstep(0.16, 0.05, tt) * 0.85);

        double k = 0.9 + 0.14 * (0.5 + 0.5 * std::cos(kPi * m));
        k *= 1 - 0.06 * (0.5 + 0.5 * std::cos(th * 38)) * smoothstep(0.3, 0.7, t);
        k *= 1 + 0.12 * dot(normalize(p - b.c), dir(-2.4)) * t;
        // away is 1 on the side of the throat facing -ey and 0 on the +ey side. Together with the
        // ring at tt ≈ 0.27, it darkens the throat wall on that side only.
        double away = clamp01(0.5 - 0.5 * qs.y / (len(qs) + 1e-9));
        k *= 1 - 0.25 * std::exp(-std::pow((tt - 0.27) / 0.12, 2)) * away;
        k *= 0.94 + 0.12 * fbm(p.x / 5.0, p.y / 5.0, b.seed, 3);
        // Darkens the last 3 units inside the rim.
        k *= 1 - 0.15 * smoothstep(-3.0, 0.0, d);
        return col * k;
    };
    Box box = circleBox(im, b.c, b.R * 1.12);
    shadow(im, box, sdf, {5, 7}, 6, 0.3);
    fill(im, box, sdf, shade);

    // Stamens peeping out of the throat.
    V2 heart = b.c + ey * (throatShift.y * b.squash);
    // The stamen radius is at least 1.4 units. The first stamen sits at the centre in white, and
    // the other three sit 1.5 radii out, 1.7 rad apart.
    double sr = std::max(1.4, b.R * 0.035);
    for (int i = 0; i < 4; ++i) {
        V2 c = heart + dir(th0 + i * 1.7) * (sr * (i == 0 ? 0.0 : 1.5));
        Rgb col = i == 0 ? rgb8(255, 255, 250) : rgb8(240, 232, 170);
        fill(
            im, circleBox(im, c, sr + 2), [&](V2 p) { return circleSdf(p, c, sr); },
            [&](V2 p, double) { return col * (1 - 0.2 * clamp01(len(p - c) / sr)); });
    }
}

struct Bud {
    V2 base;
    double angle, length;
    Rgb col;
    uint32_t seed;
};

void drawBud(Image& im, const Bud& bd) {
    // Half-width profile that narrows toward the tip through the (1 - 0.35v) factor. The side
    // argument is ignored.
    auto hw = [](double v, int) { return 0.19 * std::pow(std::sin(kPi * std::pow(v, 0.75)), 0.9) * (1 - 0.35 * v); };
    auto outline = outlineFromWidth(hw, 50);
    LeafPlace pl {bd.base, bd.angle, bd.length, bd.length, 0.05};
    // The same frame maps the outline to world space and maps pixels back to (u, v) for shading.
    LeafFrame fr(pl);
    std::vector<V2> world;
    for (V2 q : outline) world.push_back(fr.toWorld(q));
    Polygon poly(world);
    Box b = poly.box(im, 2);
    auto sdf = [&](V2 p) { return poly.sdf(p); };
    shadow(im, b, sdf, {3, 4}, 3, 0.3);
    fill(im, b, sdf, [&](V2 p, double) {
        V2 uv = fr.toLeaf(p);
        // h has a floor of 0.01 so that s stays finite at the pointed ends. s is the clamped
        // position across the bud, -1..1.
        double h = std::max(0.01, hw(clamp01(uv.y), 1));
        double s = clampd(uv.x / h, -1, 1);
        // Petals are furled in a spiral, so stripes run diagonally.
        double stripe = 0.5 + 0.5 * std::sin((s * 2.2 + uv.y * 7) * kPi);
        Rgb c = mix(mix(bd.col, grey(1), 0.5), bd.col, smoothstep(0.25, 0.75, stripe));
        // Below v = 0.1 the base is pale green, blending into the striped colour by v = 0.4.
        c = mix(rgb8(200, 220, 170), c, smoothstep(0.1, 0.4, uv.y));
        double k = 0.65 + 0.35 * std::sqrt(1 - s * s) + 0.15 * std::exp(-std::pow((s + 0.4) / 0.3, 2));
        return c * k;
    });
    // The sepals and stalk are drawn after the body, so they cover its base. The stalk heads
    // opposite to the bud's direction.
    drawSepals(im, bd.base, bd.angle, bd.length * 0.32, bd.seed);
    V2 back = dir(bd.angle + kPi);
    std::vector<V2> stalk {bd.base, bd.base + back * (bd.length * 0.3) + perp(back) * 3.0,
                           bd.base + back * (bd.length * 0.6)};
    drawVine(im, widen(catmullRom(stalk, 6), 1.8, 1.5), bd.seed, 0.2);
}

// Walks the path adding up arc length and places a leaf at the first vertex that reaches next. It
// then sets next 0.8–1.25 gaps further on. Example: with start 25 and gap 58, the first leaf sits
// at the first vertex past 25 units and the next one 46–72.5 units later. Sides alternate from a
// random first side.
void leavesAlong(const std::vector<V2>& path, Rng& rng, double gap, double start, std::vector<LeafAt>& out,
                 uint32_t seedBase) {
    double acc = 0, next = start;
    int side = rng.chance(0.5) ? 1 : -1;
    for (size_t i = 1; i < path.size(); ++i) {
        double seg = len(path[i] - path[i - 1]);
        acc += seg;
        if (acc < next) continue;
        V2 t = normalize(path[i] - path[i - 1]);
        double a = std::atan2(t.y, t.x) + side * rng.range(0.9, 1.6);
        // Leaves droop a little under their own weight.
        V2 d = normalize(dir(a) + V2 {0, 0.35});
        // Seeds step by 17 per leaf from seedBase. out.size() also counts leaves added by earlier
        // calls.
        out.push_back({path[i], std::atan2(d.y, d.x), rng.range(42, 82), rng.range(0.8, 1.2), rng.sym(0.1),
                       seedBase + uint32_t(out.size()) * 17u});
        side = -side;
        next = acc + gap * rng.range(0.8, 1.25);
    }
}

} // namespace

// Draws from back to front: sky, back runs of the twining vines, poles, front runs, ties, free
// vines, leaves, buds, then blooms. Each layer covers the ones before it. All leaf placement draws
// from rng in sequence, so reordering those calls shifts every later leaf.
Image drawMorningGlory(int width) {
    Image im = Image::canvas(W, H, width);
    sky(im);
    Rng rng(2024);

    // The poles overshoot the canvas by 10 units at each end, so their ends never show.
    Pole hTop {{-10, 118}, {W + 10, 138}, 6, 110, 40, 201};
    Pole hLow {{-10, 392}, {W + 10, 374}, 6, 120, 10, 202};
    Pole vLeft {{120, -10}, {142, H + 10}, 9, 96, 30, 203};
    Pole vRight {{394, -10}, {374, H + 10}, 8, 90, 55, 204};

    // hx1 and hx2 climb the vertical poles from below the canvas, and hx3 runs along the upper
    // horizontal pole.
    Helix hx1 = twine({136, H + 10}, {124, 30}, 12, 64, 0.3, 2.4);
    Helix hx2 = twine({376, H + 10}, {392, 70}, 11, 58, 2.0, 2.3);
    Helix hx3 = twine({140, 122}, {380, 136}, 9, 52, 1.0, 2.1);
    for (auto* h : {&hx1, &hx2, &hx3})
        for (auto& r : h->back) drawVine(im, r, 301, 0.1);
    drawPole(im, hTop);
    drawPole(im, hLow);
    drawPole(im, vLeft);
    drawPole(im, vRight);
    for (auto* h : {&hx1, &hx2, &hx3})
        for (auto& r : h->front) drawVine(im, r, 302, 0.2);

    // Twine lashing where the poles cross.
    for (V2 c : {V2 {125, 121}, V2 {392, 135}, V2 {138, 390}, V2 {377, 375}}) {
        // Two 22-unit strokes at ±45° form an X over each crossing.
        for (int k = 0; k < 2; ++k) {
            V2 d = dir(kPi / 4 + k * kPi / 2);
            std::vector<StrokePt> tie {{c - d * 11, 1.6}, {c + d * 11, 1.6}};
            StrokeField f = strokeField(im, tie);
            paintStroke(im, f, [&](V2 p, double, double s) {
                Rgb tc = rgb8(120, 96, 70) * (0.7 + 0.3 * std::sqrt(std::max(0.0, 1 - s * s)));
                return tc * (0.9 + 0.2 * valueNoise(p.x, p.y, 305));
            });
        }
    }

    // Free vines wandering between the poles, ending in curls.
    std::vector<std::vector<V2>> wander;
    {
        std::vector<V2> w1 =
            catmullRom({{10, 520}, {50, 440}, {118, 392}, {200, 352}, {262, 300}, {330, 262}, {378, 208}}, 12);
        std::vector<V2> w2 = catmullRom({{300, 522}, {356, 488}, {420, 448}, {462, 392}, {500, 340}, {520, 318}}, 12);
        std::vector<V2> w3 = catmullRom({{128, 70}, {84, 40}, {44, 44}, {18, 80}, {30, 118}}, 12);
        std::vector<V2> w4 = catmullRom({{386, 240}, {446, 226}, {492, 168}, {478, 96}, {500, 36}}, 12);
        std::vector<V2> w5 = catmullRom({{134, 250}, {84, 230}, {40, 262}, {22, 320}}, 12);
        std::vector<V2> w6 = catmullRom({{378, 318}, {330, 352}, {272, 372}, {232, 410}, {220, 466}}, 12);
        std::vector<V2> w7 = catmullRom({{246, 130}, {236, 92}, {268, 52}, {252, 14}}, 12);
        // The curls are added before the paths are copied into wander, because appendCurl extends
        // its vector in place.
        appendCurl(w6, 8, 1.3, -1);
        appendCurl(w7, 7, 1.2, 1);
        appendCurl(w3, 9, 1.3, -1);
        appendCurl(w4, 8, 1.4, 1);
        appendCurl(w5, 7, 1.2, 1);
        wander = {w1, w2, w3, w4, w5, w6, w7};
    }
    std::vector<LeafAt> leaves;
    // Seed bases are 300 apart for each path.
    for (size_t i = 0; i < wander.size(); ++i) leavesAlong(wander[i], rng, 58, 25, leaves, 1000 + uint32_t(i) * 300u);
    for (auto* h : {&hx1, &hx2, &hx3})
        for (auto& n : h->frontNodes) {
            // Helix leaves face outward from the pole with a random spread and a bias toward +y,
            // which is downward on the canvas.
            V2 d = normalize(n.second + V2 {rng.sym(0.5), rng.range(-0.2, 0.5)});
            leaves.push_back({n.first, std::atan2(d.y, d.x), rng.range(40, 74), rng.range(0.8, 1.2), rng.sym(0.1),
                              5000 + uint32_t(leaves.size()) * 13u});
        }
    for (size_t i = 0; i < wander.size(); ++i) {
        // Free vines taper from a half-width of 2.4 down to 1.0 toward their curled tips.
        auto pts = widen(wander[i], 2.4, 1.0);
        drawVine(im, pts, 310 + uint32_t(i));
    }
    // Leaves are drawn after all the vines, so the blades cover the stems.
    for (const LeafAt& l : leaves) drawHeartLeaf(im, l);

    const Rgb blueRim = rgb8(38, 68, 188), blueMid = rgb8(96, 146, 236);
    const Rgb purpleRim = rgb8(92, 30, 142), purpleMid = rgb8(156, 86, 206);
    const Rgb pinkRim = rgb8(204, 48, 132), pinkMid = rgb8(238, 126, 184);
    const Rgb skyRim = rgb8(58, 118, 218), skyMid = rgb8(136, 190, 246);
    const Rgb violetRim = rgb8(112, 40, 172), violetMid = rgb8(174, 116, 228);
    const Rgb magentaRim = rgb8(172, 28, 112), magentaMid = rgb8(224, 94, 164);

    // Buds use the rim colours at full strength.
    drawBud(im, {{336, 150}, -1.9, 40, purpleRim, 901});
    drawBud(im, {{178, 446}, -1.2, 34, pinkRim, 902});
    drawBud(im, {{484, 214}, -2.3, 36, blueRim, 903});
    drawBud(im, {{58, 200}, -1.4, 30, magentaRim, 904});

    const Bloom blooms[] = {
        {{112, 92}, 54, -0.5, 0.72, purpleRim, purpleMid, 1.0, 801},
        {{418, 92}, 58, 0.8, 0.82, pinkRim, pinkMid, 1.0, 802},
        {{214, 196}, 30, 2.6, 0.38, skyRim, skyMid, 0.6, 803},
        {{96, 338}, 60, 1.1, 0.86, violetRim, violetMid, 0.9, 804},
        {{430, 300}, 50, 2.3, 0.55, skyRim, skyMid, 0.7, 805},
        {{262, 262}, 76, 0.3, 0.93, blueRim, blueMid, 0.8, 806},
        {{300, 446}, 48, -2.5, 0.6, magentaRim, magentaMid, 1.0, 807},
        {{472, 474}, 40, 0.4, 0.75, blueRim, blueMid, 0.8, 808},
        {{34, 482}, 34, -0.9, 0.5, pinkRim, pinkMid, 1.0, 809},
        {{308, 48}, 28, 1.9, 0.42, blueRim, blueMid, 0.6, 810},
    };
    // Blooms are drawn last, so the flowers sit on top of everything.
    for (const Bloom& b : blooms) drawBloom(im, b);
    return im;
}

} // namespace pg
