#include "pxr/usd/sdf/path.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"

#include <algorithm>
#include <ostream>

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(SdfPathTokens, SDF_PATH_TOKENS);

namespace {
enum class Kind { Root, Reflexive, Prim, Variant, Property, Target, RelAttr, Mapper, MapperArg, Expression };
}

// One element of a path and a link to the path it extends. Nodes are immutable and shared.
struct Sdf_PathNode {
    std::shared_ptr<const Sdf_PathNode> parent;
    Kind kind = Kind::Root;
    TfToken name;         // prim, property, relational attribute or mapper argument name; variant set
    std::string variant;  // variant selection
    SdfPath target;       // target and mapper elements
    size_t count = 0;     // elements, not counting the root or "."
    bool absolute = false;
    TfToken text;
};

struct Sdf_PathAccess {
    using Node = Sdf_PathNode;
    using NodePtr = std::shared_ptr<const Node>;
    static const NodePtr &Of(const SdfPath &p) { return p._node; }
    static SdfPath Make(NodePtr n) { return SdfPath(std::move(n)); }
};

namespace {

using Access = Sdf_PathAccess;
using NodePtr = Access::NodePtr;

const TfToken &DotDot() {
    static const TfToken *t = new TfToken("..");
    return *t;
}

std::string ElementText(const Sdf_PathNode &n) {
    switch (n.kind) {
    case Kind::Root: return "/";
    case Kind::Reflexive: return ".";
    case Kind::Prim: return n.name.GetString();
    case Kind::Variant: return "{" + n.name.GetString() + "=" + n.variant + "}";
    case Kind::Property:
    case Kind::RelAttr:
    case Kind::MapperArg: return "." + n.name.GetString();
    case Kind::Target: return "[" + n.target.GetString() + "]";
    case Kind::Mapper: return ".mapper[" + n.target.GetString() + "]";
    case Kind::Expression: return ".expression";
    }
    return std::string();
}

NodePtr MakeNode(const NodePtr &parent, Kind kind, const TfToken &name, const std::string &variant = std::string(),
                 const SdfPath &target = SdfPath()) {
    auto n = std::make_shared<Sdf_PathNode>();
    n->parent = parent;
    n->kind = kind;
    n->name = name;
    n->variant = variant;
    n->target = target;
    n->absolute = parent ? parent->absolute : kind == Kind::Root;
    n->count = parent ? parent->count + 1 : 0;
    std::string text;
    if (!parent) {
        text = ElementText(*n);
    } else if (parent->kind == Kind::Reflexive) {
        text = ElementText(*n);
    } else if (kind == Kind::Prim && parent->kind == Kind::Prim) {
        text = parent->text.GetString() + "/" + n->name.GetString();
    } else {
        text = parent->text.GetString() + ElementText(*n);
    }
    n->text = TfToken(text);
    return n;
}

const NodePtr &RootNode() {
    static const NodePtr *n = new NodePtr(MakeNode(nullptr, Kind::Root, TfToken()));
    return *n;
}
const NodePtr &ReflexiveNode() {
    static const NodePtr *n = new NodePtr(MakeNode(nullptr, Kind::Reflexive, TfToken()));
    return *n;
}

bool IsPrimLike(Kind k) { return k == Kind::Prim || k == Kind::Variant; }
bool IsPropertyKind(Kind k) { return k == Kind::Property || k == Kind::RelAttr; }

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsVariantChar(char c) { return IsIdentChar(c) || c == '|' || c == '-'; }

// Appends one element after checking that it may follow the path; answers the reason otherwise.
std::string CheckAppend(const NodePtr &base, Kind kind, const std::string &name) {
    if (!base)
        return "cannot append to the empty path";
    const Kind b = base->kind;
    switch (kind) {
    case Kind::Prim:
        if (name == "..") {
            if (b == Kind::Reflexive || (b == Kind::Prim && base->name == DotDot()))
                return std::string();
            return "'..' may only lead a relative path";
        }
        if (!TfIsValidIdentifier(name))
            return "'" + name + "' is not a valid prim name";
        if (b == Kind::Root || b == Kind::Reflexive || IsPrimLike(b))
            return std::string();
        return "a prim cannot follow '" + base->text.GetString() + "'";
    case Kind::Variant:
        if (b == Kind::Prim && base->name != DotDot())
            return std::string();
        if (b == Kind::Variant)
            return std::string();
        return "a variant selection must follow a prim";
    case Kind::Property:
        if (!SdfPath::IsValidNamespacedIdentifier(name))
            return "'" + name + "' is not a valid property name";
        if ((IsPrimLike(b) && !(b == Kind::Prim && base->name == DotDot())) || b == Kind::Reflexive)
            return std::string();
        return "a property cannot follow '" + base->text.GetString() + "'";
    case Kind::Target:
    case Kind::Mapper:
    case Kind::Expression:
        return IsPropertyKind(b) ? std::string() : "this element must follow a property";
    case Kind::RelAttr:
        if (!SdfPath::IsValidNamespacedIdentifier(name))
            return "'" + name + "' is not a valid attribute name";
        return b == Kind::Target ? std::string() : "a relational attribute must follow a target";
    case Kind::MapperArg:
        if (!TfIsValidIdentifier(name))
            return "'" + name + "' is not a valid mapper argument name";
        return b == Kind::Mapper ? std::string() : "a mapper argument must follow a mapper";
    default:
        return "unexpected element";
    }
}

// Recursive-descent parser for path text. Nesting of target paths is bounded so that hostile
// text cannot exhaust the stack.
class Parser {
public:
    explicit Parser(const std::string &s) : _s(s) {}

