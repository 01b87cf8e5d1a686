#pragma once
// The built-in layout: n child strands plaited around the parent's centreline, each orbiting with a
// phase that follows the parent's params, elliptic in section and turned so that crossing strands
// lie flat against each other.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/BraidNode.h"

namespace orvo::trelix {

class StandardBraidLayoutNode : public BraidLayoutNode {
public:
    StandardBraidLayoutNode();
    ~StandardBraidLayoutNode() override;

    static const char* GetNodeTypeName() { return "Standard"; }
    std::uint32_t getNumStrands() const override;
    const char* getNodeTypeName() const override { return GetNodeTypeName(); }
    void updateStrands(Strand* out, const Strand& parent, unsigned long count) override;
    /// Copies all ten values as they are (the setters are what clamps); false for null or
    /// parameters of another layout type.
    bool setParameters(const BraidLayoutParameters* params) override;
    BraidLayoutParameters* copyCurrentParameters() const override;
    const StandardBraidLayoutParameters& parameters() const;

    // Each setter clamps into the attribute's range, testing the upper bound first: NaN stores the
    // upper bound.
    void setNumStrands(int v);
    void setKnotSize(double v);
    void setKnotOffset(double v);
    void setKnotHeterogeneity(double v);
    void setBraidRadius(double v);
    void setBraidThickness(double v);
    void setStrandsRadius(double v);
    void setStrandsThickness(double v);
    void setStrandsHeterogeneityFreq(double v);
    void setStrandsHeterogeneityRange(double v);

    struct Internals;

private:
    std::unique_ptr<Internals> d_;
};

}  // namespace orvo::trelix
