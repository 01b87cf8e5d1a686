/*
 * Writes and reads the body of a bake file as a strict sequence: a table of six offsets, two
 * string tables, the node and attribute tree, take descriptors, user tags, the static frame and
 * then the animated frames. Writers put 8 zero bytes wherever a forward reference is needed, note
 * its target in m_offsets, and patch the file in writeEnd(). Readers walk the same sequence and
 * check the position against the stored offsets as they go, so both sides must change together.
 * Array counts read from the file are checked against its remaining length before arrays are sized
 * by them.
 */
#include "StreamFileImplementation_1_0.h"

#include <cmath>
#include <stdexcept>

namespace Ybake {

// The take tables count 24 bytes a box (32 with its frame offset), so padding in the type would
// break both the size check and the layout.
static_assert(sizeof(Ybbox3<float>) == 24, "boxes are stored as six floats");

namespace {
// Node and attribute descriptors nest; a file can claim any depth, the stack cannot.
constexpr int kMaxDepth = 512;

// Counts one nested descriptor for its lifetime. Node and attribute readers share m_depth, so an
// attribute directly under the tenth nested node is level 11.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) {
        if (++depth > kMaxDepth) {
            // The destructor does not run for a constructor that throws, so the count is taken
            // back by hand.
            --depth;
            throw StreamFileDataException(__FILE__, __LINE__, "Scene description nested deeper than %d levels",
                                          kMaxDepth);
        }
    }
    ~DepthGuard() { --depth; }
};
}  // namespace

StreamFileImplementation::~StreamFileImplementation() = default;

StreamFileImplementation_1_0::StreamFileImplementation_1_0() {
    for (auto& c : m_toc) c = -1;
}

StreamFileImplementation_1_0::~StreamFileImplementation_1_0() = default;

// Called at the start of a read or write as well as at its end, so nothing from an earlier file
// remains in m_offsets or the string tables. The streams are only forgotten, not closed;
// StreamFile owns the descriptor.
void StreamFileImplementation_1_0::clear() {
    m_data = nullptr;
    m_offsetStream = nullptr;
    m_writeScene = nullptr;
    m_readScene = nullptr;
    m_offsets.clear();
    m_values.clear();
    m_names.clear();
    m_takeFrames.clear();
    for (auto& c : m_toc) c = -1;
    m_writeEnable = true;
    m_depth = 0;
}

// ---- offsets ----

StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeOffset() {
    // A placeholder is named by its own file position, which is the key into m_offsets. In the dry
    // pass nothing is written and 0 comes back, which setOffsetTarget() then ignores.
    if (!m_writeEnable) return 0;
    const Offset_Type at = position();
    const Offset_Type zero = 0;
    if (!m_offsetStream || m_offsetStream->write(&zero, 8) != 8)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to write offset @%ld", static_cast<long>(at));
    m_offsets[at] = 0;
    return at;
}

// Only records the target in memory; the file still holds zero until finaliseOffsets(). Setting a
// target twice keeps the later one, and a position that writeOffset() did not give out throws.
void StreamFileImplementation_1_0::setOffsetTarget(Offset_Type placeholder, Offset_Type target) {
    if (!m_writeEnable) return;
    const auto it = m_offsets.find(placeholder);
    if (it == m_offsets.end())
        throw StreamFileDataException(__FILE__, __LINE__, "Failed to set offset (%ld) target (%ld)",
                                      static_cast<long>(placeholder), static_cast<long>(target));
    it->second = target;
}

StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::getOffsetTarget(Offset_Type placeholder) const {
    const auto it = m_offsets.find(placeholder);
    if (placeholder == -1 || it == m_offsets.end() || it->second == -1)
        throw StreamFileDataException(__FILE__, __LINE__, "Failed to get offset (%ld) target",
                                      static_cast<long>(placeholder));
    return it->second;
}

void StreamFileImplementation_1_0::seekToTarget(Offset_Type target) {
    if (m_data->seek(target, 0) < 0)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to seek to target (%ld)", static_cast<long>(target));
}

// -1 doubles as the start value and the error mark, so a short read and a stored -1 fail alike.
// Zero is a legal result, which readTakeDescriptors() uses for an absent static take.
StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::readOffset() {
    Offset_Type v = -1;
    if (!m_offsetStream || m_offsetStream->read(&v, 8) != 8 || v == -1)
        throw StreamFileIOException(__FILE__, __LINE__, "Failed to read offset @%ld",
                                    static_cast<long>(m_data ? m_data->tell() : -1));
    return v;
}

// Goes through m_offsets and overwrites each placeholder that has a target; those still 0 already
// have the right bytes in the file. It moves the stream position, so whatever depends on
// position() must be done before.
void StreamFileImplementation_1_0::finaliseOffsets() {
    if (!m_offsetStream)
        throw StreamFileIOException(__FILE__, __LINE__, "Finalising internal file offsets failed (%d)", -1);
    // Failures are counted and not thrown at once, so one bad patch does not stop the others; the
    // message carries the count negated.
    int failures = 0;
    for (const auto& e : m_offsets) {
        if (e.second == 0) continue;
        if (m_offsetStream->seek(e.first, 0) != e.first) {
            ++failures;
            continue;
        }
        if (m_offsetStream->write(&e.second, 8) != 8) ++failures;
    }
    // Patches are staged; a failure to get them to the file is a failure of finalising too.
    if (m_offsetStream->flushWrite() < 0) ++failures;
    if (failures)
        throw StreamFileIOException(__FILE__, __LINE__, "Finalising internal file offsets failed (%d)", -failures);
}

// Throws when too few bytes remain after the current position: in a 1000-byte file at position
// 900, 100 passes and 101 fails. It runs before vectors are sized, so a damaged count ends in an
// exception and not in a huge allocation.
void StreamFileImplementation_1_0::requireBytes(std::uint64_t bytes, const char* what) {
    const long size = m_data->fd().size();
    const long pos = m_data->tell();
    // The first two tests must stay in front, because they keep size - pos from going negative,
    // which the unsigned cast would turn into a huge number.
    if (size < 0 || pos > size || bytes > static_cast<std::uint64_t>(size - pos))
        throw StreamFileDataException(__FILE__, __LINE__,
                                      "Stored size of %s (%llu bytes) exceeds the file (%ld bytes left @%ld)", what,
                                      static_cast<unsigned long long>(bytes),
                                      size < 0 ? -1L : static_cast<long>(size - pos), pos);
}

