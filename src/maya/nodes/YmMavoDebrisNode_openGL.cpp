// The debris node's drawing in the legacy viewport: its shader sets, the buffers that hold its instances
// (one pair for all flexible instances, one pair per prototype drawn instanced for rigid ones) and the draw.
// Programs and buffers belong to the GL context they were made in: each context gets its own, found again
// by the label they carry, and they are released only while their context is current.
#include "YmMavoDebrisNode.h"
#include "YmMavoDebrisShaders.h"

#include "YGLMavo.h"
#include "YGLMavoStrandPasses.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The four fragment sources further down copy this text: lighting is worked out per vertex, and
// the fragment stage passes the interpolated colour on. The input name io_color has to match the
// output of each vertex source, or the program will not link.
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

// This is a std::string built at load time, and the vertex sources below are joined from it at
// load time too. Static objects in one source file are initialised from top to bottom, so it has
// to stay above them; below them, it would be read before it is constructed.
const std::string kUniforms =
    "uniform mat4 u_modelViewMat;\n"
    "uniform mat4 u_projectionMat;\n"
    "uniform vec4 u_color;\n";

// The four programs of one GL context.
struct ContextPrograms {
    // The context handle is compared, not dereferenced. A handle can be reused for a new context,
    // so an equal handle alone does not prove that the programs still exist; stillInItsContext()
    // settles that through the labels.
    const void* context = nullptr;
    YmMavoDebrisFlexibleSimpleShaders flexibleSimple{"flexibleSimpleShaders"};
    YmMavoDebrisFlexibleSolidShaders flexibleSolid{"flexibleSolidShaders"};
    YmMavoDebrisRigidSimpleShaders rigidSimple{"rigidSimpleShaders"};
    YmMavoDebrisRigidSolidShaders rigidSolid{"rigidSolidShaders"};

    // These pointers aim at the members of this same object, so a copied or moved set would still
    // point into the old one. The sets therefore stay where they were made: behind a unique_ptr in
    // the list, or as a static object.
    YmMavoDebrisShadersBase* all[4] = {&flexibleSimple, &flexibleSolid, &rigidSimple, &rigidSolid};
    // False when the context was made anew at the old handle (the old names are free or others').
    bool stillInItsContext() const {
        // A program that has not been built yet counts as being in its context, so a fresh set
        // passes this test. One built program whose label is not found is enough to reject the
        // set.
        for (const YmMavoDebrisShadersBase* program : all)
            if (!program->inCurrentContext()) return false;
        return true;
    }
};

// The list is a function-local static, made at the first call. It holds pointers to the sets, so a
// reference handed out by currentPrograms() stays good when the list grows for another context; it
// ends when its own set is erased.
std::vector<std::unique_ptr<ContextPrograms>>& contextPrograms() {
    static std::vector<std::unique_ptr<ContextPrograms>> sets;
    return sets;
}

// Programs asked for with no context current: never built (a build needs a context).
ContextPrograms& noContextPrograms() {
    static ContextPrograms set;
    return set;
}

// Finds the program set of the current context by its handle, drops it if the labels show that the
// context behind the handle has changed, and makes an unbuilt set when none is left. Nothing is
// compiled here: createGLShaders() does that, and the draw methods test built() before they use a
// program.
ContextPrograms& currentPrograms() {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return noContextPrograms();
    auto& sets = contextPrograms();
    auto found = std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s->context == context; });
    if (found != sets.end() && !(*found)->stillInItsContext()) {
        // The destructors abandon the programs: the context they were built in took them along.
        sets.erase(found);
        // Erasing invalidates the iterator, so it is set to the end again; that also sends control
        // into the branch below, which makes the replacement set.
        found = sets.end();
    }
    if (found == sets.end()) {
        sets.push_back(std::make_unique<ContextPrograms>());
        sets.back()->context = context;
        // push_back may have moved the list's storage, so the iterator is taken afresh from the
        // end and not kept from before.
        found = sets.end() - 1;
    }
    return **found;
}

template <class Shaders>
void buildIfNeeded(Shaders& program) {
    // A build that failed can leave a program ID behind while built() is false. The second half of
    // the test catches that case, and buildProgram() then destroys the leftover before it starts
    // over. A program that is built costs just these two tests per draw.
    if (program.shaderProgramID() == 0 || !program.built()) program.build();
}

}  // namespace

// Position goes through model-view and then projection, and the colour is the uniform as it is,
// with no lighting. Attribute location 0 is the index that drawGLBuffersAsVertices() feeds, so the
// two have to change together.
const std::string YmMavoDebrisFlexibleSimpleShaders::VertexShaderSrc =
    "#version 430 core\n" + kUniforms +
    "layout( location = 0 ) in vec3 i_position;\n"
    "out vec4 io_color;\n"
    "void main() {\n"
    "    gl_Position = u_projectionMat * u_modelViewMat * vec4(i_position, 1.0);\n"
    "    io_color = u_color;\n"
    "}\n";
const std::string YmMavoDebrisFlexibleSimpleShaders::FragmentShaderSrc = kFragment;

// The headlight function reads u_numLightingSides and u_color, so it is joined in after their
// declarations. Normals use the inverse transpose of the model-view's upper 3x3, which keeps them
// perpendicular to the surface under non-uniform scaling; normalize() then removes the length
// change, which headlit() would otherwise take for brightness.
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

// The three instance attributes are the first three columns of a row-vector matrix, so a dot
// product with each gives x, y and z. With a translation of 5 along x, i_transform_x is (1, 0, 0,
// 5), and the point (1, 2, 3, 1) gets x = 1 + 5 = 6. The fourth column is not sent and w is set to
// 1, so the instance matrix is taken as affine.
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

// The label is made with the object and stays the same through rebuilds, so a program built later
// in its life is still recognised by inCurrentContext().
YmMavoDebrisShadersBase::YmMavoDebrisShadersBase(std::string name)
    : YGL4::ShadersBase(std::move(name)), m_label(yMavoGLNewLabel("debris program")) {}

// With no program there is nothing that could belong to another context, so the answer is true.
// Otherwise the ID has to name a program with this object's label in the current context; the ID
// alone would not do, since another context may use the same number.
bool YmMavoDebrisShadersBase::inCurrentContext() const {
    return shaderProgramID() == 0 || yMavoGLLabelled(GL_PROGRAM, shaderProgramID(), m_label);
}

// Unloading the library runs this without a context of the program's: the program is forgotten, not
// deleted, since a GL call there would reach whatever context is current, or none.
YmMavoDebrisShadersBase::~YmMavoDebrisShadersBase() { abandon(); }