    NodePtr Parse(std::string *err, int depth = 0) {
        if (depth > kMaxDepth)
            return Fail(err, "target paths nest too deeply");
        if (AtEnd())
            return Fail(err, "expected a path");
        NodePtr node;
        if (_pos < _s.size() && _s[_pos] == '/') {
            node = RootNode();
            ++_pos;
            if (AtEnd())
                return node;
            if (!ParsePrims(node, err, true))
                return nullptr;
        } else {
            node = ReflexiveNode();
            if (Peek(".") && !Peek("..") && (_pos + 1 == _s.size() || _s[_pos + 1] == ']')) {
                ++_pos;
                return node;
            }
            while (Peek("..")) {
                _pos += 2;
                node = MakeNode(node, Kind::Prim, DotDot());
                if (AtEnd())
                    return node;
                if (_s[_pos] == '/') {
                    ++_pos;
                    if (AtEnd())
                        return Fail(err, "a path cannot end with '/'");
                    continue;
                }
                break;
            }
            if (!AtEnd() && _s[_pos] != '.') {
                if (!ParsePrims(node, err, node->kind == Kind::Reflexive || node->name == DotDot()))
                    return nullptr;
            }
        }
        if (!AtEnd() && _s[_pos] == '.' && !ParseProperty(node, err, depth))
            return nullptr;
        return node;
    }

    bool AtEnd() const { return _pos >= _s.size() || _s[_pos] == ']'; }
    size_t Pos() const { return _pos; }

private:
    static constexpr int kMaxDepth = 64;

    NodePtr Fail(std::string *err, const std::string &why) {
        if (err && err->empty())
            *err = why + " (at character " + std::to_string(_pos + 1) + ")";
        return nullptr;
    }
    bool FailB(std::string *err, const std::string &why) {
        Fail(err, why);
        return false;
    }
    bool Peek(const char *lit) const { return _s.compare(_pos, std::char_traits<char>::length(lit), lit) == 0; }

    std::string Ident(bool allowNamespace) {
        const size_t start = _pos;
        if (_pos < _s.size() && IsIdentStart(_s[_pos])) {
            ++_pos;
            while (_pos < _s.size() && (IsIdentChar(_s[_pos]) || (allowNamespace && _s[_pos] == ':')))
                ++_pos;
        }
        return _s.substr(start, _pos - start);
    }

    bool Append(NodePtr &node, Kind kind, const std::string &name, std::string *err, const std::string &variant = "",
                const SdfPath &target = SdfPath()) {
        const std::string why = CheckAppend(node, kind, name);
        if (!why.empty())
            return FailB(err, why);
        node = MakeNode(node, kind, TfToken(name), variant, target);
        return true;
    }

