// Tf: tokens, static token tables, diagnostics and error marks, runtime types, string helpers.
#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/diagnosticMgr.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/staticTokens.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/tf/type.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Exercises the base layer of Tf in one program: interned tokens, static token tables, error
// marks, the runtime type registry and string helpers. Much of this state is global to the
// process, so the tests use distinctive strings for tokens, and the type tests define their
// hierarchy anew through one helper. Diagnostics are read in two ways: a mark holds the errors
// posted on its thread, while a capture sees what reaches the delegates. The threaded tests join
// their workers before looking at the results.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// An entry is either a bare name, which is also its text, or a pair of member name and text. The
// pair is needed where the text is no usable C++ name: default is a keyword, and a colon cannot
// stand in an identifier.
#define TEST_HOST_TOKENS (points)((default_, "default"))(widths)((primvarsDisplayColor, "primvars:displayColor"))
TF_DECLARE_PUBLIC_TOKENS(TestHostTokens, TEST_HOST_TOKENS);
TF_DEFINE_PUBLIC_TOKENS(TestHostTokens, TEST_HOST_TOKENS);

// A table nobody touches before the concurrency test, so its first use is the race.
#define RACE_TOKENS (alpha)(beta)((gamma, "gamma:delta"))
TF_DECLARE_PUBLIC_TOKENS(RaceTokens, RACE_TOKENS);
TF_DEFINE_PUBLIC_TOKENS(RaceTokens, RACE_TOKENS);

TEST(TfTokenTest, EqualStringsShareOneEntryAndOrderLexicographically) {
    TfToken a("hairCurve"), b(std::string("hairCurve")), c("hairCurves"), empty;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    // GetText returns a pointer, so this compares addresses and not characters.
    EXPECT_EQ(a.GetText(), b.GetText()) << "one registry entry, one text";
    EXPECT_NE(a, c);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(TfToken(""), empty);
    EXPECT_EQ(empty.GetString(), "");
    EXPECT_EQ(a, "hairCurve");
    EXPECT_EQ(a, std::string("hairCurve"));

    // The words cover the empty string, a capital and shared prefixes. Sorted by character code
    // they become \"\", Z, a, aa, ab, b, and the tokens must come out in that same order.
    std::vector<std::string> words = {"b", "a", "ab", "", "Z", "aa"};
    std::vector<TfToken> toks = TfToTokenVector(words);
    std::sort(toks.begin(), toks.end());
    std::sort(words.begin(), words.end());
    EXPECT_EQ(TfToStringVector(toks), words);

    // Find looks a string up without interning it, so an unknown one gives the empty token. The
    // literal must not be interned elsewhere in the program, or the check fails.
    EXPECT_TRUE(TfToken::Find("neverInternedBeforeThisLine_9f2").IsEmpty());
    TfToken made("neverInternedBeforeThisLine_9f3");
    EXPECT_EQ(TfToken::Find("neverInternedBeforeThisLine_9f3"), made);
}

TEST(TfTokenTest, ConcurrentInterningYieldsOneEntryPerString) {
    constexpr int kThreads = 8, kWords = 500;
    // The outer vector has its full size before the threads start, so each thread appends to its
    // own inner vector and needs no lock.
    std::vector<std::vector<TfToken>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // 7 and 500 share no factor, so i * 7 + t modulo 500 visits each word once per thread,
            // in an order shifted by t. Thread 3, for example, starts with 3, 10, 17. All threads
            // thus intern the same 500 words, at different moments.
            for (int i = 0; i < kWords; ++i)
                got[t].emplace_back("concurrent_" + std::to_string((i * 7 + t) % kWords));
        });
    for (auto &th : threads)
        th.join();
    for (int i = 0; i < kWords; ++i) {
        const TfToken expected("concurrent_" + std::to_string(i));
        for (int t = 0; t < kThreads; ++t) {
            auto it = std::find(got[t].begin(), got[t].end(), expected);
            ASSERT_NE(it, got[t].end());
            EXPECT_EQ(it->GetText(), expected.GetText());
        }
    }
}

