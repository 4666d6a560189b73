// Key input through a scripted console: what each kind of event becomes, how escape sequences
// fold through the sequence table depending on whether the rest is already pending, and that
// nothing is lost or split when queues run full.
#include "console/keyinput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/output.h"
#include "console/sequences.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "platform/platform.h"

using plat::ConsoleEvent;

namespace {

// A console that hands out batches of events. A batch marked `later` is not reported pending
// before it is read: it stands for keys typed after a pause.
struct Batch {
    std::vector<ConsoleEvent> events;
    bool later;
};

std::vector<Batch> script;
size_t scriptNext = 0;

int scriptRead(ConsoleEvent* out, int max) {
    if (scriptNext >= script.size()) {
        // A real console would wait for ever here; a test that gets here is wrong.
        fprintf(stderr, "key input read past the end of the scripted input\n");
        abort();
    }
    Batch& b = script[scriptNext];
    int n = 0;
    while (n < max && n < static_cast<int>(b.events.size())) {
        out[n] = b.events[n];
        n++;
    }
    b.events.erase(b.events.begin(), b.events.begin() + n);
    if (b.events.empty()) scriptNext++;
    else b.later = false;  // the rest of a batch is already there
    return n;
}

bool scriptPending() { return scriptNext < script.size() && !script[scriptNext].later; }

ConsoleEvent ch(char32_t c, uint8_t mods = 0) {
    ConsoleEvent e;
    e.ch = c;
    e.mods = mods;
    return e;
}

ConsoleEvent vk(uint16_t key, uint8_t mods = 0) {
    ConsoleEvent e;
    e.virtualKey = key;
    e.mods = mods;
    return e;
}

ConsoleEvent resize() {
    ConsoleEvent e;
    e.kind = ConsoleEvent::Resize;
    return e;
}

ConsoleEvent wheel(int dir) {
    ConsoleEvent e;
    e.kind = ConsoleEvent::Wheel;
    e.wheel = static_cast<int8_t>(dir);
    return e;
}

std::vector<ConsoleEvent> chars(const std::string& s) {
    std::vector<ConsoleEvent> v;
    for (unsigned char c : s) v.push_back(ch(c));
    return v;
}

void discard(const char*, size_t) {}

class KeyInput : public ::testing::Test {
protected:
    void SetUp() override {
        setOutputSink(discard);
        console.reset();
        console.screenRows = 24;
        allocScreen();
        script.clear();
        scriptNext = 0;
        resetKeyInput();
        setConsoleEventSource(scriptRead, scriptPending);
    }
    void TearDown() override {
        setConsoleEventSource(nullptr, nullptr);
        console.sequenceTable.count = 0;
        resetKeyInput();
        setOutputSink(nullptr);
    }
    // Entries must be given in the table's sorted order.
    void defineSequences(std::vector<std::pair<const char*, int32_t>> entries) {
        console.sequenceTable.count = 0;
        for (auto& [bytes, code] : entries) {
            SequenceEntry& e = console.sequenceTable.entries[console.sequenceTable.count++];
            e.bytes = const_cast<char*>(bytes);
            e.code = code;
            e.length = static_cast<int32_t>(std::string(bytes).size());
        }
    }
    void feed(std::vector<ConsoleEvent> events, bool later = false) {
        script.push_back({std::move(events), later});
    }
    // Reads keys until n codes came: a character gives its UTF-8 bytes, any other key its
    // code.
    static void appendCodes(std::vector<int>& codes, const KeyPress& key) {
        if (!key.isCharacter()) {
            codes.push_back(key.code);
            return;
        }
        for (char b : key.text()) codes.push_back(static_cast<unsigned char>(b));
    }
    std::vector<int> readKeys(size_t n) {
        std::vector<int> codes;
        while (codes.size() < n) appendCodes(codes, readKey());
        return codes;
    }
};

}  // namespace