    bool ParsePrims(NodePtr &node, std::string *err, bool expectName) {
        for (;;) {
            if (expectName) {
                const std::string name = Ident(false);
                if (name.empty())
                    return FailB(err, "expected a prim name");
                if (!Append(node, Kind::Prim, name, err))
                    return false;
            }
            while (!AtEnd() && _s[_pos] == '{') {
                ++_pos;
                const size_t setStart = _pos;
                if (_pos < _s.size() && IsIdentStart(_s[_pos]))
                    while (_pos < _s.size() && IsVariantChar(_s[_pos]))
                        ++_pos;
                const std::string set = _s.substr(setStart, _pos - setStart);
                if (set.empty() || _pos >= _s.size() || _s[_pos] != '=')
                    return FailB(err, "expected a variant set name and '='");
                ++_pos;
                const size_t selStart = _pos;
                while (_pos < _s.size() && (IsVariantChar(_s[_pos]) || _s[_pos] == '.'))
                    ++_pos;
                const std::string sel = _s.substr(selStart, _pos - selStart);
                if (_pos >= _s.size() || _s[_pos] != '}')
                    return FailB(err, "expected '}' after a variant selection");
                ++_pos;
                if (!Append(node, Kind::Variant, set, err, sel))
                    return false;
            }
            if (AtEnd() || _s[_pos] == '.')
                return true;
            if (_s[_pos] == '/') {
                if (node->kind == Kind::Variant)
                    return FailB(err, "a prim after a variant selection follows without '/'");
                ++_pos;
                expectName = true;
                if (AtEnd())
                    return FailB(err, "a path cannot end with '/'");
                continue;
            }
            if (node->kind == Kind::Variant && IsIdentStart(_s[_pos])) {
                expectName = true;
                continue;
            }
            return FailB(err, std::string("unexpected character '") + _s[_pos] + "'");
        }
    }

    bool ParseTarget(SdfPath *out, std::string *err, int depth) {
        // At '['.
        ++_pos;
        std::string inner;
        NodePtr t = Parse(&inner, depth + 1);
        if (!t)
            return FailB(err, inner.empty() ? "bad target path" : inner);
        if (_pos >= _s.size() || _s[_pos] != ']')
            return FailB(err, "expected ']' after a target path");
        ++_pos;
        *out = Access::Make(t);
        return true;
    }

    bool ParseProperty(NodePtr &node, std::string *err, int depth) {
        ++_pos;  // '.'
        const std::string name = Ident(true);
        if (name.empty())
            return FailB(err, "expected a property name after '.'");
        if (!Append(node, Kind::Property, name, err))
            return false;
        while (!AtEnd()) {
            if (_s[_pos] == '[') {
                SdfPath target;
                if (!ParseTarget(&target, err, depth) || !Append(node, Kind::Target, "", err, "", target))
                    return false;
                if (!AtEnd() && _s[_pos] == '.') {
                    ++_pos;
                    const std::string attr = Ident(true);
                    if (!Append(node, Kind::RelAttr, attr, err))
                        return false;
                    continue;
                }
                continue;
            }
            if (Peek(".mapper[")) {
                _pos += 7;
                SdfPath target;
                if (!ParseTarget(&target, err, depth) || !Append(node, Kind::Mapper, "", err, "", target))
                    return false;
                if (!AtEnd() && _s[_pos] == '.') {
                    ++_pos;
                    const std::string arg = Ident(false);
                    if (!Append(node, Kind::MapperArg, arg, err))
                        return false;
                }
                if (!AtEnd())
                    return FailB(err, "nothing may follow a mapper argument");
                return true;
            }
            if (Peek(".expression")) {
                _pos += 11;
                if (!Append(node, Kind::Expression, "", err))
                    return false;
                if (!AtEnd())
                    return FailB(err, "nothing may follow an expression");
                return true;
            }
            return FailB(err, std::string("unexpected character '") + _s[_pos] + "'");
        }
        return true;
    }