// Compiles and links the two sources, looks up the uniforms and labels the result. It needs a
// current context. It returns true when this call built the program, and false both on failure and
// when the program was already built, so a caller that wants to know whether the program can be
// used asks built().
bool YmMavoDebrisShadersBase::buildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                           bool solid) {
    if (shaderProgramID() != 0) {
        if (m_built) return false;
        // A build that failed is not used for good: the next draw tries again.
        destroy();
    }
    // Each step stands to the left of its "&& ok", so it runs even after an earlier one failed:
    // both shaders are handed over, and stopAddingShaders() is reached to match
    // startAddingShaders(). Written the other way round, the first failure would skip the rest.
    bool ok = startAddingShaders();
    ok = addShader(GL_VERTEX_SHADER, vertexSource) && ok;
    ok = addShader(GL_FRAGMENT_SHADER, fragmentSource) && ok;
    ok = stopAddingShaders() && ok;
    std::vector<std::string> names{"u_modelViewMat", "u_projectionMat", "u_color"};
    // Only the solid sources declare u_numLightingSides, so it is asked for only there.
    if (solid) names.push_back("u_numLightingSides");
    m_built = ok && YGL4::ShadersBase::build(&names);
    // The label is set whenever an ID exists, even if the build failed. Without it,
    // inCurrentContext() would answer false for that ID, and the next lookup would throw away the
    // context's whole set, including programs that were built.
    if (shaderProgramID() != 0)
        glObjectLabel(GL_PROGRAM, shaderProgramID(), GLsizei(m_label.size()), m_label.data());
    return m_built;
}

namespace YmMavoDebrisShaders {
// These accessors look up the current context at each call, so a returned reference belongs to the
// context that was current then. After a switch of context, ask again.
YmMavoDebrisFlexibleSimpleShaders& flexibleSimple() { return currentPrograms().flexibleSimple; }
YmMavoDebrisFlexibleSolidShaders& flexibleSolid() { return currentPrograms().flexibleSolid; }
YmMavoDebrisRigidSimpleShaders& rigidSimple() { return currentPrograms().rigidSimple; }
YmMavoDebrisRigidSolidShaders& rigidSolid() { return currentPrograms().rigidSolid; }
}  // namespace YmMavoDebrisShaders

// Builds the two programs of the kept deformation style, simple for points and solid for
// triangles, and leaves the other pair unbuilt until the style changes. The early return keeps the
// shared no-context set from being built.
void YmMavoDebrisNode::createGLShaders() {
    if (yMavoGLCurrentContext() == nullptr) return;
    ContextPrograms& programs = currentPrograms();
    if (mKeptDeformationStyle == YMavoDebrisFlexible) {
        buildIfNeeded(programs.flexibleSimple);
        buildIfNeeded(programs.flexibleSolid);
    } else if (mKeptDeformationStyle == YMavoDebrisRigid) {
        buildIfNeeded(programs.rigidSimple);
        buildIfNeeded(programs.rigidSolid);
    }
}

// ---- GL buffers ----

namespace {

// The file the GL error report names for the debris drawing.
const char* const kGLFile = "src/maya/nodes/YmMavoDebrisNode_openGL";
// This is a macro so that __LINE__ becomes the line where the check is written. Inside a function
// it would give the same line for each error. The checks in the helpers below report the helper's
// line, not the caller's.
#define DEBRIS_GL_CHECK() yMavoGLReportErrors(kGLFile, __LINE__)

// A buffer whose unmapping keeps reporting that its contents were lost is written again this many times
// at most; then the update gives up on it with a message.
constexpr int kMapAttempts = 4;

// Asks GL for the size instead of keeping it in a member. The buffer has to be bound to the target
// already; a new one that was given no storage reports 0.
GLint boundBufferSize(GLenum target) {
    GLint size = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    DEBRIS_GL_CHECK();
    return size;
}

// Gives the bound buffer `bytes` of storage unless it has that many already (then its storage is
// overwritten in place).
void sizeBoundBuffer(GLenum target, std::size_t bytes) {
    // New storage starts with undefined contents, so each caller fills it right after this call.
    // An exact match is needed to keep the old storage: a buffer that should shrink is made again
    // too, which keeps its size equal to what the offset methods work out.
    if (boundBufferSize(target) != GLint(bytes)) {
        glBufferData(target, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
        DEBRIS_GL_CHECK();
    }
}

// Maps `bytes` of the bound buffer for writing, lets `write` fill them, and unmaps; a map that yields no
// pointer writes nothing, and contents lost while mapped are written again a bounded number of times.
template <class Write>
void writeMapped(GLenum target, std::size_t bytes, const char* what, Write write) {
    // GL rejects a mapping of zero length as an error, so an empty write ends here.
    if (bytes == 0) return;
    for (int attempt = 0; attempt < kMapAttempts; ++attempt) {
        void* memory = glMapBufferRange(target, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT);
        DEBRIS_GL_CHECK();
        if (memory == nullptr) {
            yMavoMsg << yMavoWarn << "YmMavoDebrisNode::updateGLBuffers() - The " << what
                     << " could not be mapped; it is left as it was." << std::endl;
            return;
        }
        // The callback may run up to kMapAttempts times, each time with a pointer to the start of
        // the range. It therefore has to begin from scratch on each call and keep its running
        // offsets inside itself, as the callers below do.
        write(memory);
        // glUnmapBuffer returns GL_FALSE when the storage was lost while it was mapped, for
        // example at a change of screen mode. The contents are then undefined, hence the loop.
        const GLboolean kept = glUnmapBuffer(target);
        DEBRIS_GL_CHECK();
        if (kept == GL_TRUE) return;
    }
    yMavoMsg << yMavoWarn << "YmMavoDebrisNode::updateGLBuffers() - The " << what
             << " kept losing its contents while mapped (" << kMapAttempts << " tries); it is left as it is."
             << std::endl;
}

// Level-1 counts of a prototype: its points and 6 indices per face corner (two triangles per level-1 face).
std::uint32_t level1Points(const YMavoDebrisSubdKit* kit) { return kit ? kit->numLevel1Points() : 0u; }
// A level-1 face is a quad at one corner of an original face. A cube has 6 faces with 4 corners
// each, so 24 corners give 24 quads, 48 triangles and 144 indices. A missing kit or one without
// topology counts as 0.
std::uint32_t level1Indices(const YMavoDebrisSubdKit* kit) {
    return kit && kit->surface.hasTopology() ? 6u * kit->surface.numCorners() : 0u;
}

// Both floats and 32-bit indices take 4 bytes, so one factor serves the vertex and the index
// buffers: 300 elements are 1200 bytes.
std::size_t scaled(YmMavoDebrisNode::SizeType t, std::size_t elements) {
    return t == YmMavoDebrisNode::kElements ? elements : 4 * elements;
}

}  // namespace

// The buffer names of one GL context, each buffer carrying the set's label.
struct YmMavoDebrisNode::GLBufferSet {
    const void* context = nullptr;
    // One label serves the whole set. It is made with the set and put on each buffer by
    // generate(), so stillInItsContext() can tell this set's buffers from others that happen to
    // have the same numbers.
    std::string label = yMavoGLNewLabel("debris buffers");
    GLuint flexibleArray = 0, flexibleElement = 0;
    std::vector<GLuint> rigidArrays, rigidElements;
    // What the buffers were last filled from: the node's evaluation count and display generation.
    bool filled = false;
    // The stamps are kept per context because each context has buffers of its own: when the node
    // is evaluated again, each view finds its own set out of date the next time it draws.
    std::uint64_t drawnComputeCount = 0, drawnDisplayGeneration = 0;