// A token's entry goes with its last reference, copies and moves included; an immortal one stays,
// and so does an entry that was made immortal while counted tokens held it.
TEST(TfTokenTest, EntryIsReleasedWithItsLastReferenceUnlessImmortal) {
    // The word is kept as a plain string, because a token held here would itself keep the entry
    // alive.
    const std::string word = "releasedWithLastReference_4c1";
    {
        TfToken first(word);
        TfToken copy = first;
        // The move hands over the reference held by first, so two references remain, in copy and
        // moved.
        TfToken moved(std::move(first));
        EXPECT_TRUE(first.IsEmpty());
        TfToken assigned;
        assigned = copy;
        copy = TfToken();
        EXPECT_EQ(TfToken::Find(word), moved);
        // The assignments bring the count to 3 with assigned, back to 2 when copy is emptied, and
        // to 1 here, where moved lets go of the word. What is left belongs to assigned, which ends
        // with the block.
        moved = TfToken("somethingElse_4c1");
        EXPECT_EQ(assigned.GetString(), word) << "one reference is left";
        EXPECT_FALSE(TfToken::Find(word).IsEmpty());
    }
    EXPECT_TRUE(TfToken::Find(word).IsEmpty()) << "released with its last reference";
    EXPECT_TRUE(TfToken::Find("somethingElse_4c1").IsEmpty());

    { TfToken lasting("immortalToken_4c1", TfToken::Immortal); }
    EXPECT_EQ(TfToken::Find("immortalToken_4c1").GetString(), "immortalToken_4c1");

    {
        // The counted token comes first, so the entry already exists in its counted form when the
        // immortal one asks for it. Both must go on naming one entry, which then outlasts the
        // block.
        TfToken counted("laterImmortal_4c1");
        const TfToken immortal("laterImmortal_4c1", TfToken::Immortal);
        EXPECT_EQ(counted, immortal);
        EXPECT_EQ(counted.Hash(), immortal.Hash());
        EXPECT_FALSE(counted < immortal || immortal < counted);
    }
    EXPECT_EQ(TfToken::Find("laterImmortal_4c1").GetString(), "laterImmortal_4c1");

    // Distinct tokens made and dropped one after another leave nothing behind.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(TfToken("transient_4c1_" + std::to_string(i)).size(), 14u + std::to_string(i).size());
    // Every 97th word is looked up, from 0 to 970, which samples the whole range with eleven
    // lookups.
    for (int i = 0; i < 1000; i += 97)
        EXPECT_TRUE(TfToken::Find("transient_4c1_" + std::to_string(i)).IsEmpty());
}

// Threads that make, copy and drop the same few tokens at once: a lookup racing the release of
// the last reference either finds the live entry or makes a new one, never a freed one.
TEST(TfTokenTest, ConcurrentReleaseAndReinterningKeepEntriesWhole) {
    constexpr int kThreads = 8, kRounds = 4000, kWords = 4;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Eight threads share four words, so on the same round threads t and t + 4 work on
                // the same one. Each round drops its tokens at the end, which makes the last
                // release and a fresh interning meet often.
                const std::string word = "churn_" + std::to_string((i + t) % kWords);
                TfToken made(word);
                TfToken copy = made;
                const TfToken found = TfToken::Find(word);
                // While made is alive its entry must be findable, so Find has to return the same
                // token. Failures are counted in an atomic and checked after the join.
                if (copy.GetString() != word || found != made)
                    bad.fetch_add(1);
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    // With all threads joined no reference is left, so the words must be gone. A leaked count
    // would leave an entry behind.
    for (int w = 0; w < kWords; ++w)
        EXPECT_TRUE(TfToken::Find("churn_" + std::to_string(w)).IsEmpty());
}

TEST(TfStaticTokensTest, TableHoldsEntriesInOrderWithTheirTexts) {
    EXPECT_EQ(TestHostTokens->points, TfToken("points"));
    EXPECT_EQ(TestHostTokens->default_, TfToken("default"));
    EXPECT_EQ(TestHostTokens->primvarsDisplayColor.GetString(), "primvars:displayColor");
    const std::vector<std::string> all = TfToStringVector(TestHostTokens->allTokens);
    EXPECT_EQ(all, (std::vector<std::string>{"points", "default", "widths", "primvars:displayColor"}));
}

