// The main job end to end: a batch session loads ymMavo, grows a fur node on its own mesh, saves
// the groom, gathers the render archive, renders it through MavoArnoldProcedural and writes the
// curves as OBJ polylines and the node's RIB, then a sample braid through TrelixArnoldProcedural.
// The outputs are read back here independently.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RibHost.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "mavotest/Process.h"
#include "mavotest/TempDir.h"

namespace {

std::string slurp(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "name: value" lines of the summary.
std::map<std::string, std::string> readSummary(const std::string& file) {
    std::map<std::string, std::string> out;
    std::istringstream in(slurp(file));
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) out[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return out;
}

struct Obj {
    std::vector<std::array<double, 3>> v;
    std::vector<std::vector<long>> lines;
};

// A strict reader of the OBJ subset a polyline file uses; an unknown or malformed line fails.
bool readObj(const std::string& file, Obj& obj, std::string& error) {
    std::istringstream in(slurp(file));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string tag;
        if (!(words >> tag) || tag[0] == '#' || tag == "o") continue;
        if (tag == "v") {
            std::array<double, 3> p{};
            std::string rest;
            if (!(words >> p[0] >> p[1] >> p[2]) || (words >> rest)) return error = "bad v at line " + std::to_string(number), false;
            obj.v.push_back(p);
        } else if (tag == "l") {
            std::vector<long> l;
            long i = 0;
            while (words >> i) {
                if (i < 1 || i > long(obj.v.size())) return error = "bad index at line " + std::to_string(number), false;
                l.push_back(i);
            }
            if (l.size() < 2 || !words.eof()) return error = "bad l at line " + std::to_string(number), false;
            obj.lines.push_back(l);
        } else {
            return error = "unexpected '" + tag + "' at line " + std::to_string(number), false;
        }
    }
    return true;
}

TEST(MainJob, GrowsSavesRendersAndWritesCurvesEqualToTheFurNodesStrands) {
    mavotest::TempDir dir;
    const std::string out = dir.file("out");
    const mavotest::ProcessResult r = mavotest::runProcess(
        {MAVO_MAIN_JOB, "--out", out, "--density", "60", "--quads", "3", "--samples", "3"},
        {}, 300);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("output written to " + out), std::string::npos) << r.out;

    std::map<std::string, std::string> summary = readSummary(out + "/summary.txt");
    ASSERT_EQ(summary["fur node"].rfind("furShape", 0), 0u) << r.out;
    const long strands = std::stol(summary["strands"]);
    const long vertices = std::stol(summary["vertices per strand"]);
    ASSERT_GT(strands, 0);
    EXPECT_EQ(summary["motion samples"], "3");
    EXPECT_EQ(summary["points equal node"].rfind("yes", 0), 0u) << summary["points equal node"];

    // The groom the node saved, read by the groom file reader: the strands the render must show.
    YMavoFur groom(nullptr, 12);
    ASSERT_EQ(YMavoGroomFileIO::read(groom, summary["groom file"], 1.0f), 0) << summary["groom file"];
    ASSERT_EQ(long(groom.numStrands()), strands);
    ASSERT_EQ(long(groom.numVerticesPerStrand()), vertices);