TEST_F(KeyInput, EventsBecomeCodes) {
    struct Case {
        const char* name;
        std::vector<ConsoleEvent> events;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"ascii and controls", {ch('a'), ch(3), ch(13), ch(27)}, {'a', 3, 13, 27}},
        {"e acute", {ch(0xE9)}, {0xC3, 0xA9}},
        {"hiragana a", {ch(0x3042)}, {0xE3, 0x81, 0x82}},
        {"emoji", {ch(0x1F600)}, {0xF0, 0x9F, 0x98, 0x80}},
        {"lone surrogate is replaced", {ch(0xD83D)}, {0xEF, 0xBF, 0xBD}},
        {"alt+letter is the letter", {ch('x', plat::ModAlt)}, {'x'}},
        {"up", {vk(plat::VkUp)}, {0xFF52}},
        {"shift+up", {vk(plat::VkUp, plat::ModShift)}, {0x1FF52}},
        {"ctrl+shift+up: shift wins", {vk(plat::VkUp, plat::ModShift | plat::ModCtrl)}, {0x1FF52}},
        {"ctrl+alt+home: ctrl wins", {vk(plat::VkHome, plat::ModCtrl | plat::ModAlt)}, {0x2FF50}},
        {"alt+F1", {vk(plat::VkF1, plat::ModAlt)}, {0x4FFBE}},
        {"F10 F12", {vk(plat::VkF10), vk(plat::VkF12)}, {0xFFC7, 0xFFC9}},
        {"edit keys",
         {vk(plat::VkInsert), vk(plat::VkDelete), vk(plat::VkHome), vk(plat::VkEnd),
          vk(plat::VkPageUp), vk(plat::VkPageDown)},
         {0xFF63, 0xFFFF, 0xFF50, 0xFF57, 0xFF55, 0xFF56}},
        {"arrows", {vk(plat::VkDown), vk(plat::VkLeft), vk(plat::VkRight)}, {0xFF54, 0xFF51, 0xFF53}},
        {"F11 gives nothing", {vk(plat::VkF11), ch('a')}, {'a'}},
        {"unknown key gives nothing", {vk(0x10, plat::ModShift), ch('b')}, {'b'}},
        {"resize", {resize()}, {0xFFF8}},
        {"wheel away and towards", {wheel(1), wheel(-1)}, {0xFFF0, 0xFFF1}},
    };
    for (const Case& c : cases) {
        resetKeyInput();
        feed(c.events);
        EXPECT_EQ(readKeys(c.codes.size()), c.codes) << c.name;
        EXPECT_FALSE(inputPending()) << c.name;
    }
}

// A typed character comes as one key with its code point and all its bytes; a key that is no
// character has neither.
TEST_F(KeyInput, ACharacterIsOneWholeKey) {
    feed({ch(0x3042), ch(0xD83D), ch(3), vk(plat::VkUp)});
    KeyPress a = readKey();
    EXPECT_EQ(a.ch, U'\u3042');
    EXPECT_EQ(a.text(), "\xE3\x81\x82");
    EXPECT_EQ(a.code, 0xE3);
    KeyPress replaced = readKey();
    EXPECT_EQ(replaced.ch, U'\uFFFD');
    EXPECT_EQ(replaced.text(), "\xEF\xBF\xBD");
    KeyPress ctrl = readKey();
    EXPECT_EQ(ctrl.ch, 3u);
    EXPECT_EQ(ctrl.text(), "\x03");
    KeyPress up = readKey();
    EXPECT_FALSE(up.isCharacter());
    EXPECT_EQ(up.code, 0xFF52);
    EXPECT_FALSE(inputPending());
}

TEST_F(KeyInput, SequenceArrivingTogetherFolds) {
    defineSequences({{"\x1b[1;2P", 0x1FFBE}, {"\x1b[1;5A", 0x2FF52}, {"\x1bOq", '1'}});
    std::vector<ConsoleEvent> ev = chars("\x1b[1;5Ax\x1bOq");
    feed(ev);
    EXPECT_EQ(readKeys(3), (std::vector<int>{0x2FF52, 'x', '1'}));
    EXPECT_FALSE(inputPending());
}

TEST_F(KeyInput, SequenceTypedSlowlyStaysCharacters) {
    defineSequences({{"\x1b[1;5A", 0x2FF52}});
    for (unsigned char c : std::string("\x1b[1;5A")) feed({ch(c)}, true);
    EXPECT_EQ(readKeys(6), (std::vector<int>{27, '[', '1', ';', '5', 'A'}));
}

TEST_F(KeyInput, CutSequenceComesBackInOrder) {
    defineSequences({{"\x1b[1;5A", 0x2FF52}});
    feed(chars("\x1b[1;"));
    EXPECT_EQ(readKeyCode(), 27);
    EXPECT_TRUE(inputPending());
    EXPECT_EQ(readKeys(3), (std::vector<int>{'[', '1', ';'}));
    EXPECT_FALSE(inputPending());

    // A differing code ends the match; the codes read ahead come back, the differing one last.
    feed(chars("\x1b[1;5x"));
    EXPECT_EQ(readKeys(6), (std::vector<int>{27, '[', '1', ';', '5', 'x'}));
    // A keysym never matches a sequence byte.
    feed({ch(27), vk(plat::VkUp)});
    EXPECT_EQ(readKeys(2), (std::vector<int>{27, 0xFF52}));
}