    const std::string &_s;
    size_t _pos = 0;
};

NodePtr ParsePath(const std::string &text, std::string *err) {
    Parser p(text);
    NodePtr n = p.Parse(err);
    if (n && p.Pos() != text.size()) {
        if (err && err->empty())
            *err = "unexpected ']' (at character " + std::to_string(p.Pos() + 1) + ")";
        return nullptr;
    }
    return n;
}

std::vector<const Sdf_PathNode *> Chain(const NodePtr &n) {
    std::vector<const Sdf_PathNode *> out;
    for (const Sdf_PathNode *p = n.get(); p; p = p->parent.get())
        out.push_back(p);
    std::reverse(out.begin(), out.end());
    return out;
}

bool SameElement(const Sdf_PathNode &a, const Sdf_PathNode &b) {
    return a.kind == b.kind && a.name == b.name && a.variant == b.variant && a.target == b.target;
}

// Re-appends element e (with its target replaced by target) to base.
NodePtr AppendLike(const NodePtr &base, const Sdf_PathNode &e, const SdfPath &target) {
    if (!CheckAppend(base, e.kind, e.name.GetString()).empty())
        return nullptr;
    return MakeNode(base, e.kind, e.name, e.variant, target);
}

SdfPath AppendChecked(const SdfPath &base, Kind kind, const std::string &name, const std::string &variant,
                      const SdfPath &target, const char *what) {
    const NodePtr &b = Access::Of(base);
    const std::string why = CheckAppend(b, kind, name);
    if (!why.empty()) {
        TF_CODING_ERROR("Cannot append %s '%s' to path <%s>: %s", what, name.c_str(), base.GetText(), why.c_str());
        return SdfPath();
    }
    if ((kind == Kind::Target || kind == Kind::Mapper) && target.IsEmpty()) {
        TF_CODING_ERROR("Cannot append an empty target to path <%s>", base.GetText());
        return SdfPath();
    }
    return Access::Make(MakeNode(b, kind, TfToken(name), variant, target));
}

}  // namespace

SdfPath::SdfPath(const std::string &path) {
    if (path.empty())
        return;
    std::string err;
    NodePtr n = ParsePath(path, &err);
    if (!n) {
        TF_WARN("Ill-formed SdfPath <%s>: %s", path.c_str(), err.c_str());
        return;
    }
    _node = std::move(n);
}

const SdfPath &SdfPath::EmptyPath() {
    static const SdfPath *p = new SdfPath;
    return *p;
}
const SdfPath &SdfPath::AbsoluteRootPath() {
    static const SdfPath *p = new SdfPath(RootNode());
    return *p;
}
const SdfPath &SdfPath::ReflexiveRelativePath() {
    static const SdfPath *p = new SdfPath(ReflexiveNode());
    return *p;
}

size_t SdfPath::GetPathElementCount() const { return _node ? _node->count : 0; }
bool SdfPath::IsAbsolutePath() const { return _node && _node->absolute; }
bool SdfPath::IsAbsoluteRootPath() const { return _node && _node->kind == Kind::Root; }
bool SdfPath::IsPrimPath() const {
    return _node && ((_node->kind == Kind::Prim) || _node->kind == Kind::Reflexive);
}
bool SdfPath::IsAbsoluteRootOrPrimPath() const { return IsAbsoluteRootPath() || IsPrimPath(); }
bool SdfPath::IsRootPrimPath() const {
    return _node && _node->kind == Kind::Prim && _node->absolute && _node->count == 1;
}
bool SdfPath::IsPropertyPath() const { return _node && IsPropertyKind(_node->kind); }
bool SdfPath::IsPrimPropertyPath() const { return _node && _node->kind == Kind::Property; }
bool SdfPath::IsNamespacedPropertyPath() const {
    return IsPropertyPath() && _node->name.GetString().find(':') != std::string::npos;
}
bool SdfPath::IsPrimVariantSelectionPath() const { return _node && _node->kind == Kind::Variant; }
bool SdfPath::IsPrimOrPrimVariantSelectionPath() const { return IsPrimPath() || IsPrimVariantSelectionPath(); }
bool SdfPath::ContainsPrimVariantSelection() const {
    for (const Sdf_PathNode *n = _node.get(); n; n = n->parent.get())
        if (n->kind == Kind::Variant)
            return true;
    return false;
}
bool SdfPath::ContainsPropertyElements() const {
    for (const Sdf_PathNode *n = _node.get(); n; n = n->parent.get())
        if (n->kind != Kind::Prim && n->kind != Kind::Variant && n->kind != Kind::Root && n->kind != Kind::Reflexive)
            return true;
    return false;
}
bool SdfPath::ContainsTargetPath() const {
    for (const Sdf_PathNode *n = _node.get(); n; n = n->parent.get())
        if (n->kind == Kind::Target || n->kind == Kind::Mapper)
            return true;
    return false;
}
bool SdfPath::IsRelationalAttributePath() const { return _node && _node->kind == Kind::RelAttr; }
bool SdfPath::IsTargetPath() const { return _node && _node->kind == Kind::Target; }
bool SdfPath::IsMapperPath() const { return _node && _node->kind == Kind::Mapper; }
bool SdfPath::IsMapperArgPath() const { return _node && _node->kind == Kind::MapperArg; }
bool SdfPath::IsExpressionPath() const { return _node && _node->kind == Kind::Expression; }