    // One OBJ per motion key. At the first sample the mesh is at rest, so its curves are the saved
    // groom's strands; later keys hold the same curves moved with the mesh.
    const long keys = std::stol(summary["motion keys"]);
    ASSERT_EQ(keys, 3);
    std::vector<Obj> objs(static_cast<std::size_t>(keys));
    std::string error;
    for (long k = 0; k < keys; ++k) {
        Obj& obj = objs[std::size_t(k)];
        ASSERT_TRUE(readObj(out + "/furShape_key" + std::to_string(k) + ".obj", obj, error)) << error;
        ASSERT_EQ(long(obj.v.size()), strands * vertices);  // linear curves: one CV per vertex
        ASSERT_EQ(long(obj.lines.size()), strands);
        long next = 1;
        for (std::size_t s = 0; s < obj.lines.size(); ++s) {
            ASSERT_EQ(long(obj.lines[s].size()), vertices) << s;
            for (long i : obj.lines[s]) EXPECT_EQ(i, next++) << s;
        }
    }
    for (std::size_t s = 0; s < groom.numStrands(); ++s) {
        const YMavoStrand* strand = groom.strand(s);
        for (long k = 0; k < vertices; ++k) {
            const auto& p = objs[0].v[std::size_t(long(s) * vertices + k)];
            const Yvec3<float>& q = strand->vertices()[k];
            const double want[3] = {q.x, q.y, q.z};
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[std::size_t(c)], want[c], 1e-5 * (1.0 + std::abs(want[c]))) << s << " " << k;
        }
    }
    for (long k = 1; k < keys; ++k) {
        double moved = 0.0;
        for (std::size_t i = 0; i < objs[0].v.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c) moved = std::max(moved, std::abs(objs[std::size_t(k)].v[i][c] - objs[0].v[i][c]));
        EXPECT_GT(moved, 1e-3) << "key " << k << " did not move";
    }
    // The job moves the mesh's points in y alone, so the limit surface, and the roots on it, keep their x
    // and z; the lift stays under 0.4 * 0.5 * 1.5 for the last sample.
    for (long k = 1; k < keys; ++k)
        for (std::size_t s = 0; s < groom.numStrands(); ++s) {
            const auto& root = objs[std::size_t(k)].v[s * std::size_t(vertices)];
            const auto& rest = objs[0].v[s * std::size_t(vertices)];
            EXPECT_NEAR(root[0], rest[0], 1e-5) << "key " << k << " strand " << s;
            EXPECT_NEAR(root[2], rest[2], 1e-5) << "key " << k << " strand " << s;
            EXPECT_GE(root[1], rest[1] - 1e-5) << "key " << k << " strand " << s;
            EXPECT_LE(root[1], rest[1] + 0.3 + 1e-5) << "key " << k << " strand " << s;
        }
    // Linear curves of untapered strands: every radius is half the groom's width.
    std::istringstream radii(summary["radius range"]);
    double rMin = 0.0, rMax = 0.0;
    ASSERT_TRUE(radii >> rMin >> rMax) << summary["radius range"];
    EXPECT_NEAR(rMin, 0.5 * groom.width(), 1e-6);
    EXPECT_NEAR(rMax, 0.5 * groom.width(), 1e-6);

    // The RIB of the same node reads back as one procedural call bounding every point of every key.
    std::vector<ribhost::Request> requests;
    ASSERT_TRUE(ribhost::parseRib(slurp(out + "/furShape.rib"), requests, error)) << error;
    const ribhost::Request* procedural = nullptr;
    for (const ribhost::Request& q : requests)
        if (q.name == "Procedural") procedural = &q;
    ASSERT_NE(procedural, nullptr);
    ASSERT_EQ(procedural->arrays.size(), 3u);
    EXPECT_EQ(procedural->arrays[0], std::vector<std::string>{"DynamicLoad"});
    ASSERT_EQ(procedural->arrays[2].size(), 6u);
    double bound[6];
    for (int i = 0; i < 6; ++i) bound[i] = std::stod(procedural->arrays[2][std::size_t(i)]);
    for (const Obj& obj : objs)
        for (const auto& p : obj.v)
            for (int c = 0; c < 3; ++c) {
                EXPECT_LE(bound[2 * c], p[std::size_t(c)]);
                EXPECT_GE(bound[2 * c + 1], p[std::size_t(c)]);
            }

    // The sample braid, rendered through the braid procedural: its fibers as polylines of at least
    // four points (the emission's shortest run), placed in world space where the sample curve
    // stands (rising from y = 0.3 to y = 3.3 near the y axis), not at the braid set's origin.
    const std::string braidLine = summary["braid"];
    EXPECT_NE(braidLine.find("points equal braid set: yes"), std::string::npos) << braidLine;
    long fiberCurves = 0, fiberPoints = 0;
    ASSERT_EQ(std::sscanf(braidLine.c_str(), "%ld fiber curves, %ld points", &fiberCurves, &fiberPoints), 2) << braidLine;
    Obj braid;
    ASSERT_TRUE(readObj(out + "/braid.obj", braid, error)) << error;
    ASSERT_GT(fiberCurves, 0);
    EXPECT_EQ(long(braid.lines.size()), fiberCurves);
    EXPECT_EQ(long(braid.v.size()), fiberPoints);
    long next = 1;
    for (const auto& l : braid.lines) {
        EXPECT_GE(l.size(), 4u);
        for (long i : l) EXPECT_EQ(i, next++);
    }
    std::array<double, 3> lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (const auto& p : braid.v)
        for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], p[c]), hi[c] = std::max(hi[c], p[c]);
    EXPECT_NEAR(lo[1], 0.3, 0.5);
    EXPECT_NEAR(hi[1], 3.3, 0.5);
    EXPECT_NEAR(0.5 * (lo[0] + hi[0]), 0.0, 0.5);
    EXPECT_NEAR(0.5 * (lo[2] + hi[2]), 0.0, 0.5);
}

TEST(MainJob, RefusesBadOptionsWithUsage) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--density", "-1"}, {"--quads", "x"}, {"--samples", "0"}, {"--unknown", "1"}, {"--out"}}) {
        std::vector<std::string> argv{MAVO_MAIN_JOB};
        argv.insert(argv.end(), args.begin(), args.end());
        const mavotest::ProcessResult r = mavotest::runProcess(argv, {}, 60);
        EXPECT_EQ(r.exitCode, 2) << args[0];
    }
}

}  // namespace
