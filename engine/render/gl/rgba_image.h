#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// A picture of 8-bit RGBA pixels, rows from the top, as read back from a frame.
class RgbaImage {
  public:
    RgbaImage() = default;
    RgbaImage(int width, int height);

    // Reads `rect` (x, y, width, height, from the bottom left as GL counts) of the
    // framebuffer bound for reading; needs a current GL context.
    static RgbaImage ReadFramebuffer(glm::ivec4 rect);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // The pixel at column x and row y counted from the top; both must be inside.
    glm::u8vec4 At(int x, int y) const;
    void Set(int x, int y, glm::u8vec4 rgba);

    // Writes a PNG file; on failure returns false and names the file in `error`.
    bool WritePng(const std::string& path, std::string& error) const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
