// The braid programs and their GL wrappers.
#include "GLShaders.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace orvo::trelix::gl {

namespace {

const char* ErrorText(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "invalid enumerant";
    case GL_INVALID_VALUE:
        return "invalid value";
    case GL_INVALID_OPERATION:
        return "invalid operation";
    case GL_STACK_OVERFLOW:
        return "stack overflow";
    case GL_STACK_UNDERFLOW:
        return "stack underflow";
    case GL_OUT_OF_MEMORY:
        return "out of memory";
    default:
        return "unknown";
    }
}

/// Prints every pending GL error with the position of the call; the number printed.
int DrainGLErrors(int line) {
    int count = 0;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        std::fprintf(stderr, "[Trelix] GL error in braids/gl/src/GLShaders(%d): %s\n", line, ErrorText(error));
        ++count;
    }
    return count;
}

#define TRELIX_GL_DRAIN() DrainGLErrors(__LINE__)

GLenum StageGLType(GLShaderType type) {
    switch (type) {
    case kComputeShader:
        return GL_COMPUTE_SHADER;
    case kVertexShader:
        return GL_VERTEX_SHADER;
    case kTessControlShader:
        return GL_TESS_CONTROL_SHADER;
    case kTessEvaluationShader:
        return GL_TESS_EVALUATION_SHADER;
    case kGeometryShader:
        return GL_GEOMETRY_SHADER;
    case kFragmentShader:
        return GL_FRAGMENT_SHADER;
    }
    return GL_VERTEX_SHADER;
}

const char* StageName(GLShaderType type) {
    static const char* const names[kGLShaderStageCount] = {
        "GL_COMPUTE_SHADER",         "GL_VERTEX_SHADER",   "GL_TESS_CONTROL_SHADER",
        "GL_TESS_EVALUATION_SHADER", "GL_GEOMETRY_SHADER", "GL_FRAGMENT_SHADER"};
    return static_cast<unsigned>(type) < kGLShaderStageCount ? names[type] : "UNKNOWN";
}

