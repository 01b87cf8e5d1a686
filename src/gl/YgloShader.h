#pragma once
// GLSL shaders and linked programs on the ARB shader-object entry points. Shaders compile and programs link
// lazily; shaders know the programs that use them so a new source marks those programs for relinking; a
// program caches the locations it is asked for and re-queries them after a relink; the manager hands out one
// shared program per shader set and forgets it when the last user lets go.
#include <GL/gl.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Yglo {

using Handle = GLhandleARB;

/// Names an existing GL object to wrap without owning it (a handle is an unsigned integer, like a type).
struct Existing {
    Handle handle;
};

class ShaderObject {
public:
    explicit ShaderObject(unsigned type);
    explicit ShaderObject(Existing existing);
    ~ShaderObject();
    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;

    Handle handle() const { return m_handle; }
    /// The source and info log read back from GL; valid until the next call or destruction.
    const char* source() const;
    const char* log() const;

private:
    Handle m_handle;
    mutable std::unique_ptr<char[]> m_sourceText;
    mutable std::unique_ptr<char[]> m_logText;
    bool m_owned;
};

class ShaderProgramObject {
public:
    ShaderProgramObject();
    explicit ShaderProgramObject(Handle handle);
    ~ShaderProgramObject();
    ShaderProgramObject(const ShaderProgramObject&) = delete;
    ShaderProgramObject& operator=(const ShaderProgramObject&) = delete;

    Handle handle() const { return m_handle; }
    const char* log() const;
    template <class Out>
    void attached(Out out) const {
        GLint count = 0;
        glGetObjectParameterivARB(m_handle, GL_OBJECT_ATTACHED_OBJECTS_ARB, &count);
        if (count <= 0) return;
        std::vector<Handle> handles(size_t(count), 0);
        GLsizei written = 0;
        glGetAttachedObjectsARB(m_handle, count, &written, handles.data());
        for (GLsizei i = 0; i < written && i < count; ++i) *out++ = handles[size_t(i)];
    }
    void unattach();

    mutable Handle m_savedHandle = 0;

private:
    Handle m_handle;
    mutable std::unique_ptr<char[]> m_logText;
    bool m_owned;
};

class ShaderProgram;

class Shader : public std::enable_shared_from_this<Shader> {
public:
    explicit Shader(unsigned type);
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void source(unsigned count, const char** strings, const int* lengths);
    /// Compiles when needed (or always when `force`); throws std::runtime_error with the numbered source and
    /// the info log on failure.
    void compile(bool force = false) const;
    const ShaderObject& object() const { return m_object; }
    bool needsCompile() const { return m_needsCompile; }

private:
    friend class ShaderProgram;
    ShaderObject m_object;
    mutable std::set<ShaderProgram*> m_programs;
    mutable bool m_needsCompile = false;
};

class ShaderProgram : public std::enable_shared_from_this<ShaderProgram> {
public:
    using ShaderSet = std::set<std::shared_ptr<const Shader>>;

    struct CStringLess {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };

    struct Location {
        mutable int m_location = -1;
        mutable bool m_dirty = true;
        std::string m_name;
        const ShaderProgram* m_program = nullptr;
        void dirty() const { m_dirty = true; }
        /// The location, queried first when the record is dirty.
        int location() const {
            if (m_dirty) update();
            return m_location;
        }
        virtual void update() const = 0;
        virtual ~Location() = default;
    };
    struct AttributeLocation : Location {
        void update() const override;
    };
    struct UniformLocation : Location {
        void update() const override;
    };

    /// The deleter of every shared program: runs the cleanup (swallowing its exceptions), then deletes.
    template <class Cleanup>
    struct DeleterWrapper {
        Cleanup cleanup;
        void operator()(ShaderProgram* program) const {
            try {
                cleanup(*program);
            } catch (...) {
            }
            delete program;
        }
    };

    explicit ShaderProgram(const ShaderSet& shaders);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void link() const;
    void dirty() const { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    void attach(const std::shared_ptr<const Shader>& shader);
    void unattach(const std::shared_ptr<const Shader>& shader);
    void unattach();
    AttributeLocation* attributeLocation(const std::string& name) const;
    UniformLocation* uniformLocation(const std::string& name) const;
    /// Makes this program current (linking it when dirty); true when it switched programs.
    bool bind() const;
    void unbind() const;

    const ShaderProgramObject& object() const { return m_program; }
    const ShaderSet& shaders() const { return m_shaders; }

private:
    ShaderProgramObject m_program;
    ShaderSet m_shaders;
    mutable bool m_dirty = false;
    mutable std::map<const char*, std::unique_ptr<AttributeLocation>, CStringLess> m_attributeLocations;
    mutable std::map<const char*, std::unique_ptr<UniformLocation>, CStringLess> m_uniformLocations;
};

/// Binds a program for a scope and puts the previous one back, also when the scope throws.
class ProgramBinding {
public:
    explicit ProgramBinding(const ShaderProgram& program) : m_program(program), m_switched(program.bind()) {}
    ~ProgramBinding() {
        if (m_switched) m_program.unbind();
    }
    ProgramBinding(const ProgramBinding&) = delete;
    ProgramBinding& operator=(const ProgramBinding&) = delete;

private:
    const ShaderProgram& m_program;
    bool m_switched;
};

class ShaderProgramManager {
public:
    struct ShaderSetCRefLess {
        bool operator()(const ShaderProgram::ShaderSet& a, const ShaderProgram::ShaderSet& b) const;
    };
    using Map = std::map<std::reference_wrapper<const ShaderProgram::ShaderSet>, const ShaderProgram*,
                         ShaderSetCRefLess>;

    class Cleanup {
    public:
        Cleanup() = default;
        explicit Cleanup(ShaderProgramManager* manager)
            : m_manager(manager), m_entry(manager->m_programs.end()) {}
        void operator()(const ShaderProgram&) const;
        void setIterator(Map::iterator entry) { m_entry = entry; }
        void deactivate() { m_manager = nullptr; }

    private:
        ShaderProgramManager* m_manager = nullptr;
        Map::iterator m_entry{};
    };

    ShaderProgramManager() = default;
    ~ShaderProgramManager();
    ShaderProgramManager(const ShaderProgramManager&) = delete;
    ShaderProgramManager& operator=(const ShaderProgramManager&) = delete;

    std::shared_ptr<const ShaderProgram> get(const ShaderProgram::ShaderSet& shaders);
    size_t size() const { return m_programs.size(); }

private:
    Map m_programs;
};

/// Moves the first "#version" line to the front, where GLSL wants it, and comments out every version line
/// in place.
std::string FixVersionDirective(const std::string& text);

}  // namespace Yglo
