// Archives, objects and properties of the Abc layer: an in-memory tree written as an Ogawa file
// when the last handle of a written archive goes, and read back with bounded reads.
#include <Alembic/Abc/All.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <locale>
#include <sstream>

#include "Container.h"

namespace Alembic {
namespace AbcCoreAbstract {
namespace ALEMBIC_VERSION_NS {

// Keeps an archive as a tree of object and property nodes owned by one ArchiveData, and hands out
// small refs made of the archive, a node pointer and an error policy. Writing runs through
// createArchive, topObject, addChild, objectProperties, addProperty and appendSample; reading
// starts at openArchive and walks the same tree to sampleBytes or sampleStrings. An empty ref
// stands for failure and passes quietly through later calls. Problems go to report, which throws,
// prints or stays silent, so the code after it must still return. Metadata is an ordered list of
// key and value pairs, and nodes share copies of it through the archive's pool.
void MetaData::set(const std::string& key, const std::string& value) {
    for (auto& kv : m_pairs)
        if (kv.first == key) {
            // Replacing in place keeps the key's position, and with it the order that serialize
            // writes.
            kv.second = value;
            return;
        }
    m_pairs.emplace_back(key, value);
}
// Unlike set, the first value given for a key wins: a later call with the same key changes
// nothing.
void MetaData::setUnique(const std::string& key, const std::string& value) {
    for (const auto& kv : m_pairs)
        if (kv.first == key) return;
    m_pairs.emplace_back(key, value);
}
// A missing key reads as an empty string, so the caller cannot tell it from a key stored with an
// empty value; getRequired throws for the missing one instead.
std::string MetaData::get(const std::string& key) const {
    for (const auto& kv : m_pairs)
        if (kv.first == key) return kv.second;
    return std::string();
}
std::string MetaData::getRequired(const std::string& key) const {
    for (const auto& kv : m_pairs)
        if (kv.first == key) return kv.second;
    throw Util::Exception("MetaData::getRequired: no key " + key);
}
// Goes through set, so on a shared key the value from other replaces the one held here.
void MetaData::append(const MetaData& other) {
    for (const auto& kv : other.m_pairs) set(kv.first, kv.second);
}
// Pairs come out in insertion order: a=1 followed by b=2 gives "a=1;b=2". The same pairs set in
// another order therefore give a different text.
std::string MetaData::serialize() const {
    std::string s;
    for (const auto& kv : m_pairs) {
        if (!s.empty()) s += ';';
        s += kv.first + "=" + kv.second;
    }
    return s;
}
// Asks whether this metadata holds each pair of other; extra keys here do not matter, and an empty
// other matches anything. Since get returns an empty string for a missing key, a pair with an
// empty value also matches where the key is absent.
bool MetaData::matches(const MetaData& other) const {
    for (const auto& kv : other.m_pairs)
        if (get(kv.first) != kv.second) return false;
    return true;
}

}  // namespace ALEMBIC_VERSION_NS
}  // namespace AbcCoreAbstract

namespace Util {
namespace ALEMBIC_VERSION_NS {

std::size_t PODNumBytes(PlainOldDataType pod) {
    switch (pod) {
        case kBooleanPOD:
        case kUint8POD:
        case kInt8POD:
            return 1;
        case kUint16POD:
        case kInt16POD:
        case kFloat16POD:
            return 2;
        case kUint32POD:
        case kInt32POD:
        case kFloat32POD:
            return 4;
        case kUint64POD:
        case kInt64POD:
        case kFloat64POD:
            return 8;
        // Both string types and kUnknownPOD land here, so a size computed from the result is 0 and
        // string data has to be measured another way.
        default:
            return 0;
    }
}

// The table is indexed by the enumerator, so its order must follow PlainOldDataType exactly.
// kUnknownPOD is 127, past the end of the table, and takes the fallback.
const char* PODName(PlainOldDataType pod) {
    static const char* const names[] = {"bool_t",    "uint8_t",   "int8_t",   "uint16_t", "int16_t",
                                        "uint32_t",  "int32_t",   "uint64_t", "int64_t",  "float16_t",
                                        "float32_t", "float64_t", "string",   "wstring"};
    return pod < kNumPlainOldDataTypes ? names[pod] : "UNKNOWN";
}

}  // namespace ALEMBIC_VERSION_NS
}  // namespace Util

namespace Abc {
namespace ALEMBIC_VERSION_NS {

// The arguments are searched from a0 to a3 and the first that carries metadata wins; metadata in
// later ones is ignored, not merged.
MetaData GetMetaData(const Argument& a0, const Argument& a1, const Argument& a2, const Argument& a3) {
    for (const Argument* a : {&a0, &a1, &a2, &a3})
        if (a->hasMetaData()) return a->getMetaData();
    return MetaData();
}

// The first argument that carries a policy decides; fallback applies when none does, which is how
// a child takes over its parent's policy.
ErrorHandler::Policy GetErrorHandlerPolicyFromArgs(const Argument& a0, const Argument& a1, const Argument& a2,
                                                   const Argument& a3, ErrorHandler::Policy fallback) {
    for (const Argument* a : {&a0, &a1, &a2, &a3})
        if (a->hasPolicy()) return a->getErrorHandlerPolicy();
    return fallback;
}

std::string CurrentDateText() {
    std::time_t now = std::time(nullptr);
    char buffer[128] = {0};
    // ctime_r fills the buffer with text that ends in a newline, removed below so that the date
    // can be stored as a single-line value. If it fails, the zeroed buffer yields an empty string.
    ctime_r(&now, buffer);
    std::string s(buffer);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void GetArchiveInfo(IArchive& iArchive, std::string& oApplicationWriter, std::string& oAlembicVersion,
                    Util::uint32_t& oAlembicApiVersion, std::string& oDateWritten,
                    std::string& oUserDescription) {
    // The outputs are reset before the validity test, so an invalid archive leaves blanks and a
    // zero rather than what the caller's variables held before.
    oApplicationWriter.clear();
    oAlembicVersion.clear();
    oDateWritten.clear();
    oUserDescription.clear();
    oAlembicApiVersion = 0;
    if (!iArchive.valid()) return;
    const MetaData& md = iArchive.getPtr()->getMetaData();
    oApplicationWriter = md.get(kApplicationNameKey);
    oDateWritten = md.get(kDateWrittenKey);
    oUserDescription = md.get(kUserDescriptionKey);
    oAlembicVersion = md.get(internal::kAlembicVersionKey);
    oAlembicApiVersion = Util::uint32_t(iArchive.getPtr()->getArchiveVersion());
}

void GetArchiveInfo(IArchive& iArchive, std::string& oApplicationWriter, std::string& oAlembicVersion,
                    Util::uint32_t& oAlembicApiVersion, std::string& oDateWritten, std::string& oUserDescription,
                    double& oDCCFPS) {
    // The shorter overload resets and fills the five shared outputs; only the frame rate is added
    // here.
    GetArchiveInfo(iArchive, oApplicationWriter, oAlembicVersion, oAlembicApiVersion, oDateWritten,
                   oUserDescription);
    oDCCFPS = 0.0;
    if (!iArchive.valid()) return;
    const std::string fps = iArchive.getPtr()->getMetaData().get(kDCCFPSKey);
    // Without a stored rate the result stays 0.0, which callers can take as "not recorded".
    if (!fps.empty()) oDCCFPS = std::strtod(fps.c_str(), nullptr);
}

namespace internal {
// Gives the frame rate as text for the metadata: 24 becomes "24.000000" and 23.976 becomes
// "23.976000".
std::string fpsText(double fps) {
    std::ostringstream out;
    // Six decimals as std::to_string prints them, but always with a '.' whatever the locale.
    out.imbue(std::locale::classic());
    out << std::fixed;
    out.precision(6);
    out << fps;
    return out.str();
}
}  // namespace internal

std::string OArchive::getName() const {
    return m_data ? m_data->fileName : std::string();
}
std::string IArchive::getName() const {
    return m_data ? m_data->fileName : std::string();
}

OCompoundProperty::OCompoundProperty(OCompoundProperty parent, const std::string& name, const Argument& a0,
                                     const Argument& a1)
    : CompoundBase(internal::addProperty(parent.m_ref, name, AbcA::kCompoundProperty, GetMetaData(a0, a1),
                                         Util::DataType())) {}

ICompoundProperty::ICompoundProperty(const ICompoundProperty& parent, const std::string& name,
                                     const Argument& a0) {
    // The policy is settled before the lookup, because a missing child must be reported under the
    // policy given in a0, or under the parent's if a0 has none.
    const ErrorHandler::Policy policy =
        GetErrorHandlerPolicyFromArgs(a0, Argument(), Argument(), Argument(), parent.m_ref.policy);
    m_ref = internal::compoundChild(parent.m_ref, name, MetaData(), false);
    // An invalid parent is passed over silently here; only a name missing from a valid parent is
    // reported.
    if (!m_ref.node && parent.valid()) internal::report(policy, "no compound property named " + name);
    // The ref from compoundChild carries the parent's policy, or a default one when it is empty,
    // so the chosen policy has to be stored last.
    m_ref.policy = policy;
}
const PropertyHeader* ICompoundProperty::getPropertyHeader(const std::string& name) const {
    internal::PropertyRef r = internal::propertyNamed(m_ref, name);
    if (!r.node) return nullptr;
    // The returned pointer refers to this member, so the next successful lookup on the same object
    // overwrites what it points to. Callers that compare two headers need to copy the first.
    m_lastHeader = internal::propertyHeader(r);
    return &m_lastHeader;
}

namespace internal {

// Returns normally under every policy but the throwing one, so each caller has to follow it with
// its own failure path. A policy that is neither throwing nor noisy drops the text.
void report(ErrorHandler::Policy policy, const std::string& text) {
    if (policy == ErrorHandler::kThrowPolicy) throw Util::Exception(text);
    if (policy == ErrorHandler::kNoisyNoopPolicy) std::cerr << "Alembic: " << text << std::endl;
}

const MetaData& metaDataOf(const SharedMetaData& md) {
    // The static empty object gives nodes without metadata something to refer to; shared stores
    // null for empty metadata, so this case is common.
    static const MetaData none;
    return md ? *md : none;
}

std::string fullNameOf(const ObjectNode& o) {
    // The top object is the node without a parent. Its own name never enters a path: b inside a
    // inside the top gives "/a/b".
    if (!o.parent) return "/";
    std::vector<const ObjectNode*> path;
    for (const ObjectNode* n = &o; n->parent; n = n->parent) path.push_back(n);
    std::string s;
    // The path was gathered from the object upwards, so it is walked backwards to start at the
    // child of the top.
    for (auto it = path.rbegin(); it != path.rend(); ++it) s += "/" + (*it)->name;
    return s;
}

ArchiveData::ArchiveData() = default;

// The archive closes when its last handle goes, often while an exception passes: nothing may
// leave here. A close that fails, for want of memory as much as of disk, leaves the file marked
// not closed, which every reader refuses, and says so on standard error.
ArchiveData::~ArchiveData() {
    // Archives opened for reading, and those whose creation failed before writing was set, have
    // nothing to complete here.
    if (!writing || !file) return;
    bool ok = false;
    std::string why = "a write failed";
    try {
        ok = writer && container::writeArchive(*this);
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "an unknown error";
    }
    // Closing can still push buffered bytes to the disk and fail, so its result counts as much as
    // that of the writes. It runs after the try block so that the file is closed even when
    // writeArchive threw.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::cerr << "Alembic: could not complete archive " << fileName << ": " << why << std::endl;
}

std::shared_ptr<ArchiveData> createArchive(const std::string& fileName, const MetaData& md,
                                           ErrorHandler::Policy policy) {
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) {
        report(policy, "Could not open file " + fileName + " for writing");
        return nullptr;
    }
    auto a = std::make_shared<ArchiveData>();
    a->file = f;
    a->fileName = fileName;
    a->writer = std::make_unique<container::Writer>(f);
    if (!a->writer->begin()) {
        std::fclose(f);
        // Cleared before report, which may throw and destroy the archive, so that no pointer to
        // the closed file remains.
        a->file = nullptr;
        report(policy, "Could not write file " + fileName);
        return nullptr;
    }
    // Set only after the writer has begun: from here on the destructor completes and closes the
    // file, and the tree accepts new children and samples.
    a->writing = true;
    a->metaData = md;
    // Every archive records the library that wrote it, as Alembic's writer does.
    a->metaData.set(kAlembicVersionKey, "Alembic 1.8.5 (Mavo host layer)");
    a->top.name = "ABC";
    return a;
}

std::shared_ptr<ArchiveData> openArchive(const std::string& fileName, ErrorHandler::Policy policy) {
    std::string bytes, error;
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) {
        report(policy, "Could not open file " + fileName + " for reading");
        return nullptr;
    }
    // The file is read in blocks of 64 KiB until fread returns 0, then closed before parsing, so
    // no later error path has to close it.
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    auto a = std::make_shared<ArchiveData>();
    a->fileName = fileName;
    // The archive takes over the bytes before readArchive runs, since that call is given nothing
    // but the archive to read from.
    a->fileBytes = std::move(bytes);
    if (!container::readArchive(*a, error)) {
        report(policy, "File " + fileName + " is not a valid archive: " + error);
        return nullptr;
    }
    return a;
}

const MetaData& archiveMetaData(const ArchiveData& archive) {
    return archive.metaData;
}
Util::uint32_t archiveLibraryVersion(const ArchiveData& archive) {
    // An archive being written reports this layer's own version constant; one that was read
    // reports the value held in its libraryVersion.
    return archive.writing ? container::kLibraryVersion : archive.libraryVersion;
}

ObjectRef topObject(const std::shared_ptr<ArchiveData>& archive, ErrorHandler::Policy policy) {
    if (!archive) return ObjectRef();
    // The node pointer points into the archive itself, so the ref carries the archive along with
    // it to keep the node alive.
    return ObjectRef{archive, &archive->top, policy};
}

namespace {

// Below this many children a node's names are looked through; from it on they are indexed.
constexpr std::size_t kIndexedChildren = 16;

template <class Node>
bool hasChildNamed(const Node& parent, const std::string& name) {
    // childNames exists once adopt has built it; until then the short list is scanned. The index
    // spares each addition to a large parent a walk over all its children.
    if (parent.childNames) return parent.childNames->count(name) != 0;
    for (const auto& c : parent.children)
        if (c->name == name) return true;
    return false;
}

// Objects and compound properties keep their children alike: a list of uniquely named nodes. A name
// allowed is taken: the caller adds the child it was asked for.
template <class Ref>
bool newChildAllowed(const Ref& parent, const std::string& name, const char* kind) {
    if (!parent.archive->writing) {
        report(parent.policy, std::string("Cannot add ") + kind + " " + name + " to an archive being read");
        return false;
    }
    // The slash is refused because fullNameOf joins names with it; a name holding one would look
    // like two levels of the tree.
    if (name.empty() || name.find('/') != std::string::npos) {
        report(parent.policy, std::string("Invalid ") + kind + " name \"" + name + "\"");
        return false;
    }
    if (hasChildNamed(*parent.node, name)) {
        // The first letter of kind picks the article, "an Object" or "a Property", so a new kind
        // starting with another vowel would need its own case.
        report(parent.policy, std::string(kind[0] == 'O' ? "Already have an " : "Already have a ") + kind +
                                  " named: " + name);
        return false;
    }
    return true;
}

// Adds a child a parent allowed; its name is taken.
template <class Node>
Node* adopt(Node& parent, std::unique_ptr<Node> child) {
    // Nodes live on the heap behind unique_ptr, so this pointer, and the refs made from it, stay
    // good when the list of children grows.
    Node* added = child.get();
    parent.children.push_back(std::move(child));
    try {
        // The child is already in the list, so the sixteenth one triggers the build and is indexed
        // with the fifteen before it. From the seventeenth on, only the new name is inserted.
        if (!parent.childNames && parent.children.size() >= kIndexedChildren) {
            auto names = std::make_unique<ChildNames>();
            for (const auto& c : parent.children) names->insert(c->name);
            parent.childNames = std::move(names);
        } else if (parent.childNames) {
            parent.childNames->insert(added->name);
        }
    } catch (...) {
        // If the index cannot take the name, the child is removed again, so that list and index
        // keep agreeing and the caller sees no half-added node.
        parent.children.pop_back();
        throw;
    }
    return added;
}

// One copy of each distinct metadata the archive's nodes carry.
SharedMetaData shared(ArchiveData& archive, const MetaData& md) {
    // Empty metadata is stored as null and costs no pool entry; metaDataOf turns it back into an
    // empty object.
    if (md.size() == 0) return nullptr;
    // The serialized text is the pool key, so equal pairs in a different order get an entry of
    // their own.
    std::string key = md.serialize();
    auto found = archive.metaDataPool.find(key);
    if (found != archive.metaDataPool.end()) return found->second;
    auto made = std::make_shared<const MetaData>(md);
    archive.metaDataPool.emplace(std::move(key), made);
    return made;
}

template <class Ref>
Ref childRefAt(const Ref& parent, std::size_t index) {
    if (!parent.node || index >= parent.node->children.size()) {
        // An index out of range is reported, while an empty parent is not, since the failure that
        // emptied it has already had its chance to be reported.
        if (parent.node) report(parent.policy, "Out of range child index");
        return Ref();
    }
    return Ref{parent.archive, parent.node->children[index].get(), parent.policy};
}

// A missing name gives an empty ref without a report, because callers such as compoundChild use
// this to test for existence.
template <class Ref>
Ref childRefNamed(const Ref& parent, const std::string& name) {
    if (!parent.node) return Ref();
    for (const auto& c : parent.node->children)
        if (c->name == name) return Ref{parent.archive, c.get(), parent.policy};
    return Ref();
}

template <class Ref>
Ref parentRef(const Ref& r) {
    if (!r.node || !r.node->parent) return Ref();
    return Ref{r.archive, r.node->parent, r.policy};
}

}  // namespace

ObjectRef addChild(const ObjectRef& parent, const std::string& name, const MetaData& md) {
    // Every check is made before the node is built, since adopt relies on the name being valid and
    // not yet taken.
    if (!parent.node || !newChildAllowed(parent, name, "Object")) return ObjectRef();
    auto child = std::make_unique<ObjectNode>();
    child->name = name;
    child->metaData = shared(*parent.archive, md);
    // The link upwards is a plain pointer: the parent owns the child through its list and so
    // outlives it.
    child->parent = parent.node;
    return ObjectRef{parent.archive, adopt(*parent.node, std::move(child)), parent.policy};
}

ObjectRef childAt(const ObjectRef& parent, std::size_t index) {
    return childRefAt(parent, index);
}
ObjectRef childNamed(const ObjectRef& parent, const std::string& name) {
    return childRefNamed(parent, name);
}
ObjectRef parentOf(const ObjectRef& object) {
    return parentRef(object);
}

std::size_t numChildren(const ObjectRef& object) {
    return object.node ? object.node->children.size() : 0;
}

ObjectHeader objectHeader(const ObjectRef& object) {
    if (!object.node) return ObjectHeader();
    // The top object's metadata is the archive's.
    const MetaData& md =
        object.node == &object.archive->top ? object.archive->metaData : metaDataOf(object.node->metaData);
    return ObjectHeader(object.node->name, fullNameOf(*object.node), md);
}

PropertyRef objectProperties(const ObjectRef& object) {
    if (!object.node) return PropertyRef();
    // An object's properties hang under a compound node embedded in the object, so the ref points
    // inside the object node rather than at a separate allocation.
    return PropertyRef{object.archive, &object.node->properties, object.policy};
}

PropertyRef addProperty(const PropertyRef& parent, const std::string& name, AbcA::PropertyType type,
                        const MetaData& md, const Util::DataType& dt) {
    if (!parent.node) return PropertyRef();
    if (parent.node->type != AbcA::kCompoundProperty) {
        report(parent.policy, "Only a compound property holds properties: " + name);
        return PropertyRef();
    }
    if (!newChildAllowed(parent, name, "Property")) return PropertyRef();
    // A default DataType has an unknown type and extent 0 and is refused for scalars and arrays.
    // Compounds hold no values, so their type is not checked and is stored as the default below.
    if (type != AbcA::kCompoundProperty &&
        (dt.getPod() >= Util::kNumPlainOldDataTypes || dt.getExtent() == 0)) {
        report(parent.policy, "Invalid data type for property " + name);
        return PropertyRef();
    }
    auto p = std::make_unique<PropertyNode>();
    p->name = name;
    p->type = type;
    p->metaData = shared(*parent.archive, md);
    p->dataType = type == AbcA::kCompoundProperty ? Util::DataType() : dt;
    p->parent = parent.node;
    return PropertyRef{parent.archive, adopt(*parent.node, std::move(p)), parent.policy};
}

PropertyRef propertyAt(const PropertyRef& parent, std::size_t index) {
    return childRefAt(parent, index);
}
PropertyRef propertyNamed(const PropertyRef& parent, const std::string& name) {
    return childRefNamed(parent, name);
}

std::size_t numProperties(const PropertyRef& compound) {
    return compound.node ? compound.node->children.size() : 0;
}

PropertyHeader propertyHeader(const PropertyRef& property) {
    if (!property.node) return PropertyHeader();
    return PropertyHeader(property.node->name, property.node->type, metaDataOf(property.node->metaData),
                          property.node->dataType);
}

PropertyRef propertyParent(const PropertyRef& property) {
    return parentRef(property);
}

PropertyRef compoundChild(const PropertyRef& parent, const std::string& name, const MetaData& md,
                          bool create) {
    PropertyRef r = propertyNamed(parent, name);
    // An existing child of another kind gives an empty ref even when create is set: its name is
    // taken, so a compound could not be added beside it.
    if (r.node) return r.node->type == AbcA::kCompoundProperty ? r : PropertyRef();
    if (!create) return PropertyRef();
    return addProperty(parent, name, AbcA::kCompoundProperty, md, Util::DataType());
}

void appendSample(const PropertyRef& property, const void* values, std::size_t count) {
    PropertyNode* p = property.node;
    if (!p) return;
    if (p->type == AbcA::kCompoundProperty || !property.archive->writing) {
        report(property.policy, "Cannot set a sample on property " + p->name);
        return;
    }
    if (p->type == AbcA::kScalarProperty && count != 1) {
        report(property.policy, "A scalar sample holds one value: " + p->name);
        return;
    }
    // The sample goes to the file now, as Alembic's Ogawa writer streams it: the archive keeps
    // only its offset and digest until close. Strings are packed, each ending with a zero byte.
    std::vector<char> packed;
    const char* bytes = static_cast<const char*>(values);
    // For three values of a float type with extent 3 this gives 3 * (4 * 3) = 36 bytes. Strings
    // give 0 here and get their size from the packed text below.
    std::size_t size = count * p->dataType.getNumBytes();
    if (p->dataType.getPod() == Util::kStringPOD) {
        const std::string* strings = static_cast<const std::string*>(values);
        for (std::size_t i = 0; i < count; ++i) {
            // The strings "ab" and "" pack into four bytes, a, b, zero, zero, with count 2. The
            // zero after each one is what lets sampleStrings find empty strings again.
            packed.insert(packed.end(), strings[i].begin(), strings[i].end());
            packed.push_back('\0');
        }
        bytes = packed.data();
        size = packed.size();
    } else if (count && !bytes) {
        report(property.policy, "A sample of property " + p->name + " has no values");
        return;
    }
    // replaceSamples may have left a held value for this property; it is the earlier one, so it is
    // dealt with before the new sample is written.
    container::writeReplaced(*property.archive, *p);
    // An empty sample is still written, with a null pointer and size 0, so an array that is empty
    // at one time keeps its place in the sequence.
    container::writeSample(*property.archive, *p, size ? bytes : nullptr, size, count);
}

void replaceSamples(const PropertyRef& property, const void* values, std::size_t count) {
    PropertyNode* p = property.node;
    if (!p || !property.archive->writing || p->type == AbcA::kCompoundProperty) return;
    // Replacing works only while no sample has been written, because written bytes are already in
    // the file. Strings are refused since the values are copied below as raw bytes.
    if (!p->written.empty() || p->dataType.getPod() == Util::kStringPOD || (count && !values)) {
        report(property.policy, "Cannot replace the samples of property " + p->name);
        return;
    }
    // Held until close, where the last one goes to the file.
    const char* b = static_cast<const char*>(values);
    // Each call overwrites the entry kept for this node, so after any number of calls one sample
    // is held and numSamples stays 1.
    property.archive->replaced[p].assign(b, b + count * p->dataType.getNumBytes());
    p->numSamples = 1;
}

std::size_t numSamples(const PropertyRef& property) {
    return property.node ? property.node->numSamples : 0;
}

namespace {
const PropertyNode::SampleData* sampleAt(const PropertyRef& property, index_t index) {
    const PropertyNode* p = property.node;
    if (!p || p->numSamples == 0) return nullptr;
    // Indices outside the samples written clamp to the nearest one, as a single time sampling does.
    const index_t last = index_t(p->numSamples) - 1;
    // With five samples, index -3 becomes 0 and index 9 becomes 4. storedIndex then maps the
    // logical index to a stored one, as the two can differ.
    const std::size_t stored = p->storedIndex(std::size_t(index < 0 ? 0 : (index > last ? last : index)));
    // numSamples can be larger than the stored list, for instance after replaceSamples, which sets
    // it to 1 without adding to samples; the test turns that case into "no sample".
    return stored < p->samples.size() ? &p->samples[stored] : nullptr;
}
}  // namespace

bool sampleBytes(const PropertyRef& property, index_t index, std::vector<char>& bytes, std::size_t& count) {
    const PropertyNode::SampleData* s = sampleAt(property, index);
    if (!s) return false;
    bytes.assign(s->data(), s->data() + s->size());
    // This is the number of values, not of bytes; for strings it cannot be worked out from the
    // size. When there is no sample, both outputs are left as they were.
    count = s->count;
    return true;
}

bool sampleStrings(const PropertyRef& property, index_t index, std::vector<std::string>& values) {
    const PropertyNode::SampleData* s = sampleAt(property, index);
    // Cleared before the test, so a failed read leaves an empty list and not the strings of an
    // earlier call.
    values.clear();
    if (!s) return false;
    const char* data = s->data();
    std::size_t start = 0;
    for (std::size_t i = 0; i < s->size(); ++i)
        if (data[i] == '\0') {
            values.emplace_back(data + start, i - start);
            start = i + 1;
        }
    // Text after the last zero byte is not turned into a string, and the result is false when the
    // strings found do not number what the sample recorded.
    return values.size() == s->count;
}

}  // namespace internal
}  // namespace ALEMBIC_VERSION_NS
}  // namespace Abc
}  // namespace Alembic
