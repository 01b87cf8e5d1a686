#pragma once

// The value a guide-curve deformer node hands to the fur node's `deformers` array: the deformer
// itself (shared, so the fur node keeps it alive while it deforms) and when it applies.

#include <maya/MPxData.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>

class YMavoGuideCurveDeformer;

class YmMavoDeformerData : public MPxData {
public:
    YmMavoDeformerData() = default;
    ~YmMavoDeformerData() override = default;

    static void* creator();

    /// Whether the deformer applies to the render (true) or to the viewport (false).
    bool isActive(bool forRender) const { return forRender ? prmanLive : mayaLive; }

    void copy(const MPxData& src) override;
    MTypeId typeId() const override { return id; }
    MString name() const override { return typeName; }

    static const MString typeName;
    static const MTypeId id;

    std::shared_ptr<YMavoGuideCurveDeformer> deformer;
    bool isBound = false;
    MString regionName;  ///< clump region of the deformer; empty for the default region
    bool mayaLive = false;
    bool prmanLive = false;
};
