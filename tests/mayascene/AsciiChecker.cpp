/*
 * Turns the text of a Maya ASCII scene into an AsciiScene and gathers the problems it meets as
 * messages, so one run can report several. split() cuts the text into commands; checkAscii() then
 * takes them in file order, sorts each one's words into flags and positional words by the table in
 * commandFlags(), and checks and records them by command name. Order matters: the node last
 * created or selected owns the setAttr lines that follow, and a data type must be named by
 * requires before a setAttr uses it. Words keep their quotes until they are stored, because the
 * checks tell strings from bare words by them.
 */
#include "AsciiChecker.h"

#include <cstdlib>
#include <set>

namespace mayascenetest {

namespace {

// The name includes its dash, and args is how many of the following words belong to the flag. A
// wrong args shifts the rest of the command: a value left behind would count as a positional word.
struct Flag {
    const char* name;
    int args;
};

// The flags each command of the format takes (Maya 2022 command reference), by the short names files use.
const std::map<std::string, std::vector<Flag>>& commandFlags() {
    // Flags are looked up per command because the same name can differ: -s stands alone in
    // createNode but takes a value in addAttr and setAttr. A command with an empty list, such as
    // fileInfo, is known but accepts no flags, while a command absent from the map is reported as
    // foreign to the format.
    static const std::map<std::string, std::vector<Flag>> flags = {
        {"file",
         {{"-r", 0}, {"-rdi", 1}, {"-ns", 1}, {"-dr", 1}, {"-lck", 0}, {"-rfn", 1}, {"-op", 1}, {"-typ", 1}}},
        {"requires", {{"-nodeType", 1}, {"-dataType", 1}}},
        {"currentUnit", {{"-l", 1}, {"-a", 1}, {"-t", 1}}},
        {"fileInfo", {}},
        {"createNode", {{"-n", 1}, {"-p", 1}, {"-s", 0}, {"-ss", 0}}},
        {"addAttr",
         {{"-ci", 1},
          {"-k", 1},
          {"-s", 1},
          {"-h", 1},
          {"-sn", 1},
          {"-ln", 1},
          {"-m", 0},
          {"-at", 1},
          {"-dt", 1},
          {"-dv", 1},
          {"-min", 1},
          {"-max", 1},
          {"-en", 1},
          {"-nc", 1},
          {"-p", 1}}},
        {"setAttr", {{"-s", 1}, {"-l", 1}, {"-k", 1}, {"-type", 1}, {"-cb", 1}, {"-ch", 1}}},
        {"connectAttr", {{"-f", 0}, {"-na", 0}}},
        {"select", {{"-ne", 0}, {"-r", 0}, {"-add", 0}}}};
    return flags;
}

// The size test keeps a lone quote character from counting as both the opening and the closing
// one.
bool isQuoted(const std::string& w) {
    return w.size() >= 2 && w.front() == '"' && w.back() == '"';
}

// Bare words come back unchanged, so callers may pass a word without checking it first.
std::string unquote(const std::string& w) {
    if (!isQuoted(w)) return w;
    std::string out;
    for (size_t k = 1; k + 1 < w.size(); ++k) {
        // A backslash is an escape only if a character other than the closing quote follows.
        // Besides n, t and r, the escaped character stands for itself, so the word "a\"b" becomes
        // a"b and a doubled backslash becomes one.
        if (w[k] == '\\' && k + 2 < w.size()) {
            const char c = w[++k];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            out += w[k];
        }
    }
    return out;
}

// The whole word must be used up by strtod, so 1e-5 passes and 3x does not. The empty word needs
// its own test: strtod would stop at once on the terminator and make it look like a number.
bool isNumber(const std::string& w) {
    if (w.empty()) return false;
    char* end = nullptr;
    std::strtod(w.c_str(), &end);
    return *end == '\0';
}

bool isValueWord(const std::string& w) {
    static const std::set<std::string> words = {"yes", "no", "on", "off", "true", "false"};
    return isNumber(w) || words.count(w) > 0;
}

// Splits text into commands: words separated by blanks, quoted strings whole, ';' ending each command,
// "//" comments to the end of their line.
std::vector<AsciiCommand> split(const std::string& text, std::vector<std::string>& problems) {
    std::vector<AsciiCommand> out;
    AsciiCommand current;
    std::string word;
    int line = 1;
    // Files the collected word as the command's name if there is none yet, otherwise as an
    // argument. Doing nothing on an empty word lets runs of blanks pass, and means that no stored
    // word is ever empty; an empty string still counts, as its two quotes are part of the word.
    auto endWord = [&] {
        if (word.empty()) return;
        if (current.name.empty()) {
            current.name = word;
            current.line = line;
        } else {
            current.words.push_back(word);
        }
        word.clear();
    };
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '"') {
            // start stays on the opening quote while k moves past it, so that the search below
            // does not take the opening quote for the closing one.
            const size_t start = k++;
            while (k < text.size() && text[k] != '"') {
                // Stepping over the character after a backslash keeps an escaped quote from ending
                // the string. The next test checks the range again because this step may reach the
                // end of the text.
                if (text[k] == '\\') ++k;
                if (k < text.size() && text[k] == '\n') ++line;
                ++k;
            }
            if (k >= text.size()) {
                problems.push_back("line " + std::to_string(line) + ": unterminated string");
                break;
            }
            // Appended rather than set, with both quotes, so text that touches a string joins it
            // in one word.
            word += text.substr(start, k - start + 1);
        } else if (c == '/' && k + 1 < text.size() && text[k + 1] == '/' && word.empty()) {
            while (k < text.size() && text[k] != '\n') ++k;
            ++line;
        } else if (c == ';') {
            // The last word may touch the semicolon, so it has to be filed before the command is
            // stored. Stray semicolons leave the name empty and add nothing.
            endWord();
            if (!current.name.empty()) out.push_back(current);
            current = AsciiCommand();
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // The word is filed before the line is counted, so a name at the end of a line gets
            // that line's number and not the next one's.
            endWord();
            if (c == '\n') ++line;
        } else {
            word += c;
        }
    }
    endWord();
    // What is left without its semicolon is reported but not returned, so checkAscii() never sees
    // that command.
    if (!current.name.empty())
        problems.push_back("line " + std::to_string(current.line) + ": command without ';'");
    return out;
}

