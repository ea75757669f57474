// Registrar scripts: what registering writes, what removing takes away and
// keeps, scripts refused whole; ProgIDs followed through CurVer; pointer-sized
// values at the dispatch boundary.
#include "WndTestUtil.h"
#include "platform/com/Registrar.h"
#include "platform/com/Variant.h"
#include "platform/win/Registry.h"

using namespace platform::com;
using namespace wndtest;
using platform::win::Hive;

namespace {

// Holds one key for each rule the tests look at: NoRemove, ForceRemove, a plain key with a named
// value and a subkey, a quoted name, a key without a value, a number and Delete. A doubled quote
// stands for one, so 'it''s' is written as it's.
const char* const kScript = R"(HKCR
{
	NoRemove Root
	{
		Plain = s 'plain'
		{
			val Named = s '%WHO%'
			Inner = s 'in'
		}
		ForceRemove Forced = s 'forced'
		{
			'Quoted name' = s 'it''s'
		}
		'Empty'
		Number = d '42'
	}
	Delete Stale
}
)";

class WndHostRegistrar : public RegistryFixture {
protected:
    // Writes straight to the registry, past the registrar, to plant keys the script knows nothing
    // of or finds already there. The name "@" means the key's default value. Hive before :: can
    // only name a type, so it does not clash with the calls of Hive() that return the registry as
    // text.
    static bool Put(const std::string& key, const std::string& name, const std::string& value) {
        return platform::win::RegWriteString(Hive::LocalMachine, std::string(kClassesRoot) + "\\" + key, name, value);
    }
    const Replacements replacements{{"WHO", "someone"}};
};

}  // namespace