// The check used for blocks whose start is also stored as an offset; a mismatch means the reader
// and the file have come apart.
void StreamFileImplementation_1_0::requireAt(Offset_Type expected, const char* what) {
    if (!ensureOffset(expected))
        throw StreamFileOffsetException(__FILE__, __LINE__, "File offset mismatch for %s (got %ld, expected %ld)", what,
                                        static_cast<long>(position()), static_cast<long>(expected));
}

// The table signals a bad index with out_of_range; it is turned into a data exception so that
// guarded() in StreamFile clears up after it.
std::string StreamFileImplementation_1_0::nameAt(std::uint32_t index) const {
    try {
        return m_names.getString(index);
    } catch (const std::out_of_range&) {
        throw StreamFileDataException(__FILE__, __LINE__, "Name index %u outside the name string table (%u strings)",
                                      index, m_names.getStringCount());
    }
}

std::string StreamFileImplementation_1_0::valueAt(std::uint32_t index) const {
    try {
        return m_values.getString(index);
    } catch (const std::out_of_range&) {
        throw StreamFileDataException(__FILE__, __LINE__, "Value index %u outside the value string table (%u strings)",
                                      index, m_values.getStringCount());
    }
}

// ---- begin / end ----

bool StreamFileImplementation_1_0::writeTOC() {
    // Entry order: value strings, name strings, hierarchy, takes, user tags, end of the frames.
    // While writing, m_toc holds placeholder positions; after readTOC() it holds the targets
    // themselves. After a 12-byte header the six entries fill bytes 12 to 59, so the value table
    // starts at 60.
    for (int i = 0; i < 6; ++i) m_toc[i] = writeOffset();
    return true;
}

bool StreamFileImplementation_1_0::readTOC() {
    for (int i = 0; i < 6; ++i) m_toc[i] = readOffset();
    return true;
}

void StreamFileImplementation_1_0::startWrite(StreamFile* sf, const Scene* scene) {
    clear();
    m_data = m_offsetStream = sf;
    m_writeScene = scene;
}

void StreamFileImplementation_1_0::startRead(StreamFile* sf, Scene* scene) {
    clear();
    m_data = m_offsetStream = sf;
    attachReread(sf);
    m_readScene = scene;
}

// The call order is the file order that readBegin() expects. Tables precede the hierarchy that
// indexes them, and the take descriptors precede the static frame, whose position goes into a slot
// they create.
bool StreamFileImplementation_1_0::writeBegin(StreamFile* sf, const Scene* scene, const Frame* staticFrame) {
    YBAKE_FILE_CONTEXT(sf);
    startWrite(sf, scene);
    writeTOC();
    writeStringTables();
    writeHierarchy();
    writeTakeDescriptors();
    writeAfterTakes();
    writeUserTags();
    writeStaticTake(staticFrame);
    return true;
}

// writeAnimBBox() sets a last target at the current end of the frames, so it runs before
// finaliseOffsets() fills the placeholders in and moves the position. Until this call the table at
// the front holds zeros.
bool StreamFileImplementation_1_0::writeEnd() {
    YBAKE_FILE_CONTEXT(m_data);
    if (!m_data || !m_data->fd().valid()) throw StreamFileIOException(__FILE__, __LINE__, "File not open");
    writeAnimBBox();
    finaliseOffsets();
    clear();
    return true;
}

// Mirrors writeBegin() step by step, as a block's stored offset is checked against the position
// the step before left. m_toc[5] is read but not needed here, since frames are reached through the
// take tables.
bool StreamFileImplementation_1_0::readBegin(StreamFile* sf, Scene* scene, Frame* staticFrame) {
    YBAKE_FILE_CONTEXT(sf);
    startRead(sf, scene);
    // No separate tool version is read here, so the format version stands in for it.
    scene->toolVersion = scene->formatVersion;
    readTOC();
    readStrings(m_values, m_toc[0]);
    readStrings(m_names, m_toc[1]);
    readDescription(scene);
    readTakeDescriptors();
    readAfterTakes();
    readUserTags();
    readStaticTake(staticFrame);
    return true;
}

void StreamFileImplementation_1_0::readDescription(Scene* scene) {
    // The stored offsets are kept; the description only sizes the blocks.
    scene->assignOffsets = false;
    scene->beginDataDescription();
    readHierarchy();
    try {
        scene->endDataDescription();
    } catch (const StreamFileException&) {
        // This handler must precede the next one: stream exceptions pass unchanged, with their own
        // message, and only the scene's own errors are rewrapped.
        throw;
    } catch (const InternalException& e) {
        // A description that breaks the scene's rules (a malformed packed attribute) is damaged data.
        throw StreamFileDataException(__FILE__, __LINE__, "Invalid scene description: %s", e.what());
    }
}

// This layout has no shorter way in, so a lite read does the full work.
bool StreamFileImplementation_1_0::readBeginLite(StreamFile* sf, Scene* scene, Frame* staticFrame) {
    return readBegin(sf, scene, staticFrame);
}

bool StreamFileImplementation_1_0::readEnd() {
    clear();
    return true;
}

// ---- strings, tags, hierarchy ----

void StreamFileImplementation_1_0::writeStringTables() {
    // The dry pass fills both tables, which must precede the hierarchy that refers to them.
    m_writeEnable = false;
    // A string the real pass looks up must already be added here, since an index handed out later
    // would lie beyond the stored table.
    writeHierarchy();
    m_writeEnable = true;
    writeStrings(m_values, m_toc[0]);
    writeStrings(m_names, m_toc[1]);
}

std::vector<StreamFileImplementation_1_0::Offset_Type> StreamFileImplementation_1_0::readOffsets(std::uint32_t n,
                                                                                                const char* what) {
    // The product is formed in 64 bits; a count of 0x20000000 would give 0 in 32 bits and slip
    // past the check.
    requireBytes(8ull * n, what);
    std::vector<Offset_Type> offs(n);
    for (auto& o : offs) o = readOffset();
    return offs;
}