TEST(TfStaticTokensTest, ConcurrentFirstUseSeesOneTable) {
    // The race exists just as long as the table is unbuilt, so the test stops at once if something
    // used it earlier.
    ASSERT_FALSE(RaceTokens.IsInitialized());
    constexpr int kThreads = 16;
    std::atomic<int> ready{0};
    std::vector<const void *> seen(kThreads);
    std::vector<std::string> texts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Each thread spins until all 16 have arrived, so that their first uses of the table
            // fall as close together as possible.
            while (ready.load() < kThreads) {
            }
            // The address of the table is recorded, and equal addresses in all slots show that a
            // single table was published.
            seen[t] = RaceTokens.Get();
            texts[t] = RaceTokens->gamma.GetString();
        });
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(texts[t], "gamma:delta");
    }
    EXPECT_EQ(RaceTokens->allTokens.size(), 3u);
}

// Diagnostics that reach the delegates, read through the test control.
using ScopedDelegate = usdsim::DiagnosticCapture;

TEST(TfDiagnosticTest, ErrorMarkKeepsErrorsWithTheirSourceAndKind) {
    ScopedDelegate capture;
    TfErrorMark mark;
    EXPECT_TRUE(mark.IsClean());
    // The expected line is the one right after this statement. The coding error must stay directly
    // below it, with nothing in between, or the line number check fails.
    const int line = __LINE__ + 1;
    TF_CODING_ERROR("bad width %d", 7);
    TF_RUNTIME_ERROR("cannot open '%s'", "a.usda");
    EXPECT_FALSE(mark.IsClean());
    size_t n = 0;
    auto it = mark.GetBegin(&n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(it->GetCommentary(), "bad width 7");
    EXPECT_EQ(it->GetErrorCodeAsString(), "TF_DIAGNOSTIC_CODING_ERROR_TYPE");
    EXPECT_EQ(it->GetSourceLineNumber(), static_cast<size_t>(line));
    EXPECT_NE(it->GetSourceFileName().find("TfTest.cpp"), std::string::npos);
    EXPECT_TRUE(it->IsCodingError());
    ++it;
    EXPECT_EQ(it->GetDiagnosticCodeAsString(), "TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE");
    EXPECT_FALSE(it->IsCodingError());
    // Clear tells whether there was anything to remove: true here, and false when it is called
    // again on the clean mark.
    EXPECT_TRUE(mark.Clear());
    EXPECT_TRUE(mark.IsClean());
    EXPECT_FALSE(mark.Clear());
    EXPECT_TRUE(capture.Errors().empty()) << "kept errors are not reported";
}

TEST(TfDiagnosticTest, MarkSeesOnlyLaterErrorsAndUnclearedOnesAreReportedWhenTheLastMarkGoes) {
    ScopedDelegate capture;
    {
        TfErrorMark outer;
        TF_CODING_ERROR("first");
        // The inner mark starts after the first error, so it sees one error where the outer mark
        // sees two. Clearing it removes just the second, and the first is reported when the outer
        // mark is destroyed.
        TfErrorMark inner;
        EXPECT_TRUE(inner.IsClean());
        TF_CODING_ERROR("second");
        size_t n = 0;
        EXPECT_EQ(inner.GetBegin(&n)->GetCommentary(), "second");
        EXPECT_EQ(n, 1u);
        outer.GetBegin(&n);
        EXPECT_EQ(n, 2u);
        EXPECT_TRUE(inner.Clear());
        EXPECT_FALSE(outer.IsClean());
    }
    EXPECT_EQ(capture.Errors(), std::vector<std::string>{"first"});
    TF_RUNTIME_ERROR("no mark");
    EXPECT_EQ(capture.Errors().back(), "no mark") << "without a mark an error is reported at once";
}

TEST(TfDiagnosticTest, MarksBelongToTheirThread) {
    ScopedDelegate capture;
    TfErrorMark mark;
    std::thread([] {
        // The error is posted and cleared under a mark of the new thread. The outer mark is open
        // all the while, yet must not see it.
        TfErrorMark other;
        TF_CODING_ERROR("elsewhere");
        other.Clear();
    }).join();
    EXPECT_TRUE(mark.IsClean());
}

TEST(TfDiagnosticTest, VerifyAnswersItsConditionAndPostsOnFailure) {
    ScopedDelegate capture;
    TfErrorMark mark;
    EXPECT_TRUE(TF_VERIFY(1 + 1 == 2));
    EXPECT_TRUE(mark.IsClean());
    EXPECT_FALSE(TF_VERIFY(1 + 1 == 3, "sum was %d", 2));
    // The check must stop the test on failure, since begin() on a clean mark gives no error to
    // read.
    ASSERT_FALSE(mark.IsClean());
    const std::string text = mark.begin()->GetCommentary();
    // The message quotes the condition as written in the source, so the spacing in the TF_VERIFY
    // call is part of the expected text.
    EXPECT_NE(text.find("Failed verification: ' 1 + 1 == 3 '"), std::string::npos) << text;
    EXPECT_NE(text.find("sum was 2"), std::string::npos) << text;
    EXPECT_TRUE(TF_HAS_ERRORS(mark, TF_CODING_ERROR("x")));
    // The errors posted above are not cleared yet, but the macro answers just for the expression
    // it runs, so the result is false.
    EXPECT_FALSE(TF_HAS_ERRORS(mark, (void)0));
    mark.Clear();
    // Warnings and statuses are not held by an error mark. They reach the capture at once although
    // the mark is still open.
    TF_WARN("careful %s", "now");
    TF_STATUS("status %d", 3);
    EXPECT_EQ(capture.Warnings(), std::vector<std::string>{"careful now"});
    EXPECT_EQ(capture.Statuses(), std::vector<std::string>{"status 3"});
}

// Types for TfType tests.
struct HostBase {
    // The virtual destructor lets an object be deleted through a base pointer and makes the
    // dynamic_cast in the factory test possible.
    virtual ~HostBase() = default;
};
struct HostMid : HostBase {};
struct HostLeaf : HostMid {};
struct HostOther : HostBase {};

struct HostFactory : TfType::FactoryBase {
    virtual HostBase *New() const = 0;
};
// Supplies the typed New for each host type. The object is allocated with new and the caller owns
// it, which is why the factory test puts it straight into a unique_ptr.
template <class T>
struct HostFactoryImpl : HostFactory {
    HostBase *New() const override { return new T; }
};

bool registryFunctionRan = false;
struct RegistryOnly {};

}  // namespace

