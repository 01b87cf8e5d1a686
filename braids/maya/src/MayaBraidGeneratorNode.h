#pragma once
// `ymBraidGenerator`: the fiber settings of a braid in the braid node graph. It takes one braid
// node on `inBraid`, publishes its own on a hidden `outBraid`, and copies its settings in when its
// hidden `isClean` output is evaluated. It draws nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include "core/BraidInput.h"
#include "core/BraidNode.h"

namespace orvo::trelix {
class FiberBundle;
class FibersGenerator;
}  // namespace orvo::trelix

class MayaBraidNodeAttrs;

class MayaBraidGeneratorNode : public MPxLocatorNode {
public:
    /// The braid-library object of the node: it adds no strands of its own.
    class Internals : public orvo::trelix::BraidNode {
    public:
        Internals();
        ~Internals() override;
        std::uint32_t getNumStrands() const override { return 0; }

        unsigned getNumSamples() const { return numSamples; }
        void setNumSamples(unsigned value) { numSamples = value; }
        unsigned getNumHairs() const { return numHairs; }
        void setNumHairs(unsigned value) { numHairs = value; }
        float getFiberWidth() const { return fiberWidth; }
        void setFiberWidth(float value) { fiberWidth = value; }

        std::unique_ptr<orvo::trelix::FibersGenerator> generator;
        std::unique_ptr<orvo::trelix::FiberBundle> bundle;
        orvo::trelix::FiberProperties fiberProperties;
        bool useFibers = false;
        bool flyAwaysEnabled = false;
        std::uint32_t numHairs = 100;
        std::uint32_t numSamples = 100;
        float fiberWidth = 0.01f;
    };

    MayaBraidGeneratorNode();
    ~MayaBraidGeneratorNode() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return false; }
    MBoundingBox boundingBox() const override { return MBoundingBox(); }
    bool excludeAsLocator() const override { return false; }
    /// Writes the node's DAG state to standard output.
    void printState();

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    Internals& internals() { return *m_internals; }

    static MayaBraidNodeAttrs s_braidAttrs;

private:
    std::unique_ptr<Internals> m_internals;
};
