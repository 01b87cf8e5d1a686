/*
 * Draws polylines as line strips from a vertex buffer, with a geometry shader that widens each
 * segment into a thin quad. updateGL() uploads the points, BindCurvesShader() selects the program
 * and sets its uniforms, drawGL() issues the strip, and UnbindCurvesShader() ends the drawing.
 * Programs are shared per GL context, while each curve owns its buffer. Both carry a unique label
 * that is checked before reuse, so names left from another context are forgotten instead of being
 * used or deleted in the current one.
 */
#include "YmMavoCurveGL.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "YGLMavoStrandPasses.h"

namespace {

const char* errorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM: return "invalid enumerant";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    case GL_STACK_OVERFLOW: return "stack overflow";
    case GL_STACK_UNDERFLOW: return "stack underflow";
    case GL_OUT_OF_MEMORY: return "out of memory";
    default: return "unknown";
    }
}

// Labels tell an object of this context from a name the driver reuses in a context made anew.
std::string newLabel(const char* what) {
    // The counter is shared by programs and buffers and never reset, so labels such as "mavo curve
    // buffer 7" do not recur within the process.
    static std::atomic<unsigned long> serial{0};
    return std::string("mavo curve ") + what + " " + std::to_string(++serial);
}

bool labelled(GLenum kind, GLuint name, const std::string& label) {
    if (name == 0) return false;
    // Asked first because glGetObjectLabel raises an error for a name that is no such object, and
    // the next CheckGLErrors() would report it. Any kind other than GL_PROGRAM is treated as a
    // buffer.
    if (kind == GL_PROGRAM ? !glIsProgram(name) : !glIsBuffer(name)) return false;
    // Large enough for any label from newLabel(): "mavo curve program " has 19 characters and a
    // 64-bit serial at most 20 digits. A truncated label would never compare equal.
    char text[64] = {0};
    GLsizei length = 0;
    glGetObjectLabel(kind, name, GLsizei(sizeof text), &length, text);
    return label == std::string(text, std::size_t(length));
}

}  // namespace

bool CheckGLErrors(const char* file, int line) {
    bool ok = true;
    // GL can hold several error flags, so they are read until none is left. An error reported here
    // may stem from any earlier call that was not checked.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        std::fprintf(stderr, "[MAVO] GL error in %s[%d]: %s\n", file, line, errorName(e));
        ok = false;
    }
    return ok;
}

#define MAVO_CHECK_GL() CheckGLErrors(__FILE__, __LINE__)

// Shaders and programs share one name space in GL, so at most one branch applies; any other name
// prints nothing.
void PrintGLInfoLog(unsigned object) {
    char log[2048] = {0};
    GLsizei length = 0;
    if (glIsShader(object))
        glGetShaderInfoLog(object, GLsizei(sizeof log), &length, log);
    else if (glIsProgram(object))
        glGetProgramInfoLog(object, GLsizei(sizeof log), &length, log);
    else
        return;
    if (!MAVO_CHECK_GL()) return;
    std::fwrite(log, 1, std::size_t(std::max<GLsizei>(0, std::min<GLsizei>(length, 2047))), stderr);
}

bool GLShaderStage::compile() {
    glCompileShader(m_shader);
    GLint status = 0;
    glGetShaderiv(m_shader, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        std::fprintf(stderr, "[MAVO] failed to compile shader:\n");
        PrintGLInfoLog(m_shader);
    }
    return status == GL_TRUE;
}

// Calls GL, so the context the program was built in must be current, unless abandon() has emptied
// the object first.
GLShaderProgram::~GLShaderProgram() {
    if (m_program != 0) {
        glDeleteProgram(m_program);
        MAVO_CHECK_GL();
    }
    for (auto* stage : {&m_vertex, &m_geometry, &m_fragment})
        if (*stage) {
            glDeleteShader((*stage)->shader());
            MAVO_CHECK_GL();
            stage->reset();
        }
}

