/*
 * Produces the inputs of the render-fur tests: a groom file, then archive strings that point to
 * it, then edited copies of those strings. The groom is written first because its measured density
 * goes into the archive. Checks use EXPECT, since gtest's ASSERT needs a void function, so after a
 * failure the helpers still return a result.
 */
#include "RenderFurSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"

namespace renderfurtest {

std::vector<Yvec3<float>> writeGroom(const std::string& path, std::size_t strands, std::size_t vertices,
                                     float& density) {
    YMavoFur fur(nullptr, vertices);
    furtest::setGrid(fur, 4, 3);
    std::vector<Yvec3<float>> all;
    for (std::size_t k = 0; k < strands; ++k) {
        // Roots repeat after 35 strands (7 in x, 5 in z): strand 8 stands at x = 0.714, z = 0.72,
        // and so does strand 43.
        const float x = 0.2f + 3.6f * float(k % 7) / 7.0f, z = 0.2f + 2.6f * float(k / 7 % 5) / 5.0f;
        std::vector<YMavoVertex> v = furtest::line(vertices, Yvec3<float>(x, 0.0f, z), Yvec3<float>(0.0f, 0.2f, 0.0f));
        // The bend grows with the square of the vertex index, so the root stays put; strands with
        // k % 3 == 0 stay straight.
        for (std::size_t i = 0; i < v.size(); ++i) v[i].position.z += 0.01f * float(i * i) * float(k % 3);
        YMavoStrand* s = fur.addStrand(v, YSubdF1Index(0, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1.0f, 1.0f);
        EXPECT_NE(s, nullptr);
        // Takes the vertices the strand holds, not the input line, so tests compare with the fur's
        // own values.
        if (s) all.insert(all.end(), s->vertices(), s->vertices() + vertices);
    }
    fur.width(0.02f);
    density = fur.density();
    EXPECT_EQ(YMavoGroomFileIO::write(fur, path, 6, 0), 0);
    return all;
}

std::string archiveString(const std::string& groomPath, float density, const std::string& interpolation,
                          int cvStep, const std::string& name) {
    YxMavoArchive a;
    a.setMotionModeToUseSamples();
    a.furPhase = 0;
    a.numMotionSamples = 1;
    a.timeList = {1.0f};
    a.shutterTimeList = {0.0f};
    a.furVH0List = {""};
    a.furShapeResizingScaleList = {1.0f};
    a.furWidthResizingScaleList = {1.0f};
    a.furName = name;
    a.furDagPath = "|" + name;
    a.furGroomFilePath = groomPath;
    a.furRenderDensity = density;
    a.furRenderWidth = 0.02f;
    a.furRiCurveInterpolation = interpolation;
    a.furCVStep = cvStep;
    a.furStrandVerticesAction = 0;
    YNameValueMap map;
    EXPECT_TRUE(a.serialize(map));
    return map.flatString();
}

std::string playArchiveString(const std::string& groomPath, float density, const std::string& interpolation,
                              int keys) {
    YNameValueMap map(archiveString(groomPath, density, interpolation, 1));
    YxMavoArchive a;
    EXPECT_TRUE(a.deserialize(map, true));
    a.furPhase = 1;
    a.numMotionSamples = keys;
    // The lists still hold one sample; each is refilled to `keys` entries to match
    // numMotionSamples. Three keys give times 1, 2, 3 and shutter times 0, 1, 2.
    a.timeList.clear();
    a.shutterTimeList.clear();
    for (int j = 0; j < keys; ++j) {
        a.timeList.push_back(1.0f + float(j));
        a.shutterTimeList.push_back(float(j));
    }
    a.furVH0List.assign(std::size_t(keys), "");
    a.furShapeResizingScaleList.assign(std::size_t(keys), 1.0f);
    a.furWidthResizingScaleList.assign(std::size_t(keys), 1.0f);
    YNameValueMap out;
    EXPECT_TRUE(a.serialize(out));
    return out.flatString();
}

YNameValueMap withoutKeys(const std::string& args, const std::vector<std::string>& keys) {
    YNameValueMap map(args);
    map.setMoveValues(false);
    YNameValueMap edited;
    for (const auto& e : map)
        if (e.first != "VERSION" && std::find(keys.begin(), keys.end(), e.first) == keys.end())
            edited.setString(e.first, e.second);
    return edited;
}

std::string withValue(const std::string& args, const std::string& key, const std::string& value) {
    // The colon and "={" make the whole key match: furShapeResizingScale does not hit
    // furShapeResizingScaleList.
    const std::string start = ":" + key + "={";
    const std::size_t at = args.find(start);
    if (at == std::string::npos) return args + start + value + "}";
    const std::size_t open = at + start.size();
    // The old value ends at the first closing brace, which is kept; without one, substr throws
    // std::out_of_range.
    return args.substr(0, open) + value + args.substr(args.find('}', open));
}

}  // namespace renderfurtest
