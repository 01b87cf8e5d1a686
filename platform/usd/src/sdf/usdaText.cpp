// The usda text form of a layer: the writer and a bounded reader for the subset this layer holds
// (layer metadata with sublayers, prims with specifiers, types and metadata, attributes with
// variability, custom flag, defaults, time samples and connection list edits, relationships with
// their target list edits, variant sets with their variants, selections and names). Other
// composition arcs are refused by name rather than skipped.
#include "pxr/usd/sdf/layer.h"
#include "fileIO.h"
#include "pxr/usd/sdf/primSpec.h"
#include "pxr/usd/sdf/attributeSpec.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/usd/sdf/schema.h"
#include "pluginFields.h"
#include "textValue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

// Turns an SdfLayer into usda text and back. On the way out a recursive walk over the layer's
// specs appends to one string, which reaches the caller only when the whole walk has succeeded. On
// the way in a recursive-descent parser moves a single cursor through the text and creates specs
// in a scratch layer, whose content then replaces that of the target. Both directions consult the
// same metadata tables and list-op words, so whatever is added there has to be understood by
// writer and reader alike. The first refusal ends the walk, and its false travels up through the
// callers.
PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Prims deeper than this are refused, so hostile text cannot exhaust the stack.
constexpr int kMaxPrimDepth = 256;

// Metadata fields written in a prim's or the layer's parentheses, with their value types.
struct MetaField {
    // Value fields are formatted and parsed by `type`. The other kinds have their own branch in
    // both WriteMetadata and ReadMetadata and leave `type` empty, so a new kind needs a branch in
    // each: otherwise it would fall through to the plain value code, which has no type to work
    // with.
    enum Kind { Value, TokenListOp, PayloadListOp, Dictionary, AssetList, StringListOp, VariantSelection };
    // The name the layer stores the field under. The reader finds an entry by Word() but reads and
    // sets the field by this key, so text saying `doc` ends up in the documentation field.
    TfToken key;
    SdfValueTypeName type;
    const char *text = nullptr;  // the word in usda text when it differs from the field name
    Kind kind = Value;

    // The one spelling used for both output and lookup, which keeps the two directions in step.
    std::string Word() const { return text ? text : key.GetString(); }
};

// Fields accepted in the parentheses at the top of the file. The vector is allocated once and
// never freed, so it stays usable while other statics are being destroyed. Its order does not
// shape the output, since the writer follows the order in which the layer lists its fields.
const std::vector<MetaField> &LayerMetadata() {
    static const std::vector<MetaField> *m = new std::vector<MetaField>{
        {SdfFieldKeys->DefaultPrim, SdfValueTypeNames->Token},
        {SdfFieldKeys->Documentation, SdfValueTypeNames->String, "doc"},
        {SdfFieldKeys->StartTimeCode, SdfValueTypeNames->Double},
        {SdfFieldKeys->EndTimeCode, SdfValueTypeNames->Double},
        {SdfFieldKeys->TimeCodesPerSecond, SdfValueTypeNames->Double},
        {SdfFieldKeys->FramesPerSecond, SdfValueTypeNames->Double},
        {SdfFieldKeys->SubLayers, SdfValueTypeName(), nullptr, MetaField::AssetList},
        {SdfFieldKeys->CustomLayerData, SdfValueTypeName(), nullptr, MetaField::Dictionary},
    };
    return *m;
}

// Serves variants as well as prims: WriteVariantSets and ReadVariantSet pass the same table for a
// variant's own parentheses.
const std::vector<MetaField> &PrimMetadata() {
    static const std::vector<MetaField> *m = new std::vector<MetaField>{
        {SdfFieldKeys->Kind, SdfValueTypeNames->Token},
        {SdfFieldKeys->Active, SdfValueTypeNames->Bool},
        {SdfFieldKeys->Hidden, SdfValueTypeNames->Bool},
        {SdfFieldKeys->Instanceable, SdfValueTypeNames->Bool},
        {SdfFieldKeys->Documentation, SdfValueTypeNames->String, "doc"},
        {TfToken("apiSchemas"), SdfValueTypeName(), nullptr, MetaField::TokenListOp},
        {SdfFieldKeys->Payload, SdfValueTypeName(), nullptr, MetaField::PayloadListOp},
        {SdfFieldKeys->CustomData, SdfValueTypeName(), nullptr, MetaField::Dictionary},
        {SdfFieldKeys->VariantSelection, SdfValueTypeName(), "variants", MetaField::VariantSelection},
        {SdfFieldKeys->VariantSetNames, SdfValueTypeName(), "variantSets", MetaField::StringListOp},
    };
    return *m;
}

// Shared by attributes and relationships, so an entry added here becomes legal on both.
const std::vector<MetaField> &AttributeMetadata() {
    static const std::vector<MetaField> *m = new std::vector<MetaField>{
        {SdfFieldKeys->Hidden, SdfValueTypeNames->Bool},
        {SdfFieldKeys->Documentation, SdfValueTypeNames->String, "doc"},
        {SdfFieldKeys->DisplayName, SdfValueTypeNames->String},
        {SdfFieldKeys->DisplayGroup, SdfValueTypeNames->String},
        {SdfFieldKeys->AllowedTokens, SdfValueTypeNames->TokenArray},
        {SdfFieldKeys->CustomData, SdfValueTypeName(), nullptr, MetaField::Dictionary},
    };
    return *m;
}

// Matches the usda word, not the field name: `doc` is found, while `documentation` is not and goes
// on to the plug-in lookup in ReadMetadata. The result points into a static table and needs no
// owner.
const MetaField *FindMeta(const std::vector<MetaField> &fields, const std::string &key) {
    for (const MetaField &f : fields)
        if (f.Word() == key)
            return &f;
    return nullptr;
}

// Dictionaries nest at most this deep in text.
constexpr int kMaxDictionaryDepth = 64;

// The list-op statements of usda and the lists they set.
const std::pair<const char *, SdfListOpType> kListOpWords[] = {
    {"delete", SdfListOpTypeDeleted}, {"add", SdfListOpTypeAdded}, {"prepend", SdfListOpTypePrepended},
    {"append", SdfListOpTypeAppended}, {"reorder", SdfListOpTypeOrdered}};

// The list op a statement's first word names ("prepend" ...), or null for other words.
const SdfListOpType *ListOpWord(const std::string &word) {
    // The result points into the static table above. Callers treat null as "no edit word", in
    // which case the statement sets the explicit list.
    for (const auto &w : kListOpWords)
        if (word == w.first)
            return &w.second;
    return nullptr;
}

// A dictionary key stands bare when it is an identifier and is quoted otherwise: `size` stays
// `size`, while `my key` becomes a quoted string. ReadDictionary takes both forms.
std::string KeyText(const std::string &key) {
    return SdfPath::IsValidIdentifier(key) ? key : Sdf_QuoteString(key);
}

// --- writer ---

class Writer {
public:
    // Holds a reference only, so the layer must outlive the writer and should not change while it
    // is being written.
    explicit Writer(const SdfLayer &layer) : _layer(layer) {}

    // Output is gathered in _out and moved to the caller at the very end, so a refusal halfway
    // leaves *out as it was.
    bool Write(std::string *out) {
        _out = "#usda 1.0\n";
        const SdfPath root = SdfPath::AbsoluteRootPath();
        // PrimChildren is listed as handled because the loop below writes the prims, and
        // SubLayerOffsets because the sublayer branch writes each offset next to its asset.
        // Without these entries WriteMetadata would refuse both fields.
        if (!WriteMetadata(root, LayerMetadata(),
                           {SdfChildrenKeys->PrimChildren, SdfFieldKeys->SubLayerOffsets}, 0))
            return false;
        // Follows the child order held by the layer, with a blank line ahead of each root prim.
        for (const TfToken &child : Children(root, SdfChildrenKeys->PrimChildren)) {
            _out += "\n";
            if (!WritePrim(root.AppendChild(child), 0))
                return false;
        }
        *out = std::move(_out);
        return true;
    }

    /// The prim, attribute or relationship spec at path, at depth, as the file would hold it.
    bool WriteSpec(const SdfPath &p, int depth, std::string *out) {
        // Starts from nothing, with no `#usda 1.0` header: the result is a fragment at the given
        // depth, not a file that Reader::Read would accept.
        _out.clear();
        bool ok = false;
        switch (_layer.GetSpecType(p)) {
        case SdfSpecTypePrim:
            // The root is ruled out because WritePrim needs a name to quote.
            ok = !p.IsAbsoluteRootPath() && WritePrim(p, depth);
            break;
        case SdfSpecTypeAttribute:
            ok = WriteAttribute(p, depth);
            break;
        case SdfSpecTypeRelationship:
            ok = WriteRelationship(p, depth);
            break;
        default:
            TF_CODING_ERROR("Cannot write <%s> on its own as usda text", p.GetText());
            return false;
        }
        // As in Write, the caller's string is touched only on success.
        if (ok)
            *out = std::move(_out);
        return ok;
    }

private:
    // A missing field yields an empty vector, so callers can loop over a leaf prim without a
    // check.
    TfTokenVector Children(const SdfPath &p, const TfToken &key) const {
        return _layer.GetFieldAs<TfTokenVector>(p, key);
    }
    static std::string Indent(int depth) { return std::string(size_t(depth) * 4, ' '); }

    // Posts the error and returns false, which lets callers write `return Refuse(...)`. The false
    // then has to be passed up at each level for the partial text to be discarded.
    bool Refuse(const SdfPath &p, const TfToken &field) {
        TF_CODING_ERROR("Cannot write field '%s' of <%s> as usda text", field.GetText(), p.GetText());
        return false;
    }