// Block form: string count, data length, one 4-byte start per string, then the characters. Three
// strings with 20 data bytes take 8 + 12 + 20 = 40 bytes.
bool StreamFileImplementation_1_0::writeStrings(const StringTable& table, Offset_Type& placeholder) {
    const Offset_Type s = position();
    const std::uint32_t n = table.getStringCount(), d = table.getStringDataCount();
    write(n);
    write(d);
    if (n) write(table.getStringStart(), n);
    if (d) write(table.getStringData(), d);
    setOffsetTarget(placeholder, s);
    return true;
}

bool StreamFileImplementation_1_0::readStrings(StringTable& table, Offset_Type expected) {
    requireAt(expected, "StringTable");
    std::uint32_t n = 0, d = 0;
    read(n);
    read(d);
    requireBytes(4ull * n + d, "StringTable");
    std::vector<std::uint32_t> starts(n);
    std::vector<char> data(d);
    read(starts.data(), n);
    read(data.data(), d);
    try {
        table.setStrings(starts.data(), n, data.data(), d);
    } catch (const std::invalid_argument& e) {
        throw StreamFileDataException(__FILE__, __LINE__, "Damaged string table @%ld: %s", static_cast<long>(expected),
                                      e.what());
    }
    return true;
}

// Tags use a table of their own because the two shared tables are already in the file by now. The
// block is a count, two offsets, the table and then pairs of indices into it, 8 bytes a tag.
bool StreamFileImplementation_1_0::writeUserTags() {
    const Offset_Type s = position();
    StringTable local;
    const UserTags& tags = m_writeScene->getUserTags();
    for (const auto& kv : tags) {
        local.addString(kv.first);
        local.addString(kv.second);
    }
    write(static_cast<std::uint32_t>(tags.size()));
    Offset_Type t = writeOffset();
    const Offset_Type p = writeOffset();
    writeStrings(local, t);
    setOffsetTarget(p, position());
    for (const auto& kv : tags) {
        write(local.findString(kv.first));
        write(local.findString(kv.second));
    }
    setOffsetTarget(m_toc[4], s);
    return true;
}

bool StreamFileImplementation_1_0::readUserTags() {
    requireAt(m_toc[4], "User tag block");
    std::uint32_t t = 0;
    read(t);
    const Offset_Type tableAt = readOffset();
    const Offset_Type pairsAt = readOffset();
    StringTable local;
    readStrings(local, tableAt);
    requireAt(pairsAt, "User tag-value array");
    requireBytes(8ull * t, "User tag-value array");
    for (std::uint32_t i = 0; i < t; ++i) {
        std::uint32_t n = 0, v = 0;
        read(n);
        read(v);
        try {
            m_readScene->getUserTags().setTag(local.getString(n), local.getString(v));
        } catch (const std::out_of_range&) {
            throw StreamFileDataException(__FILE__, __LINE__, "User tag index outside its string table (%u, %u)", n, v);
        }
    }
    return true;
}

// Runs twice, first dry to collect strings and then for real, so it must visit the same strings
// both times. Offset slots for the roots come first and are aimed as each root's descriptor is
// written.
bool StreamFileImplementation_1_0::writeHierarchy() {
    const Offset_Type s = position();
    const std::uint32_t r = static_cast<std::uint32_t>(m_writeScene->getRootCount());
    write(r);
    const Offset_Type a = writeOffset();
    setOffsetTarget(a, position());
    std::vector<Offset_Type> slots(r);
    for (auto& p : slots) p = writeOffset();
    for (std::uint32_t i = 0; i < r; ++i) setOffsetTarget(slots[i], writeNodeDescriptor(m_writeScene->getRoot(i)));
    setOffsetTarget(m_toc[2], s);
    return true;
}

// Roots are read in file order with no parent; each descriptor pulls in its own subtree, so the
// next root's offset is checked at the point where that subtree ended.
bool StreamFileImplementation_1_0::readHierarchy() {
    requireAt(m_toc[2], "hierarchy");
    std::uint32_t r = 0;
    read(r);
    const Offset_Type a = readOffset();
    requireAt(a, "Node array");
    const std::vector<Offset_Type> offs = readOffsets(r, "Node array");
    for (std::uint32_t i = 0; i < r; ++i) {
        requireAt(offs[i], "Node descriptor");
        readNodeDescriptor(nullptr);
    }
    return true;
}

namespace {
// Elements and compound children are written within their parent's descriptor; listing them at the
// node as well would store them twice.
bool isOwnAttr(const Attr* a) { return (a->getFlags() & (AttrFlags::ArrayElement | AttrFlags::CompoundChild)) == 0; }
}  // namespace

// Writes a 40-byte head (six words, two offsets), the attribute offsets, the child offsets, then
// the attributes and the child nodes recursively. With 3 attributes and 2 children at s, the
// arrays lie at s+40 and s+64 and the first attribute at s+80. Returns s for the caller's slot.
StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeNodeDescriptor(const Node* node) {
    const Offset_Type s = position();
    write(static_cast<std::uint32_t>(node->getID()));
    write(m_names.addString(node->getType()));
    write(m_names.addString(node->getName()));
    write(node->getFlags());
    std::vector<const Attr*> own;
    for (std::size_t i = 0; i < node->getAttributeCount(); ++i)
        if (isOwnAttr(node->getAttribute(i))) own.push_back(node->getAttribute(i));
    write(static_cast<std::uint32_t>(own.size()));
    write(static_cast<std::uint32_t>(node->getChildCount()));
    const Offset_Type a = writeOffset();
    const Offset_Type c = writeOffset();
    setOffsetTarget(a, position());
    std::vector<Offset_Type> attrSlots(own.size()), childSlots(node->getChildCount());
    for (auto& p : attrSlots) p = writeOffset();
    setOffsetTarget(c, position());
    for (auto& p : childSlots) p = writeOffset();
    for (std::size_t i = 0; i < own.size(); ++i) setOffsetTarget(attrSlots[i], writeAttrDescriptor(own[i]));
    for (std::size_t i = 0; i < childSlots.size(); ++i)
        setOffsetTarget(childSlots[i], writeNodeDescriptor(node->getChild(i)));
    return s;
}

