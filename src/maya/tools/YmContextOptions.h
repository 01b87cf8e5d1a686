#pragma once

// Typed tool options: each is at once a flag of its tool's context command, a preference variable that
// keeps its last value across activations and sessions, and a value its context reads, with a callback
// that tells the context when the value changed.

#include <maya/MAngle.h>
#include <maya/MArgParser.h>
#include <maya/MDistance.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>
#include <maya/MTime.h>

#include <cstdint>
#include <vector>

/// The update callback of an option; it receives the context the option's manager is bound to.
using YmContextOptionCallback = void (*)(MPxContext*);

/// One option: its flag names, its preference variable, its callback and the context it reports to.
class YmContextOption {
public:
    YmContextOption() = default;
    YmContextOption(const YmContextOption&) = delete;
    YmContextOption& operator=(const YmContextOption&) = delete;
    virtual ~YmContextOption() = 0;
    /// value := default; nothing is written and no callback runs.
    virtual void reset() {}

    /// The passes of the manager, by kind. The base stands for the kinds that keep nothing.
    /// Edit: reads the flag's argument, stores it, writes the variable; the manager calls back.
    virtual bool readFlag(const MArgParser& parser) {
        (void)parser;
        return false;
    }
    /// Edit, before anything is stored: whether the flag's argument is a number the tools cannot work with
    /// (see `YmContextOptionDetail::unusable`); `shown` is then that number.
    virtual bool refusesFlag(const MArgParser& parser, double& shown) const {
        (void)parser;
        (void)shown;
        return false;
    }
    virtual void setResult(MPxContextCommand& command) const { (void)command; }
    virtual void writePreference() const {}
    /// Whether the preference variable existed with a value the tools can use; when it did, the value is now
    /// the variable's.
    virtual bool readPreference() { return false; }
    /// True for the kinds that edit, save and load (boolean to time).
    virtual bool holdsValue() const { return false; }

    /// Calls the callback with the bound context, when both are set.
    void notify() const {
        if (callback && context) callback(context);
    }
    /// Sets the preference variable's name: the tool's class-name prefix, the option name and "OptionVar".
    void setOptionVarName(const char* contextName, const char* optionName);

    unsigned argType = MSyntax::kNoArg;
    const char* shortName = nullptr;
    const char* longName = nullptr;
    MString optionVarName;
    YmContextOptionCallback callback = nullptr;
    MPxContext* context = nullptr;
};

/// An action: its flag takes no argument and only runs the callback.
class YmContextOptionNoArg : public YmContextOption {
public:
    YmContextOptionNoArg() { argType = MSyntax::kNoArg; }
};

namespace YmContextOptionDetail {
// How each value kind goes to and comes from its preference variable, its flag and the query result.
void store(const MString& var, bool value);
void store(const MString& var, std::int64_t value);
void store(const MString& var, std::uint64_t value);
void store(const MString& var, double value);
void store(const MString& var, const MString& value);
void store(const MString& var, const MDistance& value);
void store(const MString& var, const MAngle& value);
void store(const MString& var, const MTime& value);
bool load(const MString& var, bool& value);
bool load(const MString& var, std::int64_t& value);
bool load(const MString& var, std::uint64_t& value);
bool load(const MString& var, double& value);
bool load(const MString& var, MString& value);
bool load(const MString& var, MDistance& value);
bool load(const MString& var, MAngle& value);
bool load(const MString& var, MTime& value);
bool argument(const MArgParser& parser, const char* flag, bool& value);
bool argument(const MArgParser& parser, const char* flag, std::int64_t& value);
bool argument(const MArgParser& parser, const char* flag, std::uint64_t& value);
bool argument(const MArgParser& parser, const char* flag, double& value);
bool argument(const MArgParser& parser, const char* flag, MString& value);
bool argument(const MArgParser& parser, const char* flag, MDistance& value);
bool argument(const MArgParser& parser, const char* flag, MAngle& value);
bool argument(const MArgParser& parser, const char* flag, MTime& value);
void result(MPxContextCommand& command, bool value);
void result(MPxContextCommand& command, std::int64_t value);
void result(MPxContextCommand& command, std::uint64_t value);
void result(MPxContextCommand& command, double value);
void result(MPxContextCommand& command, const MString& value);
void result(MPxContextCommand& command, const MDistance& value);
void result(MPxContextCommand& command, const MAngle& value);
void result(MPxContextCommand& command, const MTime& value);
// A number that is not finite, or that no single-precision float holds (the tools size brushes and move
// vertices in single precision), would write NaN or infinity into strands: the tools take none of them.
bool unusable(double value, double& shown);
bool unusable(const MDistance& value, double& shown);
bool unusable(const MAngle& value, double& shown);
bool unusable(const MTime& value, double& shown);
template <class T>
bool unusable(const T&, double&) {
    return false;
}
// Says that the preference variable of an option holds such a number and that the option takes its default.
void reportUnusablePreference(const MString& var, const char* flag, double shown);
}  // namespace YmContextOptionDetail

/// An option holding a value and a default of one kind.
template <class T, MSyntax::MArgType Arg>
class YmContextOptionValue : public YmContextOption {
public:
    using ValueType = T;
    explicit YmContextOptionValue(const T& defaultValue = T()) : m_value(defaultValue), m_default(defaultValue) {
        argType = Arg;
    }
    void reset() override { m_value = m_default; }
    /// Stores the value, writes the preference variable at once, and calls back when asked to.
    void setValue(const T& value, bool notifyContext) {
        m_value = value;
        writePreference();
        if (notifyContext) notify();
    }
    T getValue() const { return m_value; }
    const T& defaultValue() const { return m_default; }

