#pragma once
// Message streams, environment settings and version texts of the bake library.
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace Ybake {

extern const char* const g_BAKE_KVER;  ///< "1.0.0"

extern std::ostream ybout;
extern std::ostream yberr;
extern std::ostream ybwarn;

void SetOutStream(std::ostream& s);
void SetErrStream(std::ostream& s);
void SetWarnStream(std::ostream& s);
void Init(std::ostream& out, std::ostream& err, std::ostream& warn);

/// Settings read once per process on first use and never refreshed.
struct EnvVars {
    int verbosity = 0;                        ///< BAKE_VERBOSITY clamped to 0..4
    std::optional<std::string> pluginsPath;   ///< BAKE_STREAMFILE_PLUGINS_PATH
    std::optional<std::string> usdVersion;    ///< USD_VERSION
    static const EnvVars& get();
    /// The settings as they would be built from the current environment (used by get() once).
    static EnvVars fromEnvironment();
};

/// Text of a packed version: 0x03050000 gives "3.5", a lowest byte of 0xFF appends "-1.0.0".
std::string getVersionString(unsigned int version);

namespace detail {
/// The repository path of a source file without its extension ("/x/bake/Ybake/Frame.cpp" gives
/// "bake/Ybake/Frame"); a name already in that form is kept.
std::string sourceName(const char* file);
void debugLine(const char* source, int line, const char* function, const std::string& msg);
void warnLine(const char* file, int line, const std::string& msg);
void errorLine(const char* file, int line, const std::string& msg);
void gatedError(const char* file, int line, const std::string& msg);
void gatedWarning(const std::string& msg);
void gatedInfo(const std::string& msg);
}  // namespace detail

}  // namespace Ybake

/// Coloured warning to ybwarn; the argument is a stream expression: YBAKE_WARN("x" << n).
#define YBAKE_WARN(expr)                                                         \
    do {                                                                         \
        std::ostringstream ybake_os_;                                            \
        ybake_os_ << expr;                                                       \
        ::Ybake::detail::warnLine(__FILE__, __LINE__, ybake_os_.str());          \
    } while (0)
#define YBAKE_ERROR(expr)                                                        \
    do {                                                                         \
        std::ostringstream ybake_os_;                                            \
        ybake_os_ << expr;                                                       \
        ::Ybake::detail::errorLine(__FILE__, __LINE__, ybake_os_.str());         \
    } while (0)
#define YBAKE_GATED_ERROR(expr)                                                  \
    do {                                                                         \
        std::ostringstream ybake_os_;                                            \
        ybake_os_ << expr;                                                       \
        ::Ybake::detail::gatedError(__FILE__, __LINE__, ybake_os_.str());        \
    } while (0)
/// Warning in the name of another source of the library (a class whose code lives in a shared file).
#define YBAKE_WARN_IN(source, expr)                                              \
    do {                                                                         \
        std::ostringstream ybake_os_;                                            \
        ybake_os_ << expr;                                                       \
        ::Ybake::detail::warnLine(source, __LINE__, ybake_os_.str());            \
    } while (0)
/// Debug line on standard output with the reporting function's name.
#define YBAKE_DEBUG_IN(source, function, expr)                                   \
    do {                                                                         \
        std::ostringstream ybake_os_;                                            \
        ybake_os_ << expr;                                                       \
        ::Ybake::detail::debugLine(source, __LINE__, function, ybake_os_.str()); \
    } while (0)
