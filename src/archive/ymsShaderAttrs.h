#pragma once
// The RenderMan shader attributes of one rendered object: eight name-keyed lists, one per value
// kind, with a colon-separated text form that the render archive carries.

#include <orvo/Yhvec3.h>
#include <orvo/Yvec3.h>

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Maya's classes live in a versioned namespace; its own header names them where the SDK is on the include
// path. The render side compiles this class without Maya and only needs the names.
#if __has_include(<maya/MApiNamespace.h>)
#include <maya/MApiNamespace.h>
#else
class MDagPath;
class MObject;
class MPlug;
#endif
class ymsRmanTokenStorage;

/// Shader attributes as plain values. The text form has no escaping: a name holds neither "="
/// nor ":", a string value neither ":" nor ",". One thread at a time; no shared state.
class ymsShaderAttrs {
public:
    std::map<std::string, std::vector<float>> floatAttrs;
    std::map<std::string, std::vector<int>> intAttrs;
    std::map<std::string, std::vector<Yvec3<float>>> colorAttrs;
    std::map<std::string, std::vector<Yvec3<float>>> normalAttrs;
    std::map<std::string, std::vector<Yvec3<float>>> vectorAttrs;
    std::map<std::string, std::vector<Yvec3<float>>> pointAttrs;
    std::map<std::string, std::vector<Yhvec3<float>>> hpointAttrs;
    std::map<std::string, std::vector<std::string>> stringAttrs;

    /// Entries of all eight maps, empty lists included.
    int NumAttrs() const;
    int GetAttrCount() const { return NumAttrs(); }

    /// Appends ":rman<kind><name>=<values>" for every non-empty entry, maps in kind order; the
    /// stream's own number formatting applies.
    void ToStream(std::ostream& out) const;
    /// Reads entries from `cursor`, `next` marking the end of the entry there (or null); stops at
    /// the first entry that is not a shader attribute, leaving both pointers on it.
    void FromASCII(const char*& cursor, const char*& next);
    /// Reads one line of the stream as shader-attribute text.
    void FromStream(std::istream& in);
    /// Adds the other object's entries whose names this object lacks, kind by kind.
    void merge(const ymsShaderAttrs& other);

    /// Fills the maps from the Maya node at `path`: its "rman<kind>..." and "rmanX<code><kind>..."
    /// attributes, the parameters of the nugget nodes connected to its "ribShaderNuggets" and,
    /// unless the variant id is -1, the chosen variant's values from the nodes connected to its
    /// "ribVariants"; the node's "rmanI__variantId" overrides `variantId`. Every list written
    /// replaces its key's list; other keys stay. Built with the Maya-side gathering: the render
    /// side, which has no Maya, never calls it.
    void FromMaya(const MDagPath& path, int variantId);
    /// The parameters of the nugget nodes feeding the elements of `nuggets`.
    void getShaderNuggets(const MPlug& nuggets);
    /// The values at `variantId`'s position of the variant nodes feeding the elements of `variants`.
    void getVariants(MPlug variants, int variantId);

    /// Appends to `storage` a RenderMan parameter for every attribute it has not declared yet,
    /// classed by an "rmanX" code in the name or by matching the value count against the
    /// primitive's counts; values are borrowed, so this object must outlive the storage's use.
    void ToRenderMan(unsigned uniformCount, unsigned varyingCount, unsigned vertexCount, unsigned faceVaryingCount,
                     ymsRmanTokenStorage& storage) const;
    /// The same for a subset of a primitive: uniform and vertex lists are first cut down to the
    /// listed elements, in list order (the lists stay cut). Numeric attributes whose count equals
    /// `excludedCount` end their map's pass.
    void ToRenderMan(unsigned uniformCount, unsigned vertexCount, unsigned excludedCount,
                     const std::vector<unsigned>& uniformIndices, const std::vector<unsigned>& vertexIndices,
                     ymsRmanTokenStorage& storage);

private:
    void p_ToStream(std::ostream& out, const std::map<std::string, std::vector<float>>& attrs) const;
    void p_ToStream(std::ostream& out, const std::map<std::string, std::vector<int>>& attrs) const;
    void p_ToStream(std::ostream& out, const std::map<std::string, std::vector<Yvec3<float>>>& attrs,
                    char kind) const;
    void p_ToStream(std::ostream& out, const std::map<std::string, std::vector<Yhvec3<float>>>& attrs) const;
    void p_ToStream(std::ostream& out, const std::map<std::string, std::vector<std::string>>& attrs) const;
    void p_FromASCII(const std::string& entry, std::map<std::string, std::vector<float>>& attrs);
    void p_FromASCII(const std::string& entry, std::map<std::string, std::vector<int>>& attrs);
    void p_FromASCII(const std::string& entry, std::map<std::string, std::vector<Yvec3<float>>>& attrs);
    void p_FromASCII(const std::string& entry, std::map<std::string, std::vector<Yhvec3<float>>>& attrs);
    void p_FromASCII(const std::string& entry, std::map<std::string, std::vector<std::string>>& attrs);

    void p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                    std::map<std::string, std::vector<float>>& attrs);
    void p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                    std::map<std::string, std::vector<int>>& attrs);
    void p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                    std::map<std::string, std::vector<Yvec3<float>>>& attrs);
    /// Points go to `pointAttrs` or `hpointAttrs` by the shape of the data.
    void p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                    std::map<std::string, std::vector<Yvec3<float>>>& points,
                    std::map<std::string, std::vector<Yhvec3<float>>>& hpoints);
    void p_FromMaya(const std::string& key, const MObject& attribute, const MPlug& plug,
                    std::map<std::string, std::vector<std::string>>& attrs);

    template <class T>
    static void p_ToRenderMan(unsigned uniformCount, unsigned varyingCount, unsigned vertexCount,
                              unsigned faceVaryingCount, const char* type, ymsRmanTokenStorage& storage,
                              const std::map<std::string, std::vector<T>>& attrs);
    template <class T>
    static void p_ToRenderMan(unsigned uniformCount, unsigned vertexCount, unsigned excludedCount,
                              const std::vector<unsigned>& uniformIndices, const std::vector<unsigned>& vertexIndices,
                              const char* type, ymsRmanTokenStorage& storage, std::map<std::string, std::vector<T>>& attrs);
    static void p_ToRenderMan(ymsRmanTokenStorage& storage, const std::map<std::string, std::vector<std::string>>& attrs);
};