    // Writes "( key = value ... )" for the listed fields; any other field not in `handled` is
    // refused, so nothing is dropped silently.
    bool WriteMetadata(const SdfPath &p, const std::vector<MetaField> &allowed, const std::vector<TfToken> &handled,
                       int depth) {
        // Collected apart from _out because the parentheses are written only when some field
        // produced text, which is not known until the loop ends.
        std::string block;
        // Driven by the fields the spec really has, not by the table. That is how a field missing
        // from both lists is noticed and refused.
        for (const TfToken &f : _layer.ListFields(p)) {
            if (std::find(handled.begin(), handled.end(), f) != handled.end())
                continue;
            const MetaField *meta = nullptr;
            for (const MetaField &m : allowed)
                if (m.key == f)
                    meta = &m;
            const VtValue v = _layer.GetField(p, f);
            if (!meta) {
                // Fields plug-ins declare (a primvar's interpolation) are written as plain values.
                const VtValue fallback = Sdf_PluginMetadataFallback(f);
                // A plug-in field is written only if it has a declared fallback, the value has
                // exactly the fallback's type and the schema knows a usda type for it. The reader
                // derives the type from that same fallback, so a value of another type would not
                // come back as it was.
                if (fallback.IsEmpty() || v.GetTypeid() != fallback.GetTypeid() ||
                    !SdfSchema::GetInstance().FindType(v))
                    return Refuse(p, f);
                block += Indent(depth + 1) + f.GetString() + " = ";
                Sdf_FormatValue(v, &block);
                block += "\n";
                continue;
            }
            if (meta->kind == MetaField::TokenListOp) {
                // The item writer is passed in as a function. The template argument also decides
                // which SdfListOp the value must hold, so a field of the wrong list type is
                // refused before anything is written.
                if (!WriteListOpField<TfToken>(p, f, v, *meta, depth, &block, WriteTokenItem))
                    return false;
                continue;
            }
            if (meta->kind == MetaField::PayloadListOp) {
                if (!WriteListOpField<SdfPayload>(p, f, v, *meta, depth, &block, WritePayloadItem))
                    return false;
                continue;
            }
            if (meta->kind == MetaField::StringListOp) {
                if (!WriteListOpField<std::string>(p, f, v, *meta, depth, &block, WriteStringItem))
                    return false;
                continue;
            }
            if (meta->kind == MetaField::VariantSelection) {
                if (!v.IsHolding<SdfVariantSelectionMap>())
                    return Refuse(p, f);
                block += Indent(depth + 1) + meta->Word() + " = {\n";
                // Each entry carries the word `string` because the reader parses the block as a
                // dictionary. The set shape with the variant cube selected becomes `string shape =
                // "cube"`.
                for (const auto &kv : v.UncheckedGet<SdfVariantSelectionMap>())
                    block += Indent(depth + 2) + "string " + kv.first + " = " + Sdf_QuoteString(kv.second) + "\n";
                block += Indent(depth + 1) + "}\n";
                continue;
            }
            if (meta->kind == MetaField::AssetList) {
                if (!v.IsHolding<std::vector<std::string>>())
                    return Refuse(p, f);
                // One asset a line, as USD writes sublayers, each with its offset where it has one.
                const std::vector<std::string> &assets = v.UncheckedGet<std::vector<std::string>>();
                // Runs parallel to the assets by index. It is empty when the field is absent,
                // hence the bounds check before each offset is written.
                const SdfLayerOffsetVector offsets =
                    _layer.GetFieldAs<SdfLayerOffsetVector>(p, SdfFieldKeys->SubLayerOffsets);
                block += Indent(depth + 1) + meta->Word() + " = [";
                for (size_t i = 0; i < assets.size(); ++i) {
                    // The comma closes the previous item, so none follows the last one: a list of
                    // two gives a newline, the first asset, a comma with a newline, then the
                    // second.
                    block += (i ? ",\n" : "\n") + Indent(depth + 2);
                    if (!Sdf_FormatValue(VtValue(SdfAssetPath(assets[i])), &block))
                        return Refuse(p, f);
                    if (i < offsets.size()) WriteLayerOffset(offsets[i], &block);
                }
                block += "\n" + Indent(depth + 1) + "]\n";
                continue;
            }
            if (meta->kind == MetaField::Dictionary) {
                if (!v.IsHolding<VtDictionary>())
                    return Refuse(p, f);
                block += Indent(depth + 1) + meta->Word() + " = ";
                // May leave half a dictionary in block when it fails. That is harmless here
                // because the refusal drops the whole text.
                if (!WriteDictionary(v.UncheckedGet<VtDictionary>(), depth + 1, &block))
                    return Refuse(p, f);
                block += "\n";
                continue;
            }
            // The type must match exactly. An int stored in a double field is refused rather than
            // written as text that would be read back as a double.
            if (v.GetTypeid() != meta->type.GetType().GetTypeid())
                return Refuse(p, f);
            block += Indent(depth + 1) + meta->Word() + " = ";
            Sdf_FormatValue(v, &block);
            block += "\n";
        }
        // The layer's block starts a line of its own, a spec's block continues its declaration
        // line, and a spec without metadata gets just the line break. For a spec the output
        // therefore ends in a newline either way, which WriteVariantSets relies on.
        if (!block.empty())
            _out += (depth == 0 && p.IsAbsoluteRootPath() ? "(\n" : " (\n") + block + Indent(depth) + ")\n";
        else if (!p.IsAbsoluteRootPath())
            _out += "\n";
        return true;
    }

    // A list-op field's statements; refused when the value is not a list op of T.
    template <class T, class F>
    bool WriteListOpField(const SdfPath &p, const TfToken &f, const VtValue &v, const MetaField &meta, int depth,
                          std::string *block, F item) {
        if (!v.IsHolding<SdfListOp<T>>())
            return Refuse(p, f);
        // One level deeper than the owner, as the statements stand inside its parentheses.
        // WriteListOp adds the line breaks itself, so the caller appends none.
        WriteListOp(v.UncheckedGet<SdfListOp<T>>(), meta.Word(), depth + 1, block, item);
        return true;
    }

    // The item writers below share one signature so that WriteItems and WriteListOp can take any
    // of them. They append the item alone, without separators.
    static void WriteTokenItem(const TfToken &t, std::string *out) { *out += Sdf_QuoteString(t.GetString()); }
    static void WriteStringItem(const std::string &t, std::string *out) { *out += Sdf_QuoteString(t); }

    static void WritePayloadItem(const SdfPayload &p, std::string *out) {
        // Either part may be missing. An asset with a prim path gives `@a.usd@</Root>`, and an
        // internal payload gives just `</Root>`; the offset comes last in both cases.
        if (!p.GetAssetPath().empty())
            *out += "@" + p.GetAssetPath() + "@";
        if (!p.GetPrimPath().IsEmpty())
            *out += "<" + p.GetPrimPath().GetString() + ">";
        WriteLayerOffset(p.GetLayerOffset(), out);
    }

    // " (offset = x; scale = y)", each part only where it is not the identity's, as USD writes them.
    static void WriteLayerOffset(const SdfLayerOffset &o, std::string *out) {
        // An identity offset leaves no parentheses at all. An offset of 10 with a scale of 2 gives
        // ` (offset = 10; scale = 2)`, and a scale of 2 alone gives ` (scale = 2)` with no leading
        // semicolon.
        if (o.IsIdentity()) return;
        std::string parts;
        if (o.GetOffset() != 0.0) parts = "offset = " + TfStringify(o.GetOffset());
        if (o.GetScale() != 1.0)
            parts += (parts.empty() ? "" : "; ") + std::string("scale = ") + TfStringify(o.GetScale());
        *out += " (" + parts + ")";
    }

