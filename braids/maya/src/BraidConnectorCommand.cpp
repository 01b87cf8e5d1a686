// The syntax and argument parsing the braid commands share.
#include "BraidConnectorCommand.h"

#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include "../inc/DynamicAttrUtils.h"

MSyntax BraidHelpSyntax() {
    MSyntax syntax;
    syntax.addFlag("-h", "-help");
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.enableQuery(false);
    syntax.enableEdit(false);
    return syntax;
}

BraidCommandArgs::BraidCommandArgs(const MSyntax& syntax, const MArgList& args) : db(syntax, args, &status) {
    if (!status) {
        TRELIX_REPORT(status, "MArgDatabase::MArgDatabase");
        return;
    }
    help = db.isFlagSet("-h");
}

std::vector<MDagPath> BraidCommandShapePaths(const MArgDatabase& db, bool unique) {
    MSelectionList list;
    db.getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    std::vector<MDagPath> paths;
    for (unsigned k = 0; k < list.length(); ++k) {
        MDagPath path;
        if (!list.getDagPath(k, path)) continue;
        path.extendToShape();
        bool seen = false;
        if (unique)
            for (const MDagPath& earlier : paths) seen = seen || earlier == path;
        if (!seen) paths.push_back(path);
    }
    return paths;
}
