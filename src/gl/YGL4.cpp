#include "YGL4.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "YGLMavo.h"
#include "YgloObjects.h"

namespace YGL4 {

namespace {

template <class Getter>
void printLog(unsigned object, Getter getter) {
    char log[4096] = "NO_LOG";
    getter(object, sizeof log, nullptr, log);
    log[sizeof log - 1] = '\0';
    std::fprintf(stderr, "%s\n", log);
}

}  // namespace

Globals* Globals::get() {
    static Globals s_instance;
    return &s_instance;
}

void Globals::init() {
    if (m_initialised) return;
    try {
        Yglo::initialise();
    } catch (const std::exception&) {
        // Reported by the system's start-up; the toolkit's own calls then simply fail their GL checks.
    }
    m_initialised = true;
    glGetError();
}

// ---- program holder
// ----------------------------------------------------------------------------------------

ShadersBase::~ShadersBase() {
    destroy();
}

bool ShadersBase::startAddingShaders() {
    m_shaderProgramID = glCreateProgram();
    YMAVO_GL_CHECK();
    if (m_shaderProgramID == 0) {
        std::fprintf(
            stderr, "ERROR: ShadersBase::startAddingShaders() -- %s -- shaderProgramID is not valid (zero)\n",
            m_name.c_str());
        return false;
    }
    return true;
}

bool ShadersBase::addShader(unsigned type, const std::string& source) {
    if (m_shaderProgramID == 0) {
        std::fprintf(stderr, "ERROR: ShadersBase::addShader() -- %s -- shaderProgramID is not valid (zero)\n",
                     m_name.c_str());
        return false;
    }
    const unsigned s = glCreateShader(type);
    const char* text = source.c_str();
    const GLint length = GLint(source.size());
    glShaderSource(s, 1, &text, &length);
    glCompileShader(s);
    GLint status = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &status);
    YMAVO_GL_CHECK();
    if (status == GL_TRUE) {
        glAttachShader(m_shaderProgramID, s);
        YMAVO_GL_CHECK();
        m_shaders[type] = s;
        return true;
    }
    std::fprintf(stderr,
                 "ERROR: ShadersBase::addShader() -- %s -- Could not compile shader for program %u..\n",
                 m_name.c_str(), m_shaderProgramID);
    printLog(s, glGetShaderInfoLog);
    // Not attached and not recorded: nothing else would ever delete it.
    glDeleteShader(s);
    return false;
}

bool ShadersBase::stopAddingShaders() {
    if (m_shaderProgramID == 0) {
        std::fprintf(stderr,
                     "ERROR: ShadersBase::stopAddingShaders() -- %s -- shaderProgramID is not valid (zero)\n",
                     m_name.c_str());
        return false;
    }
    glLinkProgram(m_shaderProgramID);
    GLint status = GL_FALSE;
    glGetProgramiv(m_shaderProgramID, GL_LINK_STATUS, &status);
    YMAVO_GL_CHECK();
    if (status == GL_TRUE) return true;
    std::fprintf(stderr,
                 "ERROR: ShadersBase::stopAddingShaders() -- %s -- Could not link shader program %d..\n",
                 m_name.c_str(), int(m_shaderProgramID));
    printLog(m_shaderProgramID, glGetProgramInfoLog);
    return false;
}

bool ShadersBase::build(const std::vector<std::string>* uniformNames) {
    if (!uniformNames) return true;
    for (const auto& name : *uniformNames) {
        const int location = glGetUniformLocation(m_shaderProgramID, name.c_str());
        YMAVO_GL_CHECK();
        if (location == -1) {
            std::fprintf(
                stderr,
                "ERROR: ShadersBase::build() -- %s -- uniform shader variable named \"%s\" not found in "
                "shader program %d\n",
                m_name.c_str(), name.c_str(), int(m_shaderProgramID));
            return false;
        }
        m_uniformLocations[name] = location;
    }
    return true;
}

int ShadersBase::uniformShaderVariableLocation(const std::string& name) const {
    const auto it = m_uniformLocations.find(name);
    if (it != m_uniformLocations.end()) return it->second;
    std::fprintf(
        stderr,
        "ERROR: ShadersBase::uniformShaderVariableLocation() -- %s -- uniform shader variable named \"%s\" "
        "not registered\n",
        m_name.c_str(), name.c_str());
    return -1;
}