TfToken SdfPath::GetAsToken() const { return GetToken(); }
TfToken const &SdfPath::GetToken() const {
    static const TfToken *empty = new TfToken;
    return _node ? _node->text : *empty;
}
std::string SdfPath::GetAsString() const { return GetString(); }
const std::string &SdfPath::GetString() const { return GetToken().GetString(); }
const char *SdfPath::GetText() const { return GetToken().GetText(); }

SdfPathVector SdfPath::GetPrefixes() const {
    SdfPathVector out;
    for (NodePtr n = _node; n && n->count > 0; n = n->parent)
        out.push_back(SdfPath(n));
    std::reverse(out.begin(), out.end());
    return out;
}

const std::string &SdfPath::GetName() const { return GetNameToken().GetString(); }

const TfToken &SdfPath::GetNameToken() const {
    static const TfToken *empty = new TfToken, *dot = new TfToken(".");
    if (!_node)
        return *empty;
    switch (_node->kind) {
    case Kind::Prim:
    case Kind::Property:
    case Kind::RelAttr:
    case Kind::MapperArg: return _node->name;
    case Kind::Reflexive: return *dot;
    default: return *empty;
    }
}

std::string SdfPath::GetElementString() const {
    if (!_node || _node->kind == Kind::Root || _node->kind == Kind::Reflexive)
        return std::string();
    return ElementText(*_node);
}
TfToken SdfPath::GetElementToken() const { return TfToken(GetElementString()); }

SdfPath SdfPath::ReplaceName(TfToken const &newName) const {
    if (IsPrimPath() && _node->kind == Kind::Prim)
        return GetParentPath().AppendChild(newName);
    if (IsPrimPropertyPath())
        return GetParentPath().AppendProperty(newName);
    if (IsRelationalAttributePath())
        return GetParentPath().AppendRelationalAttribute(newName);
    TF_CODING_ERROR("%s is not a prim, property, or relational attribute path", GetText());
    return SdfPath();
}

const SdfPath &SdfPath::GetTargetPath() const {
    for (const Sdf_PathNode *n = _node.get(); n; n = n->parent.get()) {
        if (n->kind == Kind::Target || n->kind == Kind::Mapper)
            return n->target;
        if (n->kind == Kind::Prim || n->kind == Kind::Property)
            break;
    }
    return EmptyPath();
}

void SdfPath::GetAllTargetPathsRecursively(SdfPathVector *result) const {
    if (!result)
        return;
    for (const Sdf_PathNode *n = _node.get(); n; n = n->parent.get())
        if (n->kind == Kind::Target || n->kind == Kind::Mapper) {
            result->push_back(n->target);
            n->target.GetAllTargetPathsRecursively(result);
        }
}

std::pair<std::string, std::string> SdfPath::GetVariantSelection() const {
    if (IsPrimVariantSelectionPath())
        return {_node->name.GetString(), _node->variant};
    return {};
}

bool SdfPath::HasPrefix(const SdfPath &prefix) const {
    if (!_node || !prefix._node || _node->absolute != prefix._node->absolute || prefix._node->count > _node->count)
        return false;
    const Sdf_PathNode *n = _node.get();
    while (n->count > prefix._node->count)
        n = n->parent.get();
    return n->text == prefix._node->text;
}

SdfPath SdfPath::GetParentPath() const {
    if (!_node || _node->kind == Kind::Root)
        return SdfPath();
    if (_node->kind == Kind::Reflexive)
        return SdfPath(MakeNode(ReflexiveNode(), Kind::Prim, DotDot()));
    if (_node->kind == Kind::Prim && _node->name == DotDot())
        return SdfPath(MakeNode(_node, Kind::Prim, DotDot()));
    return SdfPath(_node->parent);
}

SdfPath SdfPath::GetPrimPath() const {
    NodePtr n = _node;
    while (n && n->kind != Kind::Prim && n->kind != Kind::Root && n->kind != Kind::Reflexive)
        n = n->parent;
    if (n && n->kind != Kind::Prim)
        return n->kind == Kind::Reflexive ? SdfPath(n) : SdfPath();
    return SdfPath(n);
}

