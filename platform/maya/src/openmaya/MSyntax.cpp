/*
 * Builds up a command's syntax: its flags, plain arguments, object count limits and query or edit
 * support. The mutators write into one SyntaxData held through a shared pointer, and the flag
 * calls locate their target with SyntaxData::find. A flag must be added before makeFlagMultiUse or
 * makeFlagQueryWithFullArgs can mark it. The modes enabled when addFlag runs decide which names it
 * refuses, so the order of enableQuery and addFlag matters.
 */
#include <maya/MSyntax.h>

#include "detail/SyntaxData.h"

namespace MayaInternal {

namespace {

// Lets callers name a flag with or without its dash: "size" becomes "-size" and "-size" stays as
// it is. An empty name becomes a bare "-", which addFlag never stores.
std::string dashed(const std::string& name) {
    return !name.empty() && name[0] == '-' ? name : "-" + name;
}

bool reservedName(const SyntaxData& d, const std::string& name) {
    return (d.query && (name == "-q" || name == "-query")) || (d.edit && (name == "-e" || name == "-edit"));
}

}  // namespace

const FlagSyntax* SyntaxData::find(const std::string& name) const {
    const std::string n = dashed(name);
    for (const FlagSyntax& f : flags)
        if (f.shortName == n || f.longName == n) return &f;
    return nullptr;
}

// Reuses the const search. Casting const away is legal because this overload runs only on a
// non-const object. The result points into flags, so use it before another flag is added.
FlagSyntax* SyntaxData::find(const std::string& name) {
    return const_cast<FlagSyntax*>(static_cast<const SyntaxData&>(*this).find(name));
}

}  // namespace MayaInternal

using MayaInternal::FlagSyntax;
using MayaInternal::SyntaxData;

MSyntax::MSyntax() : fData(std::make_shared<SyntaxData>()) {}

// Copies the shared pointer, not the SyntaxData, so a flag added through one copy shows up in the
// other.
MSyntax::MSyntax(const MSyntax& other) = default;

MSyntax& MSyntax::operator=(const MSyntax& other) = default;

MSyntax::~MSyntax() = default;

MStatus MSyntax::addFlag(const char* shortName, const char* longName, MArgType a1, MArgType a2, MArgType a3,
                         MArgType a4, MArgType a5, MArgType a6) {
    // Both names need a dash and at least one more character.
    if (!shortName || !longName || shortName[0] != '-' || longName[0] != '-' || !shortName[1] || !longName[1])
        return MStatus::kInvalidParameter;
    const std::string s = shortName, l = longName;
    // A name already given to another flag, or to a mode the syntax supports, is refused.
    if (fData->find(s) || fData->find(l) || MayaInternal::reservedName(*fData, s) ||
        MayaInternal::reservedName(*fData, l))
        return MStatus::kFailure;
    FlagSyntax f;
    f.shortName = s;
    f.longName = l;
    for (MArgType t : {a1, a2, a3, a4, a5, a6}) {
        // Returning here leaves the syntax untouched, since f joins the flags only after all six
        // types have passed.
        if (t <= kInvalidArgType || t >= kLastArgType) return MStatus::kInvalidParameter;
        // kNoArg fills unused positions and is dropped.
        if (t != kNoArg) f.args.push_back(t);
    }
    fData->flags.push_back(f);
    return MStatus::kSuccess;
}

MStatus MSyntax::makeFlagMultiUse(const char* flagName) {
    FlagSyntax* f = flagName ? fData->find(flagName) : nullptr;
    if (!f) return MStatus::kInvalidParameter;
    f->multiUse = true;
    return MStatus::kSuccess;
}

MStatus MSyntax::makeFlagQueryWithFullArgs(const char* flagName, bool listArgsOptional) {
    FlagSyntax* f = flagName ? fData->find(flagName) : nullptr;
    if (!f) return MStatus::kInvalidParameter;
    f->queryWithArgs = true;
    f->queryArgsOptional = listArgsOptional;
    return MStatus::kSuccess;
}

MStatus MSyntax::addArg(MArgType arg) {
    // Unlike addFlag, kNoArg is refused here because a plain argument must have a type.
    if (arg <= kNoArg || arg >= kLastArgType) return MStatus::kInvalidParameter;
    fData->args.push_back(arg);
    return MStatus::kSuccess;
}

MStatus MSyntax::setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects) {
    // UINT_MAX stands for no upper limit.
    return setObjectType(objectFormat, minimumObjects, UINT_MAX);
}

MStatus MSyntax::setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects,
                               unsigned int maximumObjects) {
    if (objectFormat <= kInvalidObjectFormat || objectFormat >= kLastObjectFormat ||
        minimumObjects > maximumObjects)
        return MStatus::kInvalidParameter;
    fData->objectFormat = objectFormat;
    fData->minObjects = minimumObjects;
    fData->maxObjects = maximumObjects;
    return MStatus::kSuccess;
}

void MSyntax::useSelectionAsDefault(bool useSelection) {
    fData->selectionAsDefault = useSelection;
}

// A minimum above the maximum (or a maximum below the minimum) is ignored: the calls report nothing.
void MSyntax::setMinObjects(unsigned int minimumObjectCount) {
    // To move a range of 2 to 5 up to 8 to 10, raise the maximum first; a minimum of 8 would be
    // ignored while the maximum is still 5.
    if (minimumObjectCount > fData->maxObjects) return;
    fData->minObjects = minimumObjectCount;
}

void MSyntax::setMaxObjects(unsigned int maximumObjectCount) {
    if (maximumObjectCount < fData->minObjects) return;
    fData->maxObjects = maximumObjectCount;
}

unsigned int MSyntax::minObjects() const {
    return fData->minObjects;
}

unsigned int MSyntax::maxObjects() const {
    return fData->maxObjects;
}

void MSyntax::enableQuery(bool supportsQuery) {
    fData->query = supportsQuery;
}

void MSyntax::enableEdit(bool supportsEdit) {
    fData->edit = supportsEdit;
}

bool MSyntax::canQuery() const {
    return fData->query;
}

bool MSyntax::canEdit() const {
    return fData->edit;
}