// Reads one node and then, through recursion, the tree below it. The node exists before its
// attributes and children are read, as they are created with it as their parent.
Node* StreamFileImplementation_1_0::readNodeDescriptor(Node* parent) {
    DepthGuard guard(m_depth);
    std::uint32_t id = 0, type = 0, name = 0, flags = 0, a = 0, c = 0;
    read(id);
    read(type);
    read(name);
    read(flags);
    read(a);
    read(c);
    const Offset_Type attrsAt = readOffset();
    const Offset_Type childrenAt = readOffset();
    Node* node = parent ? new Node(parent->getScene(), parent, nameAt(type), nameAt(name), flags, nullptr)
                        : new Node(*m_readScene, nullptr, nameAt(type), nameAt(name), flags, nullptr);
    node->setID(static_cast<std::int32_t>(id));
    if (!ensureOffset(attrsAt))
        throw StreamFileOffsetException(__FILE__, __LINE__, "File offset mismatch in Attr array (got %ld, expected %ld)",
                                        static_cast<long>(position()), static_cast<long>(attrsAt));
    const std::vector<Offset_Type> attrOffs = readOffsets(a, "Attr array");
    if (!ensureOffset(childrenAt))
        throw StreamFileOffsetException(__FILE__, __LINE__, "File offset mismatch in Node array (got %ld, expected %ld)",
                                        static_cast<long>(position()), static_cast<long>(childrenAt));
    const std::vector<Offset_Type> childOffs = readOffsets(c, "Node array");
    for (std::uint32_t i = 0; i < a; ++i) {
        if (!ensureOffset(attrOffs[i]))
            throw StreamFileOffsetException(
                __FILE__, __LINE__, "File offset mismatch in child Attr Descriptor [%d/%d] (got %ld, expected %ld)",
                static_cast<int>(i), static_cast<int>(a), static_cast<long>(position()), static_cast<long>(attrOffs[i]));
        readAttrDescriptor(node);
    }
    for (std::uint32_t k = 0; k < c; ++k) {
        if (!ensureOffset(childOffs[k]))
            throw StreamFileOffsetException(
                __FILE__, __LINE__, "File offset mismatch in child Node Descriptor [%d/%d] (got %ld, expected %ld)",
                static_cast<int>(k), static_cast<int>(c), static_cast<long>(position()), static_cast<long>(childOffs[k]));
        readNodeDescriptor(node);
    }
    return node;
}

// ---- attribute descriptors ----

bool StreamFileImplementation_1_0::kindSupported(std::uint32_t kind) const { return kind <= Attr::NurbsSurface; }

// Writes a head of five words (id, kind, flags and two name indices, 20 bytes), then a part by
// kind; a data attribute adds three words and takes 32 bytes. Array and compound parts call back
// into this method for their members.
StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeAttrDescriptor(const Attr* attr) {
    const Offset_Type s = position();
    const std::uint32_t kind = attr->getType();
    write(attr->getID());
    write(kind);
    write(attr->getFlags() & ~AttrFlags::NeverStored);
    // Elements of an array store their array's names; the reader rebuilds theirs from the slot.
    const Attr* named = (attr->getFlags() & AttrFlags::ArrayElement) && attr->getParentAttr() ? attr->getParentAttr() : attr;
    write(m_names.addString(named->getLongName()));
    write(m_names.addString(named->getShortName()));
    // The head is written whatever the kind: older readers of a damaged file stop at the same word.
    if (!kindSupported(kind))
        throw StreamFileDataException(__FILE__, __LINE__, "Unable to write Attr Descriptor of unknown type %d",
                                      static_cast<int>(kind));
    switch (kind) {
    case Attr::Data: writeDataAttrDescriptor(static_cast<const DataAttr*>(attr)); break;
    case Attr::String: writeStringAttrDescriptor(static_cast<const StringAttr*>(attr)); break;
    case Attr::Array: writeArrayAttrDescriptor(static_cast<const ArrayAttr*>(attr)); break;
    // Kinds that passed kindSupported() and are not named above share the compound form;
    // readAttrDescriptor() splits them again by the stored kind.
    default: writeCompoundAttr(static_cast<const CompoundAttr*>(attr)); break;
    }
    return s;
}

StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeDataAttrDescriptor(const DataAttr* a) {
    const Offset_Type s = position();
    write(static_cast<std::uint32_t>(a->getDataType()));
    write(a->getCount());
    // Stored because the reader turns off offset assignment and takes the attribute's place in the
    // frame from here.
    write(a->getFrameOffset());
    return s;
}

// The MultiString flag decides the form, and the reader tests the same flag: with it a count and
// that many indices, without it one index. Without the flag an attribute that has no values still
// stores one index, since the reader expects it.
StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeStringAttrDescriptor(const StringAttr* a) {
    const Offset_Type s = position();
    if (a->getFlags() & AttrFlags::MultiString) {
        write(static_cast<std::uint32_t>(a->values().size()));
        for (const auto& v : a->values()) write(m_values.addString(v));
    } else {
        write(m_values.addString(a->values().empty() ? std::string() : a->values()[0]));
    }
    return s;
}

// Empty slots are left out and each present one keeps its index: slots 0, 3 and 7 with 3 empty
// give a count of 2 and two 12-byte entries, for 0 and 7.
StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeArrayAttrDescriptor(const ArrayAttr* a) {
    const Offset_Type s = position();
    std::vector<const Attr*> present;
    for (const auto& slot : a->slots())
        if (slot.second) present.push_back(slot.second);
    write(static_cast<std::uint32_t>(present.size()));
    const Offset_Type t = writeOffset();
    setOffsetTarget(t, position());
    std::vector<Offset_Type> slots;
    for (const auto& slot : a->slots())
        if (slot.second) {
            write(slot.first);
            slots.push_back(writeOffset());
        }
    for (std::size_t i = 0; i < present.size(); ++i) setOffsetTarget(slots[i], writeAttrDescriptor(present[i]));
    return s;
}