SdfPath SdfPath::GetPrimOrPrimVariantSelectionPath() const {
    NodePtr n = _node;
    while (n && !IsPrimLike(n->kind) && n->kind != Kind::Root && n->kind != Kind::Reflexive)
        n = n->parent;
    if (n && n->kind == Kind::Root)
        return SdfPath();
    return SdfPath(n);
}

SdfPath SdfPath::GetAbsoluteRootOrPrimPath() const {
    return IsAbsoluteRootPath() ? *this : GetPrimPath();
}

SdfPath SdfPath::StripAllVariantSelections() const {
    if (!ContainsPrimVariantSelection())
        return *this;
    const auto chain = Chain(_node);
    NodePtr out = chain.front()->kind == Kind::Root ? RootNode() : ReflexiveNode();
    for (size_t i = 1; i < chain.size(); ++i) {
        const Sdf_PathNode &e = *chain[i];
        if (e.kind == Kind::Variant)
            continue;
        out = MakeNode(out, e.kind, e.name, e.variant, e.target.StripAllVariantSelections());
    }
    return SdfPath(out);
}

SdfPath SdfPath::AppendPath(const SdfPath &newSuffix) const {
    if (!_node || !newSuffix._node)
        return SdfPath();
    if (newSuffix.IsAbsolutePath()) {
        TF_CODING_ERROR("Cannot append absolute path <%s> to <%s>", newSuffix.GetText(), GetText());
        return SdfPath();
    }
    NodePtr out = _node;
    const auto chain = Chain(newSuffix._node);
    for (size_t i = 1; i < chain.size(); ++i) {
        const Sdf_PathNode &e = *chain[i];
        if (e.kind == Kind::Prim && e.name == DotDot() && out->kind == Kind::Prim && out->name != DotDot()) {
            out = out->parent;
            continue;
        }
        NodePtr next = AppendLike(out, e, e.target);
        if (!next) {
            TF_CODING_ERROR("Cannot append <%s> to <%s>", newSuffix.GetText(), GetText());
            return SdfPath();
        }
        out = next;
    }
    return SdfPath(out);
}

SdfPath SdfPath::AppendChild(TfToken const &childName) const {
    return AppendChecked(*this, Kind::Prim, childName.GetString(), "", SdfPath(), "child");
}
SdfPath SdfPath::AppendProperty(TfToken const &propName) const {
    return AppendChecked(*this, Kind::Property, propName.GetString(), "", SdfPath(), "property");
}
SdfPath SdfPath::AppendVariantSelection(const std::string &variantSet, const std::string &variant) const {
    return AppendChecked(*this, Kind::Variant, variantSet, variant, SdfPath(), "variant selection");
}
SdfPath SdfPath::AppendTarget(const SdfPath &targetPath) const {
    return AppendChecked(*this, Kind::Target, "", "", targetPath, "target");
}
SdfPath SdfPath::AppendRelationalAttribute(TfToken const &attrName) const {
    return AppendChecked(*this, Kind::RelAttr, attrName.GetString(), "", SdfPath(), "relational attribute");
}
SdfPath SdfPath::AppendMapper(const SdfPath &targetPath) const {
    return AppendChecked(*this, Kind::Mapper, "", "", targetPath, "mapper");
}
SdfPath SdfPath::AppendMapperArg(TfToken const &argName) const {
    return AppendChecked(*this, Kind::MapperArg, argName.GetString(), "", SdfPath(), "mapper argument");
}
SdfPath SdfPath::AppendExpression() const {
    return AppendChecked(*this, Kind::Expression, "", "", SdfPath(), "expression");
}

SdfPath SdfPath::AppendElementString(const std::string &element) const {
    if (!_node || element.empty())
        return SdfPath();
    // The element is parsed as the tail of this path's text.
    const std::string base = _node->kind == Kind::Reflexive ? std::string() : GetString();
    std::string joined;
    if (element[0] == '.' || element[0] == '[' || element[0] == '{' || base.empty() || base == "/")
        joined = base + element;
    else
        joined = base + (_node->kind == Kind::Variant ? "" : "/") + element;
    std::string err;
    NodePtr n = ParsePath(joined, &err);
    if (!n || n->count != _node->count + 1) {
        TF_CODING_ERROR("Cannot append element '%s' to <%s>", element.c_str(), GetText());
        return SdfPath();
    }
    return SdfPath(n);
}
SdfPath SdfPath::AppendElementToken(const TfToken &elementTok) const { return AppendElementString(elementTok.GetString()); }

