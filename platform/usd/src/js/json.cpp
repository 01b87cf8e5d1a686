#include "pxr/base/js/json.h"

#include <json/json.h>

#include <istream>
#include <iterator>
#include <memory>
#include <sstream>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// jsoncpp nests recursively; documents deeper than this are refused rather than risking the stack.
constexpr int kMaxDepth = 256;

JsValue fromJson(const Json::Value &v) {
    switch (v.type()) {
    case Json::nullValue: return JsValue();
    case Json::intValue: return JsValue(static_cast<int64_t>(v.asInt64()));
    case Json::uintValue:
        // Values that fit a signed integer stay signed, as JSON readers generally do.
        if (v.isInt64())
            return JsValue(static_cast<int64_t>(v.asInt64()));
        return JsValue(static_cast<uint64_t>(v.asUInt64()));
    case Json::realValue: return JsValue(v.asDouble());
    case Json::stringValue: return JsValue(v.asString());
    case Json::booleanValue: return JsValue(v.asBool());
    case Json::arrayValue: {
        JsArray a;
        a.reserve(v.size());
        for (const Json::Value &e : v)
            a.push_back(fromJson(e));
        return JsValue(a);
    }
    case Json::objectValue: {
        JsObject o;
        for (auto it = v.begin(); it != v.end(); ++it)
            o[it.name()] = fromJson(*it);
        return JsValue(o);
    }
    }
    return JsValue();
}

Json::Value toJson(const JsValue &v) {
    switch (v.GetType()) {
    case JsValue::ObjectType: {
        Json::Value o(Json::objectValue);
        for (const auto &kv : v.GetJsObject())
            o[kv.first] = toJson(kv.second);
        return o;
    }
    case JsValue::ArrayType: {
        Json::Value a(Json::arrayValue);
        for (const JsValue &e : v.GetJsArray())
            a.append(toJson(e));
        return a;
    }
    case JsValue::StringType: return Json::Value(v.GetString());
    case JsValue::BoolType: return Json::Value(v.GetBool());
    case JsValue::IntType:
        return v.IsUInt64() ? Json::Value(Json::UInt64(v.GetUInt64())) : Json::Value(Json::Int64(v.GetInt64()));
    case JsValue::RealType: return Json::Value(v.GetReal());
    case JsValue::NullType: break;
    }
    return Json::Value();
}

// jsoncpp reports "Line L, Column C" at the start of each message.
void fillError(const std::string &message, JsParseError *error) {
    if (!error)
        return;
    error->reason = message;
    unsigned line = 0, column = 0;
    if (std::sscanf(message.c_str(), "* Line %u, Column %u", &line, &column) == 2) {
        error->line = line;
        error->column = column;
    }
}

}  // namespace

JsValue JsParseString(const std::string &data, JsParseError *error) {
    Json::CharReaderBuilder builder;
    // Nothing may follow the value: jsoncpp otherwise stops at the end of the first value and
    // reports the rest of the text as read.
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    builder["stackLimit"] = kMaxDepth;
    builder["rejectDupKeys"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string message;
    // jsoncpp throws for some refusals (the nesting limit) instead of returning false.
    try {
        if (!reader->parse(data.data(), data.data() + data.size(), &root, &message)) {
            fillError(message, error);
            return JsValue();
        }
    } catch (const std::exception &e) {
        fillError(e.what(), error);
        return JsValue();
    }
    return fromJson(root);
}

JsValue JsParseStream(std::istream &istr, JsParseError *error) {
    const std::string data((std::istreambuf_iterator<char>(istr)), std::istreambuf_iterator<char>());
    return JsParseString(data, error);
}

std::string JsWriteToString(const JsValue &value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["precision"] = 17;
    // Bytes of strings are written as they are, so text that is not UTF-8 reads back unchanged.
    builder["emitUTF8"] = true;
    return Json::writeString(builder, toJson(value));
}

PXR_NAMESPACE_CLOSE_SCOPE