    bool readFlag(const MArgParser& parser) override {
        T value;
        if (!YmContextOptionDetail::argument(parser, longName, value)) return false;
        m_value = value;
        writePreference();
        return true;
    }
    bool refusesFlag(const MArgParser& parser, double& shown) const override {
        T value;
        return YmContextOptionDetail::argument(parser, longName, value) &&
               YmContextOptionDetail::unusable(value, shown);
    }
    void setResult(MPxContextCommand& command) const override { YmContextOptionDetail::result(command, m_value); }
    void writePreference() const override { YmContextOptionDetail::store(optionVarName, m_value); }
    bool readPreference() override {
        T value;
        if (!YmContextOptionDetail::load(optionVarName, value)) return false;
        double shown = 0.0;
        if (YmContextOptionDetail::unusable(value, shown)) {
            YmContextOptionDetail::reportUnusablePreference(optionVarName, longName, shown);
            return false;
        }
        m_value = value;
        writePreference();
        return true;
    }
    bool holdsValue() const override { return true; }

private:
    T m_value;
    T m_default;
};

using YmContextOptionBoolean = YmContextOptionValue<bool, MSyntax::kBoolean>;
using YmContextOptionLong = YmContextOptionValue<std::int64_t, MSyntax::kLong>;
using YmContextOptionDouble = YmContextOptionValue<double, MSyntax::kDouble>;
using YmContextOptionString = YmContextOptionValue<MString, MSyntax::kString>;
using YmContextOptionUnsigned = YmContextOptionValue<std::uint64_t, MSyntax::kUnsigned>;
using YmContextOptionDistance = YmContextOptionValue<MDistance, MSyntax::kDistance>;
using YmContextOptionAngle = YmContextOptionValue<MAngle, MSyntax::kAngle>;
using YmContextOptionTime = YmContextOptionValue<MTime, MSyntax::kTime>;

/// A selection list: in the family for completeness; it keeps, edits and saves nothing.
class YmContextOptionSelItem : public YmContextOption {
public:
    YmContextOptionSelItem() { argType = MSyntax::kSelectionItem; }
    void reset() override { m_value = m_default; }
    void setValue(const MSelectionList& value, bool notifyContext) {
        m_value = value;
        if (notifyContext) notify();
    }
    MSelectionList getValue() const { return m_value; }

private:
    MSelectionList m_value;
    MSelectionList m_default;
};

/// The ordered options of one context. It owns none of them: they are bases of the same Options object.
class YmContextOptionsManager {
public:
    YmContextOptionsManager() = default;
    YmContextOptionsManager(const YmContextOptionsManager&) = delete;
    YmContextOptionsManager& operator=(const YmContextOptionsManager&) = delete;

    /// Appends the option; its index is the list length before.
    std::size_t registerOption(YmContextOption* option);
    /// Binds the context to the manager and to every option registered so far.
    void init(MPxContext* context);
    /// One flag per option in list order; a flag the host refuses is reported and left out. Always success.
    MStatus appendSyntax(MSyntax& syntax);
    /// Every option whose flag is set, in list order (not command-line order), each with its callback.
    MStatus doEditFlags(MArgParser& parser);
    /// The result is that of the last option in list order whose flag is set.
    MStatus doQueryFlags(MArgParser& parser, MPxContextCommand& command);
    void saveToPreferences();
    /// Options whose variable exists take its value (written back in canonical form) and call back; the
    /// others take their default and stay silent.
    void loadFromPreferences();
    void resetOptions();

    MPxContext* context() const { return m_context; }
    const std::vector<YmContextOption*>& options() const { return m_options; }

private:
    MPxContext* m_context = nullptr;
    std::vector<YmContextOption*> m_options;
};

// Declaring a tool's options. Inside the tool's "<Context>_NS" namespace, which defines the constant
// `YmContextName`, each macro makes one class Option_<name> with get<name>() and set<name>(value, notify);
// the Options class then derives from YmContextOptionsManager and from every option class in flag order,
// and registers them in that order (YM_CONTEXT_REGISTER).
#define YM_CONTEXT_OPTION(Kind, name, shortFlag, longFlag, defaultValue, cb)                  \
    class Option_##name : public YmContextOption##Kind {                                     \
    public:                                                                                   \
        Option_##name() : YmContextOption##Kind(defaultValue) {                               \
            shortName = shortFlag;                                                            \
            longName = longFlag;                                                              \
            setOptionVarName(YmContextName, #name);                                           \
            callback = cb;                                                                    \
        }                                                                                     \
        ValueType get##name() const { return getValue(); }                                    \
        void set##name(const ValueType& value, bool notifyContext) { setValue(value, notifyContext); } \
    };

#define YM_CONTEXT_STRING_OPTION(name, shortFlag, longFlag, defaultText, cb)                 \
    class Option_##name : public YmContextOptionString {                                     \
    public:                                                                                   \
        static constexpr const char* name##Default = defaultText;                             \
        Option_##name() : YmContextOptionString(MString(name##Default)) {                     \
            shortName = shortFlag;                                                            \
            longName = longFlag;                                                              \
            setOptionVarName(YmContextName, #name);                                           \
            callback = cb;                                                                    \
        }                                                                                     \
        MString get##name() const { return getValue(); }                                      \
        void set##name(const MString& value, bool notifyContext) { setValue(value, notifyContext); } \
    };

#define YM_CONTEXT_ACTION(name, shortFlag, longFlag, cb) \
    class Option_##name : public YmContextOptionNoArg {  \
    public:                                              \
        Option_##name() {                                \
            shortName = shortFlag;                       \
            longName = longFlag;                         \
            setOptionVarName(YmContextName, #name);      \
            callback = cb;                               \
        }                                                \
    };

#define YM_CONTEXT_REGISTER(name) registerOption(static_cast<Option_##name*>(this));