// Creates the array from the set of indices, then reads the elements in file order with the array
// as parent. An index stored twice shrinks the set, so there are fewer indices than elements and
// the surplus element finds no place.
ArrayAttr* StreamFileImplementation_1_0::readArrayAttrDescriptor(AttrParent* parent, const std::string& longName,
                                                                 const std::string& shortName, std::uint32_t flags) {
    std::uint32_t n = 0;
    read(n);
    const Offset_Type t = readOffset();
    if (!ensureOffset(t))
        throw StreamFileOffsetException(__FILE__, __LINE__,
                                        "File offset mismatch in ArrayAttr Descriptor array (got %ld, expected %ld)",
                                        static_cast<long>(position()), static_cast<long>(t));
    requireBytes(12ull * n, "Array element array");
    std::set<std::uint32_t> indices;
    std::vector<Offset_Type> offs(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t index = 0;
        read(index);
        indices.insert(index);
        offs[i] = readOffset();
    }
    ArrayAttr* array = ArrayAttr::create(parent, longName, shortName, indices, flags, nullptr);
    if (!array) throw StreamFileDataException(__FILE__, __LINE__, "Array attribute '%s' has no place", longName.c_str());
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!ensureOffset(offs[i]))
            throw StreamFileOffsetException(
                __FILE__, __LINE__, "File offset mismatch in ArrayAttr Descriptor element #%d (got %ld, expected %ld)",
                static_cast<int>(i), static_cast<long>(position()), static_cast<long>(offs[i]));
        readAttrDescriptor(array);
    }
    return array;
}

// Writes the child count, the offset of the slot array, the slots, then the children's descriptors
// in the same order. A child may be an array or compound itself and recurses through
// writeAttrDescriptor().
StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeCompoundAttr(const CompoundAttr* a) {
    const Offset_Type s = position();
    const std::uint32_t n = static_cast<std::uint32_t>(a->getChildCount());
    write(n);
    const Offset_Type t = writeOffset();
    setOffsetTarget(t, position());
    std::vector<Offset_Type> slots(n);
    for (auto& p : slots) p = writeOffset();
    for (std::uint32_t i = 0; i < n; ++i) setOffsetTarget(slots[i], writeAttrDescriptor(a->getAttribute(i)));
    return s;
}

// Reads the head, builds the attribute under parent and recurses for arrays and compounds.
// Creation may give null when the parent has no room; that is one error after the switch, except
// for arrays and compounds, which must exist before their members are read.
Attr* StreamFileImplementation_1_0::readAttrDescriptor(AttrParent* parent) {
    DepthGuard guard(m_depth);
    std::uint32_t id = 0, kind = 0, flags = 0, ln = 0, sn = 0;
    read(id);
    read(kind);
    read(flags);
    read(ln);
    read(sn);
    const std::string longName = nameAt(ln), shortName = nameAt(sn);
    if (!kindSupported(kind))
        throw StreamFileDataException(__FILE__, __LINE__, "Unable to read Attr Descriptor of unknown type %d",
                                      static_cast<int>(kind));
    Attr* attr = nullptr;
    switch (kind) {
    case Attr::Data: {
        std::uint32_t type = 0, count = 0, offset = 0;
        read(type);
        read(count);
        read(offset);
        if (type >= DataAttr::Unknown)
            throw StreamFileDataException(__FILE__, __LINE__, "Unable to read DataAttr unknown type %d",
                                          static_cast<int>(type));
        DataAttr* d = DataAttr::createOfType(DataAttr::DataType(type), parent, longName, shortName, count, flags,
                                             nullptr);
        if (!d) break;
        d->setFrameOffset(offset);
        attr = d;
        break;
    }
    case Attr::String: {
        std::vector<std::string> values;
        if (flags & AttrFlags::MultiString) {
            std::uint32_t n = 0;
            read(n);
            requireBytes(4ull * n, "String attribute values");
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint32_t v = 0;
                read(v);
                values.push_back(valueAt(v));
            }
        } else {
            std::uint32_t v = 0;
            read(v);
            values.push_back(valueAt(v));
        }
        StringAttr* s = StringAttr::create(parent, longName, shortName, values.empty() ? std::string() : values[0],
                                           flags, nullptr);
        if (s && values.size() > 1) s->values() = values;
        attr = s;
        break;
    }
    case Attr::Array: attr = readArrayAttrDescriptor(parent, longName, shortName, flags); break;
    default: {
        CompoundAttr* c = createCompoundOfKind(kind, parent, longName, shortName, flags);
        // A full array parent (two elements stored for one slot) gives nothing to read into.
        if (!c)
            throw StreamFileDataException(__FILE__, __LINE__, "Attribute '%s' has no place under its parent",
                                          longName.c_str());
        readCompoundAttr(c);
        attr = c;
        break;
    }
    }
    if (!attr)
        throw StreamFileDataException(__FILE__, __LINE__, "Attribute '%s' has no place under its parent",
                                      longName.c_str());
    // Gives the attribute its stored id in place of the one from creation; variable-size entries
    // in the frame records find their attributes by id.
    m_readScene->resetAttrID(attr, id);
    return attr;
}

CompoundAttr* StreamFileImplementation_1_0::createCompoundOfKind(std::uint32_t kind, AttrParent* parent,
                                                                 const std::string& longName,
                                                                 const std::string& shortName, std::uint32_t flags) {
    switch (kind) {
    case Attr::Mesh: return MeshAttr::create(parent, longName, shortName, flags, nullptr);
    case Attr::NurbsCurve: return NurbsCurveAttr::create(parent, longName, shortName, flags, nullptr);
    case Attr::NurbsSurface: return NurbsSurfaceAttr::create(parent, longName, shortName, flags, nullptr);
    case Attr::EdgeCrease: return EdgeCreaseAttr::create(parent, longName, shortName, flags, nullptr);
    case Attr::VertexCrease: return VertexCreaseAttr::create(parent, longName, shortName, flags, nullptr);
    case Attr::PackedCompound: return PackedAttr::create(parent, longName, shortName, flags, nullptr);
    default: return CompoundAttr::create(parent, longName, shortName, flags, nullptr);
    }
}