    // The list may hold zeros for buffers that were not made, and callers have to skip them, as
    // stillInItsContext() does. A set without buffers therefore counts as still in its context.
    std::vector<GLuint> names() const {
        std::vector<GLuint> all{flexibleArray, flexibleElement};
        all.insert(all.end(), rigidArrays.begin(), rigidArrays.end());
        all.insert(all.end(), rigidElements.begin(), rigidElements.end());
        return all;
    }
    bool stillInItsContext() const {
        for (GLuint name : names())
            if (name != 0 && !yMavoGLLabelled(GL_BUFFER, name, label)) return false;
        return true;
    }
    // A new buffer name that carries the label (a name becomes a buffer object, which a label needs, once
    // bound); 0 when generation failed.
    GLuint generate() {
        GLuint name = 0;
        glGenBuffers(1, &name);
        DEBRIS_GL_CHECK();
        if (name == 0) return 0;
        GLint previous = 0;
        // The new name has to be bound once to become a buffer object, and the earlier array
        // binding is put back right after, so that a caller in the middle of its own work does not
        // find another buffer bound.
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(previous));
        // Without this label, the next lookup would take the set for one from a lost context and
        // drop it, and the buffers would be made and filled again at each draw.
        glObjectLabel(GL_BUFFER, name, GLsizei(label.size()), label.data());
        DEBRIS_GL_CHECK();
        return name;
    }
    // Zeroing the name through the reference is what makes a second release harmless, and it is
    // what the draw methods test to see that there is nothing to draw.
    void release(GLuint& name) {
        if (name == 0) return;
        glDeleteBuffers(1, &name);
        DEBRIS_GL_CHECK();
        name = 0;
    }
    // Brings a name list to n entries: the buffers from n on are deleted, and names are made for the new
    // entries only.
    void resizeList(std::vector<GLuint>& list, std::size_t n) {
        // With a list of 5 and n = 3, entries 3 and 4 are deleted before resize() cuts them off;
        // cut first, their names would be lost and the buffers would leak. With a list of 3 and n
        // = 5, this loop does nothing, and the last one makes entries 3 and 4.
        for (std::size_t i = n; i < list.size(); ++i) release(list[i]);
        const std::size_t old = std::min(list.size(), n);
        list.resize(n, 0);
        for (std::size_t i = old; i < n; ++i) list[i] = generate();
    }
};

YmMavoDebrisNode::YmMavoDebrisNode() = default;

// In a session without GL, or with another context current, nothing is released by a GL call: a context
// that is gone took its buffers along.
YmMavoDebrisNode::~YmMavoDebrisNode() {
    // The const lookup is used for the test because currentGLBuffers() would make a new set where
    // none exists, which is pointless in a destructor.
    if (currentGLBuffersIfAny() != nullptr) deleteGLBuffers(true, true);
}

// The read-only lookup: it neither adds nor erases a set, and it gives null both when the context
// has no set and when the set's labels are no longer found. Drawing goes through it, so a draw
// method leaves quietly when updateGLBuffers() has not made anything for this context.
const YmMavoDebrisNode::GLBufferSet* YmMavoDebrisNode::currentGLBuffersIfAny() const {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return nullptr;
    for (const auto& set : mGLBufferSets)
        if (set->context == context) return set->stillInItsContext() ? set.get() : nullptr;
    return nullptr;
}

// The lookup for code that makes or changes buffers: it replaces a stale set and adds a missing
// one, so it returns null only without a current context. The pointer stays good when the list
// grows, since the list holds unique_ptrs, but not when this context's set is replaced.
YmMavoDebrisNode::GLBufferSet* YmMavoDebrisNode::currentGLBuffers() {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return nullptr;
    auto found = std::find_if(mGLBufferSets.begin(), mGLBufferSets.end(),
                              [&](const auto& set) { return set->context == context; });
    if (found != mGLBufferSets.end() && !(*found)->stillInItsContext()) {
        // A context made anew at the old handle: the old names are dropped without a GL call.
        mGLBufferSets.erase(found);
        found = mGLBufferSets.end();
    }
    if (found == mGLBufferSets.end()) {
        mGLBufferSets.push_back(std::make_unique<GLBufferSet>());
        mGLBufferSets.back()->context = context;
        found = mGLBufferSets.end() - 1;
    }
    return found->get();
}

// Buffer names mean something only in their own context, so these four accessors answer for the
// context that is current at the call, with 0 or an empty list if it has no valid set.
unsigned YmMavoDebrisNode::flexibleArrayBufferID() const {
    const GLBufferSet* set = currentGLBuffersIfAny();
    return set ? set->flexibleArray : 0u;
}
unsigned YmMavoDebrisNode::flexibleElementBufferID() const {
    const GLBufferSet* set = currentGLBuffersIfAny();
    return set ? set->flexibleElement : 0u;
}
std::vector<unsigned> YmMavoDebrisNode::rigidArrayBufferIDs() const {
    const GLBufferSet* set = currentGLBuffersIfAny();
    return set ? std::vector<unsigned>(set->rigidArrays.begin(), set->rigidArrays.end()) : std::vector<unsigned>();
}
std::vector<unsigned> YmMavoDebrisNode::rigidElementBufferIDs() const {
    const GLBufferSet* set = currentGLBuffersIfAny();
    return set ? std::vector<unsigned>(set->rigidElements.begin(), set->rigidElements.end())
               : std::vector<unsigned>();
}

