// The debris node's drawing: its shader sets.
#include "YmMavoDebrisNode.h"
#include "YmMavoDebrisShaders.h"

#include "YGLMavo.h"

#include <vector>

namespace {

const char* const kFragment =
    "#version 430 core\n"
    "in vec4 io_color;\n"
    "out vec4 fColor;\n"
    "void main() { fColor = io_color; }\n";

// The headlight looks into the screen: a normal facing the viewer gets the full colour, one edge-on half,
// one facing away none (both sides lit: facing away counts as facing).
const char* const kHeadlight =
    "vec4 headlit(vec3 n) {\n"
    "    float d = -dot(n, vec3(0.0, 0.0, -1.0));\n"
    "    float f = u_numLightingSides <= 1 ? d * 0.5 + 0.5 : abs(d) * 0.5 + 0.5;\n"
    "    return vec4(f * u_color.rgb, u_color.a);\n"
    "}\n";

const std::string kUniforms =
    "uniform mat4 u_modelViewMat;\n"
    "uniform mat4 u_projectionMat;\n"
    "uniform vec4 u_color;\n";

YmMavoDebrisFlexibleSimpleShaders s_flexible_simpleShaders("flexibleSimpleShaders");
YmMavoDebrisFlexibleSolidShaders s_flexible_solidShaders("flexibleSolidShaders");
YmMavoDebrisRigidSimpleShaders s_rigid_simpleShaders("rigidSimpleShaders");
YmMavoDebrisRigidSolidShaders s_rigid_solidShaders("rigidSolidShaders");

}  // namespace

const std::string YmMavoDebrisFlexibleSimpleShaders::VertexShaderSrc =
    "#version 430 core\n" + kUniforms +
    "layout( location = 0 ) in vec3 i_position;\n"
    "out vec4 io_color;\n"
    "void main() {\n"
    "    gl_Position = u_projectionMat * u_modelViewMat * vec4(i_position, 1.0);\n"
    "    io_color = u_color;\n"
    "}\n";
const std::string YmMavoDebrisFlexibleSimpleShaders::FragmentShaderSrc = kFragment;

const std::string YmMavoDebrisFlexibleSolidShaders::VertexShaderSrc =
    "#version 430 core\n" + kUniforms +
    "uniform int u_numLightingSides;\n"
    "layout( location = 0 ) in vec3 i_position;\n"
    "layout( location = 1 ) in vec3 i_normal;\n"
    "out vec4 io_color;\n" +
    std::string(kHeadlight) +
    "void main() {\n"
    "    gl_Position = u_projectionMat * u_modelViewMat * vec4(i_position, 1.0);\n"
    "    mat3 normalMatrix = transpose(inverse(mat3(u_modelViewMat)));\n"
    "    io_color = headlit(normalize(normalMatrix * i_normal));\n"
    "}\n";
const std::string YmMavoDebrisFlexibleSolidShaders::FragmentShaderSrc = kFragment;

const std::string YmMavoDebrisRigidSimpleShaders::VertexShaderSrc =
    "#version 430 core\n" + kUniforms +
    "layout( location = 0 ) in vec3 i_position;\n"
    "layout( location = 1 ) in vec4 i_transform_x;\n"
    "layout( location = 2 ) in vec4 i_transform_y;\n"
    "layout( location = 3 ) in vec4 i_transform_z;\n"
    "out vec4 io_color;\n"
    "void main() {\n"
    "    vec4 pos = vec4(i_position, 1.0);\n"
    "    vec4 p = vec4(dot(pos, i_transform_x), dot(pos, i_transform_y), dot(pos, i_transform_z), 1.0);\n"
    "    gl_Position = u_projectionMat * (u_modelViewMat * p);\n"
    "    io_color = u_color;\n"
    "}\n";
const std::string YmMavoDebrisRigidSimpleShaders::FragmentShaderSrc = kFragment;

// The normal is carried like a direction by the instance's columns and then by the model-view matrix
// itself: no inverse transpose in the rigid style.
const std::string YmMavoDebrisRigidSolidShaders::VertexShaderSrc =
    "#version 430 core\n" + kUniforms +
    "uniform int u_numLightingSides;\n"
    "layout( location = 0 ) in vec3 i_position;\n"
    "layout( location = 1 ) in vec3 i_normal;\n"
    "layout( location = 2 ) in vec4 i_transform_x;\n"
    "layout( location = 3 ) in vec4 i_transform_y;\n"
    "layout( location = 4 ) in vec4 i_transform_z;\n"
    "out vec4 io_color;\n" +
    std::string(kHeadlight) +
    "void main() {\n"
    "    vec4 pos = vec4(i_position, 1.0);\n"
    "    vec4 p = vec4(dot(pos, i_transform_x), dot(pos, i_transform_y), dot(pos, i_transform_z), 1.0);\n"
    "    gl_Position = u_projectionMat * (u_modelViewMat * p);\n"
    "    vec4 nrm = vec4(i_normal, 0.0);\n"
    "    vec4 m = vec4(dot(nrm, i_transform_x), dot(nrm, i_transform_y), dot(nrm, i_transform_z), 0.0);\n"
    "    io_color = headlit(normalize((u_modelViewMat * m).xyz));\n"
    "}\n";
const std::string YmMavoDebrisRigidSolidShaders::FragmentShaderSrc = kFragment;

// Unloading the library runs this without a context of the program's: the program is forgotten, not
// deleted, since a GL call there would reach whatever context is current, or none.
YmMavoDebrisShadersBase::~YmMavoDebrisShadersBase() { abandon(); }

bool YmMavoDebrisShadersBase::buildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                           bool solid) {
    if (shaderProgramID() != 0) {
        if (m_built) return false;
        // A build that failed is not used for good: the next draw tries again.
        destroy();
    }
    bool ok = startAddingShaders();
    ok = addShader(GL_VERTEX_SHADER, vertexSource) && ok;
    ok = addShader(GL_FRAGMENT_SHADER, fragmentSource) && ok;
    ok = stopAddingShaders() && ok;
    std::vector<std::string> names{"u_modelViewMat", "u_projectionMat", "u_color"};
    if (solid) names.push_back("u_numLightingSides");
    m_built = ok && YGL4::ShadersBase::build(&names);
    return m_built;
}

namespace YmMavoDebrisShaders {
YmMavoDebrisFlexibleSimpleShaders& flexibleSimple() { return s_flexible_simpleShaders; }
YmMavoDebrisFlexibleSolidShaders& flexibleSolid() { return s_flexible_solidShaders; }
YmMavoDebrisRigidSimpleShaders& rigidSimple() { return s_rigid_simpleShaders; }
YmMavoDebrisRigidSolidShaders& rigidSolid() { return s_rigid_solidShaders; }
}  // namespace YmMavoDebrisShaders

void YmMavoDebrisNode::createGLShaders() {
    if (mKeptDeformationStyle == YMavoDebrisFlexible) {
        if (s_flexible_simpleShaders.shaderProgramID() == 0 || !s_flexible_simpleShaders.built())
            s_flexible_simpleShaders.build();
        if (s_flexible_solidShaders.shaderProgramID() == 0 || !s_flexible_solidShaders.built())
            s_flexible_solidShaders.build();
    } else if (mKeptDeformationStyle == YMavoDebrisRigid) {
        if (s_rigid_simpleShaders.shaderProgramID() == 0 || !s_rigid_simpleShaders.built())
            s_rigid_simpleShaders.build();
        if (s_rigid_solidShaders.shaderProgramID() == 0 || !s_rigid_solidShaders.built())
            s_rigid_solidShaders.build();
    }
}
