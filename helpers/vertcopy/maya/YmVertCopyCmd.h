#pragma once
// The vertex-copy command ("ymVertCopy", also "ymvertcopy"): binds a driven shape to source shapes
// through a vertex-copy node and edits such bindings. It scans its own argument list (no syntax
// object), so that every problem of a call is reported before it fails.

#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <orvo/Ybbox3.h>
#include <orvo/Yhmat3.h>

#include <memory>

#include "vertcopy/YmVertMatch.h"
#include "vertcopy/maya/YmVertCopyUndo.h"

class Yfrange_bv;

namespace ymVertCopy {

class vertacc_t;

extern const char* const meshattra[];
extern const char* const curvattra[];
extern const char* const surfattra[];

/// The geometry plugs of one shape.
struct geoinfo_t {
    MPlug inplug;                     ///< where the shape takes its geometry from history
    MPlug outplug;                    ///< the shape's own geometry
    const char* const* attrs = nullptr;  ///< display and render attributes a history copy takes over
    const char* nodetype = nullptr;   ///< "mesh", "nurbsCurve" or "nurbsSurface"
    MFn::Type type = MFn::kInvalid;   ///< kInvalid when the shape is not usable geometry
    bool plugin = false;
    bool osplug = false;

    void deriveinfo(const MDagPath& path, bool builtinonly);
};

/// A copy of path with child pushed onto it.
MDagPath pathtonode(const MDagPath& path, const MObject& child);

class ymVertCopyCmd : public MPxCommand {
public:
    ymVertCopyCmd();
    ~ymVertCopyCmd() override;

    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return undoable; }

    // Selection and geometry discovery.
    void _selgeo(MSelectionList& out, const MDagPath& path, const MObject& comp, bool allowtemplated,
                 bool allowintermediate);
    // The item under the iterator, when it is a DAG item: its path and component, intermediate
    // shapes allowed.
    void _selgeo(MSelectionList& out, MItSelectionList& it, bool allowtemplated);
    void _selvertcopy(MSelectionList& out, const MDagPath& path, bool allowintermediate);
    bool _selvertcopy(MSelectionList& out, MSelectionList& given);
    bool _seltransform(MDagPath& out, const MString& name);
    static bool _istemplated(const MDagPath& path);
    static MPlug _quietfindplug(const MDagPath& path, const char* name);
    static int _findindex(const MObject& source, MObject& node, MObject& attr, int count);
    // The logical indices below count at which the array attr has an element, in ascending order:
    // numSource may be set to any int, so loops over the sources visit only what is there.
    static MIntArray _existingindices(const MObject& node, const MObject& attr, int count);
    static bool _usevertset(std::vector<vert_t>& verts, int n, const MObject& node, const MObject& attr, int index);
    static void _decodevertset(Yfrange_bv& bits, int n, const MObject& node, const MObject& attr, int index);
    static void _getuvsetname(MString& out, const MObject& node, const MObject& attr, int index);

    // Attribute changes through the change list, made on first use.
    void _change(const MObject& node, const char* attr, double v, int index);
    void _changeobj(const MObject& node, const char* attr, MObject& v, int index);
    void _changestr(const MObject& node, const char* attr, MString& v, int index);
    void _change(const MDagPath& path, const char* attr, double v);
    void _changeobj(const MDagPath& path, const char* attr, MObject& v);

    // Control attributes.
    bool _adddoubleattr(MPlug& plug, const MDagPath& shape, const char* name, double value, bool create);
    bool _adddoublemapattr(MPlug& plug, const MDagPath& shape, const char* name);

    // Matching.
    void _bind(MObject& node, double maxdist, const MIntArray* sources);
    void _buildvertmap(MObject& node, const MObject& compA, const vertacc_t& A, const Yhmat3<double>* matA,
                       const MObject& compB, const vertacc_t& B, const Yhmat3<double>* matB,
                       const Ybbox3<double>& box, double maxdist, int i);
    void _buildvertmapbyuv(MObject& node, const MObject& compA, const MObject& uvsetA, vertacc_t& A,
                           const MObject& compB, const MObject& uvsetB, vertacc_t& B, double maxdist, int i);
    void _buildvertset(const MDagPath& shape, const MObject& node, const char* attr, const MObject& component, int i);

private:
    /// What a call gave the bind operation.
    struct bindargs_t {
        double maxdist = -1;
        double relative = 0;
        MString sourcemat, drivenmat, sourceuvset, drivenuvset;
        bool sourcelocal = false, drivenlocal = false, addsourcemap = false, adddrivenmap = false;
        bool byuv = false, match = false, hasrelative = false, hassourcemat = false, hasdrivenmat = false;
    };
    MStatus p_bind(MSelectionList& geo, const bindargs_t& a);
    void p_storemap(MObject& node, const std::vector<int>& map, int i);
    changeattra_t& p_changes();

    undoredo_t undoredo;
    std::unique_ptr<changeattra_t> changes;
    MDagPath drivenpath;
    MDagPath copypath;
    bool undoable = false;
};

}  // namespace ymVertCopy
