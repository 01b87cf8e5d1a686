// The braid JSON parser and the upgrade of stored braid properties: error codes and positions,
// numbers and raw strings against documents written by python3's json, and upgraded texts read
// back by python3's json.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/BraidJSON.h"
#include "mavotest/Process.h"

using namespace orvo::trelix;

namespace {

/// Records every callback as one line of text, so a parse can be compared as a whole.
struct Recorder {
    // Holds the callbacks in the order they arrive, including the "add" and "key" lines that
    // create no value.
    std::vector<std::string> events;
    // Holds only the created values. An entry's place here, counted from one, is its handle, so
    // entries must not be removed or reordered during a parse.
    std::vector<std::string> values;
    static Recorder* r(void* u) { return static_cast<Recorder*>(u); }
    static void* push(void* u, std::string s) {
        r(u)->values.push_back(s);
        r(u)->events.push_back(s);
        // The handle is the new size, not an address: the first value gets 1, the second 2.
        // Counting from one keeps a real value's handle from being a null pointer. Nothing may
        // dereference it.
        return reinterpret_cast<void*>(r(u)->values.size());
    }
    // The lambdas capture nothing and reach the recorder through the user pointer alone, so the
    // recorder must outlive every parse that uses the returned environment.
    static JSONParserEnv env(Recorder* rec) {
        JSONParserEnv e{};
        e.makeArray = [](void* u) { return push(u, "array"); };
        e.makeObject = [](void* u) { return push(u, "object"); };
        e.makeNull = [](void* u) { return push(u, "null"); };
        e.makeBool = [](void* u, int v) { return push(u, v ? "true" : "false"); };
        e.makeInteger = [](void* u, std::int64_t v) { return push(u, "i" + std::to_string(v)); };
        e.makeDouble = [](void* u, double v) {
            char b[40];
            // Seventeen significant digits are enough to tell any two doubles apart, so equal text
            // means an equal value.
            std::snprintf(b, sizeof b, "d%.17g", v);
            return push(u, b);
        };
        e.makeString = [](void* u, const char* s) { return push(u, std::string("s") + s); };
        // Closing a container creates a further value with its own handle, and its text names the
        // handle that was opened. "endarray2" closes the array that was the second value made.
        e.makeArrayValue = [](void* u, void* h) { return push(u, "endarray" + std::to_string(reinterpret_cast<std::size_t>(h))); };
        e.makeObjectValue = [](void* u, void* h) { return push(u, "endobject" + std::to_string(reinterpret_cast<std::size_t>(h))); };
        e.addValueToArray = [](void* u, void*, void* v) {
            // Goes to events only; putting it in values as well would shift every later handle.
            // Subtracting one turns the handle back into an index.
            r(u)->events.push_back("add " + r(u)->values[reinterpret_cast<std::size_t>(v) - 1]);
        };
        e.addRecordToObject = [](void* u, void*, const char* k, void* v) {
            r(u)->events.push_back(std::string("key ") + k + "=" + r(u)->values[reinterpret_cast<std::size_t>(v) - 1]);
        };
        e.user = rec;
        return e;
    }
};

// Takes the text by non-const reference because the parser works in the caller's buffer, and the
// result's position points into it. The string must stay alive and unchanged in size while that
// position is used.
std::uintptr_t parse(std::string& text, Recorder& rec) {
    JSONParserEnv env = Recorder::env(&rec);
    void* v = nullptr;
    return JSONParseValue(&v, text.data(), &env);
}

TEST(BraidJSONParse, ValuesAndPositions) {
    std::string text = "  { \"a\" : [1, 2.5, -3e2, true, null, \"x\\\"y\"], \"b\":{}} tail";
    const std::string before = text;
    Recorder rec;
    const std::uintptr_t r = parse(text, rec);
    ASSERT_FALSE(JSONResultIsError(r));
    // Parsing ends directly behind the closing brace. The blank and the word after it are neither
    // consumed nor an error, so a caller that wants nothing to follow has to check that itself.
    EXPECT_EQ(JSONResultPosition(r), text.data() + text.find(" tail"));
    EXPECT_EQ(text, before);  // closing quotes restored
    // The numbers in the end lines are handles. The values made are object 1, array 2, six
    // elements 3 to 8, endarray2 9, object 10, endobject10 11 and endobject1 12. The string keeps
    // its backslash because escapes are passed on raw.
    const std::vector<std::string> expect = {
        "object", "array", "i1", "add i1", "d2.5", "add d2.5", "i-300", "add i-300", "true", "add true",
        "null", "add null", "sx\\\"y", "add sx\\\"y", "endarray2", "key a=endarray2", "object", "endobject10",
        "key b=endobject10", "endobject1"};
    EXPECT_EQ(rec.events, expect);
}

TEST(BraidJSONParse, NumberForms) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {{"2.0", "i2"}, {"1e2", "i100"}, {"+7", "i7"}, {"0x10", "i16"}, {"-0.5", "d-0.5"},
                 {"9223372036854775808", "d9.2233720368547758e+18"}, {"-9223372036854775808", "i-9223372036854775808"},
                 {"1e400", "dinf"}, {"-inf", "d-inf"}};
    // Whether a number is an integer depends on its value, not its spelling: 2.0 and 1e2 arrive as
    // integers. 9223372036854775808 is 2^63, one past the largest int64, so it stays a double,
    // while -2^63 just fits. 1e400 exceeds the double range and becomes infinity.
    for (const Case& c : cases) {
        std::string t = c.text;
        Recorder rec;
        ASSERT_FALSE(JSONResultIsError(parse(t, rec))) << c.text;
        EXPECT_EQ(rec.events.at(0), c.value) << c.text;
    }
}

