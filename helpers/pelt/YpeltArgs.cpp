/*
 * Turns a pelt into the argument string its procedural reads. appendStatic writes the fields that
 * do not vary with time, and appendSample those of one motion sample, ending with one appendMap
 * call for each of the three maps. Meshes and texture coordinates are written by Ybinwrite into a
 * string stream and then encoded by base64, while float parameters go through number. The two
 * functions that can fail build their text in a local string and touch the caller's only on
 * success.
 */
#include "pelt/YpeltArgs.h"

#include <ybewriter/Ybinwrite.h>
#include <ytext/Ymimencode.h>

#include <cstdio>
#include <sstream>

namespace YpeltArgs {

namespace {

void separate(std::string& s) {
    if (!s.empty()) s += ':';
}

std::string vertices(const Ysvec<double>& v) {
    std::ostringstream out;
    Ybinwrite w(&out);
    Ysubd::vg0_tobinary(v, w, true, nullptr);
    return base64(out.str());
}

}  // namespace

// Nine significant digits tell any two floats apart, so 0.15f becomes 0.150000006 and reads back
// to the same bits; a double needs seventeen.
std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string base64(const std::string& bytes) {
    Ymimencode enc;
    enc.add(bytes.data(), bytes.size());
    return enc.text();
}

void appendStatic(std::string& s, Ypelt& pelt) {
    separate(s);
    std::ostringstream topo;
    Ybinwrite w(&topo);
    pelt.tobinary(w, true);
    s += "subd=" + base64(topo.str());
    s += ":r0=" + vertices(pelt.GetRVH0());
    s += ":mnuv=" + number(pelt.GetMinUV().x) + "," + number(pelt.GetMinUV().y);
    s += ":mxuv=" + number(pelt.GetMaxUV().x) + "," + number(pelt.GetMaxUV().y);
    std::ostringstream uv;
    Ybinwrite wu(&uv);
    pelt.uv0_tobinary(pelt.GetSUV0M(), wu);
    s += ":uv=" + base64(uv.str());
}

bool appendSample(std::string& s, Ypelt& pelt, std::string& error) {
    std::string t;
    t += "s0=" + vertices(pelt.GetSVH0());
    t += ":num=" + std::to_string(pelt.GetN());
    t += ":it=" + std::to_string(pelt.GetIter());
    t += ":rsd=" + std::to_string(pelt.GetSeed());
    t += ":bs=" + std::to_string(pelt.GetBucketSize());
    t += ":k=" + number(pelt.GetKmove());
    t += ":kd=" + number(pelt.GetKden());
    t += ":btol=" + number(pelt.GetBaldnessTol());
    t += ":itol=" + number(pelt.GetIgnoreTol());
    // The maps are appended to t and not to s, so a refusal by the last map also discards
    // everything already written for this sample.
    if (!appendMap(t, pelt.GetDensityMap(), error) || !appendMap(t, pelt.GetBaldnessMap(), error) ||
        !appendMap(t, pelt.GetIgnoreMap(), error))
        return false;
    separate(s);
    s += t;
    return true;
}

bool appendMap(std::string& s, YtypedPeltMap<1>& map, std::string& error) {
    const std::string& P = map.shortName;
    const uint32_t type = map.GetType();
    std::string t = "map=" + P;
    t += ":" + P + "ty=" + std::to_string(type);
    t += ":" + P + "rs=" + std::to_string(map.GetRandomSeed());
    t += ":" + P + "mn=" + number(map.GetMin());
    t += ":" + P + "mx=" + number(map.GetMax());
    t += ":" + P + "pw=" + number(map.GetPow());
    // Both range tests rely on the numeric order of YpeltMap::Type: 2 to 4 use a texture, 5 to 7
    // painted data, and 0 and 1 add nothing to the common fields.
    if (type >= YpeltMap::kTexture && type <= YpeltMap::kRandomTimesTexture) {
        const std::string file = map.GetTexFilename();
        if (!file.empty()) {
            if (file.find(':') != std::string::npos) {
                error = map.name + ": the texture file name \"" + file +
                        "\" holds a \":\", which the procedural's argument string cannot carry";
                return false;
            }
            t += ":" + P + "tf=" + file;
            t += ":" + P + "tn=" + number(map.GetTexMin());
            t += ":" + P + "tx=" + number(map.GetTexMax());
        }
    } else if (type >= YpeltMap::kArtisan && type <= YpeltMap::kRandomTimesArtisan) {
        const int c = map.GetChannels();
        // With short name d, one channel and two vertices painted 0.5 and 1, the field reads
        // dar=1,2,0.5,1: channels, tuple count, then the values vertex by vertex.
        t += ":" + P + "ar=" + std::to_string(c) + ",";
        const Ysvec<double>& m0 = map.M0Data();
        if (c == 1 || c == 3) {
            t += std::to_string(m0.count);
            for (int i = 0; i < m0.count; ++i)
                for (int k = 0; k < c; ++k) t += "," + number(m0[i][k]);
        }
    }
    separate(s);
    s += t;
    return true;
}

}  // namespace YpeltArgs