bool ShadersBase::drawBegin() {
    if (m_shaderProgramID == 0) {
        std::fprintf(stderr,
                     "ERROR: ShadersBase::drawBegin() -- %s -- m_shaderProgramID is not valid (zero)\n",
                     m_name.c_str());
        return false;
    }
    glUseProgram(m_shaderProgramID);
    YMAVO_GL_CHECK();
    return true;
}

bool ShadersBase::drawEnd() {
    glUseProgram(0);
    YMAVO_GL_CHECK();
    return true;
}

bool ShadersBase::destroy() {
    if (m_shaderProgramID != 0) {
        glDeleteProgram(m_shaderProgramID);
        m_shaderProgramID = 0;
    }
    for (const auto& [type, shader] : m_shaders)
        if (shader != 0) glDeleteShader(shader);
    m_shaders.clear();
    m_uniformLocations.clear();
    return true;
}

void ShadersBase::abandon() {
    m_shaderProgramID = 0;
    m_shaders.clear();
    m_uniformLocations.clear();
}

// ---- per-vertex colour program
// -----------------------------------------------------------------------------

const std::string SimpleVertexColorShaders::ModelViewMatrixUniformShaderVariableName = "u_modelViewMat";
const std::string SimpleVertexColorShaders::ProjectionMatrixUniformShaderVariableName = "u_projectionMat";
const std::string SimpleVertexColorShaders::VertexShaderSrc =
    "#version 430 core\n"
    "uniform mat4 u_modelViewMat;\n"
    "uniform mat4 u_projectionMat;\n"
    "layout(location = 0) in vec4 i_position;\n"
    "layout(location = 1) in vec4 i_color;\n"
    "out vec4 io_color;\n"
    "void main() {\n"
    "    gl_Position = u_projectionMat * u_modelViewMat * i_position;\n"
    "    io_color = i_color;\n"
    "}\n";
const std::string SimpleVertexColorShaders::FragmentShaderSrc =
    "#version 430 core\n"
    "in vec4 io_color;\n"
    "out vec4 fColor;\n"
    "void main() { fColor = io_color; }\n";

SimpleVertexColorShaders::~SimpleVertexColorShaders() {
    destroy();
}

bool SimpleVertexColorShaders::build() {
    if (shaderProgramID() != 0) return false;
    startAddingShaders();
    addShader(GL_VERTEX_SHADER, VertexShaderSrc);
    addShader(GL_FRAGMENT_SHADER, FragmentShaderSrc);
    stopAddingShaders();
    const std::vector<std::string> names{ModelViewMatrixUniformShaderVariableName,
                                         ProjectionMatrixUniformShaderVariableName};
    return ShadersBase::build(&names);
}

bool SimpleVertexColorShaders::drawBegin(const Yhmat3<float>& modelView, const Yhmat3<float>& projection) {
    if (!ShadersBase::drawBegin()) return false;
    // Row-vector matrices stored row by row read as GLSL's column-major column-vector ones: no transpose.
    glUniformMatrix4fv(uniformShaderVariableLocation(ModelViewMatrixUniformShaderVariableName), 1, GL_FALSE,
                       modelView.data());
    glUniformMatrix4fv(uniformShaderVariableLocation(ProjectionMatrixUniformShaderVariableName), 1, GL_FALSE,
                       projection.data());
    glVertexAttribPointer(
        0, 4, GL_FLOAT, GL_FALSE, SimpleShapes::VertexStrideInBytes(),
        reinterpret_cast<const void*>(std::intptr_t(SimpleShapes::VertexPositionOffsetInBytes())));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(
        1, 4, GL_FLOAT, GL_FALSE, SimpleShapes::VertexStrideInBytes(),
        reinterpret_cast<const void*>(std::intptr_t(SimpleShapes::VertexColorOffsetInBytes())));
    glEnableVertexAttribArray(1);
    YMAVO_GL_CHECK();
    return true;
}

bool SimpleVertexColorShaders::drawEnd() {
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    YMAVO_GL_CHECK();
    return ShadersBase::drawEnd();
}

bool SimpleVertexColorShaders::destroy() {
    return ShadersBase::destroy();
}

// ---- shapes
// ------------------------------------------------------------------------------------------------

SimpleShapes::~SimpleShapes() {
    destroy();
}

bool SimpleShapes::beginShape(const std::string& name, unsigned primitive) {
    if (m_shapes.count(name)) {
        std::fprintf(stderr, "ERROR: Shapes::beginShape() -- %s -- Already have shape '%s'\n", m_name.c_str(),
                     name.c_str());
        return false;
    }
    m_current.m_name = name;
    m_current.m_primitive = primitive;
    m_current.m_offset = std::int64_t(elementArrayBufferDataSizeInBytes());
    m_current.m_count = 0;
    return true;
}