TEST(BraidJSONParse, ErrorCodesAndPositions) {
    struct Case {
        const char* text;
        unsigned code;
        std::size_t at;
    } cases[] = {
        {"[1 2]", JSONErrorArray, 3},     {"{\"a\":1 \"b\":2}", JSONErrorObject, 7},
        {"12abc", JSONErrorNumber, 0},   {"-", JSONErrorNumber, 0},
        {".5", JSONErrorUnexpected, 0},  {"\"open", JSONErrorString, 0},
        {"{a:1}", JSONErrorString, 1},   {"{\"a\":1,}", JSONErrorString, 7},
        {"[1,]", JSONErrorUnexpected, 3}, {"nul", JSONErrorUnexpected, 0},
        {"nullx", JSONErrorUnexpected, 0}, {"{\"a\" 1}", JSONErrorColon, 5},
        {"", JSONErrorUnexpected, 0},    {"  ]", JSONErrorUnexpected, 2},
        {"[[1,2],{\"k\":[3,}]]", JSONErrorUnexpected, 15},
    };
    // The position is that of the token that could not be accepted, after blanks: in "[1 2]" it is
    // the 2 at offset 3. A malformed number or an unclosed string is reported at its own start, so
    // "12abc" gives 0. In the nested case the innermost error, the brace at offset 15, comes
    // through both outer levels unchanged.
    for (const Case& c : cases) {
        std::string t = c.text;
        Recorder rec;
        const std::uintptr_t r = parse(t, rec);
        ASSERT_TRUE(JSONResultIsError(r)) << c.text;
        EXPECT_EQ(JSONResultCode(r), c.code) << c.text;
        EXPECT_EQ(JSONResultPosition(r), t.data() + c.at) << c.text;
    }
    // Deep nesting is refused at the bracket past the limit, not by running out of stack.
    std::string deep(100000, '[');
    Recorder rec;
    const std::uintptr_t r = parse(deep, rec);
    ASSERT_TRUE(JSONResultIsError(r));
    EXPECT_EQ(JSONResultCode(r), unsigned(JSONErrorArray));
    // Offsets 0 to kMaxJSONDepth - 1 hold the brackets that were accepted, so the first refused
    // one stands exactly at offset kMaxJSONDepth.
    EXPECT_EQ(JSONResultPosition(r), deep.data() + kMaxJSONDepth);
    // Null callbacks are allowed everywhere.
    JSONParserEnv none{};
    // Starts non-null so that the check below shows the parser stored a null itself, rather than
    // leaving the variable alone.
    void* v = reinterpret_cast<void*>(1);
    std::string t = "{\"a\":[1,\"b\",{}]}";
    EXPECT_FALSE(JSONResultIsError(JSONParseValue(&v, t.data(), &none)));
    EXPECT_EQ(v, nullptr);
}

