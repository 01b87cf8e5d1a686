#pragma once

// The value a GC deformer node hands to the fur node's `deformers` array: the deformer itself (shared, so
// that the fur node keeps it alive while it deforms, also after the node is gone) and four facts about
// the node when the value was made. Never written to a scene: the attribute that carries it is not
// storable.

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

    /// Sets every field in one call; the previous deformer reference is released.
    void init(const std::shared_ptr<YMavoGuideCurveDeformer>& deformer, bool isBound, const MString& name,
              bool mayaLive, bool prmanLive);

    /// Whether the deformer applies to the render (true) or to the viewport (false).
    bool isActive(bool forRender) const { return forRender ? prmanLive : mayaLive; }

    /// A value of this type is shared (same deformer) and copied; any other value resets this one.
    void copy(const MPxData& src) override;
    MTypeId typeId() const override { return id; }
    MString name() const override { return typeName; }

    static const MString typeName;  ///< "ymMavoDeformerData"
    static const MTypeId id;        ///< 0x12CF43

    std::shared_ptr<YMavoGuideCurveDeformer> deformer;
    /// The producing node's clump region name; empty for the default region. (`name()` is the type's.)
    MString regionName;
    bool isBound = false;
    bool mayaLive = false;
    bool prmanLive = false;
};
