#pragma once
// Layout 1_0: the skeleton every later layout builds on: table of contents, offsets booked and
// patched, string tables, hierarchy, attribute descriptors, takes, static frame and frame records.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Ybake/Scene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/StreamFileImplementation.h"
#include "Ybake/StringTable.h"

namespace Ybake {

namespace OffsetTarget {
using Offset_Type = std::int64_t;
}

class StreamFileImplementation_1_0 : public StreamFileImplementation {
public:
    using Offset_Type = OffsetTarget::Offset_Type;
    using OffsetArray = std::vector<Offset_Type>;

    StreamFileImplementation_1_0();
    ~StreamFileImplementation_1_0() override;

    bool readBegin(StreamFile* sf, Scene* scene, Frame* staticFrame) override;
    bool readBeginLite(StreamFile* sf, Scene* scene, Frame* staticFrame) override;
    bool readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool readEnd() override;
    bool writeBegin(StreamFile* sf, const Scene* scene, const Frame* staticFrame) override;
    bool writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) override;
    bool writeEnd() override;

    virtual void clear();
    virtual bool writeTOC();
    virtual bool writeHierarchy();
    virtual bool writeStrings(const StringTable& table, Offset_Type& placeholder);
    virtual bool writeTakeDescriptors();
    virtual bool writeUserTags();
    virtual bool writeStaticTake(const Frame* frame);
    virtual bool writeAnimBBox();
    virtual Offset_Type writeNodeDescriptor(const Node* node);
    virtual Offset_Type writeAttrDescriptor(const Attr* attr);
    virtual Offset_Type writeTakeDescriptor(const Take* take, OffsetArray& frames);
    virtual bool writeMayaTime(const MayaTime& t);
    virtual bool readTOC();
    virtual bool readHierarchy();
    virtual bool readStrings(StringTable& table, Offset_Type expected);
    virtual bool readTakeDescriptors();
    virtual bool readUserTags();
    virtual bool readStaticTake(Frame* frame);
    virtual bool readAnimBBox() { return true; }
    virtual Node* readNodeDescriptor(Node* parent);
    virtual Attr* readAttrDescriptor(AttrParent* parent);
    virtual Take* readTakeDescriptor(AttrAccessType access);
    virtual bool readMayaTime(MayaTime& t);

    // Offsets.
    Offset_Type writeOffset();
    void setOffsetTarget(Offset_Type placeholder, Offset_Type target);
    Offset_Type getOffsetTarget(Offset_Type placeholder) const;
    void seekToTarget(Offset_Type target);
    Offset_Type readOffset();
    bool ensureOffset(Offset_Type expected) const { return position() == expected; }
    Offset_Type position() const { return m_offsetStream ? m_offsetStream->tell() : -1; }

    template <typename T>
    bool write(const T& v);
    template <typename T>
    bool read(T& v);
    template <typename T>
    bool write(const T* p, std::size_t count);
    template <typename T>
    bool read(T* p, std::size_t count);

protected:
    /// Throws unless `bytes` more bytes lie between the position and the end of the file: every count
    /// read from a file is checked this way before anything is sized by it.
    void requireBytes(std::uint64_t bytes, const char* what);
    void requireAt(Offset_Type expected, const char* what);
    /// Reads n stored offsets, checked against the file first.
    std::vector<Offset_Type> readOffsets(std::uint32_t n, const char* what);
    /// The hierarchy and the data description, with broken scene rules reported as damaged data.
    void readDescription(Scene* scene);
    /// The dry pass over the hierarchy, then both string tables.
    void writeStringTables();
    std::string nameAt(std::uint32_t index) const;
    std::string valueAt(std::uint32_t index) const;
    void finaliseOffsets();
    /// The static take record and the frame-data checks shared by every frame record.
    void readVariableTable(Frame* frame, std::uint32_t count, Offset_Type tableOffset, std::uint64_t rawLimit);
    /// readVariableTable in two steps, so that a layout can read its packed table in between: the
    /// checks and the frame's layout, then the entries and the frame's end.
    void beginVariableTables(Frame* frame, std::uint32_t count, std::uint64_t rawLimit);
    void readVariableEntries(Frame* frame, std::uint32_t count, Offset_Type tableOffset, std::uint64_t rawLimit);
    /// Reads a table of `count` placements (id, count, offset) of variable-size data attributes, or
    /// of variable-size packed attributes, at tableOffset and places each in the frame.
    void readPlacements(Frame* frame, std::uint32_t count, Offset_Type tableOffset, std::uint64_t rawLimit,
                        bool packed);
    void seekToFrame(std::uint32_t frameIndex, const Take* take, bool zeroIsMissing, bool& missing);
    Offset_Type writeDataAttrDescriptor(const DataAttr* a);
    Offset_Type writeStringAttrDescriptor(const StringAttr* a);
    Offset_Type writeCompoundAttr(const CompoundAttr* a);
    Offset_Type writeArrayAttrDescriptor(const ArrayAttr* a);
    ArrayAttr* readArrayAttrDescriptor(AttrParent* parent, const std::string& longName, const std::string& shortName,
                                       std::uint32_t flags);
    /// The compound-like attribute of a stored kind (basis curves by name where the layout knows them).
    virtual CompoundAttr* createCompoundOfKind(std::uint32_t kind, AttrParent* parent, const std::string& longName,
                                               const std::string& shortName, std::uint32_t flags);
    void readCompoundAttr(CompoundAttr* a);
    virtual bool kindSupported(std::uint32_t kind) const;
    /// 1_1 and later store the take box before the frame count; 1_0 stores none.
    virtual bool readTakeBoxField(Ybbox3<float>&) { return false; }
    /// Continuous readers register the take's rewritten blocks; -1 for a block the layout lacks.
    virtual void registerTakeReread(Take*, Offset_Type, Offset_Type, Offset_Type) {}
    bool readFrameRecord_1_0(Frame* frame);
    /// The placeholder of a frame in its take's frame table.
    Offset_Type frameSlot(const Take* take, std::uint32_t frameIndex) const;
    void writeVariableTable(const Frame* frame, Offset_Type tableAt);
    // Blocks that later layouts add around the take descriptors, and their rereading.
    virtual void writeAfterTakes() {}
    virtual void readAfterTakes() {}
    virtual void attachReread(StreamFile*) {}
    /// Every layout's write and read start from a clean state on one stream.
    void startWrite(StreamFile* sf, const Scene* scene);
    void startRead(StreamFile* sf, Scene* scene);