// Number of value words for one value of each type. expectedCount() takes its answer from here,
// and a type's presence here also allows it to be used with an index range, as in "float2" over
// [0:3].
const std::map<std::string, int>& fixedSizes() {
    static const std::map<std::string, int> fixed = {
        {"double2", 2}, {"double3", 3}, {"float2", 2}, {"float3", 3},  {"long2", 2},  {"long3", 3},
        {"short2", 2},  {"short3", 3},  {"string", 1}, {"matrix", 16}, {"double4", 4}};
    return fixed;
}

bool isFixedSize(const std::string& type) {
    return fixedSizes().count(type) > 0;
}

// Curve words: degree spans form rational dimension, knot count and knots, CV count and CVs (dimension
// numbers each, one more when rational). Surface words: degreeU degreeV formU formV rational, the knots of
// U and of V with their counts, CV count and CVs (three numbers each, one more when rational).
bool nurbsWordsAddUp(bool curve, const std::vector<std::string>& w) {
    const size_t head = 5;
    if (w.size() < head) return false;
    // Only the rational word, at index 3 for a curve and 4 for a surface, may be something other
    // than a number. Checking this first lets the atol calls below read real numbers.
    for (size_t k = 0; k < w.size(); ++k)
        if (k != (curve ? 3u : 4u) && !isNumber(w[k])) return false;
    const std::string& rational = w[curve ? 3 : 4];
    if (rational != "yes" && rational != "no") return false;
    // For a surface these are the degree and form in U, since its first four words are degreeU,
    // degreeV, formU and formV.
    const long degree = std::atol(w[0].c_str()), form = std::atol(w[2].c_str());
    if (degree < 1 || form < 0 || form > 2) return false;
    size_t at = head;
    std::vector<long> knotCounts;
    // Each round reads a knot count and jumps over that many knots, once for a curve and twice for
    // a surface. A count too large for the words pushes at past the end, which the next range test
    // catches; a negative one is refused before the cast to an unsigned size.
    for (int d = 0; d < (curve ? 1 : 2); ++d) {
        if (at >= w.size()) return false;
        const long n = std::atol(w[at].c_str());
        if (n < 0) return false;
        knotCounts.push_back(n);
        at += 1 + static_cast<size_t>(n);
    }
    if (at >= w.size()) return false;
    const long cvs = std::atol(w[at].c_str());
    const long perCV = (curve ? std::atol(w[4].c_str()) : 3) + (rational == "yes" ? 1 : 0);
    // A cubic curve with 4 CVs must have 4 + 3 - 1 = 6 knots and 4 - 3 = 1 span.
    if (curve && (knotCounts[0] != cvs + degree - 1 || std::atol(w[1].c_str()) != cvs - degree)) return false;
    // Each direction has knots - degree + 1 CVs, and the count in the file is their product: 6
    // knots at degree 3 both ways give 4 * 4 = 16.
    if (!curve && cvs != (knotCounts[0] - degree + 1) * (knotCounts[1] - std::atol(w[1].c_str()) + 1))
        return false;
    // Everything after the CV count must be CV numbers, with nothing missing or left over. The
    // cubic curve with 4 CVs in 3 dimensions ends with 12 words, or 16 when rational.
    return static_cast<long>(w.size() - at - 1) == cvs * perCV;
}