// Drops the names without deleting them, for a program whose context is gone: the same numbers may
// now belong to unrelated objects of the current context.
void GLShaderProgram::abandon() {
    m_program = 0;
    m_linked = false;
    m_vertex.reset();
    m_geometry.reset();
    m_fragment.reset();
}

// Call it once per object, since m_program is overwritten without deleting an earlier program. On
// failure the objects made so far stay here for the destructor to delete.
bool GLShaderProgram::build(const char* vertex, const char* geometry, const char* fragment) {
    m_program = glCreateProgram();
    MAVO_CHECK_GL();
    m_linked = false;
    const GLenum types[3] = {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER};
    std::unique_ptr<GLShaderStage>* stages[3] = {&m_vertex, &m_geometry, &m_fragment};
    const char* sources[3] = {vertex, geometry, fragment};
    for (int s = 0; s < 3; ++s) {
        stages[s]->reset(new GLShaderStage(types[s], glCreateShader(types[s])));
        MAVO_CHECK_GL();
        glAttachShader(m_program, (*stages[s])->shader());
        MAVO_CHECK_GL();
    }
    bool ok = true;
    for (int s = 0; s < 3; ++s) {
        // The null length array tells GL that each source is null-terminated.
        glShaderSource((*stages[s])->shader(), 1, &sources[s], nullptr);
        // The check stands before `&& ok` so that it runs, and drains the error flags, even after
        // an earlier stage has failed.
        ok = MAVO_CHECK_GL() && ok;
    }
    if (!ok) return false;
    for (int s = 0; s < 3; ++s)
        if (!(*stages[s])->compile()) return false;
    glLinkProgram(m_program);
    MAVO_CHECK_GL();
    GLint status = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    if (status == 0) {
        std::fprintf(stderr, "[MAVO] failed to link shader:\n");
        PrintGLInfoLog(m_program);
    }
    m_linked = status == GL_TRUE;
    return m_linked;
}

// The locations written in the three sources are a contract with the C++ side: attribute 0 is the
// position set up by drawGL(), and uniforms 0, 1 and 2 are the matrix, screen size and colour set
// by BindCurvesShader().
const char* CurvesShader::vertexSource() {
    return "#version 430 core\n"
           "layout(location = 0) in vec3 vertexPos;\n"
           "layout(location = 0) uniform mat4 modelViewProj;\n"
           "out vec4 pos;\n"
           "void main() {\n"
           "    pos = modelViewProj * vec4(vertexPos, 1.0);\n"
           "}\n";
}

// The direction is taken in pixel proportions, turned by 90 degrees and divided by the screen
// size. Normalized coordinates span 2 units, so on a screen 600 pixels high a horizontal segment
// is offset by 1/600, which is 300 * 1/600 = 0.5 pixel. Multiplying by w cancels the later
// perspective division, which keeps the width constant.
const char* CurvesShader::geometrySource() {
    // Each segment becomes a quad half a pixel to either side of it, whatever its depth.
    return "#version 430 core\n"
           "layout(lines) in;\n"
           "layout(triangle_strip, max_vertices = 4) out;\n"
           "layout(location = 1) uniform vec2 screenSize;\n"
           "in vec4 pos[];\n"
           "void main() {\n"
           "    vec4 p0 = pos[0];\n"
           "    vec4 p1 = pos[1];\n"
           "    float h0 = p0.w;\n"
           "    float h1 = p1.w;\n"
           "    vec2 s0 = p0.xy / h0;\n"
           "    vec2 s1 = p1.xy / h1;\n"
           "    vec2 d = normalize((s1 - s0) * screenSize);\n"
           "    vec2 q = vec2(-d.y, d.x) / screenSize;\n"
           "    vec4 qw = vec4(q, 0.0, 0.0);\n"
           "    gl_Position = p0 - qw * h0; EmitVertex();\n"
           "    gl_Position = p0 + qw * h0; EmitVertex();\n"
           "    gl_Position = p1 - qw * h1; EmitVertex();\n"
           "    gl_Position = p1 + qw * h1; EmitVertex();\n"
           "    EndPrimitive();\n"
           "}\n";
}

