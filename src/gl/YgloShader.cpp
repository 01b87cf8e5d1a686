/*
 * Wraps GLSL shaders and programs so that compiling and linking wait until they are needed. A new
 * source marks the shader and every program using it; a bind that switches to a marked program
 * compiles its pending shaders, links, and marks the cached locations for a fresh query. Programs
 * own their shaders through shared pointers while shaders point back with raw ones, so attaching,
 * detaching and destruction must update both sides. The manager holds raw pointers to live
 * programs, and each program's deleter removes its own entry.
 */
#include "YgloShader.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace Yglo {

namespace {

// Reads a GL text of `lengthParam` length into `buffer`; an empty text reads back as "".
template <class Getter>
const char* readText(Handle handle, GLenum lengthParam, std::unique_ptr<char[]>& buffer, Getter getter) {
    GLint length = 0;
    glGetObjectParameterivARB(handle, lengthParam, &length);
    if (length <= 0) {
        buffer.reset();
        return "";
    }
    // One zero-filled byte more than GL reports, so the text is terminated whatever the getter
    // writes. For a length of 10 there are 11 bytes, and `written` is clamped to 0..10, so the
    // terminator stays inside.
    buffer.reset(new char[size_t(length) + 1]());
    GLsizei written = 0;
    getter(handle, length, &written, buffer.get());
    buffer[size_t(std::clamp<GLsizei>(written, 0, length))] = '\0';
    return buffer.get();
}

GLint objectParam(Handle handle, GLenum param) {
    // Starts at 0, so a query that GL rejects reads as a failed compile or link status.
    GLint value = 0;
    glGetObjectParameterivARB(handle, param, &value);
    return value;
}

Handle currentProgram() {
    return glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
}

std::string numberedSource(const char* source) {
    std::string out;
    if (!*source) return out;
    unsigned line = 1;
    out += "1\t|";
    for (const char* p = source; *p; ++p) {
        out += *p;
        // A number is written only when text follows the newline: "a\nb\n" numbers two lines, with
        // no empty third one.
        if (*p == '\n' && p[1]) out += std::to_string(++line) + "\t|";
    }
    return out;
}

}  // namespace

// ---- GL objects
// --------------------------------------------------------------------------------------------

ShaderObject::ShaderObject(unsigned type) : m_handle(glCreateShaderObjectARB(type)), m_owned(true) {}
ShaderObject::ShaderObject(Existing existing) : m_handle(existing.handle), m_owned(false) {}
ShaderObject::~ShaderObject() {
    if (m_owned && m_handle) glDeleteObjectARB(m_handle);
}

const char* ShaderObject::source() const {
    return readText(m_handle, GL_OBJECT_SHADER_SOURCE_LENGTH_ARB, m_sourceText, glGetShaderSourceARB);
}

const char* ShaderObject::log() const {
    return readText(m_handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, m_logText, glGetInfoLogARB);
}

ShaderProgramObject::ShaderProgramObject() : m_handle(glCreateProgramObjectARB()), m_owned(true) {}
ShaderProgramObject::ShaderProgramObject(Handle handle) : m_handle(handle), m_owned(false) {}
ShaderProgramObject::~ShaderProgramObject() {
    if (m_owned && m_handle) glDeleteObjectARB(m_handle);
}

const char* ShaderProgramObject::log() const {
    return readText(m_handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, m_logText, glGetInfoLogARB);
}

// Asks GL for the attached objects instead of relying on a list kept here, so it also detaches
// those attached directly through the handle.
void ShaderProgramObject::unattach() {
    std::vector<Handle> handles;
    attached(std::back_inserter(handles));
    for (Handle h : handles) glDetachObjectARB(m_handle, h);
}

// ---- shaders
// -----------------------------------------------------------------------------------------------

Shader::Shader(unsigned type) : m_object(type) {}

void Shader::source(unsigned count, const char** strings, const int* lengths) {
    // The programs are marked along with the shader because link() returns at once for a program
    // that is not dirty and would never look at the shader's flag.
    m_needsCompile = true;
    for (ShaderProgram* program : m_programs) program->dirty();
    glShaderSourceARB(m_object.handle(), GLsizei(count), strings, lengths);
}

