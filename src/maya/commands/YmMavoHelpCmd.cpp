#include "YmMavoHelpCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MStringArray.h>

#include <string>

#include "YMavoDocumentation.h"
#include "YmMavoText.h"
#include "YmMavoCommandFrame.h"

const MString YmMavoHelpCmd::cmdString("ymMavoHelp");

namespace {

const char* const kHelp =
    "ymMavoHelp\n\n    Show the Mavo documentation.\n    if the -q/-query flag is passed, this will not open the "
    "browser.\n    The base url can be overridden by setting the MAVO_DOCS environment variable.\n\nFlags -\n\n"
    "    -help/-h\n    Shows this help.\nReturns \n    <string url> The url if the query flag is specified\n"
    "Example \n    // Open the documentation url\n    ymMavoHelp;\n    // open the braids documentation\n"
    "    ymMavoHelp braids;\n    // Get the absolute url to the braids documentation page without showing the "
    "browser\n    string $url = `ymMavoHelp braids -q`;\n";

}  // namespace

YmMavoHelpCmd::YmMavoHelpCmd() { setCommandString(cmdString); }

YmMavoHelpCmd::~YmMavoHelpCmd() {}

void* YmMavoHelpCmd::creator() { return new YmMavoHelpCmd; }

MSyntax YmMavoHelpCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    // The topic is optional: a declared command argument would be required, so it is the one string
    // object the syntax allows.
    YMAVO_REPORT_STATUS(s.setObjectType(MSyntax::kStringObjects, 0, 1));
    s.enableQuery(true);
    s.enableEdit(false);
    return s;
}

void YmMavoHelpCmd::printHelp() const { yMavoShowCommandHelp(kHelp); }

MStatus YmMavoHelpCmd::parseArguments(const MArgList& args) {
    m_options = 0;
    m_topic.clear();
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    MStringArray topics;
    if (db.getObjects(topics) && topics.length() > 0) {
        m_topic = topics[0];
        if (m_topic.length() > 0 && m_topic.asChar()[0] == '/') m_topic = MString(m_topic.asChar() + 1);
    }
    if (db.isQuery()) m_options |= kQueryBit;
    if (db.isFlagSet("-help")) m_options |= kHelpBit;
    return MS::kSuccess;
}

MString YmMavoHelpCmd::getBaseURL() const {
    std::string warning;
    const std::string base = YMavoDocumentation::baseURL(warning);
    if (!warning.empty()) MGlobal::displayWarning(MString(warning.c_str()));
    return MString(base.c_str());
}

MStatus YmMavoHelpCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kInvalidParameter;
    }
    if (m_options & kHelpBit) {
        printHelp();
        return MS::kSuccess;
    }
    const MString base = getBaseURL();
    if (base.length() == 0) {
        setResult(MString());
        return MS::kSuccess;
    }
    const std::string url = YMavoDocumentation::topicURL(base.asChar(), m_topic.asChar());
    setResult(MString(url.c_str()));
    if (!(m_options & kQueryBit))
        YMAVO_REPORT_STATUS(MGlobal::executeCommandOnIdle(MString(("showHelp -a " + yMavoMelQuoted(url) + ";").c_str()), false));
    return MS::kSuccess;
}
