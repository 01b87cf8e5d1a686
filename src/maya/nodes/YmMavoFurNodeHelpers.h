#pragma once
// Path and frame helpers of the fur node that other code (deformer nodes, the render archive) shares.
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <string>

class YmMavoFurNodeHelpers {
public:
    // A path with a root directory as it is; any other path joined to the folder of the current scene
    // file and lexically normalised. Nothing is looked up on disk.
    static std::string getAbsoluteFilePath(const std::string& path);
    // After an import or reference: makes the relative groomFilePath of `node`, which was relative to
    // the folder of sourceSceneFile, relative to the current scene's folder instead ("./" first).
    static MStatus adjustGroomFilePathFromScene(MObject& node, const MString& sourceSceneFile);
    // The two path rules on plain text, for callers that hold no scene: `sceneFile` stands for the
    // current scene file.
    static std::string absolutePathAgainst(const std::string& sceneFile, const std::string& path);
    static std::string pathFromOtherScene(const std::string& sourceSceneFile, const std::string& sceneFile,
                                          const std::string& path);

    // The rigid frame that follows a mesh transform M (rows first, row vectors: p' = p·M). `rotation`
    // gets the proper rotation R (rows), `origin` the image o of the first point p0 and `h` its
    // homogeneous weight; `vertexMatrix` (rows) and `vertexOffset` the transform B, d that carries a
    // mesh point into the frame, so that (p·B + d)·T = p·M for T = [R 0; o h].
    struct RigidFrame {
        float rotation[3][3];
        float origin[3];
        float h;
        float vertexMatrix[3][3];
        float vertexOffset[3];
    };
    static RigidFrame rigidFrame(const double m[4][4], const float firstPoint[3]);
};
