#pragma once
// The base of RIB generators: the host sets the sample fields, calls Init, Sample per motion
// sample, Rib and Finish, then reads the answer fields. Header-only so that every deliverable
// deriving from it compiles this one definition.

#include <maya/MBoundingBox.h>
#include <maya/MTime.h>

#include <cstdint>
#include <string>

/// The value that every node offering a RIB generator XORs into its "ribGenCheck" beside the
/// "ribGenFunc" address, so that an exporter can tell a generator address from a stray value.
constexpr std::uint64_t kYmsRibGenCheckConstant = 0x5A17C3E98B04D26FULL;

/// A RIB generator; the base versions of the four operations do nothing.
class ymsRibGen {
public:
    virtual ~ymsRibGen() = default;
    virtual void Init() {}
    virtual void Sample() {}
    virtual void Rib() {}
    virtual void Finish() {}

    // Set by the host.
    int hostParameter = 1;
    int sampleIndex = 0;
    int sampleCount = 0;
    MTime frameTime{1.0, MTime::kFilm};
    double shutterOpen = 0.0;
    double shutterClose = 0.5;
    // The generator's answer: 0 nothing, 1 a procedural call (procLibrary, ribData as its data,
    // bound), 2 RIB text in ribData.
    int outputKind = 1;
    std::string ribData;
    std::string procLibrary;
    MBoundingBox bound;
};