    // Items in brackets, "[a, b]"; a single payload or variant set name stands bare, as USD writes
    // them.
    template <class T, class F>
    static void WriteItems(const std::vector<T> &items, std::string *out, F item) {
        // Decided by the item's type, so a lone token or path keeps its brackets here. Callers
        // that want a single explicit path bare call WritePathItem themselves.
        if (items.size() == 1 && (std::is_same<T, SdfPayload>::value || std::is_same<T, std::string>::value)) {
            item(items[0], out);
            return;
        }
        *out += "[";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                *out += ", ";
            item(items[i], out);
        }
        *out += "]";
    }

    template <class T, class F>
    static void WriteListOp(const SdfListOp<T> &op, const std::string &word, int depth, std::string *out, F item) {
        // An explicit list replaces weaker opinions, so it must be written even when empty:
        // `apiSchemas = []` is not the same as leaving the field out. An explicit op has no edit
        // lists to write, hence the early return.
        if (op.IsExplicit()) {
            *out += Indent(depth) + word + " = ";
            if (op.GetExplicitItems().empty())
                *out += "[]";
            else
                WriteItems(op.GetExplicitItems(), out, item);
            *out += "\n";
            return;
        }
        // One statement for each non-empty edit list, in the order of kListOpWords. With A
        // prepended and B appended this gives `prepend apiSchemas = ["A"]` and then `append
        // apiSchemas = ["B"]`, which ReadListOp merges into one op again.
        for (const auto &w : kListOpWords)
            if (!op.GetItems(w.second).empty()) {
                *out += Indent(depth) + w.first + " " + word + " = ";
                WriteItems(op.GetItems(w.second), out, item);
                *out += "\n";
            }
    }

    // "{", one "type key = value" line per entry, "}"; false for a value with no usda type.
    static bool WriteDictionary(const VtDictionary &dict, int depth, std::string *out) {
        *out += "{\n";
        // VtDictionary iterates in key order, so the same content gives the same text.
        for (const auto &kv : dict) {
            *out += Indent(depth + 1);
            // Nested dictionaries are tested first because the word `dictionary` is a keyword of
            // this syntax, handled apart from the value types FindType looks up. ReadDictionary
            // makes the same distinction.
            if (kv.second.IsHolding<VtDictionary>()) {
                *out += "dictionary " + KeyText(kv.first) + " = ";
                if (!WriteDictionary(kv.second.UncheckedGet<VtDictionary>(), depth + 1, out))
                    return false;
            } else {
                // The usda type is derived from the held value, and the reader uses the written
                // type word to pick the parser. A value without such a type cannot be written, and
                // false goes up through the nested calls to Refuse.
                const SdfValueTypeName t = SdfSchema::GetInstance().FindType(kv.second);
                if (!t)
                    return false;
                *out += t.GetAsToken().GetString() + " " + KeyText(kv.first) + " = ";
                if (!Sdf_FormatValue(kv.second, out))
                    return false;
            }
            *out += "\n";
        }
        *out += Indent(depth) + "}";
        return true;
    }

    // Writes `def Xform "World"`, then the metadata, then the braces. A prim without a stored
    // specifier is written as an over, the specifier that adds opinions without defining the prim.
    // Recursion through WritePrimBody raises depth by one for each generation.
    bool WritePrim(const SdfPath &p, int depth) {
        const SdfSpecifier spec = _layer.GetFieldAs<SdfSpecifier>(p, SdfFieldKeys->Specifier, SdfSpecifierOver);
        std::ostringstream head;
        head << spec;
        _out += Indent(depth) + head.str();
        const TfToken type = _layer.GetFieldAs<TfToken>(p, SdfFieldKeys->TypeName);
        // An untyped prim has just the specifier and the name, and the reader recognizes this by
        // the quote that follows the specifier.
        if (!type.IsEmpty())
            _out += " " + type.GetString();
        _out += " " + Sdf_QuoteString(p.GetName());
        // Specifier and type name are already on the declaration line, and the three children
        // fields are written by WritePrimBody. Whatever else the prim holds must be in the table
        // or come from a plug-in.
        if (!WriteMetadata(p, PrimMetadata(),
                           {SdfFieldKeys->Specifier, SdfFieldKeys->TypeName, SdfChildrenKeys->PrimChildren,
                            SdfChildrenKeys->PropertyChildren, SdfChildrenKeys->VariantSetChildren},
                           depth))
            return false;
        _out += Indent(depth) + "{\n";
        return WritePrimBody(p, depth);
    }

    // 'variantSet "set" = { "variant" (metadata) { body } ... }' for each of the prim's sets.
    bool WriteVariantSets(const SdfPath &p, int depth) {
        // A set is addressed by a selection path with an empty variant, as in `/A{shape=}`, and a
        // variant by the full one, `/A{shape=cube}`. The first path holds the list of variants,
        // the second the variant's own metadata and children.
        for (const TfToken &set : Children(p, SdfChildrenKeys->VariantSetChildren)) {
            const SdfPath setPath = p.AppendVariantSelection(set.GetString(), std::string());
            // The children list and the specs must agree. A listed set without its spec is
            // refused, since there would be nothing to write for it.
            if (_layer.GetSpecType(setPath) != SdfSpecTypeVariantSet)
                return Refuse(p, SdfChildrenKeys->VariantSetChildren);
            // A set without variants is not written, as USD writes it (its name stays listed).
            if (Children(setPath, SdfChildrenKeys->VariantChildren).empty())
                continue;
            _out += "\n" + Indent(depth + 1) + "variantSet " + Sdf_QuoteString(set.GetString()) + " = {\n";
            // Variants in name order, as USD writes them.
            TfTokenVector variants = Children(setPath, SdfChildrenKeys->VariantChildren);
            // Sorted by string on purpose: TfToken's own operator< orders by text too, but the
            // comparison here states the order the text depends on. The vector is a copy, so the
            // layer keeps its own order.
            std::sort(variants.begin(), variants.end(),
                      [](const TfToken &a, const TfToken &b) { return a.GetString() < b.GetString(); });
            for (const TfToken &variant : variants) {
                const SdfPath v = p.AppendVariantSelection(set.GetString(), variant.GetString());
                _out += Indent(depth + 2) + Sdf_QuoteString(variant.GetString());
                // Ends in a newline whether or not there is metadata, because v is never the root.
                // The line below overwrites that newline with a space, so the name and the brace
                // share a line: `"red" {`.
                if (!WriteMetadata(v, PrimMetadata(),
                                   {SdfChildrenKeys->PrimChildren, SdfChildrenKeys->PropertyChildren,
                                    SdfChildrenKeys->VariantSetChildren},
                                   depth + 2))
                    return false;
                // USD opens a variant's body on the line of its name (or of its metadata's close).
                _out.back() = ' ';
                _out += "{\n";
                // The body is written as if the variant were a prim two levels down, one for the
                // set and one for the variant. Variants may hold sets of their own, and these come
                // back here through WritePrimBody.
                if (!WritePrimBody(v, depth + 2))
                    return false;
            }
            _out += Indent(depth + 1) + "}\n";
        }
        return true;
    }

    // Properties, child prims and variant sets, then the closing brace.
    bool WritePrimBody(const SdfPath &p, int depth) {
        // A property that is not a relationship goes to WriteAttribute, which checks the spec type
        // again and refuses anything that is not an attribute.
        for (const TfToken &prop : Children(p, SdfChildrenKeys->PropertyChildren)) {
            const SdfPath propPath = p.AppendProperty(prop);
            const bool ok = _layer.GetSpecType(propPath) == SdfSpecTypeRelationship
                                ? WriteRelationship(propPath, depth + 1)
                                : WriteAttribute(propPath, depth + 1);
            if (!ok)
                return false;
        }
        bool first = true;
        for (const TfToken &child : Children(p, SdfChildrenKeys->PrimChildren)) {
            // A blank line separates a child from whatever precedes it, but none is put directly
            // after the opening brace.
            if (!first || !Children(p, SdfChildrenKeys->PropertyChildren).empty())
                _out += "\n";
            first = false;
            if (!WritePrim(p.AppendChild(child), depth + 1))
                return false;
        }
        // Takes the prim's own depth and adds the extra levels itself, unlike the property and
        // child calls above.
        if (!WriteVariantSets(p, depth))
            return false;
        // The matching opening brace was written by the caller, because prims and variants place
        // it differently.
        _out += Indent(depth) + "}\n";
        return true;
    }

    // Relative paths never arise here from the reader, which stores targets and connections in
    // resolved form.
    static void WritePathItem(const SdfPath &p, std::string *out) { *out += "<" + p.GetString() + ">"; }

    // A declaration line ("rel name" with its value when the targets are an explicit list, and
    // metadata), then one line per list edit; "None" is the explicit empty list.
    bool WriteRelationship(const SdfPath &p, int depth) {
        std::string decl = Indent(depth);
        if (_layer.GetFieldAs<bool>(p, SdfFieldKeys->Custom))
            decl += "custom ";
        // Relationships are uniform by default, so `varying` is the word that has to be spelled
        // out. Attributes work the other way round, and `uniform` is written for them.
        if (_layer.GetFieldAs<SdfVariability>(p, SdfFieldKeys->Variability, SdfVariabilityUniform) ==
            SdfVariabilityVarying)
            decl += "varying ";
        decl += "rel " + p.GetName();
        VtValue targets;
        // Three cases follow: no field at all gives a bare declaration, an explicit list goes on
        // the declaration line, and an op with edits gets its own statements afterwards.
        const bool hasTargets = _layer.HasField(p, SdfFieldKeys->TargetPaths, &targets);
        if (hasTargets && !targets.IsHolding<SdfPathListOp>())
            return Refuse(p, SdfFieldKeys->TargetPaths);
        // Without the field this is an empty op that is not explicit, so the code below needs no
        // further null case.
        const SdfPathListOp op = hasTargets ? targets.UncheckedGet<SdfPathListOp>() : SdfPathListOp();
        std::string line = decl;
        // `None` marks an explicit list without targets, and must differ from a bare `rel name`,
        // which leaves the targets unauthored. One target stands bare, as in `rel material =
        // </Mat>`, and several go in brackets.
        if (hasTargets && op.IsExplicit()) {
            line += " = ";
            if (op.GetExplicitItems().empty())
                line += "None";
            else if (op.GetExplicitItems().size() == 1)
                WritePathItem(op.GetExplicitItems()[0], &line);
            else
                WriteItems(op.GetExplicitItems(), &line, WritePathItem);
        }
        // List edits alone declare a plain relationship; a declaration line is written only when
        // it says more (custom, varying, metadata, an explicit value, or nothing else is there).
        const bool plain = decl == Indent(depth) + "rel " + p.GetName();
        const bool listEdits = hasTargets && !op.IsExplicit();
        // The declaration line may be left out only if the edits alone recreate the relationship.
        // Three fields are handled without metadata (custom, variability and targets), so a fourth
        // one means there is something for the parentheses. Skipping the line then would lose it,
        // because WriteMetadata is called only in this branch.
        if (!(listEdits && plain && _layer.ListFields(p).size() == 3)) {
            _out += line;
            if (!WriteMetadata(p, AttributeMetadata(),
                               {SdfFieldKeys->Custom, SdfFieldKeys->Variability, SdfFieldKeys->TargetPaths}, depth))
                return false;
        }
        // Each non-empty edit list becomes its own line, such as `prepend rel material =
        // [</Mat>]`. An op whose lists are all empty adds nothing here.
        if (listEdits)
            for (const auto &w : kListOpWords)
                if (!op.GetItems(w.second).empty()) {
                    _out += Indent(depth) + w.first + " rel " + p.GetName() + " = ";
                    WriteItems(op.GetItems(w.second), &_out, WritePathItem);
                    _out += "\n";
                }
        return true;
    }

    bool WriteAttribute(const SdfPath &p, int depth) {
        // WritePrimBody sends whatever is not a relationship here, so this is where a listed
        // property without an attribute spec is caught.
        if (_layer.GetSpecType(p) != SdfSpecTypeAttribute)
            return Refuse(p, TfToken("properties"));
        // Looked up once and used for the spelling of the type, the check of the default and the
        // check of each time sample.
        const SdfValueTypeName type =
            SdfSchema::GetInstance().FindType(_layer.GetFieldAs<TfToken>(p, SdfFieldKeys->TypeName));
        if (!type)
            return Refuse(p, SdfFieldKeys->TypeName);
        std::string decl = Indent(depth);
        if (_layer.GetFieldAs<bool>(p, SdfFieldKeys->Custom))
            decl += "custom ";
        if (_layer.GetFieldAs<SdfVariability>(p, SdfFieldKeys->Variability) == SdfVariabilityUniform)
            decl += "uniform ";
        // Reused below: the connection and time sample statements repeat the whole declaration
        // with a suffix, as in `uniform token x.connect`.
        decl += type.GetAsToken().GetString() + " " + p.GetName();

        std::string line = decl;
        VtValue def;
        if (_layer.HasField(p, SdfFieldKeys->Default, &def)) {
            line += " = ";
            // The held type has to be exactly the attribute's. A blocked default is held as
            // SdfValueBlock, a different type, and is therefore refused as well.
            if (def.GetTypeid() != type.GetType().GetTypeid() || !Sdf_FormatValue(def, &line))
                return Refuse(p, SdfFieldKeys->Default);
        }
        // The declaration always comes first, even for an attribute that has only connections or
        // samples. The metadata belongs to this line, because the reader returns from `.connect`
        // and `.timeSamples` statements without looking for parentheses.
        _out += line;
        if (!WriteMetadata(p, AttributeMetadata(),
                           {SdfFieldKeys->TypeName, SdfFieldKeys->Custom, SdfFieldKeys->Variability,
                            SdfFieldKeys->Default, SdfFieldKeys->TimeSamples, SdfFieldKeys->ConnectionPaths},
                           depth))
            return false;
        VtValue connections;
        // Written after the declaration. When read back the attribute then already exists, and the
        // statement only adds to it.
        if (_layer.HasField(p, SdfFieldKeys->ConnectionPaths, &connections)) {
            if (!connections.IsHolding<SdfPathListOp>())
                return Refuse(p, SdfFieldKeys->ConnectionPaths);
            const SdfPathListOp &op = connections.UncheckedGet<SdfPathListOp>();
            // The indent is cut off because an edit word has to come before the type. At depth 1,
            // `    float x` becomes `float x.connect = `, and a prepend is written as four spaces,
            // `prepend ` and then this text.
            const std::string bare = decl.substr(size_t(depth) * 4) + ".connect = ";
            if (op.IsExplicit()) {
                _out += Indent(depth) + bare;
                // The same three forms as for explicit relationship targets: None, one bare path,
                // or a bracketed list.
                if (op.GetExplicitItems().empty())
                    _out += "None";
                else if (op.GetExplicitItems().size() == 1)
                    WritePathItem(op.GetExplicitItems()[0], &_out);
                else
                    WriteItems(op.GetExplicitItems(), &_out, WritePathItem);
                _out += "\n";
            } else {
                for (const auto &w : kListOpWords)
                    if (!op.GetItems(w.second).empty()) {
                        _out += Indent(depth) + w.first + " " + bare;
                        WriteItems(op.GetItems(w.second), &_out, WritePathItem);
                        _out += "\n";
                    }
            }
        }
        VtValue samples;
        if (_layer.HasField(p, SdfFieldKeys->TimeSamples, &samples)) {
            _out += decl + ".timeSamples = {\n";
            // The map is ordered by time, so samples come out in ascending order, one a line as
            // `1: 0.5,`. The comma after the last one is accepted by ReadTimeSamples.
            for (const auto &kv : samples.Get<SdfTimeSampleMap>()) {
                _out += Indent(depth + 1) + TfStringify(kv.first) + ": ";
                // Tested sample by sample, since nothing in the map itself ties its values to the
                // attribute's type.
                if (kv.second.GetTypeid() != type.GetType().GetTypeid() || !Sdf_FormatValue(kv.second, &_out))
                    return Refuse(p, SdfFieldKeys->TimeSamples);
                _out += ",\n";
            }
            _out += Indent(depth) + "}\n";
        }
        return true;
    }

    const SdfLayer &_layer;
    // Text written so far. After a refusal it holds an unfinished fragment, so it must be handed
    // out only when the whole walk returned true.
    std::string _out;
};

