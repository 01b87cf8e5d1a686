#pragma once
// The four GLSL programs the debris node draws its instances with: flexible debris (vertices already bent
// along their strands, in fur space) and rigid debris (one prototype drawn once per instance through a
// per-instance 3x4 transform), each in a flat look (points) and a headlit one (shaded, one or two lit
// sides). Every GL context has one instance of each, shared by the debris nodes drawing there; a program is
// built inside the context of the first draw that needs it.
#include "YGL4.h"

#include <string>

/// What the four sets share: building once (again after a build that failed), and no GL call from the
/// destructor, which runs when the library unloads, with no context of its own current.
class YmMavoDebrisShadersBase : public YGL4::ShadersBase {
public:
    explicit YmMavoDebrisShadersBase(std::string name);
    ~YmMavoDebrisShadersBase() override;
    /// Whether the last build compiled, linked and found every uniform.
    bool built() const { return m_built; }
    /// Whether the program (if any) is one of the GL context current now: false once the context it was
    /// built in has been made anew at the same handle.
    bool inCurrentContext() const;

protected:
    /// Builds the program from the sources with the uniforms named; false, and no GL call, when a
    /// program built before is there. A program whose build failed is deleted and built again.
    bool buildProgram(const std::string& vertexSource, const std::string& fragmentSource, bool solid);

private:
    bool m_built = false;
    // Carried by the program, unique in the process.
    std::string m_label;
};

class YmMavoDebrisFlexibleSimpleShaders : public YmMavoDebrisShadersBase {
public:
    static const std::string VertexShaderSrc;
    static const std::string FragmentShaderSrc;
    using YmMavoDebrisShadersBase::YmMavoDebrisShadersBase;
    bool build() { return buildProgram(VertexShaderSrc, FragmentShaderSrc, false); }
};

class YmMavoDebrisFlexibleSolidShaders : public YmMavoDebrisShadersBase {
public:
    static const std::string VertexShaderSrc;
    static const std::string FragmentShaderSrc;
    using YmMavoDebrisShadersBase::YmMavoDebrisShadersBase;
    bool build() { return buildProgram(VertexShaderSrc, FragmentShaderSrc, true); }
};

class YmMavoDebrisRigidSimpleShaders : public YmMavoDebrisShadersBase {
public:
    static const std::string VertexShaderSrc;
    static const std::string FragmentShaderSrc;
    using YmMavoDebrisShadersBase::YmMavoDebrisShadersBase;
    bool build() { return buildProgram(VertexShaderSrc, FragmentShaderSrc, false); }
};

class YmMavoDebrisRigidSolidShaders : public YmMavoDebrisShadersBase {
public:
    static const std::string VertexShaderSrc;
    static const std::string FragmentShaderSrc;
    using YmMavoDebrisShadersBase::YmMavoDebrisShadersBase;
    bool build() { return buildProgram(VertexShaderSrc, FragmentShaderSrc, true); }
};

/// The programs of the GL context current now, shared by every debris node drawing there, named
/// "flexibleSimpleShaders", "flexibleSolidShaders", "rigidSimpleShaders" and "rigidSolidShaders". Each
/// context has its own four, made on first use there; with no context current, four that are never built.
namespace YmMavoDebrisShaders {
YmMavoDebrisFlexibleSimpleShaders& flexibleSimple();
YmMavoDebrisFlexibleSolidShaders& flexibleSolid();
YmMavoDebrisRigidSimpleShaders& rigidSimple();
YmMavoDebrisRigidSolidShaders& rigidSolid();
}  // namespace YmMavoDebrisShaders