SdfPath SdfPath::ReplacePrefix(const SdfPath &oldPrefix, const SdfPath &newPrefix, bool fixTargetPaths) const {
    if (!_node || oldPrefix == newPrefix)
        return *this;
    const bool direct = HasPrefix(oldPrefix);
    if (!direct && !(fixTargetPaths && ContainsTargetPath()))
        return *this;
    const auto chain = Chain(_node);
    NodePtr out;
    size_t first = 1;
    if (direct) {
        if (newPrefix.IsEmpty())
            return SdfPath();
        out = newPrefix._node;
        first = oldPrefix._node->count + 1;
    } else {
        out = chain.front()->kind == Kind::Root ? RootNode() : ReflexiveNode();
    }
    for (size_t i = first; i < chain.size(); ++i) {
        const Sdf_PathNode &e = *chain[i];
        const SdfPath target = (fixTargetPaths && !e.target.IsEmpty())
                                   ? e.target.ReplacePrefix(oldPrefix, newPrefix, true)
                                   : e.target;
        NodePtr next = AppendLike(out, e, target);
        if (!next)
            return SdfPath();
        out = next;
    }
    return SdfPath(out);
}

SdfPath SdfPath::GetCommonPrefix(const SdfPath &path) const {
    if (!_node || !path._node || _node->absolute != path._node->absolute)
        return SdfPath();
    const auto a = Chain(_node), b = Chain(path._node);
    size_t i = 1;
    while (i < a.size() && i < b.size() && SameElement(*a[i], *b[i]))
        ++i;
    const Sdf_PathNode *last = a[i - 1];
    NodePtr n = _node;
    while (n.get() != last)
        n = n->parent;
    return SdfPath(n);
}

std::pair<SdfPath, SdfPath> SdfPath::RemoveCommonSuffix(const SdfPath &otherPath, bool stopAtRootPrim) const {
    if (!_node || !otherPath._node)
        return {SdfPath(), SdfPath()};
    NodePtr a = _node, b = otherPath._node;
    while (a->count > 0 && b->count > 0 && SameElement(*a, *b)) {
        if (stopAtRootPrim && (a->count == 1 || b->count == 1))
            break;
        a = a->parent;
        b = b->parent;
    }
    return {SdfPath(a), SdfPath(b)};
}

SdfPath SdfPath::MakeAbsolutePath(const SdfPath &anchor) const {
    if (!_node)
        return SdfPath();
    if (!anchor.IsAbsolutePath() || !anchor.IsAbsoluteRootOrPrimPath()) {
        TF_CODING_ERROR("Anchor <%s> must be an absolute prim path", anchor.GetText());
        return SdfPath();
    }
    if (IsAbsolutePath())
        return *this;
    NodePtr out = anchor._node;
    const auto chain = Chain(_node);
    for (size_t i = 1; i < chain.size(); ++i) {
        const Sdf_PathNode &e = *chain[i];
        if (e.kind == Kind::Prim && e.name == DotDot()) {
            if (out->kind == Kind::Root) {
                TF_CODING_ERROR("<%s> climbs above the root of <%s>", GetText(), anchor.GetText());
                return SdfPath();
            }
            out = out->parent;
            continue;
        }
        const SdfPath target = e.target.IsEmpty() ? e.target : e.target.MakeAbsolutePath(anchor);
        NodePtr next = AppendLike(out, e, target);
        if (!next)
            return SdfPath();
        out = next;
    }
    return SdfPath(out);
}

SdfPath SdfPath::MakeRelativePath(const SdfPath &anchor) const {
    if (!_node)
        return SdfPath();
    if (!anchor.IsAbsolutePath() || !anchor.IsAbsoluteRootOrPrimPath()) {
        TF_CODING_ERROR("Anchor <%s> must be an absolute prim path", anchor.GetText());
        return SdfPath();
    }
    if (!IsAbsolutePath())
        return *this;
    const SdfPath common = GetCommonPrefix(anchor);
    NodePtr out = ReflexiveNode();
    for (size_t i = common.GetPathElementCount(); i < anchor.GetPathElementCount(); ++i)
        out = MakeNode(out, Kind::Prim, DotDot());
    const auto chain = Chain(_node);
    for (size_t i = common.GetPathElementCount() + 1; i < chain.size(); ++i) {
        NodePtr next = AppendLike(out, *chain[i], chain[i]->target);
        if (!next)
            return SdfPath();
        out = next;
    }
    return SdfPath(out);
}