void Shader::compile(bool force) const {
    const Handle h = m_object.handle();
    // The status is checked as well as the flag: a new shader has m_needsCompile false but has
    // never been compiled, so it still goes on to compile.
    if (!force && !m_needsCompile && objectParam(h, GL_OBJECT_COMPILE_STATUS_ARB) != 0) return;
    glCompileShaderARB(h);
    if (objectParam(h, GL_OBJECT_COMPILE_STATUS_ARB) != 0) {
        // Cleared only on success. A failed compile leaves the flag as it was and throws.
        m_needsCompile = false;
        return;
    }
    std::string message = "Yglo::Shader::compile() : FAILED TO COMPILE SHADER\n\n";
    message += numberedSource(m_object.source());
    message += "\n";
    message += m_object.log();
    message += "\n";
    throw std::runtime_error(message);
}

// ---- programs
// ----------------------------------------------------------------------------------------------

ShaderProgram::ShaderProgram(const ShaderSet& shaders) : m_shaders(shaders) {
    // A set holds at most one null pointer, so one erase is enough, and the loops below can
    // dereference every element.
    m_shaders.erase(std::shared_ptr<const Shader>());
    if (m_shaders.empty()) return;
    for (const auto& shader : m_shaders) {
        glAttachObjectARB(m_program.handle(), shader->m_object.handle());
        shader->m_programs.insert(this);
    }
    dirty();
}

ShaderProgram::~ShaderProgram() {
    m_attributeLocations.clear();
    m_uniformLocations.clear();
    // The shaders may outlive this program; a back pointer left in one would make its next
    // source() call dirty() on a destroyed object.
    for (const auto& shader : m_shaders) shader->m_programs.erase(this);
}

void ShaderProgram::link() const {
    if (!m_dirty) return;
    // A compile error leaves here as an exception with m_dirty still set, so a later link() tries
    // again; shaders already compiled are not compiled twice.
    for (const auto& shader : m_shaders)
        if (shader->m_needsCompile ||
            objectParam(shader->m_object.handle(), GL_OBJECT_COMPILE_STATUS_ARB) == 0)
            shader->compile(true);
    glLinkProgramARB(m_program.handle());
    if (objectParam(m_program.handle(), GL_OBJECT_LINK_STATUS_ARB) == 0)
        throw std::runtime_error(
            std::string("Yglo::ShaderProgram::link() : FAILED TO LINK SHADER PROGRAM\n\n") + m_program.log() +
            "\n");
    m_dirty = false;
    // A relink can move locations, so the records are only marked here and each queries GL at its
    // next location() call.
    for (auto& entry : m_attributeLocations) entry.second->dirty();
    for (auto& entry : m_uniformLocations) entry.second->dirty();
}

void ShaderProgram::attach(const std::shared_ptr<const Shader>& shader) {
    if (!shader || m_shaders.count(shader)) return;
    m_shaders.insert(shader);
    glAttachObjectARB(m_program.handle(), shader->m_object.handle());
    shader->m_programs.insert(this);
    dirty();
}

void ShaderProgram::unattach(const std::shared_ptr<const Shader>& shader) {
    auto it = m_shaders.find(shader);
    if (it == m_shaders.end()) return;
    glDetachObjectARB(m_program.handle(), shader->m_object.handle());
    shader->m_programs.erase(this);
    // Erased last: this may release the final reference to the shader, whose handle and back
    // pointers are used just above, and `it` is invalid afterwards.
    m_shaders.erase(it);
    dirty();
}

void ShaderProgram::unattach() {
    m_program.unattach();
    for (const auto& shader : m_shaders) shader->m_programs.erase(this);
    m_shaders.clear();
    dirty();
}

namespace {

template <class Record, class Map>
Record* findOrFile(Map& map, const std::string& name, const ShaderProgram* program) {
    auto it = map.find(name.c_str());
    if (it != map.end()) return it->second.get();
    auto record = std::make_unique<Record>();
    record->m_name = name;
    record->m_program = program;
    Record* raw = record.get();
    // The key points into the record's own m_name. The record stays put on the heap, so both the
    // key and the returned pointer hold until the program is destroyed, provided m_name is never
    // changed.
    map.emplace(raw->m_name.c_str(), std::move(record));
    return raw;
}

}  // namespace

ShaderProgram::AttributeLocation* ShaderProgram::attributeLocation(const std::string& name) const {
    return findOrFile<AttributeLocation>(m_attributeLocations, name, this);
}

ShaderProgram::UniformLocation* ShaderProgram::uniformLocation(const std::string& name) const {
    return findOrFile<UniformLocation>(m_uniformLocations, name, this);
}

