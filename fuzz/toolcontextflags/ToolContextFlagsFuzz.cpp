// The flags of the interactive tools' context commands as a groomer types them: each input names one
// of the tools' context commands and a mode (create, edit or query), and a list of flags from that
// command's own syntax (now and then one it does not have, or one given too few or too many values),
// each with values that reach the ends of their types: negative, zero and huge integers, tiny and
// huge doubles, infinities and NaN, empty and short strings. The line runs through MEL on a small
// groomed scene (a fur node on a sheet, seen from above by an orthographic camera in the host's
// view), built once with ymMavo loaded, saved, and opened afresh before each input. Then, for some
// inputs, the context is made current with the fur node selected and drives one short stroke through
// the host's tool events, which is undone.
//
// No line may crash, hang, throw out of the command or allocate without bound, and a command that
// fails says why (an error, a warning or its help). No vertex of the groom is NaN or infinite after
// the line or after the stroke, and undoing the stroke gives back the groom as it was, bit for bit.
//
// Input: a byte picking the command, a byte picking the mode, flag records (in create and edit mode
// as the command-flag targets read them: a byte picking the flag, then a value record for each
// value it takes; in query mode a byte per flag named), then, when a byte 0xc0 or above ends the
// flags, a stroke: a byte for the number of its points and two bytes (x, y in the view) for each.
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>
#include <mayasim/Viewport.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzCommandScene.h"
#include "FuzzGrownFur.h"
#include "FuzzMelValues.h"
#include "FuzzSeeds.h"
#include "SampleScene.h"
#include "YMavoFur.h"

