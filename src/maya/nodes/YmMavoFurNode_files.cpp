// The fur node's groom file and update files: what the phase allows, where paths point, the snapshot of
// groom positions kept in memory, and the time an update file belongs to.
#include <maya/MGlobal.h>
#include <maya/MTime.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "YMavoGroomFileIO.h"
#include "YMavoMsg.h"
#include "YMavoUpdateFileIO.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeHelpers.h"
#include "YmMavoHelpers.h"
#include "YmMavoText.h"

namespace {

// The folder an update file pattern writes into, as the process sees it.
std::string folderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

float YmMavoFurNode::updateFileTime() const {
    const MObject self = thisMObject();
    switch (MPlug(self, ia_timeSource).asShort()) {
        case 0:
            return YmMavoHelpers::animationTimeValue(YmMavoHelpers::kAnimationTimeCurrent,
                                                     YmMavoHelpers::kAnimationTimeWarpNone, nullptr);
        case 1:
            return static_cast<float>(MPlug(self, ia_time).asMTime().value());
        default:
            return 0.0f;
    }
}

MStatus YmMavoFurNode::writeGroomFile(Phase phase, MString& path, short compressionLevel) {
    if (phase != kPhaseGroom) return MStatus::kFailure;
    if (path.length() == 0) {
        path = YmMavoHelpers::makeGroomFilePath(this, MString());
        // The name goes in as a string literal: whatever a scene named the node, it cannot run as script.
        if (MGlobal::mayaState() == MGlobal::kInteractive)
            MGlobal::executeCommand(MString(("updateAE " + yMavoMelQuoted(name().asChar())).c_str()), false,
                                    false);
    }
    yMavoMsg << yMavoDebug << "YmMavoFurNode::writeGroomFile() -- "
             << "groomFilePath is '" << path.asChar() << "'" << std::endl;
    // Without a scene name there is no default path; nothing is written then.
    if (path.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoFurNode::writeGroomFile() - Fur node " << name().asChar()
                 << " could not write groom file " << path.asChar() << std::endl;
        return MStatus::kFailure;
    }
    const std::string absolute = YmMavoFurNodeHelpers::getAbsoluteFilePath(path.asChar());
    // The node's switch says whether the strands carry painted colours; the groom hears of it only at its
    // colour stage, which a paint stroke need not have run before the scene is saved.
    mFur.isColoured(MPlug(thisMObject(), ia_isColoured).asBool());
    const int result = YMavoGroomFileIO::write(mFur, absolute, compressionLevel, 0);
    if (result == 0) {
        yMavoMsg << yMavoDebug << "YmMavoFurNode::writeGroomFile() - Fur node " << name().asChar()
                 << " wrote groom file " << absolute << std::endl;
        return MStatus::kSuccess;
    }
    yMavoMsg << yMavoError << "YmMavoFurNode::writeGroomFile() - Fur node " << name().asChar()
             << " could not write groom file " << path.asChar() << std::endl;
    return MStatus::kFailure;
}

MStatus YmMavoFurNode::readGroomFile(Phase, const MString& path) {
    MStatus status = MStatus::kFailure;
    yMavoMsg << yMavoDebug << "YmMavoFurNode::readGroomFile() - node [" << name().asChar() << "]"
             << std::endl;
    const bool keep = MPlug(thisMObject(), ia_storeGroomPositionsInMemory).asBool();
    if (keep && mSnapshotIsSet) {
        yMavoMsg << yMavoDebug << "YmMavoFurNode::readGroomFile() - restore from snapshot" << std::endl;
        mFur.restoreStrandsFromSnapshot();
        mFur.resetStrandColours(true);
        return status;
    }
    yMavoMsg << yMavoDebug << "YmMavoFurNode::readGroomFile()"
             << " - groomFilePath is '" << path.asChar() << "'" << std::endl;
    if (path.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoFurNode::readGroomFile() - subd " << name().asChar()
                 << " has no groom file" << std::endl;
    } else {
        yMavoMsg << yMavoDebug << "YmMavoFurNode::readGroomFile()"
                 << " - reading '" << path.asChar() << "'" << std::endl;
        const std::string absolute = YmMavoFurNodeHelpers::getAbsoluteFilePath(path.asChar());
        const int result = YMavoGroomFileIO::read(mFur, absolute, 1.0f);
        // The strand lists are applied again to whatever strands the groom now has.
        mMaskChecksum = mZappedChecksum = mSeparatedChecksum = mNonDeformableChecksum = kStrandListNotApplied;
        if (result == 0) {
            mSubdIsBuilt = true;
            // The groom lies on the file's surface until a compute builds the mesh's and takes its frames
            // on it: this one, or the next when the groom is read outside a compute.
            mGroomIsJustLoaded = true;
            if (!mIsComputing) mGroomIsReadBetweenComputes = true;
            status = MStatus::kSuccess;
        } else {
            yMavoMsg << yMavoError << "YmMavoFurNode::readGroomFile() - Fur node " << name().asChar() << " "
                     << "could not read groom file '" << path.asChar() << "'" << std::endl;
            mSubdIsBuilt = false;
        }
        yMavoMsg << yMavoDebug << "YmMavoFurNode::readGroomFile() - subdIsBuilt is " << (mSubdIsBuilt ? 1 : 0)
                 << std::endl;
    }
    mFur.updateRootExtensions(mRootExtensionLength, mRootExtensionMinSurfaceAngle,
                              static_cast<unsigned long>(mRootExtensionNumSegments));
    if (keep) {
        yMavoMsg << yMavoDebug << "YmMavoFurNode::readGroomFile() - capture to snapshot" << std::endl;
        mFur.resetStrandColours(true);
        mFur.captureStrandsToSnapshot();
        mSnapshotIsSet = true;
    } else {
        yMavoMsg << yMavoDebug << "YmMavoFurNode::readGroomFile() - clear snapshot" << std::endl;
        mFur.clearStrandsSnapshot();
        mSnapshotIsSet = false;
    }
    return status;
}

MStatus YmMavoFurNode::writeUpdateFile(Phase phase, const MString& path, float fractionOfStrands,
                                       short compressionLevel) {
    yMavoMsg << yMavoDebug << "YmMavoFurNode::writeUpdateFile() - node [" << name().asChar() << "]"
             << std::endl;
    if (phase != kPhaseRecord) return MStatus::kFailure;
    const short version = MPlug(thisMObject(), ia_strandsUpdateFileFormatVersionForWriting).asShort();
    const float time = updateFileTime();
    yMavoMsg << yMavoDebug << "YmMavoFurNode::writeUpdateFile()"
             << " - update file path is '" << path.asChar() << "' @ time " << time << std::endl;
    // The path comes from the scene: it is written to only where this user may write anyway, and never
    // handed to anything that interprets it.
    const std::string pattern = path.asChar();
    int result = 1;
    const std::string folder = folderOf(pattern);
    std::error_code error;
    if (!pattern.empty() && std::filesystem::is_directory(folder, error) &&
        ::access(folder.c_str(), W_OK) == 0)
        result = YMavoUpdateFileIO::write(mFur, pattern, fractionOfStrands, time, compressionLevel, version);
    if (result == 0) return MStatus::kSuccess;
    yMavoMsg << yMavoError << "YmMavoFurNode::writeUpdateFile() - Fur node " << name().asChar()
             << " could not write update file " << path.asChar() << std::endl;
    return MStatus::kFailure;
}

MStatus YmMavoFurNode::readUpdateFile(Phase, const MString& path) {
    yMavoMsg << yMavoDebug << "YmMavoFurNode::readUpdateFile() - node [" << name().asChar() << "]"
             << std::endl;
    yMavoMsg << yMavoDebug << "YmMavoFurNode::readUpdateFile()"
             << " - update file path is '" << path.asChar() << "'" << std::endl;
    if (path.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoFurNode::readUpdateFile() - Fur node " << name().asChar()
                 << " no update file path" << std::endl;
        return MStatus::kFailure;
    }
    const float time = updateFileTime();
    yMavoMsg << yMavoDebug << "YmMavoFurNode::readUpdateFile()"
             << " - update file path is '" << path.asChar() << "' @ time " << time << std::endl;
    if (YMavoUpdateFileIO::read(mFur, path.asChar(), true, time) == 0) return MStatus::kSuccess;
    yMavoMsg << yMavoError << "YmMavoFurNode::readUpdateFile() - Fur node " << name().asChar()
             << " could not read update file '" << path.asChar() << "'" << std::endl;
    return MStatus::kFailure;
}
