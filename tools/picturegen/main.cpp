// picturegen: draws the puzzle's built-in pictures and its window icon.
// Usage: picturegen <assets-dir> <res-dir>
// Writes the pictures into assets-dir; the window icon (16 px BMP) into res-dir
// and the desktop icons (PNG, one per installed size) into res-dir/icons.
#include "paint.hpp"
#include "window/BuiltInPictures.h"

#include <cstdio>
#include <functional>
#include <map>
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

    // Each picture of the game's list needs a drawing here; the list decides
    // which are written. Twice the 512-pixel board, so a screen at twice the
    // density still gets a pixel of its own from the picture; the pears keep
    // their 4:3 with the short side past 1024.
    const std::map<std::string, std::function<pg::Image()>> drawings {
        {"牽牛花.bmp", [] { return pg::drawMorningGlory(1024); }},
        {"未成熟梨.bmp", [] { return pg::drawUnripePears(1368); }},
        {"野菜.bmp", [] { return pg::drawWildGreens(1024); }},
    };
    bool ok = true;
    for (const TBuiltInPicture& picture : BuiltInPictures) {
        const auto drawing = drawings.find(picture.file);
        if (drawing == drawings.end()) {
            std::fprintf(stderr, "picturegen: no drawing for %s\n", picture.file);
            ok = false;
            continue;
        }
        // The names are UTF-8 whatever the platform's narrow encoding is.
        const std::string name = picture.file;
        const fs::path path = assets / fs::path(std::u8string(name.begin(), name.end()));
        ok = writePicture(path, drawing->second()) && ok;
    }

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