const char* CurvesShader::fragmentSource() {
    return "#version 430 core\n"
           "layout(location = 2) uniform vec3 lineColor;\n"
           "layout(location = 0) out vec4 color;\n"
           "void main() {\n"
           "    color = vec4(lineColor, 1.0);\n"
           "}\n";
}

namespace {

// The curve programs by context. Held for the process without a destructor that calls GL: at exit
// the contexts may be gone or another one current.
struct ProgramEntry {
    // Serves only as a key and is never dereferenced here. A new context can turn up at the same
    // address, so a match still has to be confirmed by the label.
    const void* context = nullptr;
    std::unique_ptr<CurvesShader> program;
    std::string label;
};

std::vector<ProgramEntry>& programs() {
    static auto* entries = new std::vector<ProgramEntry>();
    return *entries;
}

// At most one entry exists per context, because GetCurvesShader() adds one only after this search
// has failed or the stale entry was erased.
std::vector<ProgramEntry>::iterator findProgram(const void* context) {
    auto& all = programs();
    return std::find_if(all.begin(), all.end(), [&](const ProgramEntry& e) { return e.context == context; });
}

}  // namespace

// Returns null when no context is current or the build fails. The pointer survives growth of the
// list, since entries hold the program by unique_ptr, but not releaseSharedGL() or the replacement
// of a stale entry.
CurvesShader* GetCurvesShader() {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return nullptr;
    auto& all = programs();
    auto found = findProgram(context);
    if (found != all.end() && !labelled(GL_PROGRAM, found->program->program(), found->label)) {
        // A context made anew in the place of the one the program was built in, or a failed build.
        if (found->program->linked()) found->program->abandon();
        // A linked program has been abandoned by now, so destroying the entry makes no GL call on
        // names that the current context may use for something else.
        all.erase(found);
        found = all.end();
    }
    if (found != all.end()) return found->program.get();
    ProgramEntry entry;
    entry.context = context;
    entry.program = std::make_unique<CurvesShader>();
    if (!entry.program->build(CurvesShader::vertexSource(), CurvesShader::geometrySource(),
                              CurvesShader::fragmentSource())) {
        // Tried again at the next draw: a failure can be the context's state at the time.
        entry.program.reset();
        return nullptr;
    }
    entry.label = newLabel("program");
    // Without the label on the GL object, labelled() would reject the program at the next call and
    // it would be built again each time.
    glObjectLabel(GL_PROGRAM, entry.program->program(), GLsizei(entry.label.size()), entry.label.data());
    all.push_back(std::move(entry));
    return all.back().program.get();
}

// A nonzero count means that a buffer exists; buffer, context and label have meaning only then.
// The vertices are a staging copy kept between updates to reuse its memory.
struct YmMavoCurveGL::Internals {
    std::vector<Yvec3<float>> vertices;
    unsigned buffer = 0;
    std::uint64_t count = 0;
    const void* context = nullptr;
    std::string label;

    // True when the buffer is an object of the current context; a buffer of another or a gone context
    // is forgotten without a GL call.
    bool bufferIsCurrent() {
        if (count == 0) return false;
        if (context == yMavoGLCurrentContext() && labelled(GL_BUFFER, buffer, label)) return true;
        buffer = 0;
        count = 0;
        return false;
    }
    void drop() {
        // A buffer of another context is not deleted, but the fields are reset in either case.
        if (bufferIsCurrent()) glDeleteBuffers(1, &buffer);
        buffer = 0;
        count = 0;
    }
};

YmMavoCurveGL::YmMavoCurveGL() : m(new Internals) {}

YmMavoCurveGL::~YmMavoCurveGL() {
    // With no context current there is nothing to delete in, so the buffer is left to its own
    // context.
    if (m->count > 0 && yMavoGLCurrentContext() != nullptr) m->drop();
}

