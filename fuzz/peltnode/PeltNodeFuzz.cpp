// Scene values of a pelt node come from scene files and users: parameters the attributes allow
// (any kden, bucket size, tolerance, card size), any map kind, painted arrays of any length with
// any values (infinities, NaN), and any map name given to -paint. Evaluating the points, the cards
// and the RIB description must never crash, place a point through a face the surface lacks or
// report cards that do not match the points.
#include <maya/MAnimControl.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <ytext/Ymel.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PeltGrid.h"
#include "pelt/maya/YmPeltCmd.h"
#include "pelt/maya/YmPeltNode.h"
#include "pelt/maya/ymsPeltRibGen.h"
#include "FuzzSeeds.h"

namespace {

// Turns the input bytes into attribute values on a freshly created pelt node, then pulls its
// outputs and aborts when they disagree with each other. Reader hands out the bytes in order, so
// the sequence of reads in readsIn is the input format: moving or adding one changes what existing
// inputs mean. The Maya session is shared by all inputs, while the scene is rebuilt for each.
// Points are checked first, then the card mesh, the RIB output and finally the paint commands.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    // With fewer than 8 bytes left this yields 0 but still advances, so every later read gives 0
    // too. Any bit pattern passes through, NaN and infinities included.
    double real() {
        double v = 0;
        if (pos + 8 <= size) std::memcpy(&v, data + pos, 8);
        pos += 8;
        return v;
    }
};

// Built on first use and never deleted, so the node and command are registered once per process.
mayasim::Session& session() {
    static mayasim::Session* s = [] {
        auto* made = new mayasim::Session();
        static const MString classification("drawdb/geometry/ymPeltNode");
        mayasim::registerNode("ymPelt", ymPeltNode::id, ymPeltNode::creator, ymPeltNode::initialize,
                              MPxNode::kLocatorNode, &classification);
        mayasim::registerCommand("ymMavoPelt", ymPeltCmd::creator, ymPeltCmd::newSyntax);
        return made;
    }();
    return *s;
}

// Looks the node up by name on each call, so it works only after the create command has run in the
// current scene.
MPlug plug(const char* attr) { return MFnDependencyNode(mayasim::findNode("furShape")).findPlug(attr, true); }

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    session().resetScene();
    mayasim::clearMessages();
    pelttest::gridMesh("plane", 3, 3.0, 0, 0, 1, 0.1);
    MCommandResult r;
    // The command text doesn't depend on the input, so a failure here is an error in the setup and
    // not a refusal.
    if (!mayasim::executeMel("ymMavoPelt -create -name fur planeShape", r)) std::abort();
    Reader in{data, size};
    const int points = in.byte() % 48;
    plug("numPoints").setValue(points);
    plug("iterations").setValue(int(in.byte() % 4));
    // The signed cast lets negative sizes through: byte 200 becomes -56.
    plug("bucketSize").setValue(int(int8_t(in.byte())));
    plug("perVertex").setValue(bool(in.byte() & 1));
    plug("kden").setValue(in.real());
    plug("kmove").setValue(in.real());
    plug("baldnessTolerance").setValue(in.real());
    plug("ignoreTolerance").setValue(in.real());
    plug("meshSize").setValue(in.real());
    plug("uvSize").setValue(in.real());
    const char* families[] = {"density", "baldness", "ignore"};
    for (const char* f : families) {
        plug((std::string(f) + "Type").c_str()).setValue(short(int8_t(in.byte())));
        plug((std::string(f) + "Min").c_str()).setValue(in.real());
        plug((std::string(f) + "Max").c_str()).setValue(in.real());
        plug((std::string(f) + "Pow").c_str()).setValue(in.real());
        MDoubleArray painted;
        // Between 0 and 23 values, chosen without regard to the mesh. Once the input has run out
        // the array is empty.
        const int count = in.byte() % 24;
        for (int k = 0; k < count; ++k) painted.append(in.real());
        MFnDoubleArrayData d;
        plug((std::string(f) + "Artisan").c_str()).setValue(d.create(painted));
    }
    std::string name;
    // The length, 0 to 11, is read once before the name's own bytes. These may be quotes or
    // control characters, which is why the name is quoted before it goes into MEL below.
    for (int k = in.byte() % 12; k > 0; --k) name += char(in.byte());

    auto* node = dynamic_cast<ymPeltNode*>(MFnDependencyNode(mayasim::findNode("furShape")).userNode());
    if (node == nullptr) std::abort();
    bool pulled = false;
    // Reading the plug is what makes the node evaluate the values set above, so it comes before
    // the points are inspected. The returned bool is not used.
    plug("computePelt").getValue(pulled);
    const Ypelt& pelt = *node->GetPelt();
    // An empty result is allowed, and in per-vertex mode the number of points need not follow
    // numPoints.
    if (!pelt.points.empty() && int(pelt.points.size()) != points && !pelt.GetPerVertex()) std::abort();
    int nonBald = 0;
    for (const YpeltPoint& p : pelt.points) {
        // The face bound holds for bald points as well; only the others count towards the cards.
        if (p.f1 >= pelt.numf1()) std::abort();
        nonBald += p.bald ? 0 : 1;
    }
    MObject cards;
    plug("meshOut").getValue(cards);
    // With no points, or only bald ones, nothing is required of the card mesh, which may then be
    // null.
    if (nonBald > 0) {
        if (cards.isNull()) std::abort();
        MFnMesh fn(cards);
        // Each non-bald point gives one card of four unshared vertices: 3 such points need 12
        // vertices and 3 polygons.
        if (fn.numVertices() != 4 * nonBald || fn.numPolygons() != nonBald) std::abort();
    }
    (void)node->boundingBox();

    ymsPeltRibGen g;
    g.SetPeltNode(node);
    MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm));
    g.Sample();
    g.Rib();
    if (g.outputKind != 1 && g.outputKind != 2) std::abort();

    // The results of these commands are ignored, since a random map name may well be refused; here
    // only a crash counts.
    mayasim::executeMel("ymMavoPelt -paint " + yMavoMelQuoted(name) + " furShape", r);
    mayasim::executeMel("ymMavoPelt -paint density furShape", r);
    mayasim::executeMel("ymMavoPelt -unmakePaintable furShape", r);
    return !pelt.points.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