TEST_F(KeyInput, RestOfSequenceArrivingLaterStillFolds) {
    // The rest is pending by the time the matcher asks: the whole sequence folds.
    defineSequences({{"\x1b[1;5A", 0x2FF52}});
    feed(chars("\x1b[1"));
    feed(chars(";5A"));
    EXPECT_EQ(readKeyCode(), 0x2FF52);
    EXPECT_FALSE(inputPending());
}

TEST_F(KeyInput, PutBackAcrossTheRingsWrap) {
    defineSequences({{"\x1b[1;5A", 0x2FF52}});
    feed(std::vector<ConsoleEvent>(62, ch('a')));
    EXPECT_EQ(readKeys(62), std::vector<int>(62, 'a'));
    // The sequence now straddles the end of the ring.
    feed(chars("\x1b[1;z"));
    EXPECT_EQ(readKeys(5), (std::vector<int>{27, '[', '1', ';', 'z'}));
}

TEST_F(KeyInput, LongPasteBehindACutSequenceLosesNothing) {
    // The ring fills up while a sequence is being matched; the codes read ahead must still fit
    // back in front of the read position.
    defineSequences({{"\x1b[1;5A", 0x2FF52}});
    std::string text = std::string(60, 'a') + "\x1b[1;" + std::string(100, 'b');
    feed(chars(text));
    std::vector<int> want(text.begin(), text.end());
    EXPECT_EQ(readKeys(want.size()), want);
    EXPECT_FALSE(inputPending());
}

TEST_F(KeyInput, FullRawQueueNeverSplitsOrDropsACharacter) {
    // 127 keys, then a character of three bytes beyond the queue's room: it comes whole with
    // the next refill.
    std::vector<ConsoleEvent> ev(127, ch('a'));
    ev.push_back(ch(0x3042));
    ev.push_back(ch('b'));
    feed(ev);
    std::vector<int> got;
    while (got.size() < 131) appendCodes(got, readRawKey());
    std::vector<int> want(127, 'a');
    want.insert(want.end(), {0xE3, 0x81, 0x82, 'b'});
    EXPECT_EQ(got, want);

    // A batch of 128 three-byte characters (384 codes) arrives complete.
    feed(std::vector<ConsoleEvent>(128, ch(0x3042)));
    std::vector<int> paste = readKeys(384);
    for (int i = 0; i < 384; i += 3)
        ASSERT_EQ(std::vector<int>(paste.begin() + i, paste.begin() + i + 3),
                  (std::vector<int>{0xE3, 0x81, 0x82}))
            << "at " << i;
    EXPECT_FALSE(inputPending());
}

TEST_F(KeyInput, PendingAndReset) {
    EXPECT_FALSE(inputPending());
    feed({ch('a')}, true);
    EXPECT_FALSE(inputPending());  // typed later: not there yet
    feed({ch('b'), ch('c')});
    EXPECT_EQ(readKeyCode(), 'a');
    EXPECT_TRUE(inputPending());
    EXPECT_EQ(readKeyCode(), 'b');
    EXPECT_TRUE(inputPending());
    resetKeyInput();
    EXPECT_FALSE(inputPending());
}

// Each paste becomes one KeyPaste code whose text goes with it: a text dropped by a reader is
// never handed to the next paste, and a code put back gets its text back. A full raw queue
// does not make a paste's text count twice.
TEST_F(KeyInput, PastesCarryTheirOwnText) {
    auto paste = [](const char* text) {
        ConsoleEvent e;
        e.kind = ConsoleEvent::Paste;
        e.text = text;
        return e;
    };
    std::vector<ConsoleEvent> many(127, ch('x'));
    many.push_back(paste("first"));
    many.push_back(ch(0x3042));
    many.push_back(paste("second"));
    many.push_back(paste("third"));
    feed(many);
    for (int i = 0; i < 127; i++) ASSERT_EQ(readKeyCode(), 'x');
    std::string text;
    EXPECT_EQ(readKeyCode(), KeyPaste);  // read and dropped without its text
    EXPECT_EQ(readKeys(3), (std::vector<int>{0xE3, 0x81, 0x82}));
    EXPECT_EQ(readKeyCode(), KeyPaste);
    unreadKeyCode(KeyPaste);
    EXPECT_EQ(readKeyCode(), KeyPaste);
    ASSERT_TRUE(takePastedText(text));
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(takePastedText(text));
    EXPECT_EQ(readKeyCode(), KeyPaste);
    ASSERT_TRUE(takePastedText(text));
    EXPECT_EQ(text, "third");
}