std::size_t YmMavoDebrisNode::SizeOfVector3(SizeType t) { return scaled(t, 3); }
std::size_t YmMavoDebrisNode::flexible_arrayBuffer_verticesOffset(SizeType) const { return 0; }
// The flexible vertex buffer holds the positions of all instances first and then all normals, not
// interleaved. With 100 vertices the normals start at element 300, byte 1200, and the whole buffer
// takes 600 elements or 2400 bytes. The vertex count comes from the last updateGLBuffers().
std::size_t YmMavoDebrisNode::flexible_arrayBuffer_normalsOffset(SizeType t) const {
    return scaled(t, 3 * std::size_t(mFlexibleNumVertices));
}
std::size_t YmMavoDebrisNode::flexible_arrayBuffer_size(SizeType t) const {
    return scaled(t, 6 * std::size_t(mFlexibleNumVertices));
}
std::size_t YmMavoDebrisNode::flexible_triangleElementBuffer_size(SizeType t) const {
    return scaled(t, mFlexibleNumTriangleIndices);
}
std::size_t YmMavoDebrisNode::flexible_lineElementBuffer_size(SizeType) const { return 0; }

namespace {
// An index past the end reads as 0, so the layout methods can be asked about a prototype before
// the first update, or about one that does not exist, without reading outside the list.
template <class T>
std::size_t at(const std::vector<T>& v, std::size_t p) {
    return p < v.size() ? std::size_t(v[p]) : 0u;
}
}  // namespace

// A prototype's vertex buffer starts with 12 floats per instance, followed by the positions and
// then the normals. With 10 instances and 8 vertices, the positions start at element 120 (byte
// 480), the normals at 144 (byte 576), and the buffer ends at 168 (byte 672). A change in the
// number of instances moves both mesh parts, so they are uploaded again at each update.
std::size_t YmMavoDebrisNode::rigid_arrayBuffer_prototypeVerticesOffset(SizeType t, std::size_t p) const {
    return scaled(t, 12 * at(mRigidNumInstances, p));
}
std::size_t YmMavoDebrisNode::rigid_arrayBuffer_prototypeNormalsOffset(SizeType t, std::size_t p) const {
    return scaled(t, 12 * at(mRigidNumInstances, p) + 3 * at(mRigidNumVertices, p));
}
// Each instance record is three groups of 4 floats, X at element 0, Y at 4 and Z at 8. In bytes
// that is 0, 16 and 32 within a 48-byte record, the numbers the draw methods pass to
// vertexAttribute().
std::size_t YmMavoDebrisNode::rigid_arrayBuffer_prototypeInstanceTransformXOffset(SizeType, std::size_t) const {
    return 0;
}
std::size_t YmMavoDebrisNode::rigid_arrayBuffer_prototypeInstanceTransformYOffset(SizeType t, std::size_t) const {
    return scaled(t, 4);
}
std::size_t YmMavoDebrisNode::rigid_arrayBuffer_prototypeInstanceTransformZOffset(SizeType t, std::size_t) const {
    return scaled(t, 8);
}
std::size_t YmMavoDebrisNode::rigid_arrayBuffer_size(SizeType t, std::size_t p) const {
    return scaled(t, 12 * at(mRigidNumInstances, p) + 6 * at(mRigidNumVertices, p));
}
std::size_t YmMavoDebrisNode::rigid_triangleElementBuffer_size(SizeType t, std::size_t p) const {
    return scaled(t, at(mRigidNumTriangleIndices, p));
}
std::size_t YmMavoDebrisNode::rigid_lineElementBuffer_size(SizeType, std::size_t) const { return 0; }

// Acts on the current context alone; sets of other contexts keep their buffers. The element counts
// on the node are left as they are, so the draw methods check the buffer names as well as the
// counts.
void YmMavoDebrisNode::deleteGLBuffers(bool releaseFlexible, bool releaseRigid) {
    GLBufferSet* set = currentGLBuffers();
    if (set == nullptr) return;
    if (releaseFlexible) {
        set->release(set->flexibleArray);
        set->release(set->flexibleElement);
    }
    if (releaseRigid) {
        set->resizeList(set->rigidArrays, 0);
        set->resizeList(set->rigidElements, 0);
    }
}

