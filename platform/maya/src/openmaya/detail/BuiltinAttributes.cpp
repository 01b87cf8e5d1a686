#include "detail/BuiltinAttributes.h"

#include <maya/MFnNumericData.h>

#include <algorithm>
#include <climits>

namespace MayaInternal {
namespace builtin {

namespace {

AttrPtr withFlags(AttrPtr a, const Flags& f) {
    a->hidden = f.hidden;
    a->storable = f.storable;
    a->writable = f.writable;
    a->readable = f.readable;
    a->keyable = f.keyable;
    a->array = f.array;
    a->channelBox = f.channelBox;
    a->connectable = f.connectable;
    for (const AttrPtr& c : a->children) {
        c->hidden = f.hidden;
        c->storable = f.storable;
        c->writable = f.writable;
        c->keyable = f.keyable;
    }
    return a;
}

}  // namespace

Flags hidden() {
    Flags f;
    f.hidden = true;
    return f;
}
Flags output() {
    Flags f;
    f.writable = false;
    f.storable = false;
    return f;
}
Flags hiddenOutput() {
    Flags f = output();
    f.hidden = true;
    return f;
}
Flags keyable() {
    Flags f;
    f.keyable = true;
    return f;
}
Flags arrayOf(Flags f) {
    f.array = true;
    return f;
}

AttrPtr numeric(const char* ln, const char* sn, int type, double def, Flags f) {
    auto a = std::make_shared<Attribute>(AttrKind::Numeric, ln, sn);
    a->numericType = type;
    a->defaultValue.d[0] = def;
    a->defaultValue.f[0] = float(def);
    // The narrower stores take the default clamped to their range (65536 does not fit a short).
    a->defaultValue.i[0] = int(std::clamp(def, double(INT_MIN), double(INT_MAX)));
    a->defaultValue.s[0] = short(std::clamp(def, double(SHRT_MIN), double(SHRT_MAX)));
    a->defaultValue.l = static_cast<std::int64_t>(def);
    return withFlags(a, f);
}

AttrPtr boolean(const char* ln, const char* sn, bool def, Flags f) {
    return numeric(ln, sn, MFnNumericData::kBoolean, def ? 1 : 0, f);
}

AttrPtr unit(const char* ln, const char* sn, int unitType, double def, Flags f) {
    auto a = std::make_shared<Attribute>(AttrKind::Unit, ln, sn);
    a->unitType = unitType;
    a->defaultValue.d[0] = def;
    return withFlags(a, f);
}

AttrPtr enumeration(const char* ln, const char* sn, short def, std::initializer_list<const char*> fields,
                    Flags f) {
    auto a = std::make_shared<Attribute>(AttrKind::Enum, ln, sn);
    a->defaultValue.s[0] = def;
    short v = 0;
    for (const char* field : fields) a->enumFields.emplace_back(field, v++);
    return withFlags(a, f);
}

AttrPtr typed(const char* ln, const char* sn, int dataType, Flags f) {
    auto a = std::make_shared<Attribute>(AttrKind::Typed, ln, sn);
    a->dataType = dataType;
    return withFlags(a, f);
}

AttrPtr matrix(const char* ln, const char* sn, Flags f) {
    return withFlags(std::make_shared<Attribute>(AttrKind::Matrix, ln, sn), f);
}

AttrPtr message(const char* ln, const char* sn, Flags f) {
    return withFlags(std::make_shared<Attribute>(AttrKind::Message, ln, sn), f);
}

AttrPtr compound(const char* ln, const char* sn, std::initializer_list<AttrPtr> children, Flags f) {
    auto a = std::make_shared<Attribute>(AttrKind::Compound, ln, sn);
    for (const AttrPtr& c : children) {
        c->parent = a.get();
        a->children.push_back(c);
    }
    a->hidden = f.hidden;
    a->storable = f.storable;
    a->writable = f.writable;
    a->keyable = f.keyable;
    a->array = f.array;
    return a;
}

// A numeric triple whose children have names of their own; distances when `unitType` is set.
AttrPtr triple(const char* ln, const char* sn, int type, std::initializer_list<const char*> childLong,
               std::initializer_list<const char*> childShort, double def, Flags f) {
    auto a = std::make_shared<Attribute>(AttrKind::Numeric, ln, sn);
    a->numericType = type;
    auto shortIt = childShort.begin();
    int i = 0;
    for (const char* cl : childLong) {
        auto c = std::make_shared<Attribute>(AttrKind::Numeric, cl, *shortIt++);
        c->numericType = type == MFnNumericData::k3Float ? MFnNumericData::kFloat : MFnNumericData::kDouble;
        c->componentIndex = i;
        c->parent = a.get();
        a->children.push_back(c);
        a->defaultValue.d[i] = def;
        a->defaultValue.f[i] = float(def);
        ++i;
    }
    return withFlags(a, f);
}

AttrPtr colour(const char* ln, const char* sn, std::initializer_list<const char*> childLong,
               std::initializer_list<const char*> childShort, double def, Flags f) {
    AttrPtr a = triple(ln, sn, MFnNumericData::k3Float, childLong, childShort, def, f);
    a->usedAsColor = true;
    a->colour = true;
    return a;
}

}  // namespace builtin
}  // namespace MayaInternal
