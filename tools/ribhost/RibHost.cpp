#include "RibHost.h"

#include <maya/MAnimControl.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <cstdint>

#include <cctype>
#include <sstream>

#include "YmMavoRibGenFactory.h"
#include "ymsRibGen.h"

namespace ribhost {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The address an address plug carries; false when the node has no such plug.
bool addressOf(const MObject& node, const char* name, std::uintptr_t& address) {
    MStatus status;
    const MPlug plug = MFnDependencyNode(node).findPlug(MString(name), true, &status);
    if (!status) return false;
    MDataHandle handle = plug.asMDataHandle(&status);
    address = status ? reinterpret_cast<std::uintptr_t>(handle.asAddr()) : 0u;
    plug.destructHandle(handle);
    return bool(status);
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
    g.sampleCount = static_cast<int>(e.sampleTimes.size());
    g.shutterOpen = e.shutterOpen;
    g.shutterClose = e.shutterClose;
    for (std::size_t j = 0; j < e.sampleTimes.size(); ++j) {
        MAnimControl::setCurrentTime(MTime(e.sampleTimes[j], MTime::kFilm));
        if (e.atSampleTime) e.atSampleTime(e.sampleTimes[j]);
        g.sampleIndex = static_cast<int>(j);
        g.Sample();
    }
    g.Rib();
    std::ostringstream rib;
    rib.precision(9);
    if (g.outputKind == 1) {
        rib << "AttributeBegin\n";
        rib << "  Attribute \"identifier\" \"string name\" [" << quoted(nodeName) << "]\n";
        rib << "  Procedural \"DynamicLoad\" [" << quoted(g.procLibrary) << " " << quoted(g.ribData) << "] ["
            << g.bound.min().x << " " << g.bound.max().x << " " << g.bound.min().y << " " << g.bound.max().y << " "
            << g.bound.min().z << " " << g.bound.max().z << "]\n";
        rib << "AttributeEnd\n";
    } else if (g.outputKind == 2) {
        rib << g.ribData << "\n";
    }
    g.Finish();
    return rib.str();
}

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
