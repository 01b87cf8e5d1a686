#pragma once
// A small GL 4 toolkit for overlay drawing: a named program holder with registered uniform locations, a
// ready-made per-vertex-colour program, and a recorder of named line and point shapes sharing one vertex
// buffer and one index buffer, strips separated by primitive restart.
#include <GL/gl.h>
#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>
#include <orvo/Yvec4.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace YGL4 {

constexpr std::uint32_t PrimitiveRestartIndex = 0xFFFFFFFFu;
const Yvec3<float> Red3f(1.0f, 0.0f, 0.0f);

class Globals {
public:
    virtual ~Globals() = default;
    static Globals* get();
    /// Checks once that GL answers; drops whatever error the check may leave queued.
    void init();

private:
    bool m_initialised = false;
};

class ShadersBase {
public:
    explicit ShadersBase(std::string name) : m_name(std::move(name)) {}
    virtual ~ShadersBase();
    ShadersBase(const ShadersBase&) = delete;
    ShadersBase& operator=(const ShadersBase&) = delete;

    const std::string& name() const { return m_name; }
    unsigned shaderProgramID() const { return m_shaderProgramID; }
    bool startAddingShaders();
    bool addShader(unsigned type, const std::string& source);
    bool stopAddingShaders();
    bool build(const std::vector<std::string>* uniformNames);
    int uniformShaderVariableLocation(const std::string& name) const;
    bool drawBegin();
    bool drawEnd();
    bool destroy();
    /// Forgets the program and its shaders without a GL call, for a program whose context is gone (their
    /// names are free there or belong to others).
    void abandon();

private:
    std::string m_name;
    unsigned m_shaderProgramID = 0;
    std::map<unsigned, unsigned> m_shaders;
    std::map<std::string, int> m_uniformLocations;
};

class SimpleVertexColorShaders : public ShadersBase {
public:
    static const std::string ModelViewMatrixUniformShaderVariableName;
    static const std::string ProjectionMatrixUniformShaderVariableName;
    static const std::string VertexShaderSrc;
    static const std::string FragmentShaderSrc;

    explicit SimpleVertexColorShaders(std::string name) : ShadersBase(std::move(name)) {}
    ~SimpleVertexColorShaders() override;
    /// Builds the program once; false (and no GL call) when it exists already.
    bool build();
    bool drawBegin(const Yhmat3<float>& modelView, const Yhmat3<float>& projection);
    bool drawEnd();
    bool destroy();
};

class SimpleShapes {
public:
    struct SimpleShapeData {
        std::string m_name;
        unsigned m_primitive = 0;
        std::int64_t m_offset = 0;
        std::int32_t m_count = 0;
        void clear() { *this = SimpleShapeData(); }
    };

    explicit SimpleShapes(std::string name) : m_name(std::move(name)) {}
    virtual ~SimpleShapes();
    SimpleShapes(const SimpleShapes&) = delete;
    SimpleShapes& operator=(const SimpleShapes&) = delete;

    static constexpr int VertexStrideInBytes() { return 32; }
    static constexpr int VertexPositionOffsetInBytes() { return 0; }
    static constexpr int VertexColorOffsetInBytes() { return 16; }

    const std::string& name() const { return m_name; }
    const float* arrayBufferDataPtr() const { return m_vertexData.data(); }
    size_t arrayBufferDataSizeInBytes() const { return m_vertexData.size() * 4; }
    const std::uint32_t* elementArrayBufferDataPtr() const { return m_indexData.data(); }
    size_t elementArrayBufferDataSizeInBytes() const { return m_indexData.size() * 4; }
    const std::map<std::string, SimpleShapeData>& shapes() const { return m_shapes; }
    unsigned arrayBufferID() const { return m_arrayBufferID; }
    unsigned elementArrayBufferID() const { return m_elementArrayBufferID; }

    bool beginShape(const std::string& name, unsigned primitive);
    void vertex(const Yvec4<float>& position, const Yvec4<float>& colour);
    void vertex(const Yvec4<float>& position, const Yvec3<float>& colour);
    void vertex(const Yvec3<float>& position, const Yvec4<float>& colour);
    void vertex(const Yvec3<float>& position, const Yvec3<float>& colour);
    void primitiveRestart();
    bool endShape();
    bool build();
    bool drawBegin();
    bool drawShapes();
    bool drawShape(const std::string& name);
    bool drawEnd();
    bool destroy();

private:
    void draw(const SimpleShapeData& shape);

    std::string m_name;
    std::vector<float> m_vertexData;
    std::vector<std::uint32_t> m_indexData;
    SimpleShapeData m_current;
    std::map<std::string, SimpleShapeData> m_shapes;
    unsigned m_arrayBufferID = 0;
    unsigned m_elementArrayBufferID = 0;
};

}  // namespace YGL4