// --- reader ---

class Reader {
public:
    // The cursor points straight into text, which must outlive the reader and stay unchanged. The
    // layer and the handle have to name the same layer: fields are set through the reference and
    // specs are created through the handle.
    Reader(const std::string &text, SdfLayer &layer, const SdfLayerHandle &handle)
        : _cur(text.data(), text.data() + text.size()), _layer(layer), _handle(handle) {}

    // Reads the header, the optional layer metadata and then root prims until the text ends. A
    // text holding just the header is accepted and gives an empty layer. On false the layer may
    // already hold part of the content, so callers should pass one they can throw away.
    bool Read() {
        static const char header[] = "#usda 1.0";
        // The length is compared first so that std::equal does not run past the end of a short
        // text.
        if (size_t(_cur.end - _cur.p) < sizeof(header) - 1 || !std::equal(header, header + sizeof(header) - 1, _cur.p))
            return _cur.Fail("the text does not start with '#usda 1.0'");
        _cur.SkipSpace();  // the header line is a comment to the scanner
        const SdfPath root = SdfPath::AbsoluteRootPath();
        // The layer's metadata can only come before the first prim. A parenthesis later on reaches
        // ReadPrim, which expects a specifier word.
        if (_cur.Peek() == '(' && !ReadMetadata(root, LayerMetadata()))
            return false;
        for (;;) {
            _cur.SkipSpace();
            if (_cur.AtEnd())
                return true;
            if (!ReadPrim(root, 0))
                return false;
        }
    }

    // Meaningful after Read has returned false. The reference is into the reader's cursor, so use
    // it while the reader is alive.
    const std::string &Error() const { return _cur.error; }

private:
    // Reads `( key = value ... )` for the layer, a prim, a variant or a property, depending on the
    // table passed in. Statements need no separator beyond white space, and empty parentheses are
    // accepted. Each value is stored in the layer as soon as it has been read, which is what lets
    // a later repetition be detected.
    bool ReadMetadata(const SdfPath &p, const std::vector<MetaField> &allowed) {
        if (!_cur.Expect('('))
            return false;
        for (;;) {
            _cur.SkipSpace();
            if (_cur.Peek() == ')') {
                _cur.Advance();
                return true;
            }
            std::string key;
            if (!_cur.Identifier(&key))
                return false;
            // An edit word is only a prefix, so the key is read again from the next word. In
            // `prepend apiSchemas = ...` listOp keeps the prepend and key becomes apiSchemas.
            const SdfListOpType *listOp = ListOpWord(key);
            if (listOp && !_cur.Identifier(&key))
                return false;
            static const char *const arcs[] = {"inherits", "specializes", "references", "relocates"};
            // Tested ahead of the table so that these arcs get a clear message instead of `unknown
            // metadata`. It runs after the edit word was taken off, so `prepend references` is
            // caught too.
            for (const char *arc : arcs)
                if (key == arc)
                    return _cur.Fail("'" + key + "' is not supported by this reader");
            const MetaField *meta = FindMeta(allowed, key);
            // Lives for one turn of the loop. For a plug-in field meta points at it, so it has to
            // be declared outside the if block below.
            MetaField pluginField;
            if (!meta) {
                const VtValue fallback = Sdf_PluginMetadataFallback(TfToken(key));
                pluginField.key = TfToken(key);
                // The fallback's type decides how the text is parsed, mirroring the type check in
                // the writer. Without a fallback, or with one the schema has no type for, the
                // field counts as unknown.
                pluginField.type = fallback.IsEmpty() ? SdfValueTypeName() : SdfSchema::GetInstance().FindType(fallback);
                if (!pluginField.type)
                    return _cur.Fail("unknown metadata '" + key + "'");
                meta = &pluginField;
            }
            // Rejects statements such as `prepend kind = ...`. Plug-in fields have the default
            // kind Value, so they cannot be edited as lists either.
            if (listOp && meta->kind != MetaField::TokenListOp && meta->kind != MetaField::PayloadListOp &&
                meta->kind != MetaField::StringListOp)
                return _cur.Fail("'" + key + "' is not a list that can be edited");
            if (!_cur.Expect('='))
                return false;
            if (meta->kind == MetaField::TokenListOp) {
                // Without an edit word the statement sets the explicit list. These three list
                // kinds skip the "given twice" test used further down, because several statements
                // may build up one op; ReadListOp does its own checks.
                if (!ReadListOp<TfToken>(p, meta->key, listOp ? *listOp : SdfListOpTypeExplicit, &Reader::ReadTokenItem))
                    return false;
                continue;
            }
            if (meta->kind == MetaField::PayloadListOp) {
                if (!ReadListOp<SdfPayload>(p, meta->key, listOp ? *listOp : SdfListOpTypeExplicit,
                                            &Reader::ReadPayloadItem))
                    return false;
                continue;
            }
            if (meta->kind == MetaField::StringListOp) {
                if (!ReadListOp<std::string>(p, meta->key, listOp ? *listOp : SdfListOpTypeExplicit,
                                             &Reader::ReadVariantSetName))
                    return false;
                continue;
            }
            if (meta->kind == MetaField::VariantSelection) {
                if (_layer.HasField(p, meta->key))
                    return _cur.Fail("'" + key + "' is given twice");
                SdfVariantSelectionMap selection;
                if (!ReadVariantSelection(&selection))
                    return false;
                // Stored even when the block was empty, so `variants = {}` leaves an authored,
                // empty map.
                _layer.SetField(p, meta->key, VtValue(selection));
                continue;
            }
            if (meta->kind == MetaField::AssetList) {
                if (_layer.HasField(p, meta->key))
                    return _cur.Fail("'" + key + "' is given twice");
                std::vector<std::string> assets;
                SdfLayerOffsetVector offsets;
                if (!ReadAssetList(&assets, &offsets)) return false;
                _layer.SetField(p, meta->key, VtValue(assets));
                // The offsets field is set only when some sublayer needs it. For `[@a@, @b@
                // (offset = 5)]` it holds an identity and an offset of 5, keeping index for index
                // with the assets; with no offsets written the field stays absent.
                if (std::any_of(offsets.begin(), offsets.end(),
                                [](const SdfLayerOffset &o) { return !o.IsIdentity(); }))
                    _layer.SetField(p, SdfFieldKeys->SubLayerOffsets, VtValue(offsets));
                continue;
            }
            if (meta->kind == MetaField::Dictionary) {
                if (_layer.HasField(p, meta->key))
                    return _cur.Fail("'" + key + "' is given twice");
                VtDictionary dict;
                if (!ReadDictionary(&dict, 0))
                    return false;
                _layer.SetField(p, meta->key, VtValue(dict));
                continue;
            }
            // Plain values may appear once in a block. The second `kind = ...` is an error, not an
            // override.
            if (_layer.HasField(p, meta->key))
                return _cur.Fail("'" + key + "' is given twice");
            VtValue v;
            if (!Sdf_ParseValue(meta->type, _cur, &v))
                return false;
            _layer.SetField(p, meta->key, v);
        }
    }

