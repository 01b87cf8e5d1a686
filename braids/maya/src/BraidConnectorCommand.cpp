// The syntax the braid connect, disconnect and search commands share.
#include "BraidConnectorCommand.h"

MSyntax BraidHelpSyntax() {
    MSyntax syntax;
    syntax.addFlag("-h", "-help");
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.enableQuery(false);
    syntax.enableEdit(false);
    return syntax;
}