TEST(BraidJSONParse, DocumentsWrittenByPython) {
    // From depth 4 on only leaves are drawn, which bounds the nesting. Newlines inside strings are
    // already escaped by json.dumps, so the replace touches only the line breaks of indented
    // output and leaves one document per line. The fixed seed makes a failure repeatable.
    const auto docs = mavotest::runProcess({mavotest::systemPython(), "-c", R"PY(
import json, random
random.seed(5)
def val(d):
    k = random.randrange(7 if d < 4 else 4)
    if k == 0: return random.randint(-2**62, 2**62)
    if k == 1: return random.uniform(-1e6, 1e6) * 10 ** random.randint(-200, 200)
    if k == 2: return ''.join(random.choice('ab"\\\u00e9\n\t/') for _ in range(random.randrange(6)))
    if k == 3: return random.choice([True, False, None])
    if k == 4: return [val(d + 1) for _ in range(random.randrange(4))]
    return {('k%d' % i): val(d + 1) for i in range(random.randrange(4))}
for _ in range(300):
    print(json.dumps(val(0), indent=random.choice([None, 2])).replace('\n', ' '))
)PY"});
    ASSERT_EQ(docs.exitCode, 0);
    // The same documents' leaves listed by python, one per line: numbers as repr, strings as the
    // raw JSON text between the quotes; integers as the double they read as.
    std::istringstream lines(docs.out);
    std::string doc;
    std::ostringstream all;
    int n = 0;
    while (std::getline(lines, doc)) {
        Recorder rec;
        std::string t = doc;
        const std::uintptr_t r = parse(t, rec);
        ASSERT_FALSE(JSONResultIsError(r)) << doc;
        // The first letter is enough to pick out leaves: add, key, array, object, end, true, false
        // and null lines all start with other letters. Booleans and nulls are therefore left out
        // here, and the reference script skips them too.
        for (const std::string& e : rec.events)
            if (e[0] == 'i' || e[0] == 'd' || e[0] == 's') all << e << '\n';
        // Marks the end of a document, so a lost or extra leaf shows up there instead of being
        // matched against the next document's leaves.
        all << "--\n";
        ++n;
    }
    ASSERT_EQ(n, 300);
    // Integers go up to 2^62, beyond the 2^53 up to which doubles hold every integer. The script
    // rounds them through float first, as 9007199254740993 becomes 9007199254740992, and then
    // applies the same int64 range rule as the parser.
    const auto ref = mavotest::runProcess({mavotest::systemPython(), "-c", R"PY(
import json, sys
def leaves(v, out):
    if isinstance(v, bool) or v is None: return
    if isinstance(v, int): v = float(v)  # numbers are read as doubles first
    if isinstance(v, float):
        out.append(('i%d' % int(v)) if v == int(v) and -2**63 <= v < 2**63 else 'd%r' % v)
    elif isinstance(v, str): out.append('s' + json.dumps(v)[1:-1])
    elif isinstance(v, list):
        for x in v: leaves(x, out)
    else:
        for k, x in v.items(): leaves(x, out)
for line in sys.stdin:
    out = []
    leaves(json.loads(line), out)
    for o in out: print(o)
    print('--')
)PY"},
                                          docs.out);
    ASSERT_EQ(ref.exitCode, 0);
    // Doubles: compare by value, the C side prints %.17g and python repr.
    std::istringstream a(all.str()), b(ref.out);
    std::string la, lb;
    while (std::getline(a, la)) {
        ASSERT_TRUE(std::getline(b, lb));
        if (la[0] == 'd' && lb[0] == 'd')
            EXPECT_EQ(std::strtod(la.c_str() + 1, nullptr), std::strtod(lb.c_str() + 1, nullptr));
        else
            EXPECT_EQ(la, lb);
    }
    // The loop ends with the recorded leaves, so this catches leaves that only the reference has.
    EXPECT_FALSE(std::getline(b, lb));
}

/// Upgrades each case and has python3's json read the result back.
std::string pythonCanonical(const std::string& text) {
    // Sorted keys and python's own spacing and number forms make two texts equal whenever their
    // contents are. Text that python cannot read gives a nonzero exit code, so some callers ignore
    // the result and use the call just as a validity check.
    const auto r = mavotest::runProcess(
        {mavotest::systemPython(), "-c", "import json,sys; print(json.dumps(json.loads(sys.stdin.read()), sort_keys=True))"},
        text);
    EXPECT_EQ(r.exitCode, 0) << text;
    return r.out;
}

TEST(BraidPropsUpgrade, VersionOneBecomesVersionTwo) {
    const std::string v1 =
        "{\"BraidAttribVersion\": 1, \"NumSamples\": 101, \"RefCurveCVs\": [[0,0,0,1],[1,0,0,1],[2,0,0,1],[3,0,0,1]],"
        " \"RefCurveKnots\": [0,0,0,1,1,1], \"Tapering\": 1.0, \"Small\": 0.1, \"Name\": \"a\\\"b\"}";
    const std::string out = UpdateSerializedBraidPropsToLatestVersion(v1.c_str());
    // The four control points lie on a straight line from x = 0 to x = 3, so the length is 3. 101
    // samples leave 100 intervals, hence 100 / 3 samples per unit length.
    const double rate = 100.0 / 3.0;
    char rateText[64];
    std::snprintf(rateText, sizeof rateText, "\"SamplingRate\":%.17g,\"MaxNumSamples\":5000", rate);
    // The count is replaced in place by two members and the other members keep their order.
    // Numbers are written anew, 1.0 as 1 and 0.1 with 17 digits, while the string keeps its raw
    // escape.
    EXPECT_EQ(out, std::string("{ \"BraidAttribVersion\":2,") + rateText +
                       ",\"RefCurveCVs\":[ [ 0,0,0,1],[ 1,0,0,1],[ 2,0,0,1],[ 3,0,0,1]],\"RefCurveKnots\":[ "
                       "0,0,0,1,1,1],\"Tapering\":1,\"Small\":0.10000000000000001,\"Name\":\"a\\\"b\"}");
    // The key with its quotes and colon takes 15 characters, so the range from there to the first
    // comma is the rate's digits alone.
    EXPECT_EQ(pythonCanonical(out),
              pythonCanonical("{\"BraidAttribVersion\":2,\"SamplingRate\":" + std::to_string(rate).substr(0, 0) +
                              std::string(rateText + 15, std::strchr(rateText, ',')) +
                              ",\"MaxNumSamples\":5000,\"RefCurveCVs\":[[0,0,0,1],[1,0,0,1],[2,0,0,1],[3,0,0,1]],"
                              "\"RefCurveKnots\":[0,0,0,1,1,1],\"Tapering\":1,\"Small\":0.1,\"Name\":\"a\\\"b\"}"));
    // NumSamples first in its object: no leading blank; the rate of one sample is 0.
    const std::string first =
        "{\"NumSamples\":1,\"RefCurveCVs\":[0,0,0,1,1,0,0,1,2,0,0,1,3,0,0,1],\"RefCurveKnots\":[0,0,0,1,1,1]}";
    const std::string o2 = UpdateSerializedBraidPropsToLatestVersion(first.c_str());
    // The 36 characters end inside 5000. The rate is (1 - 1) / 3 = 0.
    EXPECT_EQ(o2.substr(0, 36), "{\"SamplingRate\":0,\"MaxNumSamples\":50");
    pythonCanonical(o2);
}

TEST(BraidPropsUpgrade, UnchangedAndDefaultCases) {
    // These come back byte for byte, blanks included: a version of 2 or more, even with a
    // NumSamples member present, a root that is not an object, text after the value, and input
    // that is cut off or blank.
    for (const char* same : {"{\"BraidAttribVersion\": 2, \"NumSamples\": 7}", "{\"BraidAttribVersion\":1e300,\"NumSamples\":7}",
                             "[1, 2]", "{\"a\":1} x", "{\"a\":", "", "   "})
        EXPECT_EQ(UpdateSerializedBraidPropsToLatestVersion(same), same);
    EXPECT_EQ(UpdateSerializedBraidPropsToLatestVersion("{}"), "{}");
    // Once an object is upgraded it is written anew, so blanks around it disappear. No version
    // member is added where there was none.
    EXPECT_EQ(UpdateSerializedBraidPropsToLatestVersion(" {\"x\":[]} "), "{ \"x\":[]}");
    for (const char* v : {"0.5", "1.9", "-4", "-1e999"}) {
        const std::string t = std::string("{\"BraidAttribVersion\":") + v + "}";
        // Any version below 2 is upgraded, fractions and negatives too. -1e999 reads as minus
        // infinity and still compares below 2.
        EXPECT_EQ(UpdateSerializedBraidPropsToLatestVersion(t.c_str()), "{ \"BraidAttribVersion\":2}") << v;
    }
    // No usable reference curve, or a negative count: the default rate, which reads back.
    for (const char* t : {"{\"NumSamples\":50}", "{\"NumSamples\":-3,\"RefCurveCVs\":[0,0,0,1,1,0,0,1,2,0,0,1,3,0,0,1],"
                                                 "\"RefCurveKnots\":[0,0,0,1,1,1]}",
                          "{\"NumSamples\":50,\"RefCurveCVs\":[0,0,0,1,1,0,0,1,2,0,0,1,3,0,0,1],\"RefCurveKnots\":[0]}",
                          "{\"NumSamples\":50,\"RefCurveCVs\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"
                          "\"RefCurveKnots\":[0,0,0,1,1,1]}"}) {
        const std::string out = UpdateSerializedBraidPropsToLatestVersion(t);
        // The inputs are, in turn, no curve, a count of -3, one knot where four points came with
        // six above, and four equal points, whose curve has length zero and so nothing to divide
        // by.
        EXPECT_NE(out.find("\"SamplingRate\":4,"), std::string::npos) << t << " -> " << out;
        pythonCanonical(out);
    }
    // Values the parser reads that JSON has no word for are written so that both read them back.
    const std::string odd = UpdateSerializedBraidPropsToLatestVersion("{\"a\":-inf,\"b\":+nan,\"c\":0x1F}");
    // -1e999 overflows back to minus infinity when read, so the value survives a second pass. NaN
    // has no such spelling and becomes null.
    EXPECT_EQ(odd, "{ \"a\":-1e999,\"b\":null,\"c\":31}");
    EXPECT_EQ(UpdateSerializedBraidPropsToLatestVersion(odd.c_str()), odd);
    // A text that names no version still reads as version 1 once upgraded: a second upgrade gives
    // the converted first member its blank, and a third changes nothing.
    const std::string once = UpdateSerializedBraidPropsToLatestVersion("{\"NumSamples\": 101, \"k\": \"b\"}");
    EXPECT_EQ(once, "{\"SamplingRate\":4,\"MaxNumSamples\":5000,\"k\":\"b\"}");
    const std::string twice = UpdateSerializedBraidPropsToLatestVersion(once.c_str());
    EXPECT_EQ(twice, "{ \"SamplingRate\":4,\"MaxNumSamples\":5000,\"k\":\"b\"}");
    EXPECT_EQ(UpdateSerializedBraidPropsToLatestVersion(twice.c_str()), twice);
    // A count that is not a number is reported as the standard conversion reports it.
    EXPECT_THROW(UpdateSerializedBraidPropsToLatestVersion("{\"NumSamples\":\"many\"}"), std::invalid_argument);
    // Numbers reach the count as their written text: 1e30 is written 1.0000000000000000e+30 and
    // its count conversion stops at the point.
    const std::string big = UpdateSerializedBraidPropsToLatestVersion(
        "{\"NumSamples\":1e30,\"RefCurveCVs\":[0,0,0,1,1,0,0,1,2,0,0,1,3,0,0,1],\"RefCurveKnots\":[0,0,0,1,1,1]}");
    // Conversion stops at the point and yields a count of 1, so the rate is (1 - 1) / 3 = 0.
    EXPECT_EQ(big.substr(0, 18), "{\"SamplingRate\":0,");
    // Sixteen characters cover only the brace and the key: this checks that a fractional count is
    // converted without throwing and leaves the rate open.
    EXPECT_EQ(UpdateSerializedBraidPropsToLatestVersion("{\"NumSamples\":12.5}").substr(0, 16), "{\"SamplingRate\":");
}

}  // namespace