void PrintGLInfoLog(unsigned object, bool isProgram) {
    char log[2048];
    GLsizei length = 0;
    if (isProgram)
        glGetProgramInfoLog(object, sizeof log, &length, log);
    else
        glGetShaderInfoLog(object, sizeof log, &length, log);
    TRELIX_GL_DRAIN();
    if (length > 0) std::fwrite(log, 1, static_cast<std::size_t>(length), stderr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

GLShaderStage::GLShaderStage(GLShaderType t) : type(t) {
    shaderId = glCreateShader(StageGLType(t));
    TRELIX_GL_DRAIN();
}

GLShaderStage::~GLShaderStage() {
    glDeleteShader(shaderId);
    TRELIX_GL_DRAIN();
}

bool GLShaderStage::setSource(const char* text) {
    glShaderSource(shaderId, 1, &text, nullptr);
    return TRELIX_GL_DRAIN() == 0;
}

bool GLShaderStage::compile() {
    glCompileShader(shaderId);
    GLint status = GL_FALSE;
    glGetShaderiv(shaderId, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    std::fprintf(stderr, "[Trelix] failed to compile shader (%s):\n", StageName(type));
    PrintGLInfoLog(shaderId, false);
    return false;
}

GLShaderProgram::GLShaderProgram() {
    programId = glCreateProgram();
    TRELIX_GL_DRAIN();
}

GLShaderProgram::~GLShaderProgram() {
    glDeleteProgram(programId);
    TRELIX_GL_DRAIN();
    for (GLShaderStage*& stage : stages) {
        delete stage;
        stage = nullptr;
    }
}

GLShaderStage* GLShaderProgram::createOrEditStage(GLShaderType type) {
    const int slot = static_cast<unsigned>(type) < kGLShaderStageCount ? type : kVertexShader;
    if (!stages[slot]) {
        stages[slot] = new GLShaderStage(type);
        glAttachShader(programId, stages[slot]->shaderId);
    }
    TRELIX_GL_DRAIN();
    return stages[slot];
}

void GLShaderProgram::registerVertexAttrib(GLShaderAttrib location) {
    attribMask |= 1u << (static_cast<unsigned>(location) % 32u);
}

bool GLShaderProgram::compileAndLink() {
    for (GLShaderStage* stage : stages)
        if (stage && !stage->compile()) return false;
    glLinkProgram(programId);
    TRELIX_GL_DRAIN();
    GLint status = GL_FALSE;
    glGetProgramiv(programId, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) return true;
    std::fprintf(stderr, "[Trelix] failed to link shader:\n");
    PrintGLInfoLog(programId, true);
    return false;
}

void GLShaderProgram::bind() {
    glUseProgram(programId);
    TRELIX_GL_DRAIN();
}

void GLShaderProgram::unbind() {
    glUseProgram(0);
}

void GLShaderProgram::enableVertexAttribs() {
    for (unsigned location = 0; location < 32; ++location)
        if (attribMask & (1u << location)) glEnableVertexAttribArray(location);
}

void GLShaderProgram::disableVertexAttribs() {
    for (unsigned location = 0; location < 32; ++location)
        if (attribMask & (1u << location)) glDisableVertexAttribArray(location);
}

void GLShaderProgram::InitUniformMatrix(GLShaderUniform location, const float* m) {
    glUniformMatrix4fv(location, 1, GL_FALSE, m);
    TRELIX_GL_DRAIN();
}

void GLShaderProgram::InitUniformVec2(GLShaderUniform location, const float* v) {
    glUniform2f(location, v[0], v[1]);
    TRELIX_GL_DRAIN();
}

void GLShaderProgram::InitUniformVec3(GLShaderUniform location, const float* v) {
    glUniform3f(location, v[0], v[1], v[2]);
    TRELIX_GL_DRAIN();
}

void GLShaderProgram::InitUniformVec4(GLShaderUniform location, const float* v) {
    glUniform4f(location, v[0], v[1], v[2], v[3]);
    TRELIX_GL_DRAIN();
}

// ---------------------------------------------------------------------------------------------
// The programs

namespace {

// Shared by the lit stages: a fixed light in view space, unnormalised as written.
#define TRELIX_LIGHT "const vec3 lightDir = vec3( 0.0, 0.258, 0.965 );\n"
#define TRELIX_MATRICES                                  \
    "layout( location = 0 ) uniform mat4 modelViewProj;\n" \
    "layout( location = 1 ) uniform mat4 modelViewInv;\n"
#define TRELIX_COLOR "layout( location = 2 ) uniform vec3 baseColor;\n"

const char kTubesVertex[] =
    "#version 430 core\n"
    "layout( location = 0 ) in vec3 vertexPos;\n"
    "layout( location = 1 ) in vec3 vertexNormal;\n" TRELIX_MATRICES
    "out vec3 viewNormal;\n"
    "void main() {\n"
    "    viewNormal = ( vec4( vertexNormal, 0.0 ) * modelViewInv ).xyz;\n"
    "    gl_Position = modelViewProj * vec4( vertexPos, 1.0 );\n"
    "}\n";

const char kTubesFragment[] =
    "#version 430 core\n" TRELIX_COLOR TRELIX_LIGHT
    "in vec3 viewNormal;\n"
    "layout( location = 0 ) out vec4 color;\n"
    "void main() {\n"
    "    float lamb = max( 0.0, dot( normalize( viewNormal ), lightDir ) );\n"
    "    color = vec4( baseColor * lamb, 1.0 );\n"
    "}\n";

const char kTubesWFVertex[] =
    "#version 430 core\n"
    "layout( location = 0 ) in vec3 vertexPos;\n"
    "layout( location = 1 ) in vec3 vertexNormal;\n"
    "out vec3 p;\n"
    "out vec3 n;\n"
    "void main() {\n"
    "    p = vertexPos;\n"
    "    n = vertexNormal;\n"
    "}\n";

// An edge is on the silhouette when the triangle and the opposite vertex mirrored across the edge
// (standing for the neighbour that continues the surface with the same bend) lie on one side of it
// on screen: the surface folds over there.
const char kTubesWFGeometry[] =
    "#version 430 core\n"
    "layout( triangles ) in;\n"
    "layout( line_strip, max_vertices = 6 ) out;\n" TRELIX_MATRICES
    "in vec3 p[];\n"
    "in vec3 n[];\n"
    "vec2 screen( vec3 x ) {\n"
    "    vec4 c = modelViewProj * vec4( x, 1.0 );\n"
    "    return c.xy / c.w;\n"
    "}\n"
    "void edge( int ia, int ib, int ic ) {\n"
    "    vec3 a = p[ia];\n"
    "    vec3 b = p[ib];\n"
    "    vec3 c = p[ic];\n"
    "    vec3 d = b - a;\n"
    "    vec3 e = normalize( cross( d, cross( n[ia] + n[ib], d ) ) );\n"
    "    vec3 m = ( a + b ) * 0.5;\n"
    "    vec3 q = m + reflect( m - c, e );\n"
    "    vec2 A = screen( a );\n"
    "    vec2 B = screen( b );\n"
    "    vec2 C = screen( c );\n"
    "    vec2 Q = screen( q );\n"
    "    vec2 k = vec2( B.y - A.y, A.x - B.x );\n"
    "    if ( ( dot( k, C - A ) < 0.0 ) == ( dot( k, Q - A ) < 0.0 ) ) {\n"
    "        gl_Position = modelViewProj * vec4( a, 1.0 );\n"
    "        EmitVertex();\n"
    "        gl_Position = modelViewProj * vec4( b, 1.0 );\n"
    "        EmitVertex();\n"
    "        EndPrimitive();\n"
    "    }\n"
    "}\n"
    "void main() {\n"
    "    edge( 1, 2, 0 );\n"
    "    edge( 2, 0, 1 );\n"
    "    edge( 0, 1, 2 );\n"
    "}\n";

const char kFlatFragment[] =
    "#version 430 core\n" TRELIX_COLOR
    "layout( location = 0 ) out vec4 color;\n"
    "void main() {\n"
    "    color = vec4( baseColor, 1.0 );\n"
    "}\n";

#define TRELIX_FIBERS_VERTEX(NORMALS)                                        \
    "#version 430 core\n"                                                    \
    "#define USE_NORMALS " NORMALS "\n"                                      \
    "layout( location = 0 ) in vec3 vertexPos;\n"                            \
    "layout( location = 1 ) in vec3 vertexNormal;\n"                         \
    "layout( location = 2 ) in vec2 vertexUV;\n"                             \
    "layout( location = 3 ) in vec3 vertexTangent;\n" TRELIX_MATRICES       \
    "out vec3 pos;\n"                                                        \
    "out vec2 uv;\n"                                                         \
    "out vec3 tgt;\n"                                                        \
    "out vec3 n;\n"                                                          \
    "out vec3 v_tgt;\n"                                                      \
    "#if USE_NORMALS\n"                                                      \
    "out vec3 nrm;\n"                                                        \
    "#endif\n"                                                               \
    "void main() {\n"                                                        \
    "    pos = vertexPos;\n"                                                 \
    "    uv = vec2( vertexUV.x * 0.5, vertexUV.y );\n"                       \
    "    tgt = vertexTangent;\n"                                             \
    "    vec3 v = vertexPos - vec3( modelViewInv[3] );\n"                    \
    "    n = normalize( cross( vertexTangent, v ) ) * uv.x;\n"               \
    "    v_tgt = ( vec4( vertexTangent, 0.0 ) * modelViewInv ).xyz;\n"      \
    "#if USE_NORMALS\n"                                                      \
    "    nrm = vertexNormal;\n"                                              \
    "#endif\n"                                                               \
    "}\n"

// A segment from one fiber's tip to the next fiber's root (the parameter falls), or one that touches a
// vertex without tangent (an absent vertex) or runs against a tangent, makes no ribbon.
#define TRELIX_FIBERS_GEOMETRY(NORMALS)                                                     \
    "#version 430 core\n"                                                                   \
    "#define USE_NORMALS " NORMALS "\n"                                                     \
    "layout( lines ) in;\n"                                                                 \
    "layout( triangle_strip, max_vertices = 4 ) out;\n" TRELIX_MATRICES                    \
    "in vec3 pos[];\n"                                                                      \
    "in vec2 uv[];\n"                                                                       \
    "in vec3 tgt[];\n"                                                                      \
    "in vec3 n[];\n"                                                                        \
    "in vec3 v_tgt[];\n"                                                                    \
    "out vec3 viewTgt;\n"                                                                   \
    "#if USE_NORMALS\n"                                                                     \
    "in vec3 nrm[];\n"                                                                      \
    "out vec3 worldNormal;\n"                                                               \
    "#endif\n"                                                                              \
    "void corner( int i, float side ) {\n"                                                  \
    "    viewTgt = v_tgt[i];\n"                                                             \
    "#if USE_NORMALS\n"                                                                     \
    "    worldNormal = nrm[i];\n"                                                           \
    "#endif\n"                                                                              \
    "    gl_Position = modelViewProj * vec4( pos[i] + side * n[i], 1.0 );\n"                \
    "    EmitVertex();\n"                                                                   \
    "}\n"                                                                                   \
    "void main() {\n"                                                                       \
    "    if ( uv[1].y < uv[0].y ) return;\n"                                                \
    "    vec3 d = pos[1] - pos[0];\n"                                                       \
    "    if ( dot( d, tgt[0] ) <= 0.0 || dot( d, tgt[1] ) <= 0.0 ) return;\n"              \
    "    corner( 0, -1.0 );\n"                                                              \
    "    corner( 0, 1.0 );\n"                                                               \
    "    corner( 1, -1.0 );\n"                                                              \
    "    corner( 1, 1.0 );\n"                                                               \
    "    EndPrimitive();\n"                                                                 \
    "}\n"

#define TRELIX_FIBERS_FRAGMENT(NORMALS)                                                             \
    "#version 430 core\n"                                                                           \
    "#define USE_NORMALS " NORMALS "\n" TRELIX_COLOR TRELIX_LIGHT                                  \
    "in vec3 viewTgt;\n"                                                                            \
    "#if USE_NORMALS\n"                                                                             \
    "in vec3 worldNormal;\n"                                                                        \
    "#endif\n"                                                                                      \
    "layout( location = 0 ) out vec4 color;\n"                                                      \
    "void main() {\n"                                                                               \
    "    vec3 vt = normalize( viewTgt );\n"                                                         \
    "    float lamb = dot( vt, lightDir );\n"                                                       \
    "    float kk = sqrt( 1.0 - lamb * lamb );\n"                                                   \
    "#if USE_NORMALS\n"                                                                             \
    "    color = vec4( ( worldNormal * 0.5 + vec3( 0.5, 0.5, 0.5 ) ) * kk, 1.0 );\n"              \
    "#else\n"                                                                                       \
    "    color = vec4( baseColor * kk, 1.0 );\n"                                                    \
    "#endif\n"                                                                                      \
    "}\n"

#define TRELIX_POLYGON_VERTEX(INSTANCING, STIPPLE)                                  \
    "#version 430 core\n"                                                           \
    "#define USE_INSTANCING " INSTANCING "\n"                                       \
    "#define USE_STIPPLEPAT " STIPPLE "\n"                                          \
    "layout( location = 0 ) in vec3 vertexPos;\n"                                   \
    "#if USE_INSTANCING\n"                                                          \
    "layout( location = 4 ) in mat3x4 instanceXform;\n"                             \
    "#endif\n" TRELIX_MATRICES                                                      \
    "out vec3 localPos;\n"                                                          \
    "out vec4 viewPos;\n"                                                           \
    "void main() {\n"                                                               \
    "#if USE_INSTANCING\n"                                                          \
    "    localPos = vec4( vertexPos, 1.0 ) * instanceXform;\n"                      \
    "#else\n"                                                                       \
    "    localPos = vertexPos;\n"                                                   \
    "#endif\n"                                                                      \
    "    viewPos = modelViewProj * vec4( localPos, 1.0 );\n"                        \
    "#if USE_STIPPLEPAT\n"                                                          \
    "    viewPos.z -= viewPos.w * 1.525878e-5;\n"                                   \
    "#endif\n"                                                                      \
    "}\n"

#define TRELIX_POLYGON_GEOMETRY(INSTANCING, STIPPLE)                                          \
    "#version 430 core\n"                                                                     \
    "#define USE_INSTANCING " INSTANCING "\n"                                                 \
    "#define USE_STIPPLEPAT " STIPPLE "\n"                                                    \
    "layout( triangles ) in;\n"                                                               \
    "layout( triangle_strip, max_vertices = 3 ) out;\n" TRELIX_MATRICES                      \
    "in vec3 localPos[];\n"                                                                   \
    "in vec4 viewPos[];\n"                                                                    \
    "out vec3 viewNormal;\n"                                                                  \
    "void main() {\n"                                                                         \
    "    vec3 n = cross( localPos[1] - localPos[0], localPos[2] - localPos[0] );\n"           \
    "    vec3 vn = normalize( ( vec4( n, 0.0 ) * modelViewInv ).xyz );\n"                     \
    "    for ( int i = 0; i < 3; ++i ) {\n"                                                   \
    "        viewNormal = vn;\n"                                                              \
    "        gl_Position = viewPos[i];\n"                                                     \
    "        EmitVertex();\n"                                                                 \
    "    }\n"                                                                                 \
    "    EndPrimitive();\n"                                                                   \
    "}\n"

// The stipple keeps the pixels whose window coordinates have an even sum, a one-pixel checkerboard.
#define TRELIX_POLYGON_FRAGMENT(INSTANCING, STIPPLE)                                            \
    "#version 430 core\n"                                                                       \
    "#define USE_INSTANCING " INSTANCING "\n"                                                   \
    "#define USE_STIPPLEPAT " STIPPLE "\n" TRELIX_COLOR TRELIX_LIGHT                            \
    "in vec3 viewNormal;\n"                                                                     \
    "layout( location = 0 ) out vec4 color;\n"                                                  \
    "void main() {\n"                                                                           \
    "#if USE_STIPPLEPAT\n"                                                                      \
    "    if ( ( int( gl_FragCoord.x ) + int( gl_FragCoord.y ) ) % 2 != 0 ) discard;\n"          \
    "#endif\n"                                                                                  \
    "    float lamb = max( 0.0, dot( viewNormal, lightDir ) );\n"                               \
    "    color = vec4( baseColor * lamb, 1.0 );\n"                                              \
    "}\n"

/// One program variant: its stages' sources (null for an absent stage) and its attribute locations.
struct ShaderObject {
    ShaderObject(const char* vertex, const char* geometry, const char* fragment, std::uint32_t attribs) {
        GLShaderStage* v = program.createOrEditStage(kVertexShader);
        GLShaderStage* g = geometry ? program.createOrEditStage(kGeometryShader) : nullptr;
        GLShaderStage* f = program.createOrEditStage(kFragmentShader);
        if (v && f && (g || !geometry)) {
            bool accepted = v->setSource(vertex);
            if (accepted && g) accepted = g->setSource(geometry);
            if (accepted) accepted = f->setSource(fragment);
            if (accepted) valid = program.compileAndLink();
        }
        for (unsigned location = 0; location < 32; ++location)
            if (attribs & (1u << location)) program.registerVertexAttrib(static_cast<GLShaderAttrib>(location));
    }
    GLShaderProgram* get() { return valid ? &program : nullptr; }

    GLShaderProgram program;
    bool valid = false;
};

}  // namespace

GLShaderProgram* GetTubesShader(bool wireframe) {
    if (wireframe) {
        static ShaderObject tubesWF(kTubesWFVertex, kTubesWFGeometry, kFlatFragment, 0x3);
        return tubesWF.get();
    }
    static ShaderObject tubes(kTubesVertex, nullptr, kTubesFragment, 0x3);
    return tubes.get();
}

GLShaderProgram* GetFibersShader(bool useColorStream) {
    if (useColorStream) {
        static ShaderObject fibers(TRELIX_FIBERS_VERTEX("1"), TRELIX_FIBERS_GEOMETRY("1"), TRELIX_FIBERS_FRAGMENT("1"),
                                   0xF);
        return fibers.get();
    }
    static ShaderObject fibers(TRELIX_FIBERS_VERTEX("0"), TRELIX_FIBERS_GEOMETRY("0"), TRELIX_FIBERS_FRAGMENT("0"), 0xD);
    return fibers.get();
}

GLShaderProgram* GetPolygonsShader(bool instanced) {
    if (instanced) {
        static ShaderObject polygons(TRELIX_POLYGON_VERTEX("1", "0"), TRELIX_POLYGON_GEOMETRY("1", "0"),
                                     TRELIX_POLYGON_FRAGMENT("1", "0"), 0x71);
        return polygons.get();
    }
    static ShaderObject polygons(TRELIX_POLYGON_VERTEX("0", "1"), TRELIX_POLYGON_GEOMETRY("0", "1"),
                                 TRELIX_POLYGON_FRAGMENT("0", "1"), 0x1);
    return polygons.get();
}

}  // namespace orvo::trelix::gl