void StreamFileImplementation_1_0::readCompoundAttr(CompoundAttr* a) {
    std::uint32_t n = 0;
    read(n);
    const Offset_Type t = readOffset();
    if (!ensureOffset(t))
        throw StreamFileOffsetException(
            __FILE__, __LINE__,
            "File offset mismatch in CompoundAttr Descriptor child offset array start (got %ld, expected %ld)",
            static_cast<long>(position()), static_cast<long>(t));
    const std::vector<Offset_Type> offs = readOffsets(n, "Compound child array");
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!ensureOffset(offs[i]))
            throw StreamFileOffsetException(
                __FILE__, __LINE__,
                "File offset mismatch in CompoundAttr Descriptor child offset [%d] (got %ld, expected %ld)",
                static_cast<int>(i), static_cast<long>(position()), static_cast<long>(offs[i]));
        readAttrDescriptor(a);
    }
}

// ---- takes ----

bool StreamFileImplementation_1_0::writeMayaTime(const MayaTime& t) {
    write(t.value());
    write(static_cast<std::uint32_t>(t.unit()));
    return true;
}

// A record is 12 bytes. representable() is asked before the value is set, so a broken number or
// unit in the file ends as a data error here.
bool StreamFileImplementation_1_0::readMayaTime(MayaTime& t) {
    double v = 0;
    std::uint32_t u = 0;
    read(v);
    read(u);
    if (!MayaTime::representable(v, MayaTime::Unit(u)))
        throw StreamFileDataException(__FILE__, __LINE__, "Invalid time record (%g, unit %u)", v, u);
    t.setValueAndUnit(v, MayaTime::Unit(u));
    return true;
}

// Writes the static offset, the take count and the array offset, then the static descriptor, the
// slot array and the animated descriptors. The static offset stays 0 when the scene has no static
// take, which is how the reader knows.
bool StreamFileImplementation_1_0::writeTakeDescriptors() {
    const Offset_Type start = position();
    const Offset_Type staticAt = writeOffset();
    const Takes& takes = m_writeScene->getTakes();
    write(static_cast<std::uint32_t>(takes.size()));
    const Offset_Type arrayAt = writeOffset();
    m_toc[6] = 0;
    if (const Take* st = m_writeScene->getStaticTake()) {
        OffsetArray tmp;
        setOffsetTarget(staticAt, writeTakeDescriptor(st, tmp));
        // m_toc has a seventh entry in memory only: the static take's single frame slot, which
        // writeStaticTake() aims later. writeTOC() and readTOC() stop at six.
        m_toc[6] = tmp.size() == 1 ? tmp[0] : 0;
    }
    setOffsetTarget(arrayAt, position());
    std::vector<Offset_Type> slots;
    for (const auto& kv : takes) {
        // The map key has to equal the take's id, because frameSlot() looks up by take->id. The
        // arrays are filled by writeTakeDescriptor() and stay until clear().
        auto& arr = m_takeFrames[kv.first];
        if (!arr) arr = std::make_shared<OffsetArray>();
        slots.push_back(writeOffset());
    }
    std::size_t i = 0;
    for (const auto& kv : takes) {
        const auto it = m_takeFrames.find(kv.first);
        if (it == m_takeFrames.end())
            throw StreamFileDataException(__FILE__, __LINE__, "Internal data corruption - missing AnimTakeFrameOffset for Take %d",
                                          static_cast<int>(kv.first));
        setOffsetTarget(slots[i++], writeTakeDescriptor(kv.second.get(), *it->second));
    }
    setOffsetTarget(m_toc[3], start);
    return true;
}

// The fixed part takes 64 bytes: two words, three 12-byte times, the frame count and two offsets.
// With 10 frames the boxes start at d+64, the offset table at d+304 and the descriptor ends at
// d+384.
StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::writeTakeDescriptor(const Take* take,
                                                                                            OffsetArray& frames) {
    const Offset_Type d = position();
    write(static_cast<std::uint32_t>(take->id));
    write(static_cast<std::uint32_t>(take->type));
    writeMayaTime(take->start);
    writeMayaTime(take->end);
    writeMayaTime(take->step);
    const std::uint32_t f = take->frameCount;
    write(f);
    const Offset_Type boxesAt = writeOffset();
    const Offset_Type tableAt = writeOffset();
    setOffsetTarget(boxesAt, position());
    // Boxes are stored as they stand now, before the frames are written; at() throws if one is
    // missing.
    for (std::uint32_t i = 0; i < f; ++i) write(take->frameBoxes.at(i));
    setOffsetTarget(tableAt, position());
    frames.assign(f, 0);
    // These are slot positions, not frame positions; writeFrame() aims a slot once its record is
    // out, and an unwritten frame keeps 0.
    for (std::uint32_t i = 0; i < f; ++i) frames[i] = writeOffset();
    return d;
}

bool StreamFileImplementation_1_0::readTakeDescriptors() {
    requireAt(m_toc[3], "Take Descriptors");
    const Offset_Type staticAt = readOffset();
    std::uint32_t n = 0;
    read(n);
    const Offset_Type arrayAt = readOffset();
    if (staticAt != 0) {
        requireAt(staticAt, "Static Take Descriptor");
        readTakeDescriptor(AccessStatic);
    }
    requireAt(arrayAt, "Animated Take Descriptor array");
    const std::vector<Offset_Type> offs = readOffsets(n, "Animated Take Descriptor array");
    for (std::uint32_t i = 0; i < n; ++i) {
        requireAt(offs[i], "Animated Take Descriptor");
        readTakeDescriptor(AccessAnimated);
    }
    return true;
}

