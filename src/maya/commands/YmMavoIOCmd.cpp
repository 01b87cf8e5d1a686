#include "YmMavoIOCmd.h"

#include <maya/MAnimControl.h>
#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MTime.h>

#include <cfloat>
#include <cstdio>
#include <string>

#include "YMavoMsg.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "YmMavoCommandFrame.h"

const MString YmMavoIOCmd::cmdString("ymMavoIO");

namespace {

// It names the flags of an older syntax, as it always has.
const char* const kHelpText =
    "ymMavoIO\n\n    Command to transfer Mavo scenes to other packages.\n\n    Use with selected Fur node(s).\n\n"
    "Flags -\n\n    -help/-h\n    Shows this help.\n\n    -exportMavoArchiveFile/-ea <string archiveFilePath>\n"
    "    Exports Mavo archive file for the selected Fur node.  Needs to be\n    provided a Bake file that contains the "
    "other objects that this this\n    Fur node needs to operate -\n        - Surface mesh the Fur is growing "
    "from\n        - Curve objects for the guide curve deformers (if used)\n        - Intersectors meshes the Fur "
    "is using (if used)\n\n        -bakeFilePath/-b <string bakeFilePath>\n        Specify the Bake file to use "
    "with this Mavo archive file.\n";

}  // namespace

YmMavoIOCmd::YmMavoIOCmd() { setCommandString(cmdString); }

YmMavoIOCmd::~YmMavoIOCmd() {}

void* YmMavoIOCmd::creator() { return new YmMavoIOCmd; }

MSyntax YmMavoIOCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-ea", "-exportArchiveFile", __LINE__, MSyntax::kString);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoIOCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoIOCmd::doIt(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) {
        printHelp();
        return MS::kFailure;
    }
    m_operation = 1;
    if (!db.isFlagSet("-help") && db.isFlagSet("-exportArchiveFile")) {
        m_operation = 2;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-exportArchiveFile", 0, m_archiveFilePath));
        YMAVO_REPORT_STATUS(db.getObjects(m_objects));
    }
    if (m_operation == 1) {
        printHelp();
        return MS::kSuccess;
    }
    findFurNodes();
    // Scripts see a failure when nothing was written.
    return exportArchiveFile();
}

void YmMavoIOCmd::findFurNodes() {
    // Through the frame's lookup, so a fur node whose transform and shape are both named counts once.
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_objects, found);
    m_paths = found.paths;
    m_shapes = found.shapes;
    m_transforms = found.transforms;
}

MStatus YmMavoIOCmd::exportArchiveFile() {
    if (m_shapes.length() != 1) {
        yMavoMsg << yMavoError << "ymMavoIO - Must select one Fur node to export" << std::endl;
        return MS::kFailure;
    }
    MDagPath path;
    YMAVO_REPORT_STATUS(MFnDagNode(m_shapes[0]).getPath(path));
    YmMavoArchive archive(path);
    archive.setMotionModeToUseSamples();
    archive.init();
    // One sample at the current time, as a render without motion blur takes it: an archive of no sample
    // holds no pose and no growth mesh, and the renderer's reader finds its per-sample lists empty.
    const float now = static_cast<float>(MAnimControl::currentTime().as(MTime::uiUnit()));
    Ybbox3<float> box(Yvec3<float>(FLT_MAX, FLT_MAX, FLT_MAX), Yvec3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    archive.sample(0, 1, now, now, box);
    if (archive.state() == 1) {
        yMavoMsg << yMavoError << "ymMavoIO - The render archive of '" << path.partialPathName().asChar()
                 << "' could not be gathered (see the error before); nothing is written" << std::endl;
        return MS::kFailure;
    }
    YNameValueMap map;
    if (!archive.serializeForRender(map)) {
        yMavoMsg << yMavoError << "ymMavoIO - The render archive of '" << path.partialPathName().asChar()
                 << "' cannot be rendered from (see the warning before); nothing is written" << std::endl;
        return MS::kFailure;
    }
    const std::string text = map.flatString();
    std::FILE* f = std::fopen(m_archiveFilePath.asChar(), "w");
    bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        yMavoMsg << yMavoError << "ymMavoIO - Cannot write archive string to '" << m_archiveFilePath.asChar() << "'"
                 << std::endl;
        return MS::kFailure;
    }
    return MS::kSuccess;
}
