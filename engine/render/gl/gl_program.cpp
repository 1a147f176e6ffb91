/*
 * Compiles the vertex and then the fragment stage, links them and keeps only the program's name.
 * Each failure path reads the log, deletes the GL objects made so far and throws, so a constructed
 * GlProgram always holds a linked program. Construction, use and destruction need a current GL
 * context.
 */
#include "engine/render/gl/gl_program.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // GL's length counts the terminating zero and is 0 when there is no log; one zeroed char then
    // yields an empty string.
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, log.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    return log.data();
}

GLuint Compile(GLenum stage, const char* source, const char* name) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log belongs to the shader, so it is copied out before the deletion.
        const std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("shader ") + name +
                                 (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                                 " does not compile: " + log);
    }
    return shader;
}

}  // namespace

GlProgram::GlProgram(const char* vertexSource, const char* fragmentSource, const char* name) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, name);
    GLuint fragment = 0;
    // A constructor that throws never reaches its destructor, so the vertex shader must be deleted
    // here.
    try {
        fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, name);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    // Attached shaders are only marked for deletion; GL frees them along with the program, whether
    // or not the link succeeded.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = InfoLog(program_, true);
        glDeleteProgram(program_);
        throw std::runtime_error(std::string("shader ") + name + " does not link: " + log);
    }
}

GlProgram::~GlProgram() {
    glDeleteProgram(program_);
}

void GlProgram::Use() const {
    glUseProgram(program_);
}

GLint GlProgram::Uniform(const char* name) const {
    return glGetUniformLocation(program_, name);
}

}  // namespace engine