void YmMavoCurveGL::updateGL(const Yvec3<double>* points, std::uint64_t count) {
    // Called for its side effect. If 100 points were stored in another context and 100 come now,
    // the counts would match and the upload would go to a foreign name; this resets the count to
    // 0, so a new buffer is made.
    m->bufferIsCurrent();
    if (count != m->count) {
        m->drop();
        if (count > 0) {
            glGenBuffers(1, &m->buffer);
            // glGenBuffers only reserves a name; the first bind creates the object, which
            // glObjectLabel below and later glIsBuffer calls need.
            glBindBuffer(GL_ARRAY_BUFFER, m->buffer);
            // Three 4-byte floats per point without padding, so 100 points take 1200 bytes. The
            // upload below and the zero stride in drawGL() rely on the same layout.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * 12), nullptr, GL_STREAM_DRAW);
            m->count = count;
            m->context = yMavoGLCurrentContext();
            m->label = newLabel("buffer");
            glObjectLabel(GL_BUFFER, m->buffer, GLsizei(m->label.size()), m->label.data());
        }
    }
    // With a count of 0 the loop does not run, so `points` may then be null.
    m->vertices.resize(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i)
        m->vertices[std::size_t(i)] = Yvec3<float>(float(points[i].x), float(points[i].y), float(points[i].z));
    if (m->count > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m->buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(m->count * 12), m->vertices.data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void YmMavoCurveGL::drawGL() const {
    // Draws nothing for an empty curve or a buffer of another context; despite the const method,
    // this check may reset the stored count.
    if (!m->bufferIsCurrent()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m->buffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    // The attribute has already recorded which buffer it reads from, so unbinding here does not
    // affect the draw.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(GL_LINE_STRIP, 0, GLsizei(m->count));
}

void YmMavoCurveGL::clearGL() { m->drop(); }

unsigned YmMavoCurveGL::buffer() const { return m->count > 0 ? m->buffer : 0; }
std::uint64_t YmMavoCurveGL::count() const { return m->count; }

void YmMavoCurveGL::BindCurvesShader(const float* matrix, std::uint64_t width, std::uint64_t height,
                                     const float* colour) {
    // Call before drawGL(), which does not enable attribute 0 itself. If no program is available,
    // the GL state stays as it was.
    CurvesShader* shader = GetCurvesShader();
    if (!shader || !shader->linked()) return;
    glUseProgram(shader->program());
    MAVO_CHECK_GL();
    glEnableVertexAttribArray(0);
    MAVO_CHECK_GL();
    // GL_FALSE means the 16 floats are read column by column.
    glUniformMatrix4fv(0, 1, GL_FALSE, matrix);
    MAVO_CHECK_GL();
    // In pixels, and neither may be 0, because the geometry shader divides by them.
    glUniform2f(1, float(width), float(height));
    MAVO_CHECK_GL();
    static const float red[3] = {1.0f, 0.0f, 0.0f};
    glUniform3fv(2, 1, colour ? colour : red);
    MAVO_CHECK_GL();
}

void YmMavoCurveGL::UnbindCurvesShader() {
    CurvesShader* shader = GetCurvesShader();
    if (!shader || !shader->linked()) return;
    glDisableVertexAttribArray(0);
    // Leaves no program current; the one in use before BindCurvesShader() is not restored.
    glUseProgram(0);
}

// Affects only the current context, so call it in each context before that context is destroyed. A
// later draw there builds the program anew.
void YmMavoCurveGL::releaseSharedGL() {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return;
    auto& all = programs();
    auto found = findProgram(context);
    if (found == all.end()) return;
    // A label mismatch means the entry stems from an earlier context at this address, so its names
    // must not be deleted here.
    if (!labelled(GL_PROGRAM, found->program->program(), found->label)) found->program->abandon();
    all.erase(found);  // the destructor deletes the program and its stages in this context
}
