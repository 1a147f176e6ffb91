#pragma once

#include <GLES3/gl3.h>

namespace engine {

// A linked GLSL ES 3.00 program. Throws std::runtime_error with the compiler's log
// when a stage does not compile or the program does not link.
class GlProgram {
  public:
    GlProgram(const char* vertexSource, const char* fragmentSource, const char* name);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const;
    // -1 for a uniform the compiler removed; GL ignores writes to -1.
    GLint Uniform(const char* name) const;

  private:
    GLuint program_ = 0;
};

}  // namespace engine
