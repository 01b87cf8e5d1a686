#pragma once
// `ymBraidLayout`: a standard braid layout node of the braid node graph. Its children arrive on the
// `inBraid` array; its parameters are attributes read whenever `outBraid` is evaluated.
#include <memory>

#include <maya/MApiNamespace.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include "core/StandardBraidLayout.h"

class MayaBraidNodeAttrs;

class MayaBraidLayoutNode : public MPxNode {
public:
    /// The standard layout node this Maya node owns, entered in the live-object registry.
    class Internals : public orvo::trelix::StandardBraidLayoutNode {
    public:
        explicit Internals(MayaBraidLayoutNode* owner);
        ~Internals() override;
        MayaBraidLayoutNode* owner;
    };

    MayaBraidLayoutNode();
    ~MayaBraidLayoutNode() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    Internals& internals() { return *m_internals; }

    static MayaBraidNodeAttrs s_braidAttrs;

private:
    std::unique_ptr<Internals> m_internals;
};