    StreamFile* m_data = nullptr;
    const Scene* m_writeScene = nullptr;
    Scene* m_readScene = nullptr;
    std::map<Offset_Type, Offset_Type> m_offsets;
    StreamFile* m_offsetStream = nullptr;
    StringTable m_values;
    StringTable m_names;
    bool m_writeEnable = true;
    Offset_Type m_toc[7];
    std::map<std::uint32_t, std::shared_ptr<OffsetArray>> m_takeFrames;
    int m_depth = 0;  // nesting of descriptors being read
};

template <typename T>
bool StreamFileImplementation_1_0::write(const T& v) {
    if (!m_writeEnable) return true;
    if (m_data->write(&v, sizeof(T)) != static_cast<std::int64_t>(sizeof(T)))
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to write data - %ld bytes @%ld (%s)",
                                    static_cast<long>(sizeof(T)), static_cast<long>(m_data->tell()),
                                    typeid(T).name());
    return true;
}

template <typename T>
bool StreamFileImplementation_1_0::read(T& v) {
    if (m_data->read(&v, sizeof(T)) != static_cast<std::int64_t>(sizeof(T)))
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to read data - %ld bytes @%ld (%s)",
                                    static_cast<long>(sizeof(T)), static_cast<long>(m_data->tell()),
                                    typeid(T).name());
    return true;
}

template <typename T>
bool StreamFileImplementation_1_0::write(const T* p, std::size_t count) {
    if (!m_writeEnable) return true;
    if (count == 0) return true;
    if (!p)
        throw StreamFileDataException(__FILE__, __LINE__, "Unable to write data -- invalid data block @%p count %ld (%s)",
                                      static_cast<const void*>(p), static_cast<long>(count), typeid(T*).name());
    if (m_data->write(p, count * sizeof(T)) != static_cast<std::int64_t>(count * sizeof(T)))
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to write data -- %ld items of %ld bytes @%ld (%s)",
                                    static_cast<long>(count), static_cast<long>(sizeof(T)),
                                    static_cast<long>(m_data->tell()), typeid(T*).name());
    return true;
}

template <typename T>
bool StreamFileImplementation_1_0::read(T* p, std::size_t count) {
    if (count == 0) return true;
    if (!p)
        throw StreamFileDataException(__FILE__, __LINE__, "Unable to read data -- invalid data block @%p count %ld (%s)",
                                      static_cast<void*>(p), static_cast<long>(count), typeid(T*).name());
    const std::size_t total = count * sizeof(T);
    std::size_t done = 0;
    while (done < total) {
        const std::size_t n = std::min<std::size_t>(total - done, 0x7FFFF000u);
        const std::int64_t r = m_data->read(reinterpret_cast<unsigned char*>(p) + done, n);
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    if (done != total)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to read data -- %ld items of %ld bytes @%ld (%s)",
                                    static_cast<long>(count), static_cast<long>(sizeof(T)),
                                    static_cast<long>(m_data->tell()), typeid(T*).name());
    return true;
}

}  // namespace Ybake
