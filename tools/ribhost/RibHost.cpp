/*
 * Finds a Maya node's RIB generator through two address plugs, runs it over an export's sample
 * times and turns its answer into RIB text; a separate reader splits such text back into requests.
 * The generator from findGenerator goes to writeRib, which moves the scene's current time before
 * each Sample and leaves it at the last one. Text that cannot be held in memory comes back as an
 * empty string with a Maya warning. parseRib shares no state with the writer, but it undoes the
 * escaping that putQuoted applies.
 */
#include "RibHost.h"

#include <maya/MAnimControl.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <orvo/YMemoryHeadroom.h>

#include <cctype>
#include <cstdint>
#include <new>
#include <sstream>

#include "YmMavoRibGenFactory.h"
#include "ymsRibGen.h"

namespace ribhost {
namespace {

// `text` in double quotes, its quotes and backslashes escaped, straight into `out`: a copy of a long
// procedural's data would double what the export holds.
void putQuoted(std::ostream& out, const std::string& text) {
    out << '"';
    // Text between escapes goes out in whole runs, with `from` at the first character not yet
    // written: a"b is written as a, then \", then b.
    std::size_t from = 0;
    for (std::size_t at = text.find_first_of("\"\\"); at != std::string::npos;
         at = text.find_first_of("\"\\", at + 1)) {
        out.write(text.data() + from, std::streamsize(at - from));
        out << '\\' << text[at];
        from = at + 1;
    }
    out.write(text.data() + from, std::streamsize(text.size() - from));
    out << '"';
}

// The address an address plug carries; false when the node has no such plug.
bool addressOf(const MObject& node, const char* name, std::uintptr_t& address) {
    MStatus status;
    const MPlug plug = MFnDependencyNode(node).findPlug(MString(name), true, &status);
    if (!status) return false;
    // Maya wants the handle given back through destructHandle, so the address is copied out first
    // and the status is returned only after the release.
    MDataHandle handle = plug.asMDataHandle(&status);
    address = status ? reinterpret_cast<std::uintptr_t>(handle.asAddr()) : 0u;
    plug.destructHandle(handle);
    return bool(status);
}

// Says that the node's RIB is left out, and why.
void refuse(const std::string& nodeName, const std::string& why) {
    MGlobal::displayWarning(
        MString(("RIB export of " + nodeName + ": " + why + " Nothing is written for it.").c_str()));
}

}  // namespace

ymsRibGen* findGenerator(const MDagPath& furShape, std::string& error) {
    std::uintptr_t factory = 0, check = 0;
    if (!addressOf(furShape.node(), "ribGenFunc", factory) || !addressOf(furShape.node(), "ribGenCheck", check)) {
        error = "the node has no RIB generator attributes";
        return nullptr;
    }
    if (factory == 0) {
        error = "the node publishes no RIB generator";
        return nullptr;
    }
    // The check plug must hold the factory address XORed with the constant. The test has to come
    // before the cast below, which calls that address as a function.
    if ((factory ^ kYmsRibGenCheckConstant) != check) {
        error = "the node's RIB generator address fails its check";
        return nullptr;
    }
    ymsRibGen* generator = reinterpret_cast<YmMavoRibGenFactory>(factory)(furShape);
    if (generator == nullptr) error = "the node's RIB generator factory made no generator";
    return generator;
}

std::string writeRib(ymsRibGen& g, const std::string& nodeName, const Export& e) {
    g.Init();
    // Set after Init and before the first Sample, so the count and shutter are in place for every
    // sample.
    g.sampleCount = static_cast<int>(e.sampleTimes.size());
    g.shutterOpen = e.shutterOpen;
    g.shutterClose = e.shutterClose;
    for (std::size_t j = 0; j < e.sampleTimes.size(); ++j) {
        // Sample times count as film frames, 24 to the second, whatever unit the scene uses: 12.0
        // is half a second. The callback runs after this, so its scene changes are made at the new
        // time and are there when Sample runs.
        MAnimControl::setCurrentTime(MTime(e.sampleTimes[j], MTime::kFilm));
        if (e.atSampleTime) e.atSampleTime(e.sampleTimes[j]);
        g.sampleIndex = static_cast<int>(j);
        g.Sample();
    }
    g.Rib();
    std::string text;
    // Any other kind leaves `text` empty without a warning.
    if (g.outputKind == 1 || g.outputKind == 2) {
        // A text past what the process can take is refused whole, never handed on cut short: the
        // stream's buffer (up to three times the text while it grows) and the text taken from it (the
        // buffer, up to twice the text, beside it), with the generator's data they are made of.
        const std::uint64_t data = g.ribData.size() + g.procLibrary.size() + nodeName.size() + 256;
        // Three times the text at the peak, plus one for the generator's data: 1,000,000 bytes of
        // ribData with both names empty give 4 * 1,000,256 = 4,001,024.
        const std::uint64_t need = 4 * data;
        const std::uint64_t can = YMemoryHeadroom::processHeadroom();
        // A headroom of zero does not mean a full process here: it skips the estimate, and a
        // shortage is then caught only by the stream test and the catch below.
        if (can != 0 && need > can) {
            refuse(nodeName, "its " + std::to_string(data) + " bytes of RIB need at least " +
                                 std::to_string(need) + " bytes; the process can take " +
                                 std::to_string(can) + " bytes.");
        } else {
            try {
                std::ostringstream rib;
                // Nine significant digits let a float read back as the same value; the stream's
                // default of six would not.
                rib.precision(9);
                if (g.outputKind == 1) {
                    rib << "AttributeBegin\n";
                    rib << "  Attribute \"identifier\" \"string name\" [";
                    putQuoted(rib, nodeName);
                    rib << "]\n  Procedural \"DynamicLoad\" [";
                    putQuoted(rib, g.procLibrary);
                    rib << " ";
                    putQuoted(rib, g.ribData);
                    // The bound goes out axis by axis, min then max, not as two corners: a unit
                    // cube at the origin is 0 1 0 1 0 1.
                    rib << "] [" << g.bound.min().x << " " << g.bound.max().x << " " << g.bound.min().y << " "
                        << g.bound.max().y << " " << g.bound.min().z << " " << g.bound.max().z << "]\n";
                    rib << "AttributeEnd\n";
                } else {
                    // This data is RIB already, so quoting or escaping it would break it.
                    rib << g.ribData << "\n";
                }
                // A stream that could not grow drops what it was given and says so only in its state.
                if (rib)
                    text = rib.str();
                else
                    refuse(nodeName, "its RIB could not be written whole.");
            } catch (const std::bad_alloc&) {
                text.clear();
                refuse(nodeName, "its RIB ran out of memory while it was written.");
            }
        }
    }
    // Refusals and a caught bad_alloc reach this too, so Init still gets its Finish. The generator
    // stays with the caller, who may read ribData afterwards.
    g.Finish();
    return text;
}

// The lambdas share the cursor `i` and leave it just past what they consumed. A letter outside
// quotes and brackets starts a new request, so Procedural "DynamicLoad" ["lib" "data"] [0 1] is
// one request with arrays of 1, 2 and 2 items. On failure `requests` keeps those completed before
// the error.
bool parseRib(const std::string& text, std::vector<Request>& requests, std::string& error) {
    requests.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '#')) {
            if (text[i] == '#')
                while (i < n && text[i] != '\n') ++i;
            else
                ++i;
        }
    };
    auto readString = [&](std::string& out) -> bool {
        ++i;  // the opening quote
        out.clear();
        while (i < n && text[i] != '"') {
            // The backslash is dropped and the next character kept as it is, so \" gives a quote
            // and \n gives the letter n.
            if (text[i] == '\\') {
                if (++i >= n) break;
            }
            out += text[i++];
        }
        if (i >= n) return false;
        ++i;
        return true;
    };
    auto readBare = [&](std::string& out) {
        out.clear();
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '[' && text[i] != ']' &&
               text[i] != '"')
            out += text[i++];
    };
    for (skipBlanks(); i < n; skipBlanks()) {
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            error = "expected a request name at offset " + std::to_string(i);
            return false;
        }
        Request r;
        readBare(r.name);
        for (skipBlanks(); i < n && !std::isalpha(static_cast<unsigned char>(text[i])); skipBlanks()) {
            std::vector<std::string> items;
            std::string item;
            if (text[i] == '[') {
                ++i;
                for (skipBlanks(); i < n && text[i] != ']'; skipBlanks()) {
                    if (text[i] == '"') {
                        if (!readString(item)) {
                            error = "unterminated string in " + r.name;
                            return false;
                        }
                    } else {
                        readBare(item);
                        // readBare stops at once on a bracket and does not move `i`; without this
                        // test a nested '[' would loop forever.
                        if (item.empty()) {
                            error = "bad item in " + r.name;
                            return false;
                        }
                    }
                    items.push_back(item);
                }
                if (i >= n) {
                    error = "unterminated array in " + r.name;
                    return false;
                }
                ++i;
            } else if (text[i] == '"') {
                if (!readString(item)) {
                    error = "unterminated string in " + r.name;
                    return false;
                }
                items.push_back(item);
            } else {
                readBare(item);
                // A stray ']' ends up here, since readBare consumes nothing of it.
                if (item.empty()) {
                    error = "unexpected '" + std::string(1, text[i]) + "' in " + r.name;
                    return false;
                }
                items.push_back(item);
            }
            r.arrays.push_back(items);
        }
        requests.push_back(r);
    }
    return true;
}

}  // namespace ribhost
