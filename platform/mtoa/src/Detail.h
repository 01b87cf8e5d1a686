#pragma once
// The layer's private state: the export session and what it keeps per translator and extension.
#include "extension/Extension.h"
#include "translators/shape/ShapeTranslator.h"
#include "mtoasim/Session.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CExtensionImpl {
public:
    struct Translator {
        std::string mayaType, name;
        TCreatorFunction creator = nullptr;
        TNodeInitFunction initializer = nullptr;
    };
    std::string file, name;
    std::vector<std::string> required;
    std::vector<Translator> translators;
    bool registered = false, deferred = false;
};

class CNodeTranslatorImpl {
public:
    CArnoldSession* session = nullptr;
    MObject object;
    MDagPath path;
    bool isDag = false;
    AtNode* main = nullptr;
    std::map<std::string, AtNode*> tagged;  // "" is the first node added without a tag
    bool exported = false;
};

class CArnoldSession {
public:
    CArnoldSession(AtUniverse* universe, const mtoasim::Options& options);
    ~CArnoldSession();

    AtUniverse* universe;
    mtoasim::Options options;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<CExtension>> extensions;
    std::vector<void*> libraries;
    std::map<std::string, std::string> shaderTypes;        // Maya type -> Arnold type
    std::map<std::string, AtNode*> exportedShaders;        // Maya node name -> Arnold node
    std::map<std::string, CNodeTranslator*> translators;   // full path -> translator
    bool exportingMotion = false;
    unsigned motionStep = 0;

    /// The motion frames of this export (one when motion blur is off).
    std::vector<double> motionFrames() const;
    /// The motion step whose frame is the export frame, or 0.
    unsigned currentStep() const;
    bool loadExtension(const std::string& path, std::string& error);
    AtNode* exportNode(const MDagPath& path, std::string* error);
    bool updateNode(const MDagPath& path);
    AtNode* exportShader(const MPlug& plug);
    void setTime(double frame) const;

    /// The session whose export is running; the static translator services read it.
    static CArnoldSession* active;
};