bool ShaderProgram::bind() const {
    Handle current = currentProgram();
    // The saved handle stays untouched and the false result keeps ProgramBinding from unbinding,
    // so a nested binding of the same program does not end the outer one.
    if (current == m_program.handle()) return false;
    m_program.m_savedHandle = current;
    // Runs before the switch, so a failed link throws while the previous program is still current.
    link();
    current = currentProgram();
    if (current == m_program.handle()) return false;
    m_program.m_savedHandle = current;
    glUseProgramObjectARB(m_program.handle());
    return true;
}

void ShaderProgram::unbind() const {
    glUseProgramObjectARB(m_program.m_savedHandle);
}

void ShaderProgram::AttributeLocation::update() const {
    // Must come first: binding may link, which marks this very record dirty again, so m_dirty is
    // cleared only after the query. The location is -1 when the linked program has no active
    // attribute of that name.
    ProgramBinding binding(*m_program);
    m_location = glGetAttribLocationARB(m_program->object().handle(), m_name.c_str());
    m_dirty = false;
}

void ShaderProgram::UniformLocation::update() const {
    ProgramBinding binding(*m_program);
    m_location = glGetUniformLocationARB(m_program->object().handle(), m_name.c_str());
    m_dirty = false;
}

// ---- sharing
// -----------------------------------------------------------------------------------------------

bool ShaderProgramManager::ShaderSetCRefLess::operator()(const ShaderProgram::ShaderSet& a,
                                                         const ShaderProgram::ShaderSet& b) const {
    // Both sets iterate in pointer order, so equal sets give equal sequences however they were
    // filled. A prefix sorts first: {A} comes before {A, B}.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const auto& x, const auto& y) { return std::less<const Shader*>()(x.get(), y.get()); });
}

void ShaderProgramManager::Cleanup::operator()(const ShaderProgram&) const {
    // Runs before the program is deleted, which matters because the map key refers to the
    // program's own shader set. The end() test covers a program destroyed before its entry was
    // recorded.
    if (m_manager && m_entry != m_manager->m_programs.end()) m_manager->m_programs.erase(m_entry);
}

ShaderProgramManager::~ShaderProgramManager() {
    using Deleter = ShaderProgram::DeleterWrapper<Cleanup>;
    for (auto& entry : m_programs) {
        // lock() yields null for a program without an owner, where shared_from_this() would throw.
        std::shared_ptr<const ShaderProgram> alive = entry.second->weak_from_this().lock();
        if (!alive) continue;
        if (auto* deleter = std::get_deleter<Deleter>(alive)) deleter->cleanup.deactivate();
    }
    // Every program left alive has been cut loose above; it later dies without touching this map.
}

std::shared_ptr<const ShaderProgram> ShaderProgramManager::get(const ShaderProgram::ShaderSet& shaders) {
    auto found = m_programs.find(std::cref(shaders));
    if (found != m_programs.end()) return found->second->shared_from_this();
    using Deleter = ShaderProgram::DeleterWrapper<Cleanup>;
    std::shared_ptr<ShaderProgram> program(new ShaderProgram(shaders), Deleter{Cleanup(this)});
    // The key refers to the program's set, not to the argument, which may be gone after this call.
    auto entry = m_programs.emplace(std::cref(program->shaders()), program.get()).first;
    // The shared pointer keeps its own copy of the deleter, so the iterator has to be set in that
    // copy.
    std::get_deleter<Deleter>(program)->cleanup.setIterator(entry);
    return program;
}

// ---- source text
// -------------------------------------------------------------------------------------------

std::string FixVersionDirective(const std::string& text) {
    // The result is one line longer when a version line is found: "a\n#version 120\nb\n" becomes
    // "#version 120\na\n//#version 120\nb\n". Only lines with the directive in the first column
    // match.
    std::deque<std::string> lines;
    bool haveVersion = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        start = end;
        if (line.compare(0, 8, "#version") == 0) {
            if (!haveVersion) lines.push_front(line);
            haveVersion = true;
            lines.push_back("//" + line);
        } else {
            lines.push_back(line);
        }
    }
    std::string out;
    for (const auto& line : lines) {
        out += line;
        // Without this, a version line that ended the text without a newline would run into the
        // next line once moved to the front.
        if (line.empty() || line.back() != '\n') out += '\n';
    }
    return out;
}

}  // namespace Yglo
