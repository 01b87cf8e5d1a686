#pragma once
// A RenderMan RIB host: it drives a RIB generator as a RIB export does and writes its
// answer as RIB text, and a small parser reads such text back.
#include <maya/MDagPath.h>

#include <functional>
#include <string>
#include <vector>

class ymsRibGen;

namespace ribhost {

/// What the host asks of one node: its motion-sample times and the shutter.
struct Export {
    std::vector<double> sampleTimes;  ///< scene times of the samples, in the time's own unit
    double shutterOpen = 0.0;
    double shutterClose = 0.5;
    /// Called at each sample after the scene's time is set, for scene changes an animation would make.
    std::function<void(double time)> atSampleTime;
};

/// The generator of a node (a fur node, a pelt, any node type that publishes one) as a RIB export
/// finds it: the factory whose address the node's hidden "ribGenFunc" plug carries, checked
/// against "ribGenCheck", called with the node's path.
/// Null, with `error`, when the node publishes none or the two plugs disagree. The caller owns
/// the generator.
ymsRibGen* findGenerator(const MDagPath& furShape, std::string& error);

/// Runs `generator` as an export does (Init, Sample per sample with the scene moved to that
/// sample's time, Rib, Finish) and returns the RIB text of its answer: nothing for kind 0, the
/// RIB text for kind 2, and for kind 1 an attribute block with a "DynamicLoad" procedural call.
std::string writeRib(ymsRibGen& generator, const std::string& nodeName, const Export& exportSettings);

/// One RIB request as read back: its name and its parameters in order; a string parameter keeps
/// its text unescaped, an array its items.
struct Request {
    std::string name;
    std::vector<std::vector<std::string>> arrays;  ///< each [...] or single token as a list of items
};

/// Reads RIB text into requests; false (with `error`) for text that is not well formed.
bool parseRib(const std::string& text, std::vector<Request>& requests, std::string& error);

}  // namespace ribhost