Take* StreamFileImplementation_1_0::readTakeDescriptor(AttrAccessType access) {
    std::uint32_t id = 0, type = 0, f = 0;
    MayaTime start, end, step;
    read(id);
    read(type);
    readMayaTime(start);
    readMayaTime(end);
    readMayaTime(step);
    Ybbox3<float> storedBox;
    storedBox.setempty();
    // Taken before readTakeBoxField(), which may read a box between the times and the count; the
    // position is used only when it did.
    const Offset_Type boxAt = position();
    const bool hasBox = readTakeBoxField(storedBox);
    read(f);
    const Offset_Type boxesAt = readOffset();
    const Offset_Type tableAt = readOffset();
    Take* take = nullptr;
    try {
        if (access == AccessAnimated) {
            // The take sizes its tables by the count its times give: check that count against the
            // stored one and the file before anything is allocated.
            const double n = Take::frameCountFor(start, end, step);
            // Written as a negated equality so that a NaN count fails too. The message casts n
            // only when it is finite and below 2e9, as casting a value outside the range of int is
            // undefined.
            if (!(n == static_cast<double>(f)))
                throw StreamFileDataException(__FILE__, __LINE__, "Frame count mismatch -- expected %d, read %d",
                                              std::isfinite(n) && std::fabs(n) < 2e9 ? static_cast<int>(n) : -1,
                                              static_cast<int>(f));
            // A frame needs 24 bytes of box and 8 of offset, so 10 frames need 320 bytes.
            requireBytes(32ull * f, "Take descriptor tables");
            take = Take::createAnimTake(*m_readScene, id, start, end, step);
        } else if (access == AccessStatic) {
            take = Take::createStaticTake(*m_readScene);
        } else {
            throw StreamFileDataException(__FILE__, __LINE__, "Internal logic failure - invalid access parameter (%d)",
                                          static_cast<int>(access));
        }
    } catch (const InternalException& e) {
        // The mismatch thrown above is itself an InternalException and passes through; errors from
        // creating the take become data errors.
        if (dynamic_cast<const StreamFileException*>(&e)) throw;
        throw StreamFileDataException(__FILE__, __LINE__, "%s", e.what());
    }
    take->type = Take::TakeType(type);
    // Guards the loops below, which index the take's tables up to f; it also covers the static
    // take, whose count was not compared before.
    if (take->frameCount != f)
        throw StreamFileDataException(__FILE__, __LINE__, "Frame count mismatch -- expected %d, read %d",
                                      static_cast<int>(take->frameCount), static_cast<int>(f));
    if (hasBox) take->box = storedBox;
    requireAt(boxesAt, "Take descriptor bbox array");
    const Offset_Type framesBoxAt = position();
    for (std::uint32_t i = 0; i < f; ++i) {
        Ybbox3<float> b;
        read(b);
        take->frameBoxes[i] = b;
        take->box.add(b);
    }
    requireAt(tableAt, "Take descriptor frame offset array");
    const Offset_Type framesAt = position();
    for (std::uint32_t i = 0; i < f; ++i) take->frameOffsets[i] = readOffset();
    // -1 tells that there is no take box to read again.
    registerTakeReread(take, hasBox ? boxAt : -1, framesBoxAt, framesAt);
    return take;
}

// Writes offset, size and data, or only offset 0 and size 0 when there is no frame or it is empty.
// The take's frame slot is aimed at the record's start, not at the data.
bool StreamFileImplementation_1_0::writeStaticTake(const Frame* frame) {
    const Take* st = m_writeScene->getStaticTake();
    if (!st) return true;
    const Offset_Type start = position();
    const Offset_Type dataAt = writeOffset();
    const std::uint32_t size = frame ? frame->getFrameSize() : 0;
    write(size);
    if (size) {
        setOffsetTarget(dataAt, position());
        write(frame->getData(), size);
    }
    setOffsetTarget(m_toc[6], start);
    return true;
}

// Must follow readTakeDescriptors(), which creates the static take and fills frameOffsets. Without
// a frame to fill, only the 12-byte head is read, and the size is not compared.
bool StreamFileImplementation_1_0::readStaticTake(Frame* frame) {
    const Take* st = m_readScene->getStaticTake();
    if (!st) return true;
    requireAt(st->frameOffsets.at(0), "static Take");
    const Offset_Type dataAt = readOffset();
    std::uint32_t size = 0;
    read(size);
    if (!frame) return true;
    if (size != m_readScene->getStaticDataSize())
        throw StreamFileDataException(__FILE__, __LINE__, "Static frame data size mismatch (read %d, expected %d)",
                                      static_cast<int>(size), static_cast<int>(m_readScene->getStaticDataSize()));
    if (size) {
        requireAt(dataAt, "static Frame");
        requireBytes(size, "static Frame");
        frame->beginWrite(m_readScene, AccessStatic);
        read(frame->getData(), size);
        frame->endWrite();
    }
    return true;
}

bool StreamFileImplementation_1_0::writeAnimBBox() {
    // Stores no box here, only the position after the last frame.
    if (m_writeEnable) setOffsetTarget(m_toc[5], position());
    return true;
}

// ---- frames ----

void StreamFileImplementation_1_0::seekToFrame(std::uint32_t frameIndex, const Take* take, bool zeroIsMissing,
                                               bool& missing) {
    // at() throws out_of_range for an index beyond the take. With zeroIsMissing a zero entry sets
    // missing and leaves the position alone, so callers using it must test missing before they
    // read.
    const Offset_Type at = take->frameOffsets.at(frameIndex);
    missing = zeroIsMissing && at == 0;
    if (missing) return;
    if (position() != at) {
        if (m_data->seek(at, 0) < 0)
            throw StreamFileIOException(__FILE__, __LINE__, "Failed to seek to target (%ld)", static_cast<long>(at));
        if (position() != at)
            throw StreamFileDataException(__FILE__, __LINE__, "Failed to seek to %ld", static_cast<long>(at));
    }
}

// Checks the record's counts against the scene, then opens the frame with beginWrite(). Both
// checks come first so that a bad record leaves the frame untouched; readVariableEntries() closes
// it with endWrite().
void StreamFileImplementation_1_0::beginVariableTables(Frame* frame, std::uint32_t count, std::uint64_t rawLimit) {
    const auto& vars = m_readScene->variableAttrs();
    if (count != vars.size())
        throw StreamFileDataException(__FILE__, __LINE__, "Variable-sized attribute count mismatch (read %lu, expected %lu)",
                                      static_cast<unsigned long>(count), static_cast<unsigned long>(vars.size()));
    if (m_readScene->getAnimatedDataSize() > rawLimit)
        throw StreamFileDataException(__FILE__, __LINE__, "Frame data size mismatch (read %lu, expected %lu)",
                                      static_cast<unsigned long>(rawLimit),
                                      static_cast<unsigned long>(m_readScene->getAnimatedDataSize()));
    frame->beginWrite(m_readScene, AccessAnimated);
}

