/*
 * Holds a picture as one flat byte array, four bytes a pixel with no padding between rows. Reading
 * from GL turns the rows over once, so pixel access and PNG writing can both count from the top.
 * The array's length is fixed by the width and height given at construction, and pixel access
 * checks its coordinates only by assert.
 */
#include "engine/render/gl/rgba_image.h"

#include <cassert>
#include <cstring>

#include <GLES3/gl3.h>

#include "engine/render/gl/driver_allocation_scope.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace engine {

// Widening before multiplying keeps a large picture's byte count out of int arithmetic. Pixels
// start as transparent black.
RgbaImage::RgbaImage(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0) {}

RgbaImage RgbaImage::ReadFramebuffer(glm::ivec4 rect) {
    RgbaImage image(rect.z, rect.w);
    const std::size_t row = static_cast<std::size_t>(rect.z) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(rect.w));
    // Rows in the buffer are tightly packed; an alignment of 8 left set elsewhere would pad odd
    // widths and write past its end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const DriverAllocationScope driver;
    glReadPixels(rect.x, rect.y, rect.z, rect.w, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL hands rows from the bottom; pictures keep them from the top.
    for (int y = 0; y < rect.w; ++y) {
        std::memcpy(image.pixels_.data() + static_cast<std::size_t>(y) * row,
                    bottomUp.data() + static_cast<std::size_t>(rect.w - 1 - y) * row, row);
    }
    return image;
}

glm::u8vec4 RgbaImage::At(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    // Four bytes a pixel: in a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void RgbaImage::Set(int x, int y, glm::u8vec4 rgba) {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = rgba.r;
    p[1] = rgba.g;
    p[2] = rgba.b;
    p[3] = rgba.a;
}

bool RgbaImage::WritePng(const std::string& path, std::string& error) const {
    if (width_ <= 0 || height_ <= 0) {
        error = "cannot write an empty picture to " + path;
        return false;
    }
    if (stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4) == 0) {
        error = "cannot write the PNG file " + path;
        return false;
    }
    return true;
}

}  // namespace engine