namespace {

using fuzzmel::Arg;
using fuzzmel::Command;

constexpr Arg L = Arg::Long, D = Arg::Double, S = Arg::String, B = Arg::Boolean;

// Each context command's flags as its options declare them (-help left out: it only prints).
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"ymMavoCombContext",
         {{"-gm", "-groomMode", {S}},        {"-pm", "-pullMode", {S}},         {"-st", "-strength", {D}},
          {"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},           {"-fm", "-fallOffRamp", {S}},
          {"-re", "-reflect", {L}},          {"-em", "-elementMode", {L}},      {"-pl", "-preserveLength", {B}},
          {"-lr", "-lockRoot", {B}},         {"-bf", "-backFaceCull", {B}},     {"-cg", "-collideWithGeo", {B}},
          {"-fr", "-floatRoot", {D}},        {"-acs", "-alongCurveStrength", {D}}, {"-rct", "-reactivity", {D}},
          {"-rs", "-reset", {}},             {"-fl", "-flood", {}}}},
        {"ymMavoSmoothContext",
         {{"-r", "-radius", {L}},            {"-f", "-fallOff", {L}},           {"-sm", "-smoothingMode", {L}},
          {"-p", "-power", {D}},             {"-vs", "-voxelScale", {D}},       {"-is", "-individualStrand", {B}},
          {"-op", "-opacityRamp", {S}},      {"-fl", "-flood", {}},             {"-rs", "-reset", {}}}},
        {"ymMavoBendingContext",
         {{"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},           {"-ef", "-effect", {D}},
          {"-bs", "-bendStart", {D}},        {"-be", "-bendEnd", {D}},          {"-bi", "-bendAngleMin", {D}},
          {"-ba", "-bendAngleMax", {D}},     {"-d", "-deform", {B}},            {"-ta", "-tangentAngle", {D}},
          {"-ts", "-tangentBendStart", {D}}, {"-te", "-tangentBendEnd", {D}},   {"-ti", "-tangentBendAngleMin", {D}},
          {"-tam", "-tangentBendAngleMax", {D}}, {"-ab", "-alongBrush", {B}},   {"-cb", "-curveBend", {B}},
          {"-cc", "-createCurve", {B}},      {"-ac", "-absoluteArc", {B}},      {"-ga", "-globalAngle", {B}},
          {"-op", "-fallOffRamp", {S}},      {"-fi", "-follicleAngleMin", {D}}, {"-fa", "-follicleAngleMax", {D}},
          {"-pi", "-polarAngleMin", {D}},    {"-pa", "-polarAngleMax", {D}},    {"-nm", "-noiseMode", {L}},
          {"-ns", "-noiseScale", {D}},       {"-no", "-noiseOctaves", {L}},     {"-np", "-noisePersistence", {D}},
          {"-fl", "-flood", {}},             {"-rs", "-reset", {}}}},
        {"ymMavoTrimContext", {{"-bfc", "-backFaceCull", {B}}, {"-sht", "-showTrim", {B}}, {"-rs", "-reset", {}}}},
        {"ymMavoLengthContext",
         {{"-smr", "-selectionMode", {L}},   {"-tm", "-toolMode", {L}},         {"-o", "-opacity", {D}},
          {"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},           {"-fr", "-fallOffRamp", {S}},
          {"-s", "-scale", {D}},             {"-lj", "-lowJitter", {D}},        {"-hj", "-highJitter", {D}},
          {"-ef", "-effects", {D}},          {"-re", "-reflect", {L}},          {"-l", "-length", {D}},
          {"-nm", "-noiseMode", {L}},        {"-ns", "-noiseScale", {D}},       {"-no", "-noiseOctaves", {L}},
          {"-np", "-noisePersistence", {D}}, {"-fl", "-flood", {}},             {"-rs", "-reset", {}}}},
        {"ymMavoEccentricityContext",
         {{"-r", "-radius", {D}},            {"-op", "-opacityRamp", {S}},      {"-fr", "-fallOffRamp", {S}},
          {"-f", "-fallOff", {D}},           {"-wm", "-wavyMode", {B}},         {"-fl", "-fixLength", {B}},
          {"-fa", "-frequencyMax", {D}},     {"-fi", "-frequencyMin", {D}},     {"-aa", "-amplitudeMax", {D}},
          {"-ai", "-amplitudeMin", {D}},     {"-oa", "-offsetMax", {D}},        {"-oi", "-offsetMin", {D}},
          {"-rf", "-randomizeFrequency", {B}}, {"-ra", "-randomizeAmplitude", {B}}, {"-ro", "-randomizeOffset", {B}},
          {"-m", "-mirror", {B}},            {"-ef", "-effects", {D}},          {"-hp", "-handlePenetration", {B}},
          {"-rs", "-reset", {}},             {"-fd", "-flood", {}}}},
        {"ymMavoBrushContext",
         {{"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},           {"-op", "-fallOffRamp", {S}},
          {"-oa", "-offsetAngle", {D}},      {"-or", "-offsetRamp", {S}},       {"-oc", "-opacity", {D}},
          {"-opr", "-opacityRamp", {S}},     {"-sb", "-startBend", {D}},        {"-tvi", "-tangentVariationMin", {D}},
          {"-tva", "-tangentVariationMax", {D}}, {"-mi", "-mirror", {B}},       {"-rs", "-reset", {}}}},
        {"ymMavoCloneStampContext",
         {{"-o", "-opacity", {D}},           {"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},
          {"-fr", "-fallOffRamp", {S}},      {"-re", "-reflect", {L}},          {"-sr", "-sourceRadius", {D}},
          {"-rt", "-rotate", {D}},           {"-lr", "-lockRadius", {B}},       {"-ss", "-scaleStrands", {B}},
          {"-fp", "-flip", {B}},             {"-mr", "-mirror", {L}},           {"-fl", "-flood", {}},
          {"-rs", "-reset", {}}}},
        {"ymMavoWirePinContext",
         {{"-wm", "-wireMode", {L}},         {"-cm", "-createMode", {L}},       {"-sm", "-selectionMode", {L}},
          {"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},           {"-fm", "-fallOffRamp", {S}},
          {"-d", "-degree", {L}},            {"-hl", "-highlight", {B}},        {"-rs", "-reset", {}}}},
        // The strand selection tool has no options: every flag it is given is one it lacks.
        {"ymMavoStrandSelectContext", {}},
        {"ymMavoDebrisContext",
         {{"-md", "-mode", {L}},             {"-mis", "-maxInstancesPerStrand", {L}}, {"-o", "-opacity", {D}},
          {"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},           {"-fr", "-fallOffRamp", {S}},
          {"-re", "-reflect", {L}},          {"-cme", "-clearManualEdits", {}}, {"-rs", "-reset", {}},
          {"-fl", "-flood", {}},             {"-amis", "-applyMaxInstancesPerStrand", {}}}},
        {"ymMavoColorContext",
         {{"-r", "-radius", {L}},            {"-pm", "-paintMode", {L}},        {"-rcr", "-rootColorRed", {D}},
          {"-rcg", "-rootColorGreen", {D}},  {"-rcb", "-rootColorBlue", {D}},   {"-rca", "-rootColorAlpha", {D}},
          {"-tcr", "-tipColorRed", {D}},     {"-tcg", "-tipColorGreen", {D}},   {"-tcb", "-tipColorBlue", {D}},
          {"-tca", "-tipColorAlpha", {D}},   {"-vcr", "-vertexColorRed", {D}},  {"-vcg", "-vertexColorGreen", {D}},
          {"-vcb", "-vertexColorBlue", {D}}, {"-vca", "-vertexColorAlpha", {D}}, {"-f", "-flood", {}},
          {"-rs", "-reset", {}}}},
        {"ymMavoBugContext", {{"-r", "-radius", {L}}, {"-bm", "-bugMode", {L}}, {"-rs", "-reset", {}}}},
        {"ymMavoClumpToolContext",
         {{"-c", "-createMode", {L}},        {"-m", "-manipulateMode", {L}},    {"-p", "-paintMode", {L}},
          {"-ac", "-addMode", {L}},          {"-ar", "-majorRadius", {D}},      {"-ir", "-minorRadius", {D}},
          {"-rd", "-radiusDirection", {D}},  {"-cr", "-clumpEffectRadius", {D}}, {"-ro", "-returnToOriginal", {B}},
          {"-rs", "-reset", {}}}},
        {"ymMavoShotSculptContext",
         {{"-sm", "-selectMode", {L}},       {"-scm", "-shotSculptMode", {S}},  {"-o", "-opacity", {D}},
          {"-r", "-radius", {D}},            {"-f", "-fallOff", {D}},           {"-fr", "-fallOffRamp", {S}},
          {"-re", "-reflect", {L}},          {"-sc", "-selectionColor", {S}},   {"-rs", "-reset", {}},
          {"-fl", "-flood", {}}}},
    };
    return table;
}

// Strings a groomer gives: ramps as the tools write them, the tools' own modes, and text that only
// looks like a number or a list.
const fuzzmel::Strings kStrings = {"",        "1,0,1,0,1,1", "1,0,2,0,1,2", "0,1,1",  "1,0",      "nan,0,1,1,1,1",
                                   "1e39,0,1", "Comb",       "both",        "push",   "pull",     "-1",
                                   "1e999",   "inf",         "fur",         "0 1 2",  "1,0,1,0,1,1,0,1,1"};

// Flags a command has none of: made-up names and flags of the host's own tools.
const fuzzmel::Strings kStrangers = {"-zz", "-image1", "-q", "-e", "-n", "-help"};

// The name of this input's context: a new one each time, so that no input meets another's.
std::string contextName() {
    static unsigned made = 0;
    return "toolFlags" + std::to_string(++made);
}

#define check(condition, command) \
    ((condition) ? (void)0 : fuzzcommandscene::fail("tool context flags", __FILE__, __LINE__, command))

constexpr int kViewSize = 200;

void buildScene() {
    MFnDependencyNode(mainjob::makeSampleMesh(3)).setName("pPlane1");
    // Some tens of strands: enough for a stroke to reach several, few enough to stay quick.
    fuzzgrownfur::growFur("pPlane1", "fur", 8.0);
    // Seen from above: the sheet spans [-1, 1] in x and z, and the view a little more.
    const MObject camera = mayasim::createNode("camera");
    MFnCamera(camera).setIsOrtho(true, 2.4);
    MFnTransform xf(MFnDagNode(camera).parent(0));
    xf.setTranslation(MVector(0.0, 10.0, 0.0), MSpace::kTransform);
    xf.setRotation(MEulerRotation(-0.5 * M_PI, 0.0, 0.0));
    xf.setName("toolCamera");
    std::string error;
    fuzzcommandscene::require(bool(mayasim::makeGLContextCurrent(kViewSize, kViewSize, &error)),
                              "the view's GL context: " + error);
    mayasim::redrawOnForcedRefresh(true);
}

const YMavoFur* groom() {
    MSelectionList list;
    MDagPath path;
    if (!list.add("fur") || !list.getDagPath(0, path) || !path.extendToShape()) return nullptr;
    return mainjob::nodeGroom(path.node());
}

std::vector<Yvec3<float>> positions() {
    const YMavoFur* fur = groom();
    if (!fur) return {};
    const YMavoVertexBuffer& b = fur->vertexBuffer();
    return std::vector<Yvec3<float>>(b.positions.begin(), b.positions.end());
}

bool allFinite(const std::vector<Yvec3<float>>& p) {
    for (const Yvec3<float>& v : p)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

bool bitEqual(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// The view sees the scene through the camera the scene holds.
void showView() {
    MSelectionList list;
    MDagPath camera;
    fuzzcommandscene::require(list.add("toolCamera") && list.getDagPath(0, camera) && camera.extendToShape(),
                              "the scene's camera");
    fuzzcommandscene::require(bool(mayasim::setView(0, camera, kViewSize, kViewSize)), "the view");
    mayasim::Image image;
    fuzzcommandscene::require(bool(mayasim::renderView(0, image)), "drawing the view");
}

// True when the context command's line ran to success.
bool runsContextFlags(const std::uint8_t* data, std::size_t size) {
    if (size > 256) return false;
    fuzzcommandscene::setUpOnce(MAVO_MODULE_DIR, buildScene);
    fuzzbytes::Bytes in(data, size);
    const Command& c = commands()[in.byte() % commands().size()];
    const unsigned mode = in.byte() % 3;  // create, edit, query
    const std::string context = contextName();
    std::string line = c.name;
    // The flags end at the first byte 0xc0 or above, which asks for a stroke.
    std::vector<std::uint8_t> flagBytes;
    bool strokes = false;
    while (in.more()) {
        const std::uint8_t b = in.byte();
        if (b >= 0xc0) {
            strokes = true;
            break;
        }
        flagBytes.push_back(b);
    }
    fuzzbytes::Bytes flagsIn(flagBytes.data(), flagBytes.size());
    if (mode == 2) {
        line += " -q";
        for (int count = 0; count < 4 && flagsIn.more(); ++count) {
            const unsigned f = flagsIn.byte();
            if (c.flags.empty() || f >= 0xb0) {
                line += std::string(" ") + kStrangers[f % kStrangers.size()];
                continue;
            }
            const fuzzmel::Flag& flag = c.flags[f % c.flags.size()];
            line += std::string(" ") + ((f / c.flags.size()) % 2 ? flag.longName : flag.shortName);
        }
    } else {
        if (mode == 1) line += " -e";
        fuzzmel::appendFlags(line, c, flagsIn, kStrings, kStrangers);
    }
    line += ' ' + context;
    check(mayasim::checkMelSyntax(line), line);
    fuzzcommandscene::reopen();
    showView();
    const std::string made = mode == 0 ? "" : std::string(c.name) + " " + context + "; ";
    if (mode != 0) fuzzcommandscene::run(std::string(c.name) + " " + context);
    fuzzcommandscene::run("select -r fur");
    const bool ran = fuzzcommandscene::runChecked("tool context flags", made, line);
    check(allFinite(positions()), made + line);
    if (!strokes) return ran;

    // A short stroke of the context, with the fur node selected, then undone. A creation refused for
    // its flags may still have made the context (as the host makes it before it reads them), with
    // none of them applied.
    if (!mayasim::findContext(context)) fuzzcommandscene::run(std::string(c.name) + " " + context);
    std::vector<mayasim::PointerEvent> points;
    const unsigned count = 2 + in.byte() % 4;
    for (unsigned i = 0; i < count; ++i) {
        mayasim::PointerEvent e;
        e.x = short(in.byte() % kViewSize);
        e.y = short(in.byte() % kViewSize);
        points.push_back(e);
    }
    const std::string stroke = made + line + "; setToolTo " + context + "; <stroke>";
    const std::vector<Yvec3<float>> before = positions();
    fuzzcommandscene::run("setToolTo " + context);
    const std::size_t position = mayasim::undoQueuePosition();
    mayasim::clearMessages();
    mayasim::stroke(points);
    const std::vector<Yvec3<float>> after = positions();
    check(allFinite(after), stroke);
    if (std::getenv("MAVO_FUZZ_COMMAND"))
        std::fprintf(stderr, "tool context flags: the stroke %s the groom\n", bitEqual(after, before) ? "left" : "changed");
    while (mayasim::undoQueuePosition() > position) check(bool(mayasim::undo()), stroke + "; undo");
    check(bitEqual(positions(), before), stroke + "; undo");
    fuzzcommandscene::run("setToolTo selectSuperContext");
    return ran;
}

}  // namespace

MAVO_FUZZ_READER(runsContextFlags)
