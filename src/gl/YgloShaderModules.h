#pragma once
// GLSL modules whose variants are switched by "#define" lines: the manager writes one line per chosen option
// in front of the module's code and shares one shader per module and option choice among every program
// that asks for it. A cached shader lives as long as somebody holds it; its cache entry goes with it.
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "YgloShader.h"

namespace Yglo {

/// A set of a module's options, bit i standing for option i.
template <class Module>
struct ShaderModuleOptions {
    using Option = typename Module::option_enum_type;
    std::uint64_t bits = 0;

    ShaderModuleOptions& set(Option option, bool on = true) {
        const std::uint64_t bit = std::uint64_t(1) << unsigned(option);
        bits = on ? (bits | bit) : (bits & ~bit);
        return *this;
    }
    bool test(Option option) const { return (bits >> unsigned(option)) & 1u; }
    bool operator<(const ShaderModuleOptions& other) const { return bits < other.bits; }
    bool operator==(const ShaderModuleOptions& other) const { return bits == other.bits; }
};

class ShaderModuleManager {
public:
    template <class Module>
    using Valued = std::tuple<std::pair<typename Module::option_enum_type, unsigned long>>;

    /// The shared shader of `Module` with `options`.
    template <class Module>
    static std::shared_ptr<const Shader> get(ShaderModuleOptions<Module> options) {
        return Cache<Module, ShaderModuleOptions<Module>>::instance().get(options, header(options));
    }
    /// The same with one option that carries a number ("#define NAME number"); a cache of its own.
    template <class Module>
    static std::shared_ptr<const Shader> get(ShaderModuleOptions<Module> options, const Valued<Module>& valued) {
        std::ostringstream text;
        text << header(options) << "#define " << std::get<0>(valued).first << " " << std::get<0>(valued).second
             << "\n";
        const auto key = std::make_pair(options, std::make_pair(std::get<0>(valued).first, std::get<0>(valued).second));
        return Cache<Module, decltype(key)>::instance().get(key, text.str());
    }
    /// The shader of a module without options, shared while somebody holds it.
    template <class Module>
    static std::shared_ptr<const Shader> get() {
        static std::weak_ptr<const Shader> pwShader;
        if (auto live = pwShader.lock()) return live;
        auto shader = std::make_shared<Shader>(Module::shader_type);
        setSource(*shader, std::string(), Module::shader_code);
        pwShader = shader;
        return shader;
    }
    /// The module's version line first, then `header`, then the code with its version line commented out.
    static void setSource(Shader& shader, const std::string& header, const char* code) {
        const std::string text = FixVersionDirective(header + code);
        const char* strings[] = {text.c_str()};
        const int lengths[] = {int(text.size())};
        shader.source(1, strings, lengths);
    }

    /// "#define" lines for the options below the module's option count, in rising order.
    template <class Module>
    static std::string header(ShaderModuleOptions<Module> options) {
        std::ostringstream text;
        for (unsigned i = 0; i < unsigned(Module::option_count); ++i)
            if ((options.bits >> i) & 1u) text << "#define " << typename Module::option_enum_type(i) << "\n";
        return text.str();
    }

    /// Number of live shaders cached for a module and key kind.
    template <class Module, class Key = ShaderModuleOptions<Module>>
    static std::size_t cached() {
        return Cache<Module, Key>::instance().size();
    }
    template <class Module>
    static std::size_t cachedValued() {
        using Key = std::pair<ShaderModuleOptions<Module>, std::pair<typename Module::option_enum_type, unsigned long>>;
        return Cache<Module, Key>::instance().size();
    }

private:
    template <class Module, class Key>
    class Cache {
    public:
        using Map = std::map<Key, const Shader*>;
        struct Cleanup {
            bool m_active = false;
            typename Map::iterator m_entry{};
            Cache* m_cache = nullptr;
        };
        struct Deleter {
            Cleanup cleanup;
            void operator()(const Shader* shader) const {
                if (shader && cleanup.m_active && cleanup.m_cache) cleanup.m_cache->m_map.erase(cleanup.m_entry);
                delete shader;
            }
        };

        static Cache& instance() {
            static Cache cache;
            return cache;
        }
        ~Cache() {
            // A shader that outlives the cache must not touch the freed map.
            for (auto& entry : m_map) {
                std::shared_ptr<const Shader> shader = entry.second->shared_from_this();
                if (Deleter* deleter = std::get_deleter<Deleter>(shader)) deleter->cleanup.m_active = false;
            }
        }
        std::size_t size() const { return m_map.size(); }

        std::shared_ptr<const Shader> get(const Key& key, const std::string& header) {
            auto found = m_map.find(key);
            if (found != m_map.end()) return found->second->shared_from_this();
            Deleter deleter;
            deleter.cleanup.m_active = true;
            deleter.cleanup.m_entry = m_map.end();
            deleter.cleanup.m_cache = this;
            Shader* raw = new Shader(Module::shader_type);
            std::shared_ptr<const Shader> shader(raw, deleter);
            setSource(*raw, header, Module::shader_code);
            auto entry = m_map.emplace(key, raw).first;
            std::get_deleter<Deleter>(shader)->cleanup.m_entry = entry;
            return shader;
        }

    private:
        Cache() = default;
        Map m_map;
    };
};

}  // namespace Yglo