// Brings the current context's buffers in line with the debris: it frees those of the style not in
// use, counts what is to be drawn, sizes the buffers and fills them. The counts have to be
// complete before a size or offset is asked for, since the layout methods read them from the node.
void YmMavoDebrisNode::updateGLBuffers() {
    GLBufferSet* set = currentGLBuffers();
    if (set == nullptr) return;
    ++mGLBufferUpdates;
    // The stamps are what draw() compares to decide on the next update. They are per set, while
    // the counts below belong to the node.
    set->filled = true;
    set->drawnComputeCount = mComputeCount;
    set->drawnDisplayGeneration = mDisplayGeneration;
    const int style = mKeptDeformationStyle;
    // The buffers of the style in use keep their names, so an ordinary update reuses them. With a
    // style that is neither flexible nor rigid, both kinds go.
    deleteGLBuffers(style != YMavoDebrisFlexible, style != YMavoDebrisRigid);
    const YMavoDebris* debris = mCoreDebris;
    // The same filter has to be used when counting and when filling, or the contents would not fit
    // the sizes. It reads the debris pointer, so it may be called only inside the branches that
    // have tested it for null.
    auto drawn = [&](const YMavoDebrisInstance& instance) {
        return !mDrawnShowAsRendered || debris->debrisInstanceIsRenderable(instance);
    };

    if (debris != nullptr && style == YMavoDebrisFlexible) {
        mFlexibleNumVertices = 0;
        mFlexibleNumTriangleIndices = 0;
        for (const auto& strand : debris->debrisInstanceMap())
            for (const YMavoDebrisInstance& instance : strand.second)
                if (drawn(instance)) {
                    mFlexibleNumVertices += level1Points(instance.prototypeSubdKit());
                    mFlexibleNumTriangleIndices += level1Indices(instance.prototypeSubdKit());
                }
        if (mFlexibleNumVertices == 0 || mFlexibleNumTriangleIndices == 0) {
            // With nothing to draw, the buffers are deleted instead of being kept at size 0. The
            // names become 0, which makes the flexible draw paths return early.
            deleteGLBuffers(true, true);
        } else {
            if (set->flexibleArray == 0) set->flexibleArray = set->generate();
            if (set->flexibleElement == 0) set->flexibleElement = set->generate();
            if (set->flexibleArray != 0) {
                glBindBuffer(GL_ARRAY_BUFFER, set->flexibleArray);
                DEBRIS_GL_CHECK();
                sizeBoundBuffer(GL_ARRAY_BUFFER, flexible_arrayBuffer_size(kBytes));
                writeMapped(GL_ARRAY_BUFFER, flexible_arrayBuffer_size(kBytes), "flexible vertex buffer",
                            [&](void* memory) {
                                float* positions = static_cast<float*>(memory);
                                float* normals = positions + 3 * std::size_t(mFlexibleNumVertices);
                                std::size_t offset = 0;
                                for (const auto& strand : debris->debrisInstanceMap())
                                    for (const YMavoDebrisInstance& instance : strand.second) {
                                        const std::uint32_t n = instance.numFlexibleVertices();
                                        if (!drawn(instance) || n == 0) continue;
                                        const Yvec3<float>* p = instance.getFlexibleDebrisVertices();
                                        const Yvec3<float>* q = instance.getFlexibleDebrisNormals();
                                        if (p == nullptr || q == nullptr) continue;
                                        // Copies the vectors as one run of floats, 3 per vertex,
                                        // which needs Yvec3<float> to be exactly three floats with
                                        // no padding. The source pointer is to float members, so
                                        // the end of the run is 3 * n floats on.
                                        std::copy(&p[0].x, &p[0].x + 3 * std::size_t(n), positions + 3 * offset);
                                        std::copy(&q[0].x, &q[0].x + 3 * std::size_t(n), normals + 3 * offset);
                                        offset += n;
                                    }
                            });
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                DEBRIS_GL_CHECK();
            }
            if (set->flexibleElement != 0) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set->flexibleElement);
                DEBRIS_GL_CHECK();
                sizeBoundBuffer(GL_ELEMENT_ARRAY_BUFFER, flexible_triangleElementBuffer_size(kBytes));
                writeMapped(GL_ELEMENT_ARRAY_BUFFER, flexible_triangleElementBuffer_size(kBytes),
                            "flexible index buffer", [&](void* memory) {
                                std::uint32_t* indices = static_cast<std::uint32_t*>(memory);
                                // The running base turns a prototype's own indices into indices of
                                // the shared buffer. If the first drawn instance has 26 level-1
                                // points, the second one's index 0 is written as 26. It is
                                // declared inside the callback, so a repeated write starts at 0
                                // again.
                                std::uint32_t base = 0;
                                // Each prototype's indices are made once and moved on by each instance's base.
                                std::vector<std::pair<const YMavoDebrisSubdKit*, std::vector<std::uint32_t>>> own;
                                for (const auto& strand : debris->debrisInstanceMap())
                                    for (const YMavoDebrisInstance& instance : strand.second) {
                                        if (!drawn(instance)) continue;
                                        const YMavoDebrisSubdKit* kit = instance.prototypeSubdKit();
                                        if (kit == nullptr) continue;
                                        auto found = std::find_if(own.begin(), own.end(),
                                                                  [&](const auto& o) { return o.first == kit; });
                                        if (found == own.end()) {
                                            own.emplace_back(kit, std::vector<std::uint32_t>(level1Indices(kit)));
                                            kit->computeL1TriangleIndices(own.back().second.data(), 0);
                                            found = own.end() - 1;
                                        }
                                        for (std::uint32_t index : found->second) *indices++ = index + base;
                                        base += level1Points(kit);
                                    }
                            });
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                DEBRIS_GL_CHECK();
            }
        }
    } else if (debris != nullptr && style == YMavoDebrisRigid) {
        const std::vector<YMavoDebrisSubdKit*>& kits = debris->prototypeSubdKits();
        const std::size_t n = kits.size();
        mRigidNumPrototypes = n;
        if (n == 0) {
            set->resizeList(set->rigidArrays, 0);
            set->resizeList(set->rigidElements, 0);
        } else {
            // assign() both sizes and clears the three lists, so counts of an earlier update with
            // more prototypes or other instances do not linger.
            mRigidNumVertices.assign(n, 0);
            mRigidNumTriangleIndices.assign(n, 0);
            mRigidNumInstances.assign(n, 0);
            for (std::size_t p = 0; p < n; ++p) {
                mRigidNumVertices[p] = int(level1Points(kits[p]));
                mRigidNumTriangleIndices[p] = int(level1Indices(kits[p]));
            }
            // The matrices are gathered per prototype as pointers into the instance map, so they
            // may be used only while the map is unchanged; here they do not outlive the call. Each
            // push goes with one increment of the instance count, so the number of records written
            // later equals the size reserved for them.
            std::vector<std::vector<const Yhmat3<float>*>> transforms(n);
            for (const auto& strand : debris->debrisInstanceMap())
                for (const YMavoDebrisInstance& instance : strand.second) {
                    const std::size_t p = std::size_t(instance.prototypeID());
                    // A negative prototype ID would turn into a huge value in the cast, so the one
                    // comparison with n drops it together with IDs past the end.
                    if (!drawn(instance) || p >= n) continue;
                    ++mRigidNumInstances[p];
                    transforms[p].push_back(&instance.transformMat());
                }
            set->resizeList(set->rigidArrays, n);
            set->resizeList(set->rigidElements, n);
            for (std::size_t p = 0; p < n; ++p) {
                // A name of 0 means generation failed. Binding 0 would unbind the target, and the
                // uploads after it would be GL errors, so this prototype is passed over, as it is
                // when drawing.
                if (set->rigidArrays[p] == 0) continue;
                glBindBuffer(GL_ARRAY_BUFFER, set->rigidArrays[p]);
                DEBRIS_GL_CHECK();
                const std::size_t vertices = std::size_t(mRigidNumVertices[p]), instances = mRigidNumInstances[p];
                if (vertices != 0 && instances != 0 && kits[p]->surface.hasPositions()) {
                    // The storage has to have its full size first: glBufferSubData and the mapping
                    // below fill parts of existing storage and cannot enlarge it.
                    sizeBoundBuffer(GL_ARRAY_BUFFER, rigid_arrayBuffer_size(kBytes, p));
                    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(rigid_arrayBuffer_prototypeVerticesOffset(kBytes, p)),
                                    GLsizeiptr(12 * vertices), &kits[p]->surface.vh1()[0].x);
                    DEBRIS_GL_CHECK();
                    std::vector<Yvec3<float>> normals(vertices);
                    kits[p]->computeL1Normals(normals.data());
                    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(rigid_arrayBuffer_prototypeNormalsOffset(kBytes, p)),
                                    GLsizeiptr(12 * vertices), &normals[0].x);
                    DEBRIS_GL_CHECK();
                    writeMapped(GL_ARRAY_BUFFER, 48 * instances, "instance records", [&](void* memory) {
                        float* record = static_cast<float*>(memory);
                        for (const Yhmat3<float>* m : transforms[p]) {
                            // Written column by column, 4 rows each, which gives the shader its
                            // three dot-product vectors. The translation of a row-vector matrix is
                            // in row 3, so it ends up as the fourth float of each group: floats 3,
                            // 7 and 11 of the record. The fourth column is left out.
                            for (int column = 0; column < 3; ++column)
                                for (int row = 0; row < 4; ++row) *record++ = (*m)(row, column);
                        }
                    });
                } else {
                    // A size of 0 frees the storage but keeps the name and its label, so the list
                    // stays parallel to the prototypes and the entry can be filled by a later
                    // update.
                    glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
                    DEBRIS_GL_CHECK();
                }
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                DEBRIS_GL_CHECK();
            }
            for (std::size_t p = 0; p < n; ++p) {
                if (set->rigidElements[p] == 0) continue;
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set->rigidElements[p]);
                DEBRIS_GL_CHECK();
                const std::size_t count = std::size_t(mRigidNumTriangleIndices[p]);
                if (count != 0) {
                    sizeBoundBuffer(GL_ELEMENT_ARRAY_BUFFER, 4 * count);
                    // Indices start from 0 for each prototype, since each has its own vertex
                    // buffer and the instance transform does the placing; unlike the flexible
                    // buffer, no base is added.
                    std::vector<std::uint32_t> indices(count, 0u);
                    kits[p]->computeL1TriangleIndices(indices.data(), 0);
                    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(4 * count), indices.data());
                    DEBRIS_GL_CHECK();
                } else {
                    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
                    DEBRIS_GL_CHECK();
                }
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                DEBRIS_GL_CHECK();
            }
        }
    }

    mPrototypeRadius = farthestPrototypePoint(debris);
}

