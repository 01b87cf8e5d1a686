/*
 * Adds scene lookup on top of MArgParser: the base constructor parses the arguments, and for a
 * selection-list syntax this one then checks that each object name resolves, or that an active
 * selection used instead has a permitted size. A failed check drops fParsed, so later queries
 * answer with failure just as after a parse error. The MSelectionList getters read a name through
 * the base class and resolve it at call time.
 */
#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include "detail/Access.h"
#include "detail/ParsedArgs.h"

using MayaInternal::ArgItem;

namespace {

MString textOf(const ArgItem& item) {
    MArgList one;
    MayaInternal::ApiAccess::addArg(one, item);
    return one.asString(0);
}

}  // namespace

MArgDatabase::MArgDatabase(const MSyntax& syntax, const MArgList& argList, MStatus* status)
    : MArgParser(syntax, argList, status) {
    if (!fParsed || fParsed->syntax.objectFormat != MSyntax::kSelectionList) return;
    // Objects of a selection-list syntax must name something, and the selection that stands in for none
    // must hold enough items.
    for (const ArgItem& a : fParsed->objects) {
        MSelectionList one;
        if (!one.add(textOf(a))) {
            // The message is built while `a` still lives in fParsed->objects; after the reset the
            // loop must not go on, hence the return.
            MGlobal::displayError("No object matches name: " + textOf(a));
            fParsed.reset();
            if (status) *status = MStatus::kInvalidParameter;
            return;
        }
    }
    if (fParsed->objects.empty() && fParsed->syntax.selectionAsDefault) {
        MSelectionList active;
        MGlobal::getActiveSelectionList(active);
        if (active.length() < fParsed->syntax.minObjects || active.length() > fParsed->syntax.maxObjects) {
            MGlobal::displayError(active.length() < fParsed->syntax.minObjects ? "Not enough objects"
                                                                               : "Too many objects");
            fParsed.reset();
            if (status) *status = MStatus::kInvalidParameter;
        }
    }
}

MStatus MArgDatabase::getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const {
    MString name;
    MStatus s = MArgParser::getFlagArgument(flag, index, name);
    if (!s) return s;
    return result.add(name);
}

MStatus MArgDatabase::getCommandArgument(unsigned int index, MSelectionList& result) const {
    MString name;
    MStatus s = MArgParser::getCommandArgument(index, name);
    if (!s) return s;
    return result.add(name);
}

// The selection is fetched anew here, so it may differ from the one the constructor counted. If a
// name no longer resolves, result keeps the objects merged before it.
MStatus MArgDatabase::getObjects(MSelectionList& result) const {
    if (!fParsed) return MStatus::kFailure;
    result.clear();
    if (fParsed->objects.empty() && fParsed->syntax.selectionAsDefault)
        return MGlobal::getActiveSelectionList(result);
    for (const ArgItem& a : fParsed->objects) {
        MSelectionList one;
        if (!one.add(textOf(a))) return MStatus::kInvalidParameter;
        result.merge(one);
    }
    return MStatus::kSuccess;
}
