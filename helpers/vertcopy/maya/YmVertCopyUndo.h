#pragma once
// The undo records of the vertex-copy command: graph edits gathered per stage in Maya modifiers,
// the nodes it created, the selection it replaced and its argument list (undoredo_t), and the
// attribute values it overwrote (changeattra_t), which undo puts back newest first.

#include <maya/MApiNamespace.h>
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <ygarray/Ygarray.h>

#include <cstdint>
#include <memory>

namespace ymVertCopy {

/// Whether two plugs name the same plug (by identity; for plugs that are not both networked, also
/// by their short partial names).
bool compareplugs(const MPlug& a, const MPlug& b);

/// The command's graph edits: modifier i holds the operations of stage i (at most 32 stages).
class undoredo_t {
public:
    explicit undoredo_t(int n);
    undoredo_t(const undoredo_t&) = delete;
    undoredo_t& operator=(const undoredo_t&) = delete;
    ~undoredo_t();

    void savearglist(const MArgList& a) { args = a; }
    /// Accepts up to n numbers after position i, advancing i past each; returns how many.
    int countnums(int& i, int n) const;
    /// Accepts up to n values (not options; negative numbers count as values) after position i.
    int countargs(int& i, int n) const;
    static int numericsuffix(const MString& s);

    void savedagpath(const MDagPath& p) { dagpaths.append(p); }
    void savedependnode(const MFnDependencyNode& f);

    void connect(const MPlug& src, const MPlug& dst, int i);
    void disconnect(const MPlug& src, const MPlug& dst, int i);
    /// Queues the disconnection of p's incoming connection and of all its outgoing ones.
    void disconnect(const MPlug& p, int i);
    /// Makes src the only input of dst.
    void connectonly(const MPlug& src, const MPlug& dst, int i);
    /// Connects src to the first unconnected element of arr after hint (from 0 when hint < -1,
    /// then executing at once); hint holds the element used.
    void connectnext(const MPlug& src, const MPlug& arr, int& hint, int i);
    /// Makes the shape's instance a member of set, leaving the other sets of partitions.
    void connectset(const MDagPath& shape, MObject& set, int& hint, int i);
    /// Adds attr to p's node on stage i and executes the stage at once (its done bit stays clear).
    void addattribute(const MDagPath& p, const MObject& attr, int i);

    bool domod(int i);
    bool domods();
    void undomod(int i);

    void savesellist();
    void setsellist(MSelectionList& l);
    /// Takes back everything recorded and empties the record.
    void undo();

    MArgList args;
    MStringArray nodes;
    MDagPathArray dagpaths;
    std::unique_ptr<MDGModifier[]> mods;
    MSelectionList sellist;
    uint32_t pending = 0;
    uint32_t done = 0;
    int32_t nmods;
    bool selsaved = false;

private:
    static uint32_t bit(int i) { return 1u << (i & 31); }
    bool valid(int i) const { return i >= 0 && i < nmods; }
    MString p_arg(int i) const;
};

/// One attribute value the command overwrote.
struct changeattr_t {
    MString nodename;
    MDagPath path;
    const char* attr = nullptr;  ///< a name of static lifetime
    double oldval = 0;
    MObject oldobj;
    MString oldstr;
    int32_t index = -1;  ///< logical element, -1 for the attribute itself
    bool isobj = false;
    bool isstr = false;

    static void _cfun(void* p, int);
    static void _dfun(void* p, int);
};

/// The command's attribute changes in the order made; records keep their addresses as it grows.
class changeattra_t : public Ygarray<changeattr_t> {
public:
    changeattra_t();
    ~changeattra_t() override;

    void change(const MObject& node, const char* attr, double v, int index);
    void changeobj(const MObject& node, const char* attr, MObject& v, int index);
    void changestr(const MObject& node, const char* attr, MString& v, int index);
    void change(const MDagPath& path, const char* attr, double v);
    void changeobj(const MDagPath& path, const char* attr, MObject& v);
    /// Restores every recorded value, newest first, and empties the list.
    void undo();

private:
    changeattr_t& p_append();
    void p_change(const MPlug& p, const MString& nodename, const MDagPath& path, const char* attr, double v,
                  int index);
    void p_changeobj(const MPlug& p, const MString& nodename, const MDagPath& path, const char* attr, MObject& v,
                     int index);
};

}  // namespace ymVertCopy
