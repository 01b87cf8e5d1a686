#pragma once
// The braid viewport's GLSL 4.30 core programs: shader stage and program wrappers, and one shared,
// lazily built program per drawing variant. Locations are fixed by layout qualifiers:
//   attributes 0 vertexPos (vec3), 1 vertexNormal (vec3; the fibers' optional colour stream),
//   2 vertexUV (vec2: fiber width, parameter along the fiber), 3 vertexTangent (vec3),
//   4-6 instanceXform (mat3x4, the rows of an affine transform, divisor 1);
//   uniforms 0 modelViewProj (mat4), 1 modelViewInv (mat4), 2 baseColor (vec3).
// Matrices are row-vector matrices (p * M) handed to GL row by row without transposing.
#include <cstdint>

namespace orvo::trelix::gl {

/// A program stage; the value is also the stage's slot in a program.
enum GLShaderType {
    kComputeShader = 0,
    kVertexShader = 1,
    kTessControlShader = 2,
    kTessEvaluationShader = 3,
    kGeometryShader = 4,
    kFragmentShader = 5,
};
constexpr int kGLShaderStageCount = 6;

using GLShaderAttrib = int;
using GLShaderUniform = int;

constexpr GLShaderAttrib kAttribPosition = 0;
constexpr GLShaderAttrib kAttribNormal = 1;
constexpr GLShaderAttrib kAttribUV = 2;
constexpr GLShaderAttrib kAttribTangent = 3;
constexpr GLShaderAttrib kAttribInstanceXform = 4;
constexpr GLShaderUniform kUniformModelViewProj = 0;
constexpr GLShaderUniform kUniformModelViewInv = 1;
constexpr GLShaderUniform kUniformBaseColor = 2;

/// One GL shader object of a given stage.
class GLShaderStage {
public:
    explicit GLShaderStage(GLShaderType type);
    ~GLShaderStage();
    GLShaderStage(const GLShaderStage&) = delete;
    GLShaderStage& operator=(const GLShaderStage&) = delete;
    /// Hands GL the NUL-terminated source; false when GL reported an error.
    bool setSource(const char* text);
    /// Compiles; on failure prints the stage and GL's info log to standard error.
    bool compile();

    std::uint32_t shaderId = 0;
    GLShaderType type;
};

/// A GL program with up to one stage per slot, which it owns.
class GLShaderProgram {
public:
    GLShaderProgram();
    ~GLShaderProgram();
    GLShaderProgram(const GLShaderProgram&) = delete;
    GLShaderProgram& operator=(const GLShaderProgram&) = delete;
    /// The stage of that slot, created and attached first when missing.
    GLShaderStage* createOrEditStage(GLShaderType type);
    /// Marks an attribute location as used by the program.
    void registerVertexAttrib(GLShaderAttrib location);
    /// Compiles the present stages in slot order, then links; false at the first failure.
    bool compileAndLink();
    void bind();
    void unbind();
    void enableVertexAttribs();
    void disableVertexAttribs();
    static void InitUniformMatrix(GLShaderUniform location, const float* m);
    static void InitUniformVec2(GLShaderUniform location, const float* v);
    static void InitUniformVec3(GLShaderUniform location, const float* v);
    static void InitUniformVec4(GLShaderUniform location, const float* v);

    GLShaderStage* stages[kGLShaderStageCount] = {};
    std::uint32_t programId = 0;
    std::uint32_t attribMask = 0;
};

/// Shaded hull tubes, or with `wireframe` their silhouette outline; null when the build failed.
GLShaderProgram* GetTubesShader(bool wireframe);
/// Fibers as camera-facing ribbons, coloured by the normal stream when `useColorStream`.
GLShaderProgram* GetFibersShader(bool useColorStream);
/// Flat triangles: instanced and plain, or not instanced and stippled.
GLShaderProgram* GetPolygonsShader(bool instanced);

}  // namespace orvo::trelix::gl