bool SdfPath::IsValidIdentifier(const std::string &name) { return TfIsValidIdentifier(name); }

bool SdfPath::IsValidNamespacedIdentifier(const std::string &name) {
    if (name.empty())
        return false;
    for (const std::string &piece : TfStringSplit(name, ":"))
        if (!TfIsValidIdentifier(piece))
            return false;
    return true;
}

std::vector<std::string> SdfPath::TokenizeIdentifier(const std::string &name) {
    if (!IsValidNamespacedIdentifier(name))
        return {};
    return TfStringSplit(name, ":");
}

std::string SdfPath::JoinIdentifier(const std::vector<std::string> &names) {
    std::vector<std::string> nonEmpty;
    for (const std::string &n : names)
        if (!n.empty())
            nonEmpty.push_back(n);
    return TfStringJoin(nonEmpty, ":");
}

std::string SdfPath::JoinIdentifier(const TfTokenVector &names) {
    std::vector<std::string> strings;
    for (const TfToken &t : names)
        strings.push_back(t.GetString());
    return JoinIdentifier(strings);
}

std::string SdfPath::JoinIdentifier(const TfToken &lhs, const TfToken &rhs) {
    return JoinIdentifier(lhs.GetString(), rhs.GetString());
}

TfTokenVector SdfPath::TokenizeIdentifierAsTokens(const std::string &name) {
    TfTokenVector out;
    for (const std::string &s : TokenizeIdentifier(name))
        out.emplace_back(s);
    return out;
}

std::string SdfPath::JoinIdentifier(const std::string &lhs, const std::string &rhs) {
    return JoinIdentifier(std::vector<std::string>{lhs, rhs});
}

std::string SdfPath::StripNamespace(const std::string &name) {
    const size_t i = name.rfind(':');
    return i == std::string::npos ? name : name.substr(i + 1);
}

std::pair<std::string, bool> SdfPath::StripPrefixNamespace(const std::string &name, const std::string &matchNamespace) {
    if (matchNamespace.empty())
        return {name, false};
    const std::string prefix = TfStringEndsWith(matchNamespace, ":") ? matchNamespace : matchNamespace + ":";
    if (TfStringStartsWith(name, prefix))
        return {name.substr(prefix.size()), true};
    return {name, false};
}

bool SdfPath::IsValidPathString(const std::string &pathString, std::string *errMsg) {
    if (pathString.empty()) {
        if (errMsg)
            *errMsg = "the empty string is not a path";
        return false;
    }
    std::string err;
    const bool ok = ParsePath(pathString, &err) != nullptr;
    if (!ok && errMsg)
        *errMsg = err;
    return ok;
}

namespace {

// Whether element a sorts before element b, by their text as written in a path.
bool ElementLess(const Sdf_PathNode &a, const Sdf_PathNode &b) {
    if (a.kind == Kind::Prim && b.kind == Kind::Prim)
        return a.name.GetString() < b.name.GetString();
    return ElementText(a) < ElementText(b);
}

}  // namespace

bool SdfPath::operator<(const SdfPath &rhs) const {
    if (_node == rhs._node)
        return false;
    if (!_node || !rhs._node)
        return !_node;
    if (_node->absolute != rhs._node->absolute)
        return _node->absolute;
    // A path's text names it and all its ancestors, so two ancestors of one length either have
    // one text or differ first at or above their own element. The first element that differs is
    // found by climbing from the shorter path's length until the parents agree; no element text
    // is built for elements the paths share.
    const Sdf_PathNode *a = _node.get(), *b = rhs._node.get();
    while (a->count > b->count)
        a = a->parent.get();
    while (b->count > a->count)
        b = b->parent.get();
    if (a->text == b->text)
        return _node->count < rhs._node->count;
    while (a->parent != b->parent && a->parent->text != b->parent->text) {
        a = a->parent.get();
        b = b->parent.get();
    }
    return ElementLess(*a, *b);
}

std::ostream &operator<<(std::ostream &out, const SdfPath &path) { return out << path.GetString(); }

PXR_NAMESPACE_CLOSE_SCOPE
