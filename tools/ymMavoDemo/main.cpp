// The system's main job: see MainJob.h. Options: --out <folder> (default mavo-main-output),
// --density <masterDensity>, --quads <n> (the sample mesh is n x n quads), --samples <motion
// samples>, --module <folder holding ymMavo.mod>, --procedural <MavoArnoldProcedural.so>,
// --braid-procedural <TrelixArnoldProcedural.so>.
#include <yexcept/Yexcept.h>
#include <ymHelpersVersion.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "MainJob.h"
#include "YMavoMsg.h"

namespace {

bool number(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "ymMavoDemo: %s\nusage: ymMavoDemo [--out folder] [--density d] [--quads n] [--samples n] "
                 "[--module folder] [--procedural file] [--braid-procedural file]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    yMavoMsg.teeTarget(YMavoMsgTeeStdout);
    yMavoMsg << yMavoInfo << "ymMavoDemo - helper library " << ymHelpersVersion() << std::endl;
    mainjob::Settings s;
    s.outputDir = "mavo-main-output";
    s.moduleDir = MAVO_MODULE_DIR;
    s.proceduralPath = MAVO_ARNOLD_PROCEDURAL_PATH;
    s.braidProceduralPath = TRELIX_ARNOLD_PROCEDURAL_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage(("no value after " + a).c_str());
        const char* v = argv[++i];
        double d = 0.0;
        if (a == "--out") {
            s.outputDir = v;
        } else if (a == "--module") {
            s.moduleDir = v;
        } else if (a == "--procedural") {
            s.proceduralPath = v;
        } else if (a == "--braid-procedural") {
            s.braidProceduralPath = v;
        } else if (a == "--density" && number(v, d) && d > 0.0 && d < 1e7) {
            s.density = d;
        } else if (a == "--quads" && number(v, d) && d >= 1.0 && d <= 1000.0) {
            s.meshQuads = int(d);
        } else if (a == "--samples" && number(v, d) && d >= 1.0 && d <= 255.0) {
            s.motionSamples = int(d);
        } else {
            return usage(("bad option " + a + " " + v).c_str());
        }
    }
    try {
        return mainjob::run(s) ? 0 : 1;
    } catch (const Yexcept&) {
        Ywhy::explain(0);
        return 1;
    }
}
