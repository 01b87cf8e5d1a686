#include "detail/DataAccess.h"

#include <maya/MFnNumericData.h>

#include "detail/DataObject.h"

namespace MayaInternal {

MDataHandle DataAccess::handle(NodeImpl* node, PlugData* data, const Attribute* attr, int component) {
    MDataHandle h;
    h.fNode = node;
    h.fData = data;
    h.fAttr = attr;
    h.fComponent = component;
    return h;
}

MArrayDataHandle DataAccess::arrayHandle(NodeImpl* node, PlugData* data, const Attribute* attr) {
    MArrayDataHandle h;
    h.fNode = node;
    h.fData = data;
    h.fAttr = attr;
    h.fPosition = 0;
    return h;
}

double readNumber(const LeafValue& v, Store store, int c) {
    switch (store) {
        case Store::Short:
            return v.s[c];
        case Store::Int:
            return v.i[c];
        case Store::Int64:
            return static_cast<double>(v.l);
        case Store::Float:
            return v.f[c];
        case Store::Double:
            return v.d[c];
        default:
            return 0;
    }
}

namespace {

// Whether x, truncated, is a value of the integer store (never for a number that is not one): a
// conversion of anything else is undefined, so it is refused and the value kept.
bool fitsStore(Store store, double x) {
    switch (store) {
        case Store::Short:
            return x > -32769.0 && x < 32768.0;
        case Store::Int:
            return x > -2147483649.0 && x < 2147483648.0;
        case Store::Int64:
            return x >= -9223372036854775808.0 && x < 9223372036854775808.0;
        default:
            return true;
    }
}

}  // namespace

bool writeNumber(LeafValue& v, Store store, int c, double x) {
    if (!fitsStore(store, x)) return false;
    switch (store) {
        case Store::Short:
            v.s[c] = static_cast<short>(x);
            break;
        case Store::Int:
            v.i[c] = static_cast<int>(x);
            break;
        case Store::Int64:
            v.l = static_cast<std::int64_t>(x);
            break;
        case Store::Float:
            v.f[c] = static_cast<float>(x);
            break;
        case Store::Double:
            v.d[c] = x;
            break;
        default:
            break;
    }
    return true;
}

std::int64_t readInt64(const LeafValue& v, Store store, int c) {
    return store == Store::Int64 ? v.l : static_cast<std::int64_t>(readNumber(v, store, c));
}

bool writeInt64(LeafValue& v, Store store, int c, std::int64_t x) {
    if (store != Store::Int64) return writeNumber(v, store, c, static_cast<double>(x));
    v.l = x;
    return true;
}

Store effectiveStore(const LeafValue& v, const Attribute& attr) {
    if (attr.kind != AttrKind::Generic) return attr.store();
    return v.genericStore == Store::None ? Store::Data : v.genericStore;
}

PlugData deepCopy(const PlugData& data) {
    PlugData copy;
    copy.value = data.value;
    if (data.value.data) copy.value.data = data.value.data->clone();
    copy.dirty = data.dirty;
    copy.initialised = data.initialised;
    for (const auto& e : data.elements) copy.elements.emplace(e.first, deepCopy(e.second));
    for (const PlugData& c : data.children) copy.children.push_back(deepCopy(c));
    return copy;
}

}  // namespace MayaInternal
