#pragma once
// Test control of the MtoA layer: an export session as MtoA runs one for a render or an .ass export,
// over the Maya layer's scene and into the Arnold layer's universe. System code never includes it.
#include <maya/MDagPath.h>

#include <string>
#include <vector>

struct AtNode;
class AtUniverse;
class CArnoldSession;

namespace mtoasim {

/// Kinds of motion blur the render settings can turn on (test-control bits, not MtoA's values).
enum MotionBlur : int { kMotionBlurCamera = 0x1, kMotionBlurObject = 0x2, kMotionBlurDeform = 0x4,
                        kMotionBlurAll = 0x7 };

struct Options {
    bool fileExport = false;        ///< an .ass export (true) or a render (false)
    double exportFrame = 1.0;       ///< the frame Export runs at
    unsigned motionSteps = 1;       ///< motion keys when motion blur is on
    double motionStart = -0.25;     ///< first motion frame, relative to the export frame
    double motionEnd = 0.25;        ///< last motion frame, relative to the export frame
    std::vector<double> motionFrames;  ///< explicit motion frames; when set they replace the above
    int motionBlur = 0;             ///< MotionBlur bits enabled in the render settings; 0 is off
    bool exportShaders = true;      ///< the render settings' shader export
};

/// One translator an extension registered.
struct Registration {
    std::string mayaType;
    std::string translatorName;
    std::string extensionFile;
};

class Session {
public:
    explicit Session(AtUniverse* universe, const Options& options = Options());
    ~Session();  // deinitializes the extensions, deletes every translator
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Options& options();

    /// Loads an extension library by path and runs its initializeExtension. False with the reason
    /// when the library or its entry point is missing, or when a Maya plug-in it requires is not
    /// loaded: its translators are then not registered, as MtoA defers such an extension.
    bool loadExtension(const std::string& path, std::string& error);
    std::vector<Registration> registrations() const;

    /// Exports one DAG node as MtoA does: the translator registered for its type is created, then
    /// Init, CreateArnoldNodes, Export at the export frame and, when it requires motion data,
    /// ExportMotion per motion step with Maya's time at that step. Maya's time is restored after.
    /// The translator's main Arnold node, or null (with the reason) when no translator takes it.
    AtNode* exportNode(const MDagPath& path, std::string* error = nullptr);
    /// Runs Export again on the translator of a node already exported (an interactive update).
    bool updateNode(const MDagPath& path);

    /// Maya shading node types that ExportConnectedNode turns into Arnold nodes of a given type.
    void mapShader(const std::string& mayaType, const std::string& arnoldType);

    /// The calls the session made on translators, in order ("Init", "CreateArnoldNodes",
    /// "Export@<frame>", "ExportMotion<step>@<frame>").
    const std::vector<std::string>& calls() const;

private:
    CArnoldSession* m_session;
};

}  // namespace mtoasim