// Reads entries of id, size and offset and places each attribute in the frame. packed chooses the
// lookup, so exactly one of a and p is set when the check passes.
void StreamFileImplementation_1_0::readPlacements(Frame* frame, std::uint32_t count, Offset_Type tableOffset,
                                                  std::uint64_t rawLimit, bool packed) {
    const char* kind = packed ? "packed " : "";
    if (!ensureOffset(tableOffset))
        throw StreamFileOffsetException(__FILE__, __LINE__,
                                        "File offset mismatch for variable-sized %sattribute descriptor (got %ld, expected %ld)",
                                        kind, static_cast<long>(position()), static_cast<long>(tableOffset));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0, size = 0, offset = 0;
        read(id);
        read(size);
        read(offset);
        const DataAttr* a = packed ? nullptr : m_readScene->getVariableAttrByID(id);
        const PackedAttr* p = packed ? m_readScene->getVariablePackedAttrByID(id) : nullptr;
        if (!a && !p)
            throw StreamFileDataException(__FILE__, __LINE__, "Variable-sized %sattribute ID %d not found", kind,
                                          static_cast<int>(id));
        // The frame grows to hold what an entry claims; the frame's stored size bounds it.
        const std::uint64_t extent = a ? Frame::variableExtent(*m_readScene, *a, size, offset)
                                       : Frame::variableExtent(*m_readScene, *p, size, offset);
        // Checked before setVariableAttr() grows the frame: for a record of 100 bytes, an entry
        // whose extent comes to 120 is refused.
        if (extent > rawLimit)
            throw StreamFileDataException(__FILE__, __LINE__,
                                          "Variable-sized %sattribute ID %d lies outside the frame data (%lu bytes)", kind,
                                          static_cast<int>(id), static_cast<unsigned long>(rawLimit));
        if (a)
            frame->setVariableAttr(a, size, offset);
        else
            frame->setVariableAttr(p, size, offset);
    }
}

void StreamFileImplementation_1_0::readVariableEntries(Frame* frame, std::uint32_t count, Offset_Type tableOffset,
                                                       std::uint64_t rawLimit) {
    if (count) readPlacements(frame, count, tableOffset, rawLimit, false);
    frame->endWrite();
}

void StreamFileImplementation_1_0::readVariableTable(Frame* frame, std::uint32_t count, Offset_Type tableOffset,
                                                     std::uint64_t rawLimit) {
    beginVariableTables(frame, count, rawLimit);
    readVariableEntries(frame, count, tableOffset, rawLimit);
}

StreamFileImplementation_1_0::Offset_Type StreamFileImplementation_1_0::frameSlot(const Take* take,
                                                                                  std::uint32_t frameIndex) const {
    const auto it = m_takeFrames.find(take->id);
    if (it == m_takeFrames.end())
        throw StreamFileDataException(__FILE__, __LINE__, "Internal data corruption - missing AnimTakeFrameOffset for Take %d",
                                      static_cast<int>(take->id));
    // A frame the take's table has no entry for is refused before anything is written.
    if (frameIndex >= it->second->size())
        throw StreamFileDataException(__FILE__, __LINE__, "Frame %u outside take %d of %lu frames", frameIndex,
                                      static_cast<int>(take->id), static_cast<unsigned long>(it->second->size()));
    // A placeholder position for setOffsetTarget(), not the place of the frame's data.
    return (*it->second)[frameIndex];
}

// Without variable attributes the offset stays 0 and no table exists; the reader then skips it by
// the count. Entries come in the scene's order, three words each.
void StreamFileImplementation_1_0::writeVariableTable(const Frame* frame, Offset_Type tableAt) {
    const auto& vars = m_writeScene->variableAttrs();
    if (vars.empty()) return;
    setOffsetTarget(tableAt, position());
    for (const auto& a : vars) {
        write(a->getID());
        write(a->getSize(*frame));
        write(a->getOffset(*frame));
    }
}

// Writes a head of 24 bytes, a 12-byte entry per variable attribute, then the data. With 2 entries
// and 100 data bytes at 1000, the table is at 1024, the data at 1048 and the record ends at 1148.
bool StreamFileImplementation_1_0::writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) {
    const Offset_Type start = position();
    const Offset_Type slot = frameSlot(take, frameIndex);
    const Offset_Type dataAt = writeOffset();
    const Offset_Type tableAt = writeOffset();
    const std::uint32_t size = frame->getFrameSize();
    write(size);
    write(static_cast<std::uint32_t>(m_writeScene->variableAttrs().size()));
    writeVariableTable(frame, tableAt);
    if (size) {
        setOffsetTarget(dataAt, position());
        write(frame->getData(), size);
    }
    // Aimed last, so a write that throws midway leaves the slot as it was. Writing a frame again
    // redirects the slot to the newer record.
    setOffsetTarget(slot, start);
    return true;
}

// The placements come before the size comparison, because the frame's full size is known only once
// the variable attributes have theirs.
bool StreamFileImplementation_1_0::readFrameRecord_1_0(Frame* frame) {
    const Offset_Type dataAt = readOffset();
    const Offset_Type tableAt = readOffset();
    std::uint32_t size = 0, count = 0;
    read(size);
    read(count);
    requireBytes(12ull * count + size, "frame record");
    readVariableTable(frame, count, tableAt, size);
    // An empty record still had its table applied; there is just no data to fetch.
    if (size == 0) return true;
    if (size != frame->getFrameSize())
        throw StreamFileDataException(__FILE__, __LINE__, "Frame data size mismatch (read %d, expected %d)",
                                      static_cast<int>(size), static_cast<int>(frame->getFrameSize()));
    if (!ensureOffset(dataAt))
        throw StreamFileOffsetException(__FILE__, __LINE__, "File offset mismatch for frame data (got %ld, expected %ld)",
                                        static_cast<long>(position()), static_cast<long>(dataAt));
    read(frame->getData(), size);
    return true;
}

bool StreamFileImplementation_1_0::readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(m_data, frameIndex, take);
    bool missing = false;
    seekToFrame(frameIndex, take, false, missing);
    return readFrameRecord_1_0(frame);
}

}  // namespace Ybake
