#include "pelt/maya/ymsPeltRibGen.h"

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <algorithm>
#include <string>

#include <ygmath/Ymath.h>

#include "pelt/YpeltArgs.h"
#include "pelt/maya/YmPeltNode.h"

namespace {

void pullPelt(ymPeltNode* node) {
    bool value = false;
    MPlug(node->thisMObject(), ymPeltNode::m_calcPelt).getValue(value);
}

}  // namespace

ymsPeltSample::ymsPeltSample() {
    bound[0] = bound[1] = bound[2] = Ymath<float>::PMax;
    bound[3] = bound[4] = bound[5] = Ymath<float>::NMax;
}

ymsPeltRibGen::~ymsPeltRibGen() { Clear(); }

void ymsPeltRibGen::Clear() {
    for (auto& entry : samples) delete entry.second;
    samples.clear();
}

void ymsPeltRibGen::RibStatic(MString& s) {
    if (peltnode == nullptr) return;
    std::string text(s.asChar());
    YpeltArgs::appendStatic(text, *peltnode->GetPelt());
    s = MString(text.c_str());
}

bool ymsPeltRibGen::RibSample(MString& s) {
    if (peltnode == nullptr) return true;
    std::string text(s.asChar()), error;
    if (!YpeltArgs::appendSample(text, *peltnode->GetPelt(), error)) {
        MGlobal::displayError(peltnode->GetNodeName() + ": " + MString(error.c_str()));
        return false;
    }
    s = MString(text.c_str());
    return true;
}

bool ymsPeltRibGen::RibSampleMap(MString& s, YpeltMap& map) {
    auto* one = dynamic_cast<YtypedPeltMap<1>*>(&map);
    if (one == nullptr) return false;
    std::string text(s.asChar()), error;
    if (!YpeltArgs::appendMap(text, *one, error)) {
        MGlobal::displayError(MString(error.c_str()));
        return false;
    }
    s = MString(text.c_str());
    return true;
}

void ymsPeltRibGen::Sample() {
    if (peltnode == nullptr) return;
    pullPelt(peltnode);
    const MTime t = MAnimControl::currentTime();
    MString text;
    // A sample that cannot be described is left out rather than written half.
    if (!RibSample(text)) {
        auto found = samples.find(t);
        if (found != samples.end()) {
            delete found->second;
            samples.erase(found);
        }
        return;
    }
    ymsPeltSample*& sample = samples[t];
    if (sample == nullptr) sample = new ymsPeltSample();
    sample->ribtext = text;
    std::copy(peltnode->GetPelt()->bounds, peltnode->GetPelt()->bounds + 6, sample->bound);
}

void ymsPeltRibGen::Rib() {
    if (peltnode == nullptr) {
        outputKind = 2;
        ribData = "# NO PELT NODE - Can't generate RIB.";
        return;
    }
    pullPelt(peltnode);
    MString data;
    RibStatic(data);
    std::string text(data.asChar());
    text += ":motionSamples=" + std::to_string(samples.size());
    float box[6] = {Ymath<float>::PMax, Ymath<float>::PMax, Ymath<float>::PMax,
                    Ymath<float>::NMax, Ymath<float>::NMax, Ymath<float>::NMax};
    int j = 0;
    for (const auto& entry : samples) {
        text += ":sample=" + std::to_string(j++) + ":" + entry.second->ribtext.asChar();
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], entry.second->bound[a]);
            box[a + 3] = std::max(box[a + 3], entry.second->bound[a + 3]);
        }
    }
    if (box[0] > box[3] || box[1] > box[4] || box[2] > box[5]) {
        outputKind = 2;
        ribData = std::string("# Empty Pelt Bounding Box - No Data For ") + peltnode->GetNodeName().asChar();
        return;
    }
    outputKind = 1;
    ribData = text;
    procLibrary = "yrPelt.so";
    bound = MBoundingBox(MPoint(box[0], box[1], box[2]), MPoint(box[3], box[4], box[5]));
}