    // "[@a@, @b@ (offset = x; scale = y)]" of sublayers, each with its layer offset.
    bool ReadAssetList(std::vector<std::string> *out, SdfLayerOffsetVector *offsets) {
        if (!_cur.Expect('['))
            return false;
        // The separator is dealt with at the top of the loop, which makes a comma necessary
        // between items and optional after the last.
        for (;;) {
            _cur.SkipSpace();
            if (_cur.Peek() == ']') {
                _cur.Advance();
                return true;
            }
            // Tells the first item from later ones. After a trailing comma the `continue` goes
            // back to the branch that closes the list.
            if (!out->empty()) {
                if (!_cur.Expect(','))
                    return false;
                _cur.SkipSpace();
                if (_cur.Peek() == ']')
                    continue;
            }
            VtValue v;
            if (!Sdf_ParseValue(SdfValueTypeNames->Asset, _cur, &v))
                return false;
            // Refers into v, which stays alive until the end of this turn; push_back then makes
            // its own copy.
            const std::string &asset = v.UncheckedGet<SdfAssetPath>().GetAssetPath();
            if (asset.empty())
                return _cur.Fail("a sublayer's asset path is empty");
            out->push_back(asset);
            SdfLayerOffset offset;
            if (!ReadLayerOffset(&offset)) return false;
            // Pushed for every asset, identity or not, because the two vectors are matched by
            // index.
            offsets->push_back(offset);
            _cur.SkipSpace();
            // Without this test the next turn would report a missing comma instead of an
            // unfinished list.
            if (_cur.AtEnd())
                return _cur.Fail("the text ended inside a list");
        }
    }

    // A variant set's name: an identifier, as in a variant selection path.
    bool ReadVariantSetName(std::string *out) {
        // Checked here because the name later becomes part of a selection path such as
        // `/A{shape=cube}`, where only an identifier fits.
        if (!_cur.QuotedString(out))
            return false;
        if (!SdfPath::IsValidIdentifier(*out))
            return _cur.Fail("'" + *out + "' is not a valid variant set name");
        return true;
    }

