// The terminal key-sequence table: built-in list, terminal file choice, order.
#include "console/sequences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/options.h"
#include "console/state.h"

namespace {

std::vector<std::string> filesRead;
void recordFile(const char* name) { filesRead.push_back(name); }

// Restores an environment variable when the test ends.
struct SavedEnv {
    const char* name;
    std::optional<std::string> value;
    explicit SavedEnv(const char* n) : name(n) {
        if (const char* v = std::getenv(n)) value = v;
    }
    ~SavedEnv() {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
};

class SequencesTest : public ::testing::Test {
protected:
    SavedEnv zibTerm{"ZIB_TERM"};
    SavedEnv term{"TERM"};

    void SetUp() override {
        clearSequences();
        filesRead.clear();
        readFile = recordFile;
        unsetenv("ZIB_TERM");
        unsetenv("TERM");
    }
    void TearDown() override { clearSequences(); }

    // What the key-map set-up does: the built-ins, the terminal file the sequence code names
    // (read here by readFile), then the sort.
    void (*readFile)(const char* name) = nullptr;
    void loadTerminalSequences() {
        std::string name = startTerminalSequences();
        if (!name.empty()) readFile(name.c_str());
        finishTerminalSequences();
    }

    static std::vector<std::string> tableBytes() {
        std::vector<std::string> out;
        for (int i = 0; i < console.sequenceTable.count; i++) {
            const SequenceEntry& e = console.sequenceTable.entries[i];
            EXPECT_EQ(e.length, static_cast<int32_t>(strlen(e.bytes)));
            out.emplace_back(e.bytes, e.length);
        }
        return out;
    }
    // The code of the entry with exactly these bytes; -1 when absent.
    static int32_t codeOf(const std::string& bytes) {
        for (int i = 0; i < console.sequenceTable.count; i++)
            if (bytes == console.sequenceTable.entries[i].bytes)
                return console.sequenceTable.entries[i].code;
        return -1;
    }
};

TEST_F(SequencesTest, BuiltinsAreLoadedAndSorted) {
    loadTerminalSequences();
    ASSERT_EQ(console.sequenceTable.count, 96);
    std::vector<std::string> bytes = tableBytes();
    // std::string compares bytes as unsigned and puts a prefix first.
    for (size_t i = 1; i < bytes.size(); i++) EXPECT_LT(bytes[i - 1], bytes[i]) << i;

    const struct {
        const char* bytes;
        int32_t code;
    } rows[] = {
        {"\x1b[1;2P", 0x1FFBE}, {"\x1bO2P", 0x1FFBE},  // Shift+F1 both ways
        {"\x1bOq", '1'},        {"\x1bOj", '*'},       {"\x1bOo", '/'},
        {"\x1bOy", '9'},        {"\x1b[4~", 0xFF50},   {"\x1b[1~", 0xFF57},
        {"\x1b[11~", 0xFFBE},   {"\x1b[23~", 0xFFC8},  {"\x1b[24~", 0xFFC9},
        {"\x1b[21;2~", 0x1FFC7}, {"\x1b[1;5S", 0x2FFC1}, {"\x1b[20;3~", 0x4FFC6},
        {"\x1b[1;5D", 0x2FF51}, {"\x1b[1;3A", 0x4FF52}, {"\x1b[6;5~", 0x2FF56},
        {"\x1b[5;2~", 0x1FF55}, {"\x1b[1;2F", 0x1FF57}, {"\x1b[2;5~", 0x2FF63},
        {"\x1b[3;3~", 0x4FFFF},
    };
    for (const auto& r : rows) EXPECT_EQ(codeOf(r.bytes), r.code) << r.bytes + 1;
    // Plain cursor keys come from the platform layer, not from this table.
    EXPECT_EQ(codeOf("\x1b[A"), -1);
    EXPECT_EQ(codeOf("\x1b[15~"), -1);
}

TEST_F(SequencesTest, SortIsUnsignedWithPrefixesFirst) {
    for (const char* s : {"a", "\x1b\xC3", "\x1b[A", "\x1b[1~", "\x1b["}) addSequence("[F05]", s);
    sortSequences();
    std::vector<std::string> expected = {"\x1b[", "\x1b[1~", "\x1b[A", "\x1b\xC3", "a"};
    EXPECT_EQ(tableBytes(), expected);
}

TEST_F(SequencesTest, UnusableDefinitionsAddNothing) {
    addSequence("[UP]", "&ku");   // terminal-database reference
    addSequence("[UP]", "");
    addSequence("[NOPE]", "\x1b[Z");
    addSequence("", "\x1b[Z");
    EXPECT_EQ(console.sequenceTable.count, 0);
    addSequence("^[UP]", "\x1bx&");  // "&" only matters at the start
    ASSERT_EQ(console.sequenceTable.count, 1);
    EXPECT_EQ(console.sequenceTable.entries[0].code, 0x2FF52);
}

TEST_F(SequencesTest, TableHoldsAtMostCapacity) {
    char text[8];
    for (int i = 0; i < SequenceCapacity + 5; i++) {
        snprintf(text, sizeof text, "\x1b%d", i);
        addSequence("[F05]", text);
    }
    EXPECT_EQ(console.sequenceTable.count, SequenceCapacity);
}

TEST_F(SequencesTest, SequencesFromTheRcFileReplaceTheBuiltins) {
    setenv("TERM", "xterm", 1);
    addSequence("[F05]", "\x1b[15~");
    loadTerminalSequences();
    EXPECT_EQ(console.sequenceTable.count, 1);
    EXPECT_TRUE(filesRead.empty());
    EXPECT_EQ(codeOf("\x1b[15~"), 0xFFC2);
}

TEST_F(SequencesTest, TerminalFileNamedByZibTermThenTerm) {
    setenv("ZIB_TERM", "xterm", 1);
    setenv("TERM", "vt100", 1);
    loadTerminalSequences();
    EXPECT_EQ(filesRead, std::vector<std::string>{"term.xterm"});

    clearSequences();
    filesRead.clear();
    unsetenv("ZIB_TERM");
    loadTerminalSequences();
    EXPECT_EQ(filesRead, std::vector<std::string>{"term.vt100"});

    clearSequences();
    filesRead.clear();
    unsetenv("TERM");
    loadTerminalSequences();
    EXPECT_TRUE(filesRead.empty());
    EXPECT_EQ(console.sequenceTable.count, 96);

    // A terminal name with a slash would point outside the configuration directory.
    clearSequences();
    setenv("TERM", "../../tmp/evil", 1);
    loadTerminalSequences();
    EXPECT_TRUE(filesRead.empty());
}

TEST_F(SequencesTest, TerminalFileSequencesJoinTheSortedTable) {
    setenv("TERM", "myterm", 1);
    readFile = [](const char*) { addSequence("[F05]", "\x1b[15~"); };
    loadTerminalSequences();
    ASSERT_EQ(console.sequenceTable.count, 97);
    EXPECT_EQ(codeOf("\x1b[15~"), 0xFFC2);
    std::vector<std::string> bytes = tableBytes();
    for (size_t i = 1; i < bytes.size(); i++) EXPECT_LT(bytes[i - 1], bytes[i]) << i;
}

// Which terminals get the input-method sequences: the option decides when it is set, else the
// terminal's name (ZIB_TERM before TERM) when it is one of the terminals that define them.
TEST_F(SequencesTest, InputMethodSequencesOnlyForTerminalsKnownToTakeThem) {
    const struct {
        const char* zibTerm;  // nullptr: unset
        const char* term;
        const char* option;   // IMESequences, nullptr: not set
        bool takes;
    } rows[] = {
        {nullptr, "xterm-256color", nullptr, false},
        {nullptr, nullptr, nullptr, false},
        {nullptr, "teraterm", nullptr, true},
        {nullptr, "rlogin-256color", nullptr, true},
        {"teraterm", "xterm", nullptr, true},
        {"xterm", "teraterm", nullptr, false},
        {nullptr, "teratermx", nullptr, false},
        {nullptr, "xterm", "on", true},
        {nullptr, "teraterm", "off", false},
    };
    for (const auto& r : rows) {
        if (r.zibTerm) setenv("ZIB_TERM", r.zibTerm, 1);
        else unsetenv("ZIB_TERM");
        if (r.term) setenv("TERM", r.term, 1);
        else unsetenv("TERM");
        createOptionStore();
        if (r.option) storeOption("IMESequences", r.option);
        clearSequences();
        loadTerminalSequences();
        EXPECT_EQ(console.takesImeSequences, r.takes)
            << (r.zibTerm ? r.zibTerm : "-") << " " << (r.term ? r.term : "-") << " "
            << (r.option ? r.option : "-");
    }
    createOptionStore();
}

}  // namespace
