#pragma once
// The pelt's RIB generator: each motion sample records the pelt's description at that time and
// its box; Rib joins the time-independent description and the samples, in time order, into the
// argument string of the "yrPelt.so" procedural, bounded by the union of the samples' boxes.

#include <maya/MApiNamespace.h>
#include <maya/MString.h>
#include <maya/MTime.h>

#include <map>

#include <ymsRibGen.h>

class ymPeltNode;
class YpeltMap;

/// One motion sample: its fields of the argument string and the pelt's box at that time.
class ymsPeltSample {
public:
    ymsPeltSample();
    virtual ~ymsPeltSample() = default;
    MString ribtext;
    float bound[6];  ///< min x, y, z, max x, y, z
};

class ymsPeltRibGen : public ymsRibGen {
public:
    ymsPeltRibGen() = default;
    ymsPeltRibGen(const ymsPeltRibGen&) = delete;
    ymsPeltRibGen& operator=(const ymsPeltRibGen&) = delete;
    ~ymsPeltRibGen() override;

    void Init() override {}
    void Sample() override;
    void Rib() override;
    void Finish() override {}

    virtual void SetPeltNode(ymPeltNode* node) { peltnode = node; }
    virtual ymPeltNode* GetPeltNode() { return peltnode; }
    virtual void RibStatic(MString& s);
    /// False (s unchanged, the reason shown on Maya's error display) when a map cannot be written.
    virtual bool RibSample(MString& s);
    virtual bool RibSampleMap(MString& s, YpeltMap& map);
    virtual void Clear();

    ymPeltNode* peltnode = nullptr;
    std::map<MTime, ymsPeltSample*> samples;
};
