// picturegen: draws the puzzle's built-in pictures and its window icon.
// Usage: picturegen <assets-dir> <res-dir>
// Writes the pictures into assets-dir; the window icon (16 px BMP) into res-dir
// and the desktop icons (PNG, one per installed size) into res-dir/icons.
#include "paint.hpp"

#include <cstdio>
#include <string>

namespace fs = std::filesystem;

namespace {

bool writePicture(const fs::path& path, const pg::Image& im) {
    if (!pg::writeBmp24(path, im)) {
        std::fprintf(stderr, "picturegen: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("%s  %dx%d\n", path.string().c_str(), im.w, im.h);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <assets-dir> <res-dir>\n", argc > 0 ? argv[0] : "picturegen");
        return 2;
    }
    fs::path assets(argv[1]), res(argv[2]);
    std::error_code ec;
    fs::create_directories(assets, ec);
    fs::create_directories(res, ec);

    // u8 literals keep the Chinese names right whatever the platform's narrow encoding is.
    // Twice the 512-pixel board, so a screen at twice the density still gets a pixel of
    // its own from the picture; the pears keep their 4:3 with the short side past 1024.
    bool ok = true;
    ok = writePicture(assets / fs::path(u8"牽牛花.bmp"), pg::drawMorningGlory(1024)) && ok;
    ok = writePicture(assets / fs::path(u8"未成熟梨.bmp"), pg::drawUnripePears(1368)) && ok;
    ok = writePicture(assets / fs::path(u8"野菜.bmp"), pg::drawWildGreens(1024)) && ok;

    fs::path icon = res / "icon.bmp";
    if (pg::writeIconBmp(icon, 16)) {
        std::printf("%s  16x16, 8-bit\n", icon.string().c_str());
    } else {
        std::fprintf(stderr, "picturegen: cannot write %s\n", icon.string().c_str());
        ok = false;
    }
    // The sizes the desktop's hicolor theme is installed with.
    fs::create_directories(res / "icons", ec);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        fs::path png = res / "icons" / ("picture-puzzle-" + std::to_string(size) + ".png");
        if (pg::writePng(png, pg::drawIcon(size))) {
            std::printf("%s  %dx%d\n", png.string().c_str(), size, size);
        } else {
            std::fprintf(stderr, "picturegen: cannot write %s\n", png.string().c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