    // A variant's name: letters, digits, '_', '|' and '-', a '.' after the first (as a variant
    // selection path allows); empty only where a selection may be cleared.
    bool ValidVariantName(const std::string &name, bool emptyOk) {
        // When emptyOk is false the message is recorded and false comes back from the same
        // expression.
        if (name.empty())
            return emptyOk || _cur.Fail("a variant needs a name");
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            // The index test lets a dot in from the second character on: `v1.2` passes and `.v1`
            // does not. The cast is needed because std::isalnum is undefined for negative char
            // values, which bytes above 127 can be.
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '|' || c == '-' || (i && c == '.')))
                return _cur.Fail("'" + name + "' is not a valid variant name");
        }
        return true;
    }

    // "{ string set = "variant" ... }": a dictionary of one selection a set.
    bool ReadVariantSelection(SdfVariantSelectionMap *out) {
        VtDictionary dict;
        // Starting at depth 63 allows exactly one level: a nested `dictionary` would be read at
        // depth 64 and refused as too deep.
        if (!ReadDictionary(&dict, kMaxDictionaryDepth - 1))
            return false;
        for (const auto &kv : dict) {
            // Only the type word `string` gives a std::string. An entry written as `token shape =
            // "cube"` holds a TfToken and is refused here.
            if (!kv.second.IsHolding<std::string>())
                return _cur.Fail("the selection of variant set '" + kv.first + "' is not a string");
            if (!SdfPath::IsValidIdentifier(kv.first))
                return _cur.Fail("'" + kv.first + "' is not a valid variant set name");
            if (!ValidVariantName(kv.second.UncheckedGet<std::string>(), true))
                return false;
            (*out)[kv.first] = kv.second.UncheckedGet<std::string>();
        }
        return true;
    }

    bool ReadTokenItem(TfToken *out) {
        std::string item;
        if (!_cur.QuotedString(&item))
            return false;
        *out = TfToken(item);
        return true;
    }

    // "<path>" on one line, checked against the path grammar.
    bool ReadAngledPath(SdfPath *out) {
        if (!_cur.Expect('<'))
            return false;
        // Remembers the start so the path can be cut out of the text unaltered once the closing
        // bracket is found.
        const char *b = _cur.p;
        while (!_cur.AtEnd() && _cur.Peek() != '>' && _cur.Peek() != '\n')
            _cur.Advance();
        // Covers both a line break and the end of the text. Stopping at the line break keeps a
        // forgotten `>` from swallowing the rest of the file.
        if (_cur.Peek() != '>')
            return _cur.Fail("a path must end with '>' on its line");
        const std::string text(b, _cur.p);
        _cur.Advance();
        std::string why;
        // Asked before the SdfPath is built, because constructing one from a malformed string
        // makes the library report the problem itself. Here it becomes the reader's own error,
        // with the reason included.
        if (!SdfPath::IsValidPathString(text, &why))
            return _cur.Fail("<" + text + "> is not a path: " + why);
        *out = SdfPath(text);
        return true;
    }

    // A relationship target: a prim or property path, relative ones anchored at the prim.
    bool ReadTargetItem(SdfPath *out) {
        // Uses _anchor, which ReadRelationship sets before it starts on the list.
        SdfPath path;
        if (!ReadAngledPath(&path))
            return false;
        // Checked here so that a path climbing above the root is the reader's refusal, not a
        // coding error from the path library.
        size_t ups = 0;
        // Counts the `..` elements. A property at the end does no harm, since `../B.x` splits into
        // `..` and `B.x`.
        for (const std::string &e : TfStringSplit(path.GetString(), "/"))
            ups += e == "..";
        // The number of prefixes is the number of levels below the root, 2 for `/A/B`. From there
        // `<../../C>` is allowed and means `/C`, while three steps up are refused.
        if (!path.IsAbsolutePath() && ups > _anchor.GetPrefixes().size())
            return _cur.Fail("target <" + path.GetString() + "> leads above the root");
        // Resolved first, then judged, as USD does: <..> on a prim at the root is the root itself,
        // which no relationship may target (and which the text could not read back).
        const SdfPath resolved = path.IsAbsolutePath() ? path : path.MakeAbsolutePath(_anchor);
        if (resolved.IsEmpty() || !(resolved.IsPrimPath() || resolved.IsPropertyPath()) ||
            resolved.IsAbsoluteRootPath())
            return _cur.Fail("a relationship target is a prim or property path, not <" + path.GetString() + ">" +
                             (resolved != path && !resolved.IsEmpty() ? " (it resolves to <" + resolved.GetString() + ">)"
                                                                      : std::string()));
        *out = resolved;
        return true;
    }

    // "@asset@", "<path>" or both, then an optional "(offset = x; scale = y)".
    bool ReadPayloadItem(SdfPayload *out) {
        // ReadListOp calls this directly after a comma or an opening bracket, and the peek below
        // needs the first character of the item.
        _cur.SkipSpace();
        std::string asset;
        SdfPath path;
        if (_cur.Peek() == '@') {
            VtValue v;
            if (!Sdf_ParseValue(SdfValueTypeNames->Asset, _cur, &v))
                return false;
            asset = v.UncheckedGet<SdfAssetPath>().GetAssetPath();
            // An empty asset means "no asset" further down, so `@@` is refused at once rather than
            // taken for an internal payload.
            if (asset.empty())
                return _cur.Fail("a payload's asset path is empty");
        }
        if (_cur.Peek() == '<') {
            if (!ReadAngledPath(&path))
                return false;
            // Payload paths are not anchored at the prim as targets are, because they name a prim
            // in the payload's own layer stack.
            if (!path.IsAbsolutePath() || !path.IsPrimPath())
                return _cur.Fail("a payload names an absolute prim path, not <" + path.GetString() + ">");
        }
        // Reached with neither part when the item starts with something else, which includes the
        // end of the text.
        if (asset.empty() && path.IsEmpty())
            return _cur.Fail("expected a payload: @asset@, <path> or both");
        SdfLayerOffset offset;
        if (!ReadLayerOffset(&offset)) return false;
        *out = SdfPayload(asset, path, offset);
        return true;
    }

    // An optional "(offset = x; scale = y)" after a payload or a sublayer, either part optional.
    bool ReadLayerOffset(SdfLayerOffset *out) {
        SdfLayerOffset offset;
        // Looks ahead on a copy, so when no parenthesis follows the cursor has not moved, not even
        // over white space.
        Sdf_TextCursor probe = _cur;
        probe.SkipSpace();
        if (probe.Peek() == '(') {
            _cur = probe;
            _cur.Advance();
            // Takes the parts in either order, and `()` leaves the identity. When one part is
            // repeated, the later value stands.
            for (;;) {
                _cur.SkipSpace();
                if (_cur.Peek() == ')') {
                    _cur.Advance();
                    break;
                }
                std::string key;
                if (!_cur.Identifier(&key))
                    return false;
                if (key != "offset" && key != "scale")
                    return _cur.Fail("expected 'offset' or 'scale', not '" + key + "'");
                VtValue v;
                if (!_cur.Expect('=') || !Sdf_ParseValue(SdfValueTypeNames->Double, _cur, &v))
                    return false;
                const double d = v.UncheckedGet<double>();
                // Infinity and NaN would spoil any time mapped through the offset, and a scale of
                // 0 would map all times to one and could not be inverted.
                if (!std::isfinite(d) || (key == "scale" && d == 0.0))
                    return _cur.Fail("a layer offset needs a finite " + key + (key == "scale" ? " other than 0" : ""));
                key == "offset" ? offset.SetOffset(d) : offset.SetScale(d);
                _cur.SkipSpace();
                // The semicolon is skipped where present and not demanded.
                if (_cur.Peek() == ';')
                    _cur.Advance();
            }
        }
        *out = offset;
        return true;
    }

    // A list statement: one item bare or several in brackets; statements of one field accumulate.
    template <class T, class F>
    bool ReadListOp(const SdfPath &p, const TfToken &field, SdfListOpType type, F readItem) {
        // Parsed in full before the layer is touched. The item reader is a member function, so one
        // loop serves tokens, payloads, names and paths alike.
        std::vector<T> items;
        _cur.SkipSpace();
        if (_cur.Peek() == '[') {
            _cur.Advance();
            _cur.SkipSpace();
            // An empty pair of brackets skips the loop and leaves no items. After a comma the test
            // runs again, which is why `[a, ]` is accepted.
            while (_cur.Peek() != ']') {
                T item;
                if (!(this->*readItem)(&item))
                    return false;
                items.push_back(item);
                _cur.SkipSpace();
                if (_cur.Peek() == ',') {
                    _cur.Advance();
                    _cur.SkipSpace();
                } else if (_cur.Peek() != ']') {
                    return _cur.Fail(_cur.AtEnd() ? "the text ended inside a list" : "expected ',' or ']' in a list");
                }
            }
            _cur.Advance();
        } else {
            T item;
            if (!(this->*readItem)(&item))
                return false;
            items.push_back(item);
        }
        // Without the field this is a fresh op that is not explicit. Otherwise it holds what
        // earlier statements set, and this statement adds one more list to it.
        SdfListOp<T> op = _layer.GetFieldAs<SdfListOp<T>>(p, field);
        const bool had = _layer.HasField(p, field);
        // Refuses a plain `x = ...` after any statement for the field, and an edit after a plain
        // one. An op is either explicit or made of edits, and setting one form would discard the
        // other.
        if (had && (type == SdfListOpTypeExplicit || op.IsExplicit()))
            return _cur.Fail("an explicit list cannot be combined with other statements for '" + field.GetString() + "'");
        // `prepend` followed by `append` passes, since they fill different lists, while a second
        // non-empty `prepend` would overwrite the first and is refused.
        if (!op.GetItems(type).empty())
            return _cur.Fail("the same list of '" + field.GetString() + "' is given twice");
        // With the explicit type this also makes the op explicit, so `apiSchemas = []` stays an
        // explicit empty list instead of an op that does nothing.
        op.SetItems(items, type);
        _layer.SetField(p, field, VtValue(op));
        return true;
    }

    // The top level starts at 0, so levels 0 to 63 are read and level 64 is refused. That bounds
    // the recursion for deeply nested text. Entries go directly into *dict, so after a failure it
    // may hold some of them.
    bool ReadDictionary(VtDictionary *dict, int depth) {
        if (depth >= kMaxDictionaryDepth)
            return _cur.Fail("dictionaries nest too deeply");
        if (!_cur.Expect('{'))
            return false;
        for (;;) {
            _cur.SkipSpace();
            if (_cur.Peek() == '}') {
                _cur.Advance();
                return true;
            }
            if (_cur.AtEnd())
                return _cur.Fail("the text ended inside a dictionary");
            std::string typeText;
            if (!_cur.Identifier(&typeText))
                return false;
            // Brackets belong to the type: `float[] w = ...` is looked up as `float[]`.
            if (_cur.Peek() == '[') {
                _cur.Advance();
                if (!_cur.Expect(']'))
                    return false;
                typeText += "[]";
            }
            _cur.SkipSpace();
            std::string key;
            if (_cur.Peek() == '"' || _cur.Peek() == '\'') {
                if (!_cur.QuotedString(&key))
                    return false;
            } else if (!_cur.Identifier(&key)) {
                return false;
            }
            // Tested before the value is parsed, as the assignment at the end would silently
            // replace the first value.
            if (dict->count(key))
                return _cur.Fail("dictionary key '" + key + "' is given twice");
            if (!_cur.Expect('='))
                return false;
            // A keyword, not a value type, so it must be handled before FindType is asked.
            if (typeText == "dictionary") {
                VtDictionary inner;
                if (!ReadDictionary(&inner, depth + 1))
                    return false;
                (*dict)[key] = VtValue(inner);
                continue;
            }
            const SdfValueTypeName type = SdfSchema::GetInstance().FindType(typeText);
            if (!type)
                return _cur.Fail("unknown value type '" + typeText + "'");
            VtValue v;
            if (!Sdf_ParseValue(type, _cur, &v))
                return false;
            (*dict)[key] = v;
        }
    }

    // The root's prims arrive with depth 0, which makes 255 the deepest one read. The spec is
    // created before the metadata and body are parsed, because those steps store their fields in
    // it.
    bool ReadPrim(const SdfPath &parent, int depth) {
        if (depth >= kMaxPrimDepth)
            return _cur.Fail("prims nest too deeply");
        std::string word;
        if (!_cur.Identifier(&word))
            return false;
        SdfSpecifier spec;
        if (word == "def")
            spec = SdfSpecifierDef;
        else if (word == "over")
            spec = SdfSpecifierOver;
        else if (word == "class")
            spec = SdfSpecifierClass;
        else
            return _cur.Fail("expected 'def', 'over' or 'class'");
        _cur.SkipSpace();
        std::string typeName;
        // A quote directly after the specifier means the prim has no type, as in `def "A"`;
        // otherwise the word before the name is the type.
        if (_cur.Peek() != '"' && _cur.Peek() != '\'' && !_cur.Identifier(&typeName))
            return false;
        std::string name;
        if (!_cur.QuotedString(&name))
            return false;
        if (!SdfPath::IsValidIdentifier(name))
            return _cur.Fail("'" + name + "' is not a valid prim name");
        const SdfPath path = parent.AppendChild(TfToken(name));
        // Has to come before the creation below, which accepts a path that already has a spec. Two
        // blocks for one prim would otherwise be merged.
        if (_layer.HasSpec(path))
            return _cur.Fail("prim <" + path.GetString() + "> is defined twice");
        if (!SdfJustCreatePrimInLayer(_handle, path))
            return _cur.Fail("cannot create prim <" + path.GetString() + ">");
        // Set explicitly for all three words, because the creation call makes a plain over. The
        // parent exists already, since its spec was created before its body was read.
        _layer.SetField(path, SdfFieldKeys->Specifier, VtValue(spec));
        // The field is left out for an untyped prim, so that no empty type name is authored.
        if (!typeName.empty())
            _layer.SetField(path, SdfFieldKeys->TypeName, VtValue(TfToken(typeName)));
        _cur.SkipSpace();
        if (_cur.Peek() == '(' && !ReadMetadata(path, PrimMetadata()))
            return false;
        return ReadPrimBody(path, depth);
    }

    // "{", properties, child prims and variant sets, "}" of a prim or a variant.
    bool ReadPrimBody(const SdfPath &path, int depth) {
        // Properties, child prims and variant sets may come in any order here, even though the
        // writer emits them in a fixed one.
        if (!_cur.Expect('{'))
            return false;
        for (;;) {
            _cur.SkipSpace();
            if (_cur.AtEnd())
                return _cur.Fail("the text ended inside prim <" + path.GetString() + ">");
            if (_cur.Peek() == '}') {
                _cur.Advance();
                return true;
            }
            // Look at the first word without consuming it: prims and properties both start with one.
            Sdf_TextCursor probe = _cur;
            std::string first;
            if (!probe.Identifier(&first))
                return _cur.Fail("expected a prim or a property");
            // The cursor stays in front of the word, because ReadPrim reads the specifier itself.
            // ReadAttribute below likewise starts at its first word.
            if (first == "def" || first == "over" || first == "class") {
                if (!ReadPrim(path, depth + 1))
                    return false;
            } else if (first == "variantSet") {
                // Takes over the probe's position, so the word variantSet is consumed and the call
                // starts at the set's name.
                _cur = probe;
                if (!ReadVariantSet(path, depth + 1))
                    return false;
            } else if (!ReadAttribute(path)) {
                return false;
            }
        }
    }

    // 'variantSet "set" = { "variant" (metadata) { body } ... }' after its first word. The prim's
    // variant set names are its own metadata: creating the specs leaves them as they were.
    bool ReadVariantSet(const SdfPath &prim, int depth) {
        // Sets and variants count toward the prim limit, since they recurse too. For a prim at
        // depth 0 its set is at 1, the variant's body at 2 and a prim inside that at 3, the same
        // steps the writer uses for its indent.
        if (depth >= kMaxPrimDepth)
            return _cur.Fail("prims nest too deeply");
        _cur.SkipSpace();
        std::string set;
        if (!_cur.QuotedString(&set))
            return false;
        if (!SdfPath::IsValidIdentifier(set))
            return _cur.Fail("'" + set + "' is not a valid variant set name");
        // The path with an empty variant stands for the set itself, so this finds a set already
        // given in an earlier block.
        if (_layer.HasSpec(prim.AppendVariantSelection(set, std::string())))
            return _cur.Fail("variant set '" + set + "' of <" + prim.GetString() + "> is given twice");
        if (!_cur.Expect('=') || !_cur.Expect('{'))
            return false;
        for (;;) {
            _cur.SkipSpace();
            if (_cur.AtEnd())
                return _cur.Fail("the text ended inside variant set '" + set + "' of <" + prim.GetString() + ">");
            if (_cur.Peek() == '}') {
                _cur.Advance();
                return true;
            }
            std::string name;
            // Here an empty name is refused. It is allowed in a selection, where it stands for no
            // variant.
            if (!_cur.QuotedString(&name) || !ValidVariantName(name, false))
                return false;
            const SdfPath variant = prim.AppendVariantSelection(set, name);
            if (_layer.HasSpec(variant))
                return _cur.Fail("variant <" + variant.GetString() + "> is given twice");
            VtValue names;
            // Copies the authored names before the variant is created, since the creation may add
            // the set to them. Afterwards they are put back, or the field is erased if there was
            // none. This is repeated for each variant because each creation can change the field.
            const bool hadNames = _layer.HasField(prim, SdfFieldKeys->VariantSetNames, &names);
            if (!SdfJustCreatePrimInLayer(_handle, variant))
                return _cur.Fail("cannot create variant <" + variant.GetString() + ">");
            if (hadNames)
                _layer.SetField(prim, SdfFieldKeys->VariantSetNames, names);
            else
                _layer.EraseField(prim, SdfFieldKeys->VariantSetNames);
            _cur.SkipSpace();
            // A variant takes the same metadata as a prim, so it may carry variant selections and
            // set names of its own.
            if (_cur.Peek() == '(' && !ReadMetadata(variant, PrimMetadata()))
                return false;
            _cur.SkipSpace();
            if (!ReadPrimBody(variant, depth + 1))
                return false;
        }
    }

    // Reads any property statement: an optional edit word, then flags, then either `rel` or a
    // type, a name and perhaps a suffix. One attribute may be spread over several statements, one
    // for the value, one for the samples and several for connections. The first of them creates
    // the spec and the others add to it.
    bool ReadAttribute(const SdfPath &prim) {
        bool custom = false, uniform = false, varying = false;
        std::string word;
        if (!_cur.Identifier(&word))
            return false;
        const SdfListOpType *listOp = ListOpWord(word);
        if (listOp && !_cur.Identifier(&word))
            return false;
        // Each flag is taken once and in any order. In `custom uniform token x` the loop ends at
        // `token`; a repeated flag also ends it and is then looked up as a type, which fails.
        for (;;) {
            if (word == "custom" && !custom) {
                custom = true;
            } else if (word == "uniform" && !uniform) {
                uniform = true;
            } else if ((word == "varying" || word == "config") && !varying) {
                // Older variability words: a plain (varying) attribute.
                varying = true;
            } else {
                break;
            }
            if (!_cur.Identifier(&word))
                return false;
        }
        // Relationships branch off before the type lookup, because `rel` is not a value type. They
        // default to uniform, so only a varying flag that is not overruled by uniform is handed
        // on.
        if (word == "rel")
            return ReadRelationship(prim, custom, varying && !uniform, listOp);
        _cur.SkipSpace();
        std::string typeText = word;
        // Array brackets are joined to the word before the lookup, as in ReadDictionary.
        if (_cur.Peek() == '[') {
            _cur.Advance();
            if (!_cur.Expect(']'))
                return false;
            typeText += "[]";
        }
        const SdfValueTypeName type = SdfSchema::GetInstance().FindType(typeText);
        if (!type)
            return _cur.Fail("unknown value type '" + typeText + "'");
        std::string name;
        if (!_cur.Identifier(&name, true))
            return false;
        // Namespaced names such as `primvars:st` are allowed for properties, unlike for prims.
        if (!SdfPath::IsValidNamespacedIdentifier(name))
            return _cur.Fail("'" + name + "' is not a valid property name");
        const SdfPath path = prim.AppendProperty(TfToken(name));
        bool timeSamples = false, connect = false;
        if (_cur.Peek() == '.') {
            _cur.Advance();
            std::string suffix;
            if (!_cur.Identifier(&suffix))
                return false;
            if (suffix == "connect")
                connect = true;
            else if (suffix == "timeSamples")
                timeSamples = true;
            else
                return _cur.Fail("unknown attribute suffix '." + suffix + "'");
        }
        // Edit words make sense only for connections here, so `prepend float x = 1` is refused
        // before any spec is created.
        if (listOp && !connect)
            return _cur.Fail("list edits of attribute values are not supported by this reader");
        const bool existed = _layer.HasSpec(path);
        if (existed) {
            // A relationship of the same name has no type name, so it also counts as a different
            // declaration and is refused below.
            const bool sameDecl = _layer.GetFieldAs<TfToken>(path, SdfFieldKeys->TypeName) == type.GetAsToken();
            // Only a plain statement can clash with the default. `float x = 1` followed by `float
            // x.timeSamples = ...` is fine, and a second `float x = 2` is not.
            if (!timeSamples && !connect && _layer.HasField(path, SdfFieldKeys->Default))
                return _cur.Fail("attribute <" + path.GetString() + "> is given a value twice");
            if (!sameDecl)
                return _cur.Fail("attribute <" + path.GetString() + "> is declared twice with different types");
        } else if (!SdfJustCreatePrimAttributeInLayer(_handle, path, type,
                                                      uniform ? SdfVariabilityUniform : SdfVariabilityVarying,
                                                      custom)) {
            return _cur.Fail("cannot create attribute <" + path.GetString() + ">");
        }
        _cur.SkipSpace();
        if (connect)
            return ReadConnections(prim, path, listOp);
        // Samples are stored as one map, so a second block is refused instead of being merged with
        // the first.
        if (timeSamples) {
            if (_layer.HasField(path, SdfFieldKeys->TimeSamples))
                return _cur.Fail("attribute <" + path.GetString() + "> has time samples twice");
            return _cur.Expect('=') && ReadTimeSamples(path, type);
        }
        // The value is optional: `float x` declares the attribute and leaves its default
        // unauthored.
        if (_cur.Peek() == '=') {
            _cur.Advance();
            VtValue v;
            if (!Sdf_ParseValue(type, _cur, &v))
                return false;
            _layer.SetField(path, SdfFieldKeys->Default, v);
            _cur.SkipSpace();
        }
        if (_cur.Peek() == '(' && !ReadMetadata(path, AttributeMetadata()))
            return false;
        return true;
    }

    // After "[listop] type name.connect": "= None", one source or a list of sources; statements
    // for one attribute accumulate in its connection list op.
    bool ReadConnections(const SdfPath &prim, const SdfPath &path, const SdfListOpType *listOp) {
        // Must be set before ReadListOp runs, because the item readers receive nothing but the
        // output pointer.
        _anchor = prim;
        if (!_cur.Expect('='))
            return false;
        _cur.SkipSpace();
        // Sources begin with `<` and lists with `[`, so an N can only start the word None.
        if (_cur.Peek() == 'N') {
            std::string none;
            if (!_cur.Identifier(&none))
                return false;
            if (none != "None")
                return _cur.Fail("expected connection sources or None, not '" + none + "'");
            if (listOp)
                return _cur.Fail("None stands only for an explicit list of connections");
            if (_layer.HasField(path, SdfFieldKeys->ConnectionPaths))
                return _cur.Fail("an explicit list cannot be combined with other statements for 'connectionPaths'");
            // An explicit empty op records that there are to be no connections, which differs from
            // having no field.
            _layer.SetField(path, SdfFieldKeys->ConnectionPaths, VtValue(SdfPathListOp::CreateExplicit()));
            return true;
        }
        return ReadListOp<SdfPath>(path, SdfFieldKeys->ConnectionPaths, listOp ? *listOp : SdfListOpTypeExplicit,
                                   &Reader::ReadConnectionItem);
    }

    // A connection source: a property path below a prim, relative ones anchored at the prim.
    bool ReadConnectionItem(SdfPath *out) {
        SdfPath path;
        if (!ReadAngledPath(&path))
            return false;
        // The prim part is checked before it is anchored, so a source that climbs to or above
        // the root is the reader's refusal, not a fault of the path library.
        size_t ups = 0, names = 0;
        if (path.IsPropertyPath() && !path.IsAbsolutePath()) {
            // Drops the property name so that only prim steps are counted: `../B.out` becomes
            // `../B`, one step up and one name.
            const std::string primPart = path.GetString().substr(0, path.GetString().rfind('.'));
            for (const std::string &e : TfStringSplit(primPart, "/")) {
                ups += e == "..";
                names += !e.empty() && e != "." && e != "..";
            }
        }
        const size_t depth = _anchor.GetPrefixes().size();
        // From `/A`, one level deep, `<../B.out>` goes up once and names B, so it resolves to
        // `/B.out`. One step up with no name would be a property of the root, and two steps would
        // leave it, so both are refused.
        if (!path.IsPropertyPath() || (!path.IsAbsolutePath() && (ups > depth || (ups == depth && names == 0))))
            return _cur.Fail("a connection source is a property path below the root, not <" + path.GetString() + ">");
        const SdfPath abs = path.MakeAbsolutePath(_anchor);
        // The counts above cover relative paths only. This test on the resolved path also catches
        // absolute ones whose prim part is the root.
        if (!abs.IsPropertyPath() || abs.GetPrimPath().IsAbsoluteRootPath())
            return _cur.Fail("a connection source is a property path below the root, not <" + path.GetString() + ">");
        *out = abs;
        return true;
    }

    // After "[listop] [custom] [varying] rel": the name, an optional value (None, one target or a
    // list) and metadata. Statements for one relationship accumulate in its list op.
    bool ReadRelationship(const SdfPath &prim, bool custom, bool varying, const SdfListOpType *listOp) {
        std::string name;
        if (!_cur.Identifier(&name, true))
            return false;
        if (!SdfPath::IsValidNamespacedIdentifier(name))
            return _cur.Fail("'" + name + "' is not a valid property name");
        const SdfPath path = prim.AppendProperty(TfToken(name));
        if (_cur.Peek() == '.')
            return _cur.Fail("relationship suffixes such as '.default' are not supported by this reader");
        // The spec type tells three cases apart: nothing there yet, a relationship to which this
        // statement adds, or an attribute of the same name, which is an error.
        const SdfSpecType existing = _layer.GetSpecType(path);
        if (existing != SdfSpecTypeUnknown && existing != SdfSpecTypeRelationship)
            return _cur.Fail("<" + path.GetString() + "> is declared both as an attribute and a relationship");
        if (existing == SdfSpecTypeUnknown &&
            !Sdf_JustCreatePrimRelationshipInLayer(_handle, path,
                                                   varying ? SdfVariabilityVarying : SdfVariabilityUniform, custom))
            return _cur.Fail("cannot create relationship <" + path.GetString() + ">");
        // A later statement can make the relationship custom but cannot take the flag away.
        if (existing == SdfSpecTypeRelationship && custom)
            _layer.SetField(path, SdfFieldKeys->Custom, VtValue(true));
        _anchor = prim;
        _cur.SkipSpace();
        // An edit without targets would have no effect, so `prepend rel x` on its own is refused.
        // A plain `rel x` is a valid declaration and leaves the targets unauthored.
        if (listOp && _cur.Peek() != '=')
            return _cur.Fail("a list edit of relationship <" + path.GetString() + "> needs '= targets'");
        if (_cur.Peek() == '=') {
            _cur.Advance();
            _cur.SkipSpace();
            if (_cur.Peek() == 'N') {
                std::string none;
                if (!_cur.Identifier(&none))
                    return false;
                if (none != "None")
                    return _cur.Fail("expected targets or None, not '" + none + "'");
                if (listOp)
                    return _cur.Fail("None stands only for an explicit list of targets");
                // Needed here because None does not go through ReadListOp, which makes the same
                // check for the other forms.
                if (_layer.HasField(path, SdfFieldKeys->TargetPaths))
                    return _cur.Fail("an explicit list cannot be combined with other statements for 'targetPaths'");
                _layer.SetField(path, SdfFieldKeys->TargetPaths, VtValue(SdfPathListOp::CreateExplicit()));
            } else if (!ReadListOp<SdfPath>(path, SdfFieldKeys->TargetPaths, listOp ? *listOp : SdfListOpTypeExplicit,
                                            &Reader::ReadTargetItem)) {
                return false;
            }
            _cur.SkipSpace();
        }
        if (_cur.Peek() == '(' && !ReadMetadata(path, AttributeMetadata()))
            return false;
        return true;
    }

    bool ReadTimeSamples(const SdfPath &path, const SdfValueTypeName &type) {
        if (!_cur.Expect('{'))
            return false;
        // Filled completely before it is stored, so a refused block sets no samples.
        SdfTimeSampleMap samples;
        for (;;) {
            _cur.SkipSpace();
            if (_cur.Peek() == '}') {
                _cur.Advance();
                break;
            }
            // Serves for the time and then for the value; the time is copied out before the second
            // parse overwrites it.
            VtValue v;
            if (!Sdf_ParseValue(SdfValueTypeNames->Double, _cur, &v))
                return false;
            const double t = v.UncheckedGet<double>();
            // NaN is unordered, which would break the sorting of the map and the duplicate test
            // below.
            if (!std::isfinite(t))
                return _cur.Fail("a sample time must be finite");
            if (samples.count(t))
                return _cur.Fail("time " + TfStringify(t) + " is sampled twice");
            if (!_cur.Expect(':'))
                return false;
            if (!Sdf_ParseValue(type, _cur, &v))
                return false;
            samples[t] = v;
            _cur.SkipSpace();
            if (_cur.Peek() == ',')
                _cur.Advance();
            else if (_cur.Peek() != '}')
                return _cur.Fail(_cur.AtEnd() ? "the text ended inside time samples" : "expected ',' or '}'");
        }
        // `x.timeSamples = {}` declares the attribute but leaves no time samples field behind.
        if (!samples.empty())
            _layer.SetField(path, SdfFieldKeys->TimeSamples, VtValue(samples));
        return true;
    }

    // The single read position, shared by all the methods. Lookahead works on a copy of it, which
    // is assigned back when the lookahead is to count. It also carries the error text.
    Sdf_TextCursor _cur;
    SdfLayer &_layer;
    // The spec creation functions take a handle, while field access goes through the reference
    // above.
    SdfLayerHandle _handle;
    SdfPath _anchor;  // the prim relative target paths are read against
};

}  // namespace

