#pragma once
// The main job: a batch session grows fur on a mesh of its own, saves the groom, gathers the
// node's render archive over the motion samples, renders it through MavoArnoldProcedural and
// writes what a person can look at (a summary, the curves as Wavefront OBJ polylines, the RIB);
// then a sample braid through TrelixArnoldProcedural, its fibers written the same way.
#include <string>

namespace mainjob {

struct Settings {
    std::string outputDir;          ///< created when missing
    std::string moduleDir;          ///< the folder holding ymMavo.mod
    std::string proceduralPath;     ///< MavoArnoldProcedural.so
    std::string braidProceduralPath;  ///< TrelixArnoldProcedural.so
    double density = 400.0;         ///< the fur node's masterDensity
    int meshQuads = 8;              ///< the sample mesh is meshQuads x meshQuads quads
    int motionSamples = 3;
    double frame = 1.0;
};

/// Runs the job; false (after messages on the message stream) when a step failed or the render's
/// curves do not equal the fur node's strands.
bool run(const Settings& settings);

}  // namespace mainjob
