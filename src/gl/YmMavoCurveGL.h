#pragma once
// One polyline drawn in the viewport as screen-aligned lines exactly one pixel wide in a flat colour,
// with one GLSL program (vertex, geometry and fragment stages) shared by every curve of a context. The
// coil node draws its centre lines and coils with it: it binds the program once per colour, draws each
// curve's buffer and unbinds.
//
// GL names belong to the context that made them. The shared program and each curve's buffer are made in
// the current context and used only there (a context made anew at the same handle is told apart by the
// object's label); objects of a context that is gone are forgotten without a GL call. Nothing is deleted
// by a static destructor at process exit: releaseSharedGL() deletes the program of the current context,
// and the plug-in calls it at unload with its draw context current.
#include <cstdint>
#include <memory>
#include <string>

#include <orvo/Yvec3.h>

/// Drains the GL error queue, writing "[MAVO] GL error in FILE[LINE]: NAME" for each error on
/// standard error; true when there was none.
bool CheckGLErrors(const char* file, int line);
/// Writes the info log of a shader, or of a program after a failed link, on standard error.
void PrintGLInfoLog(unsigned object);

/// One stage of a GLSL program.
class GLShaderStage {
public:
    GLShaderStage(unsigned type, unsigned shader) : m_type(type), m_shader(shader) {}
    unsigned type() const { return m_type; }
    unsigned shader() const { return m_shader; }
    /// Compiles the stage; on failure writes "[MAVO] failed to compile shader:" and the log.
    bool compile();

private:
    unsigned m_type;
    unsigned m_shader;
};

/// A program of up to three stages, owned with its stages.
class GLShaderProgram {
public:
    GLShaderProgram() = default;
    GLShaderProgram(const GLShaderProgram&) = delete;
    GLShaderProgram& operator=(const GLShaderProgram&) = delete;
    /// Deletes the program and its stages: only with the program's context current.
    virtual ~GLShaderProgram();

    /// Creates, compiles and links the three stages; false (reported) when any step fails.
    bool build(const char* vertex, const char* geometry, const char* fragment);
    /// Forgets the GL names without a GL call, for a program whose context is gone.
    void abandon();
    unsigned program() const { return m_program; }
    bool linked() const { return m_linked; }

private:
    std::unique_ptr<GLShaderStage> m_vertex, m_geometry, m_fragment;
    unsigned m_program = 0;
    bool m_linked = false;
};

/// The curve program.
class CurvesShader : public GLShaderProgram {
public:
    static const char* vertexSource();
    static const char* geometrySource();
    static const char* fragmentSource();
};

/// The curve program of the current context, built on first use there; one that failed to build is
/// built again at the next call. Null without a current context or while it does not link.
CurvesShader* GetCurvesShader();

class YmMavoCurveGL {
public:
    YmMavoCurveGL();
    /// Deletes the buffer when its context is current; forgets it otherwise.
    ~YmMavoCurveGL();
    YmMavoCurveGL(const YmMavoCurveGL&) = delete;
    YmMavoCurveGL& operator=(const YmMavoCurveGL&) = delete;

    /// Copies the points (narrowed to single precision) into the buffer, which is made anew only when
    /// the point count changes (or the buffer's context is gone); 0 points delete it.
    void updateGL(const Yvec3<double>* points, std::uint64_t count);
    /// Draws the buffer as a line strip with the current program; nothing without a buffer.
    void drawGL() const;
    /// Deletes the buffer (the point copy stays).
    void clearGL();

    /// The buffer's GL name and point count (0 without a buffer).
    unsigned buffer() const;
    std::uint64_t count() const;

    /// Makes the curve program current with the row-vector matrix (model-view times projection),
    /// the viewport size in pixels and the colour (null: red); binds nothing when it does not link.
    static void BindCurvesShader(const float* matrix, std::uint64_t width, std::uint64_t height, const float* colour);
    static void UnbindCurvesShader();
    /// Deletes the curve program of the current context (plug-in unload, or a context about to close).
    static void releaseSharedGL();

    struct Internals;

private:
    std::unique_ptr<Internals> m;
};