// Registry functions run when their key type is subscribed to, not when the program reaches this
// point. The flag records that it happened.
TF_REGISTRY_FUNCTION(TfType) {
    registryFunctionRan = true;
    TfType::Define<RegistryOnly>();
}

namespace {

// Each test defines the hierarchy itself: tests may run one per process.
void DefineHostTypes() {
    // Bases are defined before the types that derive from them. Defining a type again with the
    // same bases yields the existing type, so several tests in one process may call this.
    TfType::Define<HostBase>();
    TfType::Define<HostMid, TfType::Bases<HostBase>>();
    TfType::Define<HostLeaf, TfType::Bases<HostMid>>();
    TfType::Define<HostOther, TfType::Bases<HostBase>>();
}

TEST(TfTypeTest, BasesDerivedTypesAndIsA) {
    DefineHostTypes();
    TfType base = TfType::Define<HostBase>();
    TfType mid = TfType::Define<HostMid, TfType::Bases<HostBase>>();
    TfType leaf = TfType::Define<HostLeaf, TfType::Bases<HostMid>>();
    TfType other = TfType::Define<HostOther, TfType::Bases<HostBase>>();
    EXPECT_EQ(TfType::Find<HostLeaf>(), leaf);
    EXPECT_EQ(TfType::FindByName(leaf.GetTypeName()), leaf);
    EXPECT_EQ(leaf.GetTypeName().find("pxr"), std::string::npos) << leaf.GetTypeName();
    EXPECT_TRUE(leaf.IsA(base));
    EXPECT_TRUE(leaf.IsA<HostMid>());
    EXPECT_FALSE(other.IsA(mid));
    EXPECT_FALSE(base.IsA(leaf));
    EXPECT_EQ(leaf.GetBaseTypes(), std::vector<TfType>{mid});
    EXPECT_EQ(base.GetBaseTypes(), std::vector<TfType>{TfType::GetRoot()});
    std::set<TfType> derived;
    base.GetAllDerivedTypes(&derived);
    // The derived types leave out the type asked about, and they reach through HostMid to
    // HostLeaf.
    EXPECT_EQ(derived, (std::set<TfType>{mid, leaf, other}));
    std::vector<TfType> ancestors;
    leaf.GetAllAncestorTypes(&ancestors);
    // Unlike the derived types, the ancestors begin with the type itself and then go from the
    // nearest base up to the root.
    EXPECT_EQ(ancestors, (std::vector<TfType>{leaf, mid, base, TfType::GetRoot()}));
    EXPECT_TRUE(TfType::FindByName("NoSuchTypeAnywhere").IsUnknown());
    EXPECT_EQ(TfType().GetTypeName(), "TfType::_Unknown");
}

TEST(TfTypeTest, AliasesAreScopedUnderTheirBase) {
    DefineHostTypes();
    TfType base = TfType::Define<HostBase>();
    TfType leaf = TfType::Define<HostLeaf, TfType::Bases<HostMid>>();
    leaf.AddAlias(base, "Leafy");
    EXPECT_EQ(base.FindDerivedByName("Leafy"), leaf);
    EXPECT_EQ(TfType::FindDerivedByName<HostBase>("Leafy"), leaf);
    EXPECT_EQ(base.GetAliases(leaf), std::vector<std::string>{"Leafy"});
    EXPECT_TRUE(TfType::FindByName("Leafy").IsUnknown()) << "an alias is not a type name";
    // The alias was added under HostBase, and HostOther has no derived type of that name, so the
    // same lookup finds nothing there.
    EXPECT_TRUE(TfType::Find<HostOther>().FindDerivedByName("Leafy").IsUnknown());
    EXPECT_EQ(base.FindDerivedByName(leaf.GetTypeName()), leaf);

    TfErrorMark mark;
    TfType::Find<HostOther>().AddAlias(base, "Leafy");
    EXPECT_FALSE(mark.IsClean()) << "an alias already naming another type is refused";
    mark.Clear();
    EXPECT_EQ(base.FindDerivedByName("Leafy"), leaf);
}

TEST(TfTypeTest, DeclaredByNameThenDefinedAndManufactured) {
    DefineHostTypes();
    TfType declared = TfType::Declare("TestHostDeclaredOnly", {TfType::Find<HostBase>()});
    EXPECT_TRUE(declared.IsA<HostBase>());
    // A type declared by name has no C++ class behind it, and its typeid is that of void until one
    // is defined.
    EXPECT_EQ(declared.GetTypeid(), typeid(void));
    TfType other = TfType::Find<HostOther>();
    other.SetFactory<HostFactoryImpl<HostOther>>();
    HostFactory *f = other.GetFactory<HostFactory>();
    ASSERT_NE(f, nullptr);
    std::unique_ptr<HostBase> made(f->New());
    EXPECT_NE(dynamic_cast<HostOther *>(made.get()), nullptr);
    // A type without a factory gives a null pointer, so callers have to check before calling New.
    EXPECT_EQ(declared.GetFactory<HostFactory>(), nullptr);
}

// A plug-in names a base its library has not defined yet: the library's bases come later, and a
// type declared with bases keeps them.
TEST(TfTypeTest, ATypeDeclaredByNameAloneTakesTheBasesGivenLater) {
    DefineHostTypes();
    const TfType base = TfType::Find<HostBase>();
    TfErrorMark mark;
    const TfType named = TfType::Declare("TestHostNamedFirst");
    // With no bases given, the type hangs directly under the root. The next declaration replaces
    // that with HostBase and returns the same type.
    EXPECT_EQ(named.GetBaseTypes(), std::vector<TfType>{TfType::GetRoot()});
    EXPECT_EQ(TfType::Declare("TestHostNamedFirst", {base}), named);
    EXPECT_TRUE(mark.IsClean());
    EXPECT_TRUE(named.IsA(base));
    EXPECT_EQ(TfType::Declare("TestHostNamedFirst"), named);
    EXPECT_EQ(named.GetBaseTypes(), std::vector<TfType>{base}) << "a declaration by name keeps the bases";
    TfType::Declare("TestHostNamedFirst", {TfType::Find<HostOther>()});
    EXPECT_FALSE(mark.IsClean()) << "bases once given are not replaced";
    mark.Clear();
    EXPECT_EQ(named.GetBaseTypes(), std::vector<TfType>{base});
}

TEST(TfTypeTest, RegistryFunctionsRunWhenTypesAreFirstLookedUp) {
    // The lookup has to come before the flag is read, since looking up a type is what sets the
    // registration going.
    EXPECT_FALSE(TfType::Find<RegistryOnly>().IsUnknown());
    EXPECT_TRUE(registryFunctionRan);
}

TEST(TfStringUtilsTest, SplitJoinTrimAndIdentifiers) {
    struct SplitCase {
        std::string src, sep;
        std::vector<std::string> want;
    };
    // Empty pieces between, before and after separators are kept, so \":a:\" gives three parts. An
    // empty source is the exception and gives none.
    const SplitCase cases[] = {
        {"a:b:c", ":", {"a", "b", "c"}},
        {"a::b", ":", {"a", "", "b"}},
        {":a:", ":", {"", "a", ""}},
        {"", ":", {}},
        {"abc", "::", {"abc"}},
        {"x::y::", "::", {"x", "y", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfStringSplit(c.src, c.sep), c.want) << c.src;
    // Tokenizing splits on whitespace by default and, unlike splitting, drops the empty pieces
    // that runs of blanks would make.
    EXPECT_EQ(TfStringTokenize("  a b\t\tc \n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(TfStringJoin(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(TfStringTrim("  \t x y \n"), "x y");
    EXPECT_EQ(TfStringTrimLeft("xxay", "x"), "ay");
    EXPECT_EQ(TfStringReplace("a.b.c", ".", "::"), "a::b::c");
    // An empty search string matches nothing and leaves the text as it was.
    EXPECT_EQ(TfStringReplace("abc", "", "z"), "abc");
    EXPECT_TRUE(TfStringStartsWith("primvars:st", "primvars:"));
    EXPECT_TRUE(TfStringEndsWith("points.timeSamples", ".timeSamples"));
    EXPECT_FALSE(TfStringEndsWith("s", "long"));
    EXPECT_TRUE(TfIsValidIdentifier("_abc9"));
    EXPECT_FALSE(TfIsValidIdentifier("9abc"));
    EXPECT_FALSE(TfIsValidIdentifier(""));
    // Each character that is not allowed becomes one underscore. The leading 9 is replaced as
    // well, not kept behind a prefix.
    EXPECT_EQ(TfMakeValidIdentifier("9a-b c"), "_a_b_c");
    EXPECT_EQ(TfStringPrintf("%s=%03d", "n", 7), "n=007");
    EXPECT_EQ(TfStringToLower("AbC"), "abc");
}

TEST(TfStringUtilsTest, FloatsPrintShortestAndReadBackExactly) {
    // The values include a repeating fraction, a very large number and a subnormal one, where too
    // few printed digits would change the value read back.
    const double values[] = {0.1, 1.0 / 3.0, 1e300, -2.5e-310, 123456789.125, 0.0};
    for (double v : values) {
        const std::string s = TfStringify(v);
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
    }
    EXPECT_EQ(TfStringify(0.1), "0.1");
    // A float is printed with the digits a float needs. Widened to double first, it would show as
    // 0.10000000149011612.
    EXPECT_EQ(TfStringify(0.1f), "0.1");
    EXPECT_EQ(TfStringify(1.0), "1");
    // 2^24 + 1 does not fit a float, so the literal itself rounds to 16777216. The round trip is
    // checked for that value.
    EXPECT_EQ(std::stof(TfStringify(16777217.0f)), 16777217.0f);
}

}  // namespace