// ---- Drawing ----

namespace {

// An MMatrix as the 16 floats GL takes, in Maya's row order: read column-major by GLSL, it multiplies
// column vectors as Maya's matrix does row vectors.
void matrixFloats(const MMatrix& m, float out[16]) {
    // Maya keeps a translation in row 3, so m(3, 0) to m(3, 2) land in out[12] to out[14], which
    // is where GL looks for it in column-major order. That is also why the uniform upload passes
    // GL_FALSE for transpose.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * r + c] = float(m(r, c));
}

void setMatrix(const YmMavoDebrisShadersBase& program, const char* name, const MMatrix& m) {
    float values[16];
    matrixFloats(m, values);
    glUniformMatrix4fv(program.uniformShaderVariableLocation(name), 1, GL_FALSE, values);
    DEBRIS_GL_CHECK();
}

// glUniform calls act on the program in use, not on the one passed in, which serves here just to
// look up the locations. Call this between the program's drawBegin() and drawEnd().
void setCommonUniforms(const YmMavoDebrisShadersBase& program, const MMatrix& modelView, const MMatrix& projection,
                       const float colour[4]) {
    setMatrix(program, "u_modelViewMat", modelView);
    setMatrix(program, "u_projectionMat", projection);
    glUniform4fv(program.uniformShaderVariableLocation("u_color"), 1, colour);
    DEBRIS_GL_CHECK();
}

// The pointer call records whichever buffer is bound to GL_ARRAY_BUFFER at that moment, so the
// buffer has to be bound before. The offset is in bytes from its start. A divisor of 0 is not set
// but taken to be the state already, which endAttributes() ensures after each instanced draw.
void vertexAttribute(GLuint index, GLint size, GLsizei stride, std::size_t offset, GLuint divisor) {
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    DEBRIS_GL_CHECK();
    glEnableVertexAttribArray(index);
    DEBRIS_GL_CHECK();
    if (divisor != 0) {
        glVertexAttribDivisor(index, divisor);
        DEBRIS_GL_CHECK();
    }
}

// Attributes from firstInstanced up to count get their divisor back to 0. The divisor is GL state
// that outlasts the draw: left at 1, the next mesh using that index would advance it once per
// instance and not per vertex. Passing the count for both, as in endAttributes(2, 2), resets none.
void endAttributes(GLuint count, GLuint firstInstanced) {
    for (GLuint i = firstInstanced; i < count; ++i) {
        glVertexAttribDivisor(i, 0);
        DEBRIS_GL_CHECK();
    }
    for (GLuint i = 0; i < count; ++i) {
        glDisableVertexAttribArray(i);
        DEBRIS_GL_CHECK();
    }
}

bool plugBool(const MObject& node, const MObject& attribute) {
    bool value = false;
    MPlug(node, attribute).getValue(value);
    return value;
}

}  // namespace

namespace {
// The fur's local-to-world as an MMatrix; the identity without a linked fur.
MMatrix asMatrix(const Yhmat3<double>* l) {
    MMatrix m;
    if (l)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m(r, c) = (*l)(r, c);
    return m;
}
}  // namespace

// Maya multiplies row vectors, so the order reads from left to right: from the fur's space to the
// world, then by the inverse camera matrix into the camera's space.
MMatrix YmMavoDebrisNode::debrisModelView(M3dView& view) const {
    MDagPath camera;
    view.getCamera(camera);
    return asMatrix(furLocalToWorld()) * camera.inclusiveMatrix().inverse();
}

void YmMavoDebrisNode::drawGLSolidBox(const MBoundingBox& box) {
    const MPoint lo = box.min(), hi = box.max();
    float corners[8][3];
    // The bits of k choose the corner: bit 0 takes x from the high end, bit 1 y and bit 2 z.
    // Corner 5 is binary 101, so it is (hi.x, lo.y, hi.z). The triangle table below relies on this
    // numbering, two triangles per side of the box.
    for (int k = 0; k < 8; ++k) {
        corners[k][0] = float((k & 1) ? hi.x : lo.x);
        corners[k][1] = float((k & 2) ? hi.y : lo.y);
        corners[k][2] = float((k & 4) ? hi.z : lo.z);
    }
    static const int triangles[12][3] = {{0, 4, 5}, {0, 5, 1}, {2, 6, 4}, {2, 4, 0}, {3, 7, 6}, {3, 6, 2},
                                         {1, 5, 7}, {1, 7, 3}, {4, 6, 7}, {4, 7, 5}, {3, 1, 0}, {3, 0, 2}};
    glBegin(GL_TRIANGLES);
    for (const auto& t : triangles)
        for (int k : t) glVertex3fv(corners[k]);
    glEnd();
    DEBRIS_GL_CHECK();
}

