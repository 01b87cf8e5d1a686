#pragma once

// Per-vertex paint attributes on meshes for the paintable strand attributes of a groom, their
// connections into the fur node, and the maps between strands and mesh vertices.

#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MStringArray.h>

#include "YMavoStrandAttributes.h"

#include <set>
#include <string>
#include <vector>

class YMavoFur;

class YmMavoPaintUtils {
public:
    using AttributeInterface = YMavoStrandAttributes::AttributeInterface;

    /// The node's plug for a paintable strand attribute, made (through the modifier when given) when
    /// missing. Failure for attributes that are not paintable or have no Maya data type.
    static MStatus GetOrCreateMayaAttribute(MPlug& plug, MObject node, const AttributeInterface& attribute,
                                            bool storable, MDGModifier* modifier);
    static MStatus GetMayaAttribute(MPlug& plug, MObject node, const AttributeInterface& attribute);
    /// Removes the node's attribute of that name; success when there is none.
    static MStatus DeleteMayaAttribute(MObject node, const AttributeInterface& attribute, MDGModifier* modifier);

    /// The names of the groom's paintable attributes; with `names`, only those listed.
    static MStatus GetPaintableAttributeNames(MObject furNode, MObject mesh, const MStringArray* names,
                                              std::set<std::string>& result);
    /// Gives the mesh and the fur node an attribute for each paintable attribute named, fills the mesh's
    /// with the strands' values through the vertex-to-strand map, makes it paintable and connects it.
    static MStatus SetupPaintableAttrConnections(MObject furNode, MObject mesh,
                                                 const std::vector<unsigned>& vertexToStrand, MDGModifier* modifier,
                                                 const std::set<std::string>& names);
    /// Takes the paint connections and attributes off the fur node and the meshes feeding it, which
    /// are collected in `meshes` when given.
    static MStatus DeletePaintableAttrConnections(MObject furNode, MDGModifier& modifier, MSelectionList* meshes);

    /// Nearest mesh vertex of every strand root, and nearest strand root of every mesh vertex, in the
    /// groom's space; either output may be null.
    static MStatus ComputeMeshVertexToStrandArrays(const YMavoFur& groom, MObject mesh,
                                                   std::vector<unsigned>* strandToVertex,
                                                   std::vector<unsigned>* vertexToStrand);
    /// Copies the painted values connected into the fur node's plug into the strand attribute.
    /// Strands whose vertex lies beyond the painted array keep their values.
    static MStatus UpdateStrandAttrFromConnection(AttributeInterface& attribute, const YMavoFur& groom,
                                                  MObject furNode, MDataBlock& data,
                                                  std::vector<unsigned>& strandToVertex);
    /// Marks the strand attribute named like the plug's attribute as painted; false when none is.
    static bool SetDirtyStrandAttrFromPlug(const MPlug& plug, YMavoFur& groom);
    /// Adds the "USD_UserExportedAttributesJson" entry naming the painted attributes as vertex primvars.
    static MStatus EnsurePaintableMeshAttributesAreUSDExportable(MObject furNode, MObject mesh,
                                                                 const std::set<std::string>& names);

    /// The JSON text of that entry for the names, in their order.
    static std::string USDExportJson(const std::set<std::string>& names);
    /// The MEL command that makes the mesh's attribute paintable; empty for a type without one.
    static std::string MakePaintableCommand(const AttributeInterface& attribute);
    /// The groom whose address the fur node's "furPtr" plug holds; null, with the status, when the node
    /// is no fur node, has no groom, or the address is not that of a live groom (see SetLiveGroomCheck).
    static YMavoFur* FurOfNode(MObject furNode, MStatus* status);
    /// Whether an address read from a plug is the groom of a live fur node. The fur node type installs
    /// its check when it registers; until one is installed no address read from a plug is followed.
    using LiveGroomCheck = bool (*)(const void* address);
    static void SetLiveGroomCheck(LiveGroomCheck check);

    /// For benchmarks and tests: the index of the nearest of `points` for each query.
    static void NearestIndices(const std::vector<Yvec3<float>>& points, const std::vector<Yvec3<float>>& queries,
                               std::vector<unsigned>& nearest);
};
