// Window icon: a 3 x 3 sliding puzzle with one square empty, drawn on a
// 16-unit grid so every size keeps the same proportions.
#include "paint.hpp"

#include <map>

namespace pg {

namespace {

struct RoundRect {
    double x0, y0, x1, y1, r;
    // Signed distance in grid units; negative inside.
    double sdf(V2 p) const {
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
        double qx = std::fabs(p.x - cx) - hx, qy = std::fabs(p.y - cy) - hy;
        double outside = len(V2 {std::max(qx, 0.0), std::max(qy, 0.0)});
        return outside + std::min(std::max(qx, qy), 0.0) - r;
    }
};

// Colour of the icon at grid point p (0..16 on both axes).
Rgb iconColour(V2 p, int size) {
    const bool tiny = size <= 16;
    const Rgb frame = rgb8(52, 60, 82);
    const Rgb hole = rgb8(22, 25, 34);
    const double bevel = std::max(16.0 / size, 0.5);
    const double corner = tiny ? 0.0 : 0.6;

    Rgb c = frame;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            RoundRect t {1.0 + 5 * i, 1.0 + 5 * j, 5.0 + 5 * i, 5.0 + 5 * j, corner};
            if (t.sdf(p) > 0) continue;
            int n = j * 3 + i;
            if (n == 8) {
                // The empty square: a dark recess with its upper edge in shadow.
                double ly = p.y - t.y0;
                return ly < bevel ? hole * 0.7 : hole;
            }
            Rgb base = hsv(n / 8.0 * 0.86, 0.68, 0.93);
            double lx = p.x - t.x0, ly = p.y - t.y0;
            double toLight = std::min(lx, ly), toDark = std::min(4 - lx, 4 - ly);
            if (std::min(toLight, toDark) < bevel) return toLight <= toDark ? mix(base, grey(1), 0.45) : base * 0.62;
            return base;
        }
    return c;
}

} // namespace

Image drawIcon(int size) {
    size = std::clamp(size, 16, 256);
    Image im(size, size);
    const int ss = 4; // supersampling; at 16 px every edge is on a pixel boundary, so colours stay pure
    const double unit = 16.0 / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb acc;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    V2 p {(x + (sx + 0.5) / ss) * unit, (y + (sy + 0.5) / ss) * unit};
                    acc = acc + iconColour(p, size);
                }
            im.at(x, y) = acc * (1.0 / (ss * ss));
        }
    return im;
}

// Writes the icon as an 8-bit palette BMP. Small sizes have few enough colours
// to keep them exactly; larger ones keep the 256 most common 15-bit colour
// cells and map every pixel to the nearest of them.
bool writeIconBmp(const std::filesystem::path& path, int size) {
    if (size < 16 || size > 256) return false;
    Image im = drawIcon(size);
    auto pack = [](const Rgb& c) {
        auto b = [](double v) { return uint32_t(std::lround(clamp01(v) * 255.0)); };
        return (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
    };

    std::map<uint32_t, size_t> counts;
    for (const Rgb& c : im.px) ++counts[pack(c)];

    std::vector<uint32_t> palette;
    if (counts.size() <= 256) {
        for (const auto& kv : counts) palette.push_back(kv.first);
    } else {
        struct Cell {
            size_t n = 0;
            uint64_t r = 0, g = 0, b = 0;
        };
        std::map<uint32_t, Cell> cells;
        for (const auto& kv : counts) {
            uint32_t c = kv.first;
            uint32_t key = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
            Cell& cell = cells[key];
            cell.n += kv.second;
            cell.r += ((c >> 16) & 255) * kv.second;
            cell.g += ((c >> 8) & 255) * kv.second;
            cell.b += (c & 255) * kv.second;
        }
        std::vector<std::pair<size_t, uint32_t>> order;
        for (const auto& kv : cells) order.push_back({kv.second.n, kv.first});
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        for (size_t i = 0; i < order.size() && i < 256; ++i) {
            const Cell& cell = cells[order[i].second];
            palette.push_back(uint32_t((cell.r / cell.n) << 16 | (cell.g / cell.n) << 8 | (cell.b / cell.n)));
        }
    }

    std::array<uint32_t, 256> pal {};
    std::copy(palette.begin(), palette.end(), pal.begin());
    std::map<uint32_t, uint8_t> lookup;
    std::vector<uint8_t> index(im.px.size());
    for (size_t i = 0; i < im.px.size(); ++i) {
        uint32_t c = pack(im.px[i]);
        auto it = lookup.find(c);
        if (it == lookup.end()) {
            int best = 0;
            long bestD = -1;
            for (size_t k = 0; k < palette.size(); ++k) {
                long dr = long((c >> 16) & 255) - long((palette[k] >> 16) & 255);
                long dg = long((c >> 8) & 255) - long((palette[k] >> 8) & 255);
                long db = long(c & 255) - long(palette[k] & 255);
                long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (bestD < 0 || d < bestD) {
                    bestD = d;
                    best = int(k);
                }
            }
            it = lookup.emplace(c, uint8_t(best)).first;
        }
        index[i] = it->second;
    }
    return writeBmp8(path, size, size, index, pal);
}

} // namespace pg