// Returns false without posting an error for a null out or an indent out of range; the other
// refusals are reported by the writer. The limit is tested before the cast, so the depth always
// fits an int.
bool Sdf_WriteSpecAsUsda(const SdfLayer &layer, const SdfPath &path, size_t indent, std::string *out) {
    // Depth is counted in levels of four spaces; far more than any file nests is refused.
    if (!out || indent > 1000)
        return false;
    return Writer(layer).WriteSpec(path, static_cast<int>(indent), out);
}

// A fresh Writer for each call, so no text is carried over from an earlier or failed one. When
// false is returned *out has not been changed.
bool Sdf_WriteLayerAsUsda(const SdfLayer &layer, std::string *out) {
    if (!out)
        return false;
    return Writer(layer).Write(out);
}

// The target's previous content is replaced, not merged with the text. The scratch layer is owned
// by the local reference and goes away on return, whichever way the read ended.
bool Sdf_ReadUsdaIntoLayer(SdfLayer &layer, const std::string &text) {
    // Read into a scratch layer first: a refused text leaves the layer untouched.
    SdfLayerRefPtr scratch = SdfLayer::CreateAnonymous("import");
    // The reader keeps a pointer into text and a weak handle to the layer, and both outlive it
    // inside this function.
    Reader reader(text, *get_pointer(scratch), SdfLayerHandle(scratch));
    if (!reader.Read()) {
        TF_RUNTIME_ERROR("Cannot read usda text for layer @%s@: %s", layer.GetIdentifier().c_str(),
                         reader.Error().c_str());
        return false;
    }
    // Reached only after the whole text has been accepted.
    layer.TransferContent(SdfLayerHandle(scratch));
    return true;
}

// As USD does, a layer turns into text and back through its own file format: usda for text layers,
// whatever a plug-in format answers for its own (often that it cannot).
bool SdfLayer::ExportToString(std::string *result) const {
    if (!result)
        return false;
    const SdfFileFormatConstPtr format = GetFileFormat();
    return format && format->WriteToString(*this, result);
}

// What happens to existing content is up to the format's own ReadFromString; nothing is cleared
// here first.
bool SdfLayer::ImportFromString(const std::string &string) {
    const SdfFileFormatConstPtr format = GetFileFormat();
    return format && format->ReadFromString(this, string);
}

PXR_NAMESPACE_CLOSE_SCOPE
