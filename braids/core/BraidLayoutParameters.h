#pragma once
// Parameters of braid layout nodes: the polymorphic base every layout type's parameters derive
// from, and the standard layout's own.
namespace orvo::trelix {

/// Base of layout parameters; a layout node accepts only its own type.
class BraidLayoutParameters {
public:
    virtual ~BraidLayoutParameters() = default;
};

/// Parameters of the standard plait. Fields are copied as they are; the node's setters clamp.
class StandardBraidLayoutParameters : public BraidLayoutParameters {
public:
    int NumStrands = 3;
    double KnotSize = 1.0;
    double KnotOffset = 0.0;
    double KnotHeterogeneity = 0.0;
    double BraidRadius = 1.0;
    double BraidThickness = 0.6;
    double StrandsRadius = 2.0;
    double StrandsThickness = 1.0;
    double StrandsHeterogeneityFreq = 0.0;
    double StrandsHeterogeneityRange = 0.0;

    /// Copies NumStrands and the nine doubles.
    void copyValuesFrom(const StandardBraidLayoutParameters& o) {
        NumStrands = o.NumStrands;
        KnotSize = o.KnotSize;
        KnotOffset = o.KnotOffset;
        KnotHeterogeneity = o.KnotHeterogeneity;
        BraidRadius = o.BraidRadius;
        BraidThickness = o.BraidThickness;
        StrandsRadius = o.StrandsRadius;
        StrandsThickness = o.StrandsThickness;
        StrandsHeterogeneityFreq = o.StrandsHeterogeneityFreq;
        StrandsHeterogeneityRange = o.StrandsHeterogeneityRange;
    }
};

}  // namespace orvo::trelix