TEST_F(WndHostRegistrar, RegisteringWritesEveryKeyAndValueOfTheScript) {
    // Gives the script's Delete line a key with a subkey to remove; on an empty registry the check
    // for Stale below would pass by itself.
    ASSERT_TRUE(Put("Stale\\Below", "@", "old"));
    ASSERT_EQ(RunRegistrarScript(kScript, replacements, true), kOk);
    struct Case {
        std::string key, value, expected;
    };
    const Case cases[] = {
        {.key = "Root\\Plain", .value = "@", .expected = "plain"},
        {.key = "Root\\Plain", .value = "Named", .expected = "someone"},
        {.key = "Root\\Plain\\Inner", .value = "@", .expected = "in"},
        {.key = "Root\\Forced", .value = "@", .expected = "forced"},
        {.key = "Root\\Forced\\Quoted name", .value = "@", .expected = "it's"},
        {.key = "Root\\Number", .value = "@", .expected = "42"},
        {.key = "Stale\\Below", .value = "@", .expected = "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(Read(c.key, c.value), c.expected);
    }
    // A key without a value exists without one; a named value gives the key no default.
    EXPECT_TRUE(KeyExists("Root\\Empty"));
    EXPECT_EQ(Read("Root\\Empty"), "<absent>");
    EXPECT_EQ(Read("Root\\Plain\\Inner", "Named"), "<absent>");
    // The second run clears and rewrites the Forced key, yet the contents must come out equal to
    // those of the first.
    const HiveContent once = Content(Hive());
    ASSERT_EQ(RunRegistrarScript(kScript, replacements, true), kOk);
    EXPECT_EQ(Content(Hive()), once);
}

// Leftovers are planted below both kinds of key before registering. Forced loses its old subkey
// and its old value, while Plain keeps the foreign subkey.
TEST_F(WndHostRegistrar, ForceRemoveClearsTheKeyBeforeWritingIt) {
    ASSERT_TRUE(Put("Root\\Forced\\Leftover", "@", "from before"));
    ASSERT_TRUE(Put("Root\\Forced", "OldValue", "x"));
    ASSERT_TRUE(Put("Root\\Plain\\Foreign", "@", "kept"));
    ASSERT_EQ(RunRegistrarScript(kScript, replacements, true), kOk);
    EXPECT_FALSE(KeyExists("Root\\Forced\\Leftover"));
    EXPECT_EQ(Read("Root\\Forced", "OldValue"), "<absent>");
    EXPECT_EQ(Read("Root\\Plain\\Foreign"), "kept");  // a plain key is written over, not cleared
}

TEST_F(WndHostRegistrar, RemovingTakesWhatTheScriptWroteAndKeepsWhatItMustKeep) {
    ASSERT_TRUE(Put("Root\\Other", "@", "someone else's"));
    ASSERT_EQ(RunRegistrarScript(kScript, replacements, true), kOk);
    // Added after registering, so only a removal of the whole Forced tree can take it away;
    // removing just the names in the script would leave it.
    ASSERT_TRUE(Put("Root\\Forced\\Added", "@", "later"));
    ASSERT_EQ(RunRegistrarScript(kScript, replacements, false), kOk);
    struct Case {
        const char* key;
        bool exists;
    };
    const Case cases[] = {
        {.key = "Root", .exists = true},          // NoRemove
        {.key = "Root\\Other", .exists = true},   // never written by the script
        {.key = "Root\\Plain", .exists = false},
        {.key = "Root\\Plain\\Inner", .exists = false},
        {.key = "Root\\Forced", .exists = false},  // whole, with what was added below it
        {.key = "Root\\Forced\\Added", .exists = false},
        {.key = "Root\\Empty", .exists = false},
        {.key = "Root\\Number", .exists = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KeyExists(c.key), c.exists);
    }
    // Removing again finds nothing to remove and is no failure.
    EXPECT_EQ(RunRegistrarScript(kScript, replacements, false), kOk);
}

// A plain key is removed only when nothing foreign is left below it. Here the key has to stay for
// the sake of Foreign, but the script's own value and subkey still go.
TEST_F(WndHostRegistrar, APlainKeyHoldingAForeignKeyStaysWithoutTheScriptsValues) {
    ASSERT_EQ(RunRegistrarScript(kScript, replacements, true), kOk);
    ASSERT_TRUE(Put("Root\\Plain\\Foreign", "@", "kept"));
    ASSERT_EQ(RunRegistrarScript(kScript, replacements, false), kOk);
    EXPECT_EQ(Read("Root\\Plain\\Foreign"), "kept");
    EXPECT_EQ(Read("Root\\Plain", "Named"), "<absent>");
    EXPECT_FALSE(KeyExists("Root\\Plain\\Inner"));
}

TEST_F(WndHostRegistrar, AScriptThatDoesNotParseWritesNothing) {
    ASSERT_TRUE(Put("Existing", "@", "x"));
    // The hive holds a key already, so the comparison also notices a refused script that removes
    // something.
    const std::string before = Hive();
    struct Case {
        const char* name;
        std::string script;
    };
    // Several scripts are wrong only after a complete entry: "text after the root" has a whole
    // valid block before the stray B. Writing while parsing would leave the key A behind, so the
    // script must be parsed to its end before the first write.
    const Case cases[] = {
        {.name = "no root", .script = "{ A = s 'x' }"},
        {.name = "another root", .script = "HKLM { A = s 'x' }"},
        {.name = "unclosed block", .script = "HKCR { A = s 'x' "},
        {.name = "unclosed quote", .script = "HKCR { A = s 'x }"},
        {.name = "value without type", .script = "HKCR { A = 'x' }"},
        {.name = "unknown type", .script = "HKCR { A = q 'x' }"},
        {.name = "named value without data", .script = "HKCR { A { val B } }"},
        {.name = "unknown replacement", .script = "HKCR { A = s '%NOBODY%' }"},
        {.name = "unclosed replacement", .script = "HKCR { A = s '%WHO' }"},
        {.name = "text after the root", .script = "HKCR { A = s 'x' } B"},
        {.name = "a brace for a name", .script = "HKCR { = s 'x' }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunRegistrarScript(c.script, replacements, true), kInvalidArg);
        // Removing parses by the same rules, so a bad script is refused in both directions and
        // cannot take away half of its keys.
        EXPECT_EQ(RunRegistrarScript(c.script, replacements, false), kInvalidArg);
        EXPECT_EQ(Hive(), before);
    }
}

TEST_F(WndHostRegistrar, PercentSignsAndBareClassIdentifiers) {
    // A name may start with a brace when it is a class identifier, and the parser must tell it
    // from the brace that opens a block. Two percent signs give one, so the value becomes "100%
    // someone".
    const std::string script = "HKCR { {7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE} = s '100%% %WHO%' { X = s 'y' } }";
    ASSERT_EQ(RunRegistrarScript(script, replacements, true), kOk);
    EXPECT_EQ(Read("{7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE}"), "100% someone");
    EXPECT_EQ(Read("{7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE}\\X"), "y");
}

TEST_F(WndHostRegistrar, ReplacementsAreTakenAsTheyAreWhateverTheyHold) {
    // The path holds a quote, braces and a percent name, each of which means something in a
    // script. Replacing text before parsing would end the string at the quote, and expanding the
    // result again would stop at WHO, which the map given here does not hold.
    const std::string path = "/opt/o'brien {x} %WHO%/lib.so";
    const std::string script = "HKCR { Lib = s '%MODULE%, 102' { val Path = s '%MODULE%' } }";
    ASSERT_EQ(RunRegistrarScript(script, {{"MODULE", path}}, true), kOk);
    EXPECT_EQ(Read("Lib"), path + ", 102");
    EXPECT_EQ(Read("Lib", "Path"), path);
    ASSERT_EQ(RunRegistrarScript(script, {{"MODULE", path}}, false), kOk);
    EXPECT_FALSE(KeyExists("Lib"));
}

TEST_F(WndHostRegistrar, AProgIdWithoutAClassIsFollowedThroughCurVer) {
    // App.Thing has no CLSID of its own, so the lookup goes on to App.Thing.2 and finds it there.
    // Loop.A and Loop.B point at each other, so the walk needs a limit or it would never end;
    // Nowhere does not exist.
    const std::string clsid = "{7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE}";
    ASSERT_TRUE(Put("App.Thing.2\\CLSID", "@", clsid));
    ASSERT_TRUE(Put("App.Thing\\CurVer", "@", "App.Thing.2"));
    ASSERT_TRUE(Put("Loop.A\\CurVer", "@", "Loop.B"));
    ASSERT_TRUE(Put("Loop.B\\CurVer", "@", "Loop.A"));
    ASSERT_TRUE(Put("Dangling\\CurVer", "@", "Nowhere"));
    struct Case {
        const char* progId;
        HResult hr;
    };
    const Case cases[] = {
        {.progId = "App.Thing.2", .hr = kOk},
        {.progId = "App.Thing", .hr = kOk},
        {.progId = "Loop.A", .hr = kInvalidClassString},
        {.progId = "Dangling", .hr = kInvalidClassString},
        {.progId = "", .hr = kInvalidClassString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId);
        // Looked at only after success; on failure the test asks nothing of its content.
        Guid g;
        EXPECT_EQ(ClsidFromProgId(c.progId, g), c.hr);
        if (c.hr == kOk) {
            EXPECT_EQ(g.ToString(), clsid);
        }
    }
}

TEST(WndHostPointerValues, ConvertAtTheDispatchBoundary) {
    // Needs more than 32 bits: it is 545766266488 in decimal, while its low half alone is
    // 305419896. A conversion that cut the value would therefore show, and the one to I4 must
    // report kOverflow.
    const int64_t big = int64_t(0x7F12345678LL);
    struct Case {
        const char* name;
        Variant in;
        VarType to;
        HResult hr;
        Variant out;
    };
    const Case cases[] = {
        {.name = "pointer as text", .in = Variant::I8(big), .to = VarType::Bstr, .hr = kOk,
         .out = Variant::Text("545766266488")},
        {.name = "pointer does not fit I4", .in = Variant::I8(big), .to = VarType::I4, .hr = kOverflow, .out = {}},
        {.name = "small value to I4", .in = Variant::I8(-5), .to = VarType::I4, .hr = kOk, .out = Variant::I4(-5)},
        {.name = "I4 widened", .in = Variant::I4(-7), .to = VarType::I8, .hr = kOk, .out = Variant::I8(-7)},
        {.name = "text to I8", .in = Variant::Text("545766266488"), .to = VarType::I8, .hr = kOk,
         .out = Variant::I8(big)},
        {.name = "zero is false", .in = Variant::I8(0), .to = VarType::Bool, .hr = kOk, .out = Variant::Bool(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant out;
        EXPECT_EQ(ChangeType(c.in, c.to, out), c.hr);
        if (c.hr == kOk) {
            EXPECT_EQ(out, c.out);
        }
    }
    // The neutral value of the 64-bit type is zero of that same type, not an empty variant.
    EXPECT_EQ(Neutral(VarType::I8), Variant::I8(0));
}