// Draws what updateGLBuffers() left in the buffers and fills nothing itself, so draw() has to run
// createGLShaders() and the update first. Flexible debris goes out in one call for all instances;
// rigid debris takes one instanced call per prototype that has something to show.
void YmMavoDebrisNode::drawGLBuffersAsTriangles(M3dView& view) {
    const GLBufferSet* set = currentGLBuffersIfAny();
    if (set == nullptr) return;
    ContextPrograms& programs = currentPrograms();
    MMatrix projection;
    view.projectionMatrix(projection);
    const MMatrix modelView = debrisModelView(view);
    const GLint sides = mTwoSidedLighting ? 2 : 1;
    if (mKeptDeformationStyle == YMavoDebrisFlexible) {
        if (set->flexibleArray == 0 || set->flexibleElement == 0 || !programs.flexibleSolid.built()) return;
        glBindBuffer(GL_ARRAY_BUFFER, set->flexibleArray);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set->flexibleElement);
        DEBRIS_GL_CHECK();
        programs.flexibleSolid.drawBegin();
        setCommonUniforms(programs.flexibleSolid, modelView, projection, mDrawColour);
        glUniform1i(programs.flexibleSolid.uniformShaderVariableLocation("u_numLightingSides"), sides);
        DEBRIS_GL_CHECK();
        // Three floats packed without gaps make a stride of 12 bytes. Attribute indices 0 and 1
        // are the locations written in the solid vertex shader.
        vertexAttribute(0, 3, 12, 0, 0);
        vertexAttribute(1, 3, 12, flexible_arrayBuffer_normalsOffset(kBytes), 0);
        glDrawElements(GL_TRIANGLES, GLsizei(mFlexibleNumTriangleIndices), GL_UNSIGNED_INT, nullptr);
        DEBRIS_GL_CHECK();
        endAttributes(2, 2);
        programs.flexibleSolid.drawEnd();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        DEBRIS_GL_CHECK();
    } else if (mKeptDeformationStyle == YMavoDebrisRigid) {
        if (!programs.rigidSolid.built()) return;
        for (std::size_t p = 0; p < mRigidNumPrototypes; ++p) {
            // The prototype count belongs to the node, but the name lists belong to this context's
            // set and may be shorter, so the lists' sizes are checked before they are indexed.
            if (p >= set->rigidArrays.size() || p >= set->rigidElements.size()) break;
            if (set->rigidArrays[p] == 0 || set->rigidElements[p] == 0 || at(mRigidNumInstances, p) == 0 ||
                at(mRigidNumVertices, p) == 0 || at(mRigidNumTriangleIndices, p) == 0)
                continue;
            glBindBuffer(GL_ARRAY_BUFFER, set->rigidArrays[p]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set->rigidElements[p]);
            DEBRIS_GL_CHECK();
            programs.rigidSolid.drawBegin();
            setCommonUniforms(programs.rigidSolid, modelView, projection, mDrawColour);
            glUniform1i(programs.rigidSolid.uniformShaderVariableLocation("u_numLightingSides"), sides);
            DEBRIS_GL_CHECK();
            vertexAttribute(0, 3, 12, rigid_arrayBuffer_prototypeVerticesOffset(kBytes, p), 0);
            vertexAttribute(1, 3, 12, rigid_arrayBuffer_prototypeNormalsOffset(kBytes, p), 0);
            // The 48-byte instance records lie at the start of the buffer, and the divisor of 1
            // moves on to the next record once per instance, so all vertices of one instance share
            // a transform.
            vertexAttribute(2, 4, 48, 0, 1);
            vertexAttribute(3, 4, 48, 16, 1);
            vertexAttribute(4, 4, 48, 32, 1);
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mRigidNumTriangleIndices[p]), GL_UNSIGNED_INT, nullptr,
                                    GLsizei(mRigidNumInstances[p]));
            DEBRIS_GL_CHECK();
            // Switches off five attributes and resets the divisor of 2, 3 and 4, the instance
            // columns. In the simple program the columns start at 1, so the call there is (4, 1).
            endAttributes(5, 2);
            programs.rigidSolid.drawEnd();
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            DEBRIS_GL_CHECK();
        }
    }
}

void YmMavoDebrisNode::drawGLBuffersAsVertices(M3dView& view) {
    const GLBufferSet* set = currentGLBuffersIfAny();
    if (set == nullptr) return;
    ContextPrograms& programs = currentPrograms();
    MMatrix projection;
    view.projectionMatrix(projection);
    const MMatrix modelView = debrisModelView(view);
    if (mKeptDeformationStyle == YMavoDebrisFlexible) {
        // Points need no index buffer, so only the vertex buffer is tested. Each shared level-1
        // point is drawn once, straight from the positions at the front of the buffer.
        if (set->flexibleArray == 0 || !programs.flexibleSimple.built()) return;
        glBindBuffer(GL_ARRAY_BUFFER, set->flexibleArray);
        DEBRIS_GL_CHECK();
        programs.flexibleSimple.drawBegin();
        setCommonUniforms(programs.flexibleSimple, modelView, projection, mDrawColour);
        vertexAttribute(0, 3, 12, 0, 0);
        glPointSize(2.0f);
        glDrawArrays(GL_POINTS, 0, GLsizei(mFlexibleNumVertices));
        // The point size is context state, so it goes back to GL's default of 1 for whatever draws
        // next. The rigid branch does not set it.
        glPointSize(1.0f);
        DEBRIS_GL_CHECK();
        endAttributes(1, 1);
        programs.flexibleSimple.drawEnd();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        DEBRIS_GL_CHECK();
    } else if (mKeptDeformationStyle == YMavoDebrisRigid) {
        if (!programs.rigidSimple.built()) return;
        for (std::size_t p = 0; p < mRigidNumPrototypes && p < set->rigidArrays.size(); ++p) {
            if (set->rigidArrays[p] == 0 || at(mRigidNumVertices, p) == 0 || at(mRigidNumInstances, p) == 0) continue;
            glBindBuffer(GL_ARRAY_BUFFER, set->rigidArrays[p]);
            DEBRIS_GL_CHECK();
            programs.rigidSimple.drawBegin();
            setCommonUniforms(programs.rigidSimple, modelView, projection, mDrawColour);
            vertexAttribute(0, 3, 12, rigid_arrayBuffer_prototypeVerticesOffset(kBytes, p), 0);
            vertexAttribute(1, 4, 48, 0, 1);
            vertexAttribute(2, 4, 48, 16, 1);
            vertexAttribute(3, 4, 48, 32, 1);
            glDrawArraysInstanced(GL_POINTS, 0, GLsizei(mRigidNumVertices[p]), GLsizei(mRigidNumInstances[p]));
            DEBRIS_GL_CHECK();
            endAttributes(4, 1);
            programs.rigidSimple.drawEnd();
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            DEBRIS_GL_CHECK();
        }
    }
}

