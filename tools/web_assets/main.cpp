// brimtol-web-assets: what the browser build embeds and serves that our own code draws before
// it is compiled: the page's icons and the UI font cut to the glyphs the game can show.
//   brimtol-web-assets OUT_DIR [--font FILE]
// writes OUT_DIR/icon-180.png, icon-192.png, icon-512.png, icon-maskable-512.png and
// OUT_DIR/ui-font.ttf (from FILE, by default the native build's UI font).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/art/app_icon.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/ui/font_atlas.h"
#include "tools/web_assets/font_subset.h"

namespace {

namespace fs = std::filesystem;

struct IconFile {
    const char* name;
    int size;
    bool maskable;
};

// The two 512 pixel entries differ only in the maskable flag, so they need distinct names: every
// icon goes into the same directory, and a shared name would overwrite the first.
constexpr IconFile kIcons[] = {{"icon-180.png", 180, false},
                               {"icon-192.png", 192, false},
                               {"icon-512.png", 512, false},
                               {"icon-maskable-512.png", 512, true}};

void WriteIcon(const fs::path& dir, const IconFile& icon) {
    const engine::Sprite picture = brimtol::DrawAppIcon(icon.size, icon.maskable);
    engine::RgbaImage image(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Pixels lie row by row, four bytes each, with no padding between rows. In a 180 wide
            // picture, x = 2, y = 1 starts at (1 * 180 + 2) * 4 = 728. The cast makes the whole
            // product std::size_t rather than int.
            const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
            image.Set(x, y,
                      {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2],
                       picture.rgba[at + 3]});
        }
    }
    std::string error;
    if (!image.WritePng((dir / icon.name).string(), error)) {
        throw std::runtime_error(error);
    }
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // A failed open sets failbit without eofbit, so it throws here; a file that opens but holds no
    // bytes gets through to the check below.
    if (!in.good() && !in.eof()) {
        throw std::runtime_error(path.string() + ": cannot be read");
    }
    if (bytes.empty()) {
        throw std::runtime_error(path.string() + ": missing or empty");
    }
    return bytes;
}

// The subset is built before the output is opened, so a font that cannot be read or cut leaves an
// earlier ui-font.ttf untouched.
void WriteFont(const fs::path& dir, const fs::path& font) {
    const std::vector<std::uint8_t> subset = brimtol::FontSubset::Make(
        ReadFile(font), engine::FontAtlas::BakedCodePoints(), font.string());
    const fs::path out = dir / "ui-font.ttf";
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(subset.data()),
               static_cast<std::streamsize>(subset.size()));
    // A failed open leaves the stream in a failed state and makes write do nothing, so it is
    // reported here too.
    if (!file) {
        throw std::runtime_error(out.string() + ": cannot be written");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    fs::path font = BRIMTOL_UI_FONT;
    fs::path dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing --font with no value fails this test, then the next one because of its dash,
        // and ends in the usage message.
        if (args[i] == "--font" && i + 1 < args.size()) {
            font = args[++i];
        } else if (dir.empty() && !args[i].starts_with("-")) {
            dir = args[i];
        } else {
            // An empty dir doubles as the mark of a bad command line: for "out extra", the second
            // word finds dir already set, clears it, and the program returns 2.
            dir.clear();
            break;
        }
    }
    if (dir.empty()) {
        std::fputs("usage: brimtol-web-assets OUT_DIR [--font FILE]\n", stderr);
        return 2;
    }
    try {
        // Creates missing parents too and accepts an existing directory; the writers below only
        // open files.
        fs::create_directories(dir);
        for (const IconFile& icon : kIcons) {
            WriteIcon(dir, icon);
        }
        WriteFont(dir, font);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brimtol-web-assets: %s\n", e.what());
        return 2;
    }
    return 0;
}
