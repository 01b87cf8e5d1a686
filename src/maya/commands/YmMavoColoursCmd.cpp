#include "YmMavoColoursCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MPlug.h>

#include <string>

#include "YMavoFur.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoFurNode.h"

const MString YmMavoColoursCmd::cmdString("ymMavoColours");

namespace {

const char* const kHelpText =
    "ymMavoColours\n\n    Colour fur according to EXR files.\n\n    Use with selected Fur node(s).\n\nFlags -\n\n"
    "    -help/-h\n    Prints this help.\n\n"
    "    -colorFurByTexture/-cft <string exrFilePath>\n    Given a texture, assign the strand color by UV lookup.\n\n"
    "    -colorFurByTextureSet/-cfs <string exrDirectoryPath>\n    Given directory path, look for all textures and "
    "assign the strand color by UV lookup.\n\n"
    "    -startFromTipDistance/-std <double length> <string mode>\n    How far down from the tip to paint to.\n"
    "    How this value is interpretted depends on the mode, which can be either -\n    \"fraction\" or \"units\".\n"
    "    In \"fraction\" mode, a value between 1 and 2 controls the blending between the display root color\n"
    "    ( as defined on the fur node ) and the texture at the root vertex. A value of 2 means the\n"
    "    whole strand is colored with just the texture.\n    Default: 1.0 \"fraction\"\n\nExamples -\n\n"
    "    // Colour strands from tip to half strand length using specified exr texture.\n"
    "    ymMavoColours -colorFurByTexture \"/var/tmp/haircoloursource.exr\" -startFromTipDistance 1.5 \"fraction\"";

std::string quoted(const MString& text) { return std::string("'") + text.asChar() + "'"; }

}  // namespace

YmMavoColoursCmd::YmMavoColoursCmd() { setCommandString(cmdString); }

YmMavoColoursCmd::~YmMavoColoursCmd() {}

void* YmMavoColoursCmd::creator() { return new YmMavoColoursCmd; }

MSyntax YmMavoColoursCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-cft", "-colorFurByTexture", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-cfs", "-colorFurByTextureSet", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-std", "-startFromTipDistance", __LINE__, MSyntax::kDouble, MSyntax::kString);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoColoursCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

MStatus YmMavoColoursCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    if (!yMavoRealFlagsAreNumbers(cmdString, db, {"-std"})) return MS::kFailure;
    m_operation = kHelp;
    m_startFromTipDistance = 0.0;
    m_distanceMode = YmMavoColoursCore::DistanceMode::kFraction;
    m_texturePath.clear();
    m_textureFolder.clear();
    if (db.isFlagSet("-help")) return MS::kSuccess;
    // A folder wins over a single texture.
    if (db.isFlagSet("-colorFurByTexture")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-colorFurByTexture", 0, m_texturePath));
        m_operation = kColourFromTexture;
    }
    if (db.isFlagSet("-colorFurByTextureSet")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-colorFurByTextureSet", 0, m_textureFolder));
        m_operation = kColourFromTextureSet;
    }
    if (db.isFlagSet("-startFromTipDistance")) {
        YMAVO_REPORT_STATUS(db.getFlagArgument("-startFromTipDistance", 0, m_startFromTipDistance));
        MString mode;
        YMAVO_REPORT_STATUS(db.getFlagArgument("-startFromTipDistance", 1, mode));
        if (!YmMavoColoursCore::distanceModeFromText(mode.asChar(), m_distanceMode))
            yMavoCommandError(cmdString, "Start tip distance mode " + quoted(mode) + " not supported. Assuming 'fraction' mode.");
    }
    return db.getObjects(m_selection);
}

void YmMavoColoursCmd::findFurNodes() {
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_selection, found);
    m_furNodes.clear();
    for (YmMavoFurNode* node : found.nodes)
        if (node) m_furNodes.push_back(node);
}

MStatus YmMavoColoursCmd::colourFurByTexture(const MString& path) {
    findFurNodes();
    YmMavoColoursCore::Texture texture;
    std::string reason;
    if (!YmMavoColoursCore::readTexture(path.asChar(), texture, reason)) {
        yMavoCommandError(cmdString, "Could not read EXR file " + quoted(path));
        return MS::kFailure;
    }
    // Every fur node's tile is settled before any is coloured, so that a refused tile leaves every
    // groom and the scene as they were.
    std::vector<Yvec2<float>> origins;
    for (YmMavoFurNode* node : m_furNodes) {
        std::string tile;
        if (!YmMavoColoursCore::textureTileText(path.asChar(), tile)) {
            yMavoCommandError(cmdString, "EXR filename not of the format NAME_TILENUM.exr  (1)" + quoted(path));
            return MS::kFailure;
        }
        const int tilesPerRow = node->updateMapUDim();
        Yvec2<float> origin(0.0f, 0.0f);
        if (!YmMavoColoursCore::tileOrigin(tile, tilesPerRow, origin)) {
            yMavoCommandError(cmdString, "Could not obtain UV range for tile number " + tile +
                                             " taken from texture file name " + quoted(path) +
                                             " -- when using UDim value of " + std::to_string(tilesPerRow));
            return MS::kFailure;
        }
        origins.push_back(origin);
    }
    for (std::size_t k = 0; k < m_furNodes.size(); ++k) {
        YmMavoFurNode* node = m_furNodes[k];
        MPlug coloured(node->thisMObject(), YmMavoFurNode::ia_isColoured);
        YMAVO_REPORT_STATUS(coloured.setValue(true));
        YMavoFur* fur = node->fur(true);
        if (fur) YmMavoColoursCore::colourFur(*fur, texture, origins[k], m_distanceMode, m_startFromTipDistance);
    }
    return MS::kSuccess;
}

MStatus YmMavoColoursCmd::colourFurByTextureSet(const MString& folder) {
    std::vector<std::string> names;
    if (!YmMavoColoursCore::listTextures(folder.asChar(), names)) {
        yMavoCommandError(cmdString, "Could not open directory " + quoted(folder));
        return MS::kFailure;
    }
    if (names.empty()) {
        yMavoCommandError(cmdString, "Could not find any EXR files in directory " + quoted(folder));
        return MS::kFailure;
    }
    // A bad texture does not stop the others; the call still tells that one failed.
    MStatus result = MS::kSuccess;
    for (const std::string& name : names) {
        const MString path = folder + "/" + MString(name.c_str());
        yMavoCommandInfo(cmdString, "Processing texture: " + quoted(path));
        if (!colourFurByTexture(path)) result = MS::kFailure;
    }
    return result;
}

MStatus YmMavoColoursCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        m_operation = kHelp;
        printHelp();
        return MS::kFailure;
    }
    switch (m_operation) {
    case kColourFromTexture:
        return colourFurByTexture(m_texturePath);
    case kColourFromTextureSet:
        return colourFurByTextureSet(m_textureFolder);
    default:
        printHelp();
        return MS::kSuccess;
    }
}