void SimpleShapes::vertex(const Yvec4<float>& position, const Yvec4<float>& colour) {
    m_indexData.push_back(std::uint32_t(m_vertexData.size() / 8));
    ++m_current.m_count;
    const float v[8] = {position.x, position.y, position.z, position.w,
                        colour.x,   colour.y,   colour.z,   colour.w};
    m_vertexData.insert(m_vertexData.end(), v, v + 8);
}

void SimpleShapes::vertex(const Yvec4<float>& position, const Yvec3<float>& colour) {
    vertex(position, Yvec4<float>(colour.x, colour.y, colour.z, 1.0f));
}

void SimpleShapes::vertex(const Yvec3<float>& position, const Yvec4<float>& colour) {
    vertex(Yvec4<float>(position.x, position.y, position.z, 1.0f), colour);
}

void SimpleShapes::vertex(const Yvec3<float>& position, const Yvec3<float>& colour) {
    vertex(Yvec4<float>(position.x, position.y, position.z, 1.0f),
           Yvec4<float>(colour.x, colour.y, colour.z, 1.0f));
}

void SimpleShapes::primitiveRestart() {
    m_indexData.push_back(PrimitiveRestartIndex);
    ++m_current.m_count;
}

bool SimpleShapes::endShape() {
    m_shapes[m_current.m_name] = m_current;
    m_current.clear();
    return true;
}

bool SimpleShapes::build() {
    if (m_arrayBufferID == 0) {
        glGenBuffers(1, &m_arrayBufferID);
        glBindBuffer(GL_ARRAY_BUFFER, m_arrayBufferID);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrayBufferDataSizeInBytes()), arrayBufferDataPtr(),
                     GL_STATIC_DRAW);
        YMAVO_GL_CHECK();
    }
    if (m_elementArrayBufferID == 0) {
        glGenBuffers(1, &m_elementArrayBufferID);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_elementArrayBufferID);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(elementArrayBufferDataSizeInBytes()),
                     elementArrayBufferDataPtr(), GL_STATIC_DRAW);
        YMAVO_GL_CHECK();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    YMAVO_GL_CHECK();
    return true;
}

bool SimpleShapes::drawBegin() {
    glEnable(GL_PRIMITIVE_RESTART);
    glPrimitiveRestartIndex(PrimitiveRestartIndex);
    YMAVO_GL_CHECK();
    if (m_arrayBufferID == 0 || m_elementArrayBufferID == 0) {
        std::fprintf(stderr,
                     "ERROR: SimpleShapes::drawBegin() -- %s --One or more IDs are 0 - arrayBufferID:%d "
                     "elementArrayBufferID:%d",
                     m_name.c_str(), int(m_arrayBufferID), int(m_elementArrayBufferID));
        return false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_arrayBufferID);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_elementArrayBufferID);
    YMAVO_GL_CHECK();
    return true;
}

void SimpleShapes::draw(const SimpleShapeData& shape) {
    if (shape.m_count <= 0) return;
    glDrawElements(shape.m_primitive, shape.m_count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::intptr_t(shape.m_offset)));
    YMAVO_GL_CHECK();
}

bool SimpleShapes::drawShapes() {
    for (const auto& [name, shape] : m_shapes) draw(shape);
    return true;
}

bool SimpleShapes::drawShape(const std::string& name) {
    const auto it = m_shapes.find(name);
    if (it == m_shapes.end()) {
        std::fprintf(stderr, "ERROR: Shapes::drawGL() -- %s -- No shape named '%s'\n", m_name.c_str(),
                     name.c_str());
        return false;
    }
    draw(it->second);
    return true;
}

bool SimpleShapes::drawEnd() {
    glDisable(GL_PRIMITIVE_RESTART);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    YMAVO_GL_CHECK();
    return true;
}

bool SimpleShapes::destroy() {
    if (m_arrayBufferID != 0) glDeleteBuffers(1, &m_arrayBufferID);
    if (m_elementArrayBufferID != 0) glDeleteBuffers(1, &m_elementArrayBufferID);
    m_arrayBufferID = m_elementArrayBufferID = 0;
    m_shapes.clear();
    std::vector<float>().swap(m_vertexData);
    std::vector<std::uint32_t>().swap(m_indexData);
    return true;
}

}  // namespace YGL4