// Labels and strand lines are placed in the fur's space, as the meshes are: lines through the meshes'
// model-view, labels taken from the fur's space into the node's own, where the view draws text.
void YmMavoDebrisNode::drawStrandLabelsAndLines(M3dView& view, const MDagPath& path) {
    if (!mDrawnShowStrandIds && !mDrawnShowStrands) return;
    // Text positions are given in the node's own space, so an anchor goes from the fur's space to
    // the world and then back through the inverse of the node's path.
    const MMatrix furToNode = asMatrix(furLocalToWorld()) * path.inclusiveMatrixInverse();
    float modelView[16];
    matrixFloats(debrisModelView(view), modelView);
    // The lines use the fixed pipeline with no program, so the model-view goes onto the matrix
    // stack, and the push and pop give the view its own matrix back. The floats of matrixFloats()
    // are already in the order glLoadMatrixf() takes.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(modelView);
    for (const auto& strand : mCoreDebris->debrisInstanceMap())
        for (const YMavoDebrisInstance& instance : strand.second) {
            // The same test as the filter in updateGLBuffers(), so labels and lines appear for the
            // instances that the meshes are drawn for.
            if (mDrawnShowAsRendered && !mCoreDebris->debrisInstanceIsRenderable(instance)) continue;
            const YMavoStrand* s = instance.strand();
            if (s == nullptr || instance.prototypeSubdKit() == nullptr) continue;
            MPoint anchor;
            if (instance.deformationStyle() == YMavoDebrisRigid) {
                const Yhmat3<float>& m = instance.transformMat();
                // Row 3 holds the translation of a row-vector matrix. It is divided by the
                // bottom-right element in case that is not 1; a 0 there is replaced by 1 to avoid
                // dividing by zero.
                const double w = m(3, 3) != 0.0f ? m(3, 3) : 1.0;
                anchor = MPoint(m(3, 0) / w, m(3, 1) / w, m(3, 2) / w);
            } else {
                const Yvec3<float>* v = instance.getFlexibleDebrisVertices();
                if (v == nullptr || instance.numFlexibleVertices() == 0) continue;
                anchor = MPoint(v[0].x, v[0].y, v[0].z);
            }
            const std::size_t numVertices = s->numVertices();
            if (numVertices == 0) continue;
            if (mDrawnShowStrandIds) {
                // The small shift of 0.05 on each axis is added in the fur's space, before the
                // transform, so it scales with the fur. It keeps the text off the anchor point
                // itself.
                const MPoint at = MPoint(anchor.x + 0.05, anchor.y + 0.05, anchor.z + 0.05) * furToNode;
                const std::string text = std::to_string(instance.strandID()) + ":" +
                                         std::to_string(instance.strandDebrisID());
                view.drawText(MString(text.c_str()), at, M3dView::kLeft);
            }
            if (mDrawnShowStrands) {
                const Yvec3<float>* p = s->vertices();
                glBegin(GL_LINE_STRIP);
                for (std::size_t i = 0; i < numVertices; ++i) glVertex3f(p[i].x, p[i].y, p[i].z);
                glEnd();
            }
        }
    glPopMatrix();
    DEBRIS_GL_CHECK();
}

// Entry point of the viewport draw. In selection mode it draws just the bounding box; otherwise it
// reads the display switches, has the node evaluated, brings programs and buffers up to date for
// the current context, and then draws labels, lines and meshes.
void YmMavoDebrisNode::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                            M3dView::DisplayStatus status) {
    if (view.selectMode()) {
        if (isBounded()) {
            view.beginGL();
            drawGLSolidBox(boundingBox());
            view.endGL();
        }
        return;
    }
    mDrawnSelected = status == M3dView::kActive || status == M3dView::kHilite || status == M3dView::kLead;
    const MObject self = thisMObject();
    const bool showStrands = plugBool(self, ia_showStrands), showStrandIds = plugBool(self, ia_showStrandIDs),
               showDebrisAll = plugBool(self, ia_showDebrisAll), showAsRendered = plugBool(self, ia_showAsRendered);
    // With all three switches off there is nothing to show, so the node is not even evaluated.
    if (!showStrands && !showStrandIds && !showDebrisAll) return;

    const MPlug colour(self, ia_displayColour);
    for (unsigned i = 0; i < 3 && i < colour.numChildren(); ++i) colour.child(i).getValue(mDisplayColourRGB[i]);
    mTwoSidedLighting = view.twoSidedLighting();
    yMavoGLInit();
    plugBool(self, ca_update);  // evaluates the node first
    if (mLinkedFurNode == nullptr || mCoreDebris == nullptr) return;

    bool displayChanged = false;
    if (showStrands != mDrawnShowStrands) {
        mDrawnShowStrands = showStrands;
        displayChanged = showStrands;
    }
    auto note = [&](bool now, bool& drawn) {
        if (now != drawn) {
            drawn = now;
            displayChanged = true;
        }
    };
    note(showStrandIds, mDrawnShowStrandIds);
    note(showDebrisAll, mDrawnShowDebrisAll);
    note(showAsRendered, mDrawnShowAsRendered);
    // Raising the generation makes the stamps of all contexts' sets out of date at once, so each
    // view refills its own buffers at its next draw. It matters for showAsRendered above all,
    // which changes the instances that are counted and written.
    if (displayChanged) ++mDisplayGeneration;

    if (!plugBool(mLinkedFurNode->thisMObject(), YmMavoFurNode::ia_showDebrisInMaya)) {
        deleteGLBuffers(true, true);
        // The buffers are gone but the stamps may still match, so filled is cleared; otherwise
        // switching the fur's debris back on would find the set up to date and draw nothing.
        if (GLBufferSet* set = currentGLBuffers()) set->filled = false;
        return;
    }
    // beginGL() makes the view's context current, and the programs and buffers below are looked up
    // by that context, so it has to come first.
    view.beginGL();
    createGLShaders();
    GLBufferSet* set = currentGLBuffers();
    // Buffers are refilled for one of three reasons: they were not filled since they were made or
    // deleted, the node was evaluated again, or a display switch changed. A plain redraw, such as
    // turning the camera, passes by.
    if (set != nullptr && (!set->filled || set->drawnComputeCount != mComputeCount ||
                           set->drawnDisplayGeneration != mDisplayGeneration))
        updateGLBuffers();

    drawStrandLabelsAndLines(view, path);
    if (mDrawnShowDebrisAll) {
        if (style == M3dView::kPoints) {
            const float points[2][4] = {{0.78f, 0.0f, 0.78f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}};
            // The selection flag serves as the row index: 0 is the normal colour and 1 the
            // selected one. The copy puts its 4 floats into mDrawColour, which setCommonUniforms()
            // sends, so this has to come before the draw call.
            std::copy(points[mDrawnSelected], points[mDrawnSelected] + 4, mDrawColour);
            drawGLBuffersAsVertices(view);
        } else if (style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded) {
            const float shaded[2][4] = {{mDisplayColourRGB[0], mDisplayColourRGB[1], mDisplayColourRGB[2], 1.0f},
                                        {1.0f, 0.9f, 0.0f, 1.0f}};
            std::copy(shaded[mDrawnSelected], shaded[mDrawnSelected] + 4, mDrawColour);
            drawGLBuffersAsTriangles(view);
        }
    }
    view.endGL();
}