// How many value words a -type needs, given the words (0 when any count goes, -1 when unknown).
long expectedCount(const std::string& type, const std::vector<std::string>& values, size_t first,
                   const std::set<std::string>& pluginTypes) {
    const std::map<std::string, int>& fixed = fixedSizes();
    static const std::map<std::string, int> perElement = {
        {"doubleArray", 1}, {"Int32Array", 1}, {"stringArray", 1}, {"pointArray", 4}, {"vectorArray", 3}};
    if (fixed.count(type)) return fixed.at(type);
    // Array types begin with their own element count, and that word is part of the total: a
    // pointArray of 2 needs 1 + 2 * 4 = 9 words. An empty doubleArray gives 1, so it stays
    // distinct from the 0 that means any number.
    if (perElement.count(type)) {
        if (first >= values.size() || !isNumber(values[first])) return -1;
        return 1 + std::atol(values[first].c_str()) * perElement.at(type);
    }
    // Data types announced by a requires line have a layout of their own, so any number of words
    // is accepted for them.
    return pluginTypes.count(type) ? 0 : -1;
}

}  // namespace

// Problems do not end the pass: a command with a fault is often still recorded, so a test should
// look at problems before it relies on the other fields.
AsciiScene checkAscii(const std::string& text) {
    AsciiScene scene;
    // The header is tested on the raw text because it starts with two slashes, and split() drops
    // it as a comment.
    if (text.compare(0, 17, "//Maya ASCII 2022") != 0) scene.problems.push_back("no Maya ASCII 2022 header");
    scene.commands = split(text, scene.problems);
    // These four carry over from one command to the next: the types named by requires -dataType,
    // the node that attribute commands apply to, and how far the file has come in its order of
    // sections.
    std::set<std::string> pluginTypes;
    std::string currentNode;
    bool seenNode = false, seenRequirements = false;
    for (const AsciiCommand& c : scene.commands) {
        const std::string where = "line " + std::to_string(c.line) + " (" + c.name + "): ";
        const auto known = commandFlags().find(c.name);
        if (known == commandFlags().end()) {
            scene.problems.push_back(where + "not a command of the format");
            continue;
        }
        // Maps each flag to its values. A flag without values maps to an empty list, so its
        // presence is tested with count(), and a repeated flag such as -dataType adds to the same
        // list.
        std::map<std::string, std::vector<std::string>> flags;
        std::vector<std::string> positional;
        for (size_t k = 0; k < c.words.size(); ++k) {
            const std::string& w = c.words[k];
            // Negative numbers also begin with a dash, so -5 must be ruled out here to stay a
            // positional value. Quoted words begin with their quote and are not taken for flags.
            if (w.size() > 1 && w[0] == '-' && !isNumber(w)) {
                const Flag* f = nullptr;
                for (const Flag& d : known->second)
                    if (w == d.name) f = &d;
                if (!f) {
                    // Nothing tells how many values an undocumented flag takes, so words after it
                    // are read as usual and may cause further problems.
                    scene.problems.push_back(where + "flag " + w + " is not documented");
                    continue;
                }
                std::vector<std::string>& args = flags[w];
                // Takes the next words whatever they look like, which lets -min be followed by -1.
                // Moving k here keeps the outer loop from reading them again.
                for (int a = 0; a < f->args; ++a) {
                    if (k + 1 >= c.words.size())
                        scene.problems.push_back(where + w + " lacks its value");
                    else
                        args.push_back(c.words[++k]);
                }
            } else {
                positional.push_back(w);
            }
        }
        // Any known command other than file closes the reference section, not just requires.
        if (c.name != "file") seenRequirements = true;
        if (c.name == "file") {
            // References come right after the header, before the requirements (the format's section order).
            if (seenRequirements) scene.problems.push_back(where + "a reference after the requirements");
            if (!flags.count("-r") && !flags.count("-rdi"))
                scene.problems.push_back(where + "not a reference");
            if (positional.size() != 1 || !isQuoted(positional[0]))
                scene.problems.push_back(where + "needs one quoted file");
            if (flags.count("-dr") && flags["-dr"][0] != "0" && flags["-dr"][0] != "1")
                scene.problems.push_back(where + "-dr takes 0 or 1");
            if (flags.count("-typ") && unquote(flags["-typ"][0]) != "mayaAscii")
                scene.problems.push_back(where + "unknown file type " + flags["-typ"][0]);
            // Only -r lines become references. A -rdi line goes through the same checks but is not
            // recorded.
            if (flags.count("-r") && !positional.empty()) {
                AsciiReference r;
                r.file = unquote(positional[0]);
                if (flags.count("-ns")) r.ns = unquote(flags["-ns"][0]);
                if (flags.count("-rfn")) r.node = unquote(flags["-rfn"][0]);
                r.deferred = flags.count("-dr") && flags["-dr"][0] == "1";
                r.locked = flags.count("-lck") > 0;
                scene.references.push_back(r);
            }
        } else if (c.name == "requires") {
            if (seenNode) scene.problems.push_back(where + "after the first node");
            if (positional.size() != 2) scene.problems.push_back(where + "needs a product and a version");
            // Remembered for expectedCount(), which would otherwise call a plugin's data type
            // unknown. Only lines further down benefit.
            for (const auto& [flag, args] : flags)
                if (flag == "-dataType")
                    for (const std::string& a : args) pluginTypes.insert(unquote(a));
            // The line for maya itself names the host's version, so it is not listed as a plugin.
            if (!positional.empty() && unquote(positional[0]) != "maya")
                scene.requiredPlugins.push_back(unquote(positional[0]));
        } else if (c.name == "fileInfo") {
            if (positional.size() != 2 || !isQuoted(positional[0]) || !isQuoted(positional[1]))
                scene.problems.push_back(where + "needs a quoted keyword and value");
        } else if (c.name == "currentUnit") {
            static const std::set<std::string> units = {"mm",  "cm",  "m",    "in",   "ft",  "yd",
                                                        "deg", "rad", "film", "ntsc", "pal", "game"};
            for (const auto& [flag, args] : flags)
                for (const std::string& a : args)
                    if (!units.count(a)) scene.problems.push_back(where + "unknown unit " + a);
        } else if (c.name == "createNode") {
            // Set before the checks, so that even a malformed createNode ends the part of the file
            // where requires is allowed.
            seenNode = true;
            if (positional.size() != 1 || !flags.count("-n")) {
                scene.problems.push_back(where + "needs a type and -n");
                // currentNode is left as it was, so the attribute lines that follow are recorded
                // under the previous node.
                continue;
            }
            currentNode = unquote(flags["-n"][0]);
            scene.types[currentNode] = positional[0];
            if (flags.count("-p")) {
                const std::string parent = unquote(flags["-p"][0]);
                // A parent has to be created earlier in the file. The link is stored even when
                // this fails, so parents can name a node that types lacks.
                if (!scene.types.count(parent))
                    scene.problems.push_back(where + "parent " + parent + " comes later");
                scene.parents[currentNode] = parent;
            }
        } else if (c.name == "select") {
            if (positional.size() != 1)
                scene.problems.push_back(where + "selects one node");
            else
                currentNode = positional[0].front() == ':' ? positional[0].substr(1) : unquote(positional[0]);
        } else if (c.name == "addAttr") {
            if (!flags.count("-ln") || !flags.count("-sn") || (!flags.count("-at") && !flags.count("-dt")))
                scene.problems.push_back(where + "needs -ln, -sn and a type");
            if (currentNode.empty()) scene.problems.push_back(where + "before any node");
        } else if (c.name == "setAttr") {
            if (positional.empty() || !isQuoted(positional[0]) || unquote(positional[0]).front() != '.') {
                scene.problems.push_back(where + "needs a quoted \".attr\" name first");
                continue;
            }
            const std::string path = unquote(positional[0]);
            std::vector<std::string> values(positional.begin() + 1, positional.end());
            // Without a type or range a setAttr carries one value, or none when it only changes
            // flags such as -k. From here on a count of 0 or less turns off the general count
            // check.
            long count = values.empty() ? 0 : 1;
            // Searching from the end finds the last index of a nested path: in .uvst[0].uvsp[0:3]
            // it is the range [0:3]. A colon counts as a range only when it comes after that
            // bracket.
            const size_t colon = path.rfind(':'), open = path.rfind('[');
            long perElement = 1;
            if (flags.count("-type") && unquote(flags["-type"][0]) == "polyFaces") {
                // f COUNT EDGE... per face, each followed by "mu SET COUNT UV..." per UV set mapping it and
                // "mc SET COUNT COLOUR..." per colour set.
                count = 0;
                long faceSize = 0;
                for (size_t k = 0; k < values.size();) {
                    // faceSize is 0 until the first f entry, so a mu or mc with no face before it
                    // is handled as an unknown word and rejected.
                    const bool uvs = (values[k] == "mu" || values[k] == "mc") && faceSize > 0;
                    // The count comes right after f, but after the set number for mu and mc. So f
                    // 4 0 1 2 3 moves k on by 6 words, and mu 0 4 0 1 2 3 by 7.
                    const size_t at = uvs ? k + 2 : k + 1;
                    const long n = at < values.size() && (values[k] == "f" || uvs) &&
                                           (!uvs || std::atol(values[k + 1].c_str()) >= 0)
                                       ? std::atol(values[at].c_str())
                                       : -1;
                    // A face needs at least 3 edges, and a mu or mc entry as many indices as the
                    // face it follows. The -1 from above fails either test, so n is at least 3
                    // when the end of the entry is worked out.
                    if ((uvs ? n != faceSize : n < 3) || at + 1 + n > values.size()) {
                        scene.problems.push_back(where + "bad polyFaces entry");
                        break;
                    }
                    if (!uvs) faceSize = n;
                    k = at + 1 + n;
                }
            } else if (flags.count("-type") && (unquote(flags["-type"][0]) == "nurbsCurve" ||
                                                unquote(flags["-type"][0]) == "nurbsSurface")) {
                count = 0;
                if (!nurbsWordsAddUp(unquote(flags["-type"][0]) == "nurbsCurve", values))
                    scene.problems.push_back(where + "bad " + unquote(flags["-type"][0]));
            } else if (flags.count("-type") && unquote(flags["-type"][0]) == "dataReferenceEdits") {
                // The reference node, then groups of a reference node with its number of edits, each edit
                // its kind and quoted texts: 0 parent (3), 1 addAttr (node, long and short name, flags),
                // 2 setAttr (3), 3 connectAttr (3), 4 disconnectAttr (3), 5 a number and 4 texts.
                count = 0;
                // Number of quoted texts by kind of edit, indexed 0 to 5; the range test on kind
                // below must stay in step with its length. The number in a kind 5 edit is not
                // included.
                static const int texts[] = {3, 4, 3, 3, 3, 4};
                bool good = path == ".ed" && !values.empty() && isQuoted(values[0]);
                // Word 0 is the reference node, so the groups start at 1. Each group is a quoted
                // node and its number of edits, which may be 0.
                size_t k = 1;
                while (good && k < values.size()) {
                    good = k + 1 < values.size() && isQuoted(values[k]) && isNumber(values[k + 1]) &&
                           std::atol(values[k + 1].c_str()) >= 0;
                    const long edits = good ? std::atol(values[k + 1].c_str()) : 0;
                    k += 2;
                    for (long n = 0; good && n < edits; ++n) {
                        const long kind =
                            k < values.size() && isNumber(values[k]) ? std::atol(values[k].c_str()) : -1;
                        if (kind < 0 || kind > 5) {
                            scene.problems.push_back(where + "bad reference edit " +
                                                     (k < values.size() ? values[k] : std::string("(none)")));
                            good = false;
                            break;
                        }
                        // Holds the kind, then the number for kind 5, then the texts, so its
                        // length varies: 4 strings for a setAttr edit, 5 for an addAttr edit and 6
                        // for kind 5.
                        std::vector<std::string> entry{values[k++]};
                        if (kind == 5) {
                            good = k < values.size() && isNumber(values[k]);
                            if (good) entry.push_back(values[k++]);
                        }
                        for (int t = 0; good && t < texts[kind]; ++t, ++k) {
                            good = k < values.size() && isQuoted(values[k]);
                            if (good) entry.push_back(unquote(values[k]));
                        }
                        // Kept under the node that owns the .ed attribute, not under the node
                        // named by the group. Edits read before a bad one stay recorded.
                        if (good) scene.referenceEdits[currentNode].push_back(entry);
                    }
                }
                if (!good) scene.problems.push_back(where + "bad dataReferenceEdits");
            } else if (flags.count("-type") && unquote(flags["-type"][0]) == "dataPolyComponent") {
                // Index_Data KIND COUNT, then an id and a value per entry.
                static const std::set<std::string> kinds = {"Edge", "Vertex", "Face", "UV"};
                count = 0;
                // With 2 entries the words must number 3 + 2 * 2 = 7, as in Index_Data Edge 2 0
                // 0.5 3 0.5.
                if (values.size() < 3 || values[0] != "Index_Data" || !kinds.count(values[1]) ||
                    !isNumber(values[2]) ||
                    static_cast<long>(values.size()) != 3 + 2 * std::atol(values[2].c_str()))
                    scene.problems.push_back(where + "bad dataPolyComponent");
            } else if (flags.count("-type")) {
                count = expectedCount(unquote(flags["-type"][0]), values, 0, pluginTypes);
                if (count < 0) scene.problems.push_back(where + "unknown -type " + flags["-type"][0]);
                // A range of fixed-size values ("float2" UV points) gives each element's values in turn.
                if (count > 0 && isFixedSize(unquote(flags["-type"][0])) && colon != std::string::npos &&
                    open != std::string::npos && colon > open)
                    perElement = std::atol(path.c_str() + colon + 1) - std::atol(path.c_str() + open + 1) + 1;
            } else if (colon != std::string::npos && open != std::string::npos && colon > open) {
                // A range of compound elements gives each element's values in turn.
                count = std::atol(path.c_str() + colon + 1) - std::atol(path.c_str() + open + 1) + 1;
                // An untyped range does not say how many values an element has, so it is worked
                // out: 24 words over [0:7] make 3 each. With 25 words the division leaves a
                // remainder, perElement stays 1 and the check below reports the line.
                if (count > 0 && values.size() % count == 0 && !values.empty())
                    perElement = values.size() / count;
            }
            if (count > 0 && static_cast<long>(values.size()) != count * perElement)
                scene.problems.push_back(where + path + " has " + std::to_string(values.size()) +
                                         " values, needs " + std::to_string(count));
            // Types that set count to 0 have checked their own words or may hold anything, so
            // their bare words are not judged here.
            if (!flags.count("-type") || count > 0) {
                for (const std::string& v : values)
                    if (!isQuoted(v) && !isValueWord(v) && v != "f" && v != "mu" && v != "mc")
                        scene.problems.push_back(where + "bad value " + v);
            }
            // The key is the node and the path as written, range included, so .vt[0:9] and
            // .vt[10:19] are separate entries. Setting the same path twice appends, and a line
            // without values still creates an empty entry.
            std::vector<std::string>& kept = scene.values[currentNode + path];
            for (const std::string& v : values) kept.push_back(unquote(v));
            // A path has an entry here only if a setAttr gave -l for it, so a missing key does not
            // mean unlocked.
            if (flags.count("-l")) scene.locked[currentNode + path] = flags["-l"][0] == "on";
        } else if (c.name == "connectAttr") {
            // Both ends must have the form node.attr. Whether the nodes exist is not checked, and
            // the pair keeps the order of the line, source first.
            if (positional.size() != 2 || !isQuoted(positional[0]) || !isQuoted(positional[1]) ||
                unquote(positional[0]).find('.') == std::string::npos ||
                unquote(positional[1]).find('.') == std::string::npos)
                scene.problems.push_back(where + "needs two quoted plugs");
            else
                scene.connections.emplace_back(unquote(positional[0]), unquote(positional[1]));
        }
    }
    return scene;
}

}  // namespace mayascenetest
