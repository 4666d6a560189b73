// Terminal bytes to console events: characters, the key sequences of the terminals the
// decoder knows, mouse reports, and what happens to cut-off and unknown sequences.
#include "platform/posix/termdecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;

namespace {

// An event written compactly: a character, a key with modifiers, a wheel turn or a resize.
struct Ev {
    char kind;        // 'c' character, 'k' key, 'w' wheel
    // A wheel direction of -1 is stored here as 0xFFFFFFFF; describe turns it back into -1 by
    // casting through int32_t.
    uint32_t value;   // code point, virtual key, or wheel direction (+1 / -1 as int)
    uint8_t mods;
};

// The character is kept as its code point and has no modifiers, so a modified key can only be
// written with key.
Ev chr(char32_t c) { return {'c', static_cast<uint32_t>(c), 0}; }
Ev key(uint16_t vk, uint8_t mods = 0) { return {'k', vk, mods}; }
Ev wheel(int dir) { return {'w', static_cast<uint32_t>(dir), 0}; }

// Each event gets one text form, so a failing case prints both event lists in readable form. A
// zero ch is what marks an event as a key: a nonzero ch is shown as a character and its virtual
// key is not printed.
std::string describe(const ConsoleEvent& e) {
    char buf[64];
    if (e.kind == ConsoleEvent::Wheel) snprintf(buf, sizeof buf, "wheel %d", e.wheel);
    else if (e.kind == ConsoleEvent::Resize) snprintf(buf, sizeof buf, "resize");
    else if (e.ch) snprintf(buf, sizeof buf, "char U+%04X", static_cast<unsigned>(e.ch));
    else snprintf(buf, sizeof buf, "key 0x%02X mods %d", e.virtualKey, e.mods);
    return buf;
}

// The compact form is turned into a ConsoleEvent and passed to the same formatter, so expected and
// decoded events are compared only on the fields that describe prints. Fields not set here keep
// ConsoleEvent's defaults.
std::string describe(const Ev& e) {
    ConsoleEvent c;
    if (e.kind == 'w') {
        c.kind = ConsoleEvent::Wheel;
        // The value is cast to int32_t and then to int8_t, so 0xFFFFFFFF becomes -1 and 1 stays 1.
        c.wheel = static_cast<int8_t>(static_cast<int32_t>(e.value));
    } else if (e.kind == 'c') {
        c.ch = e.value;
    } else {
        c.virtualKey = static_cast<uint16_t>(e.value);
        c.mods = e.mods;
    }
    return describe(c);
}

// Each event is followed by "; ", so the strings differ whenever the count or order of events
// differs. An empty list gives an empty string.
std::string describeAll(const std::vector<ConsoleEvent>& v) {
    std::string s;
    for (const ConsoleEvent& e : v) s += describe(e) + "; ";
    return s;
}

std::string describeAll(const std::vector<Ev>& v) {
    std::string s;
    for (const Ev& e : v) s += describe(e) + "; ";
    return s;
}

// This is the one-call form of the decoder, without a PasteState. The return value says how many
// leading bytes were consumed; with final false, bytes of a sequence still cut off at the end are
// left unconsumed.
std::vector<ConsoleEvent> decodeAll(const std::string& bytes, bool final, size_t* used = nullptr) {
    std::vector<ConsoleEvent> out;
    size_t n = decodeTerminalInput(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), final, out);
    if (used) *used = n;
    return out;
}

// The name only labels a failure; bytes is decoded as one final buffer.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<Ev> events;
};

// Every case is decoded with final true, so it must consume all of its bytes, even an incomplete
// sequence.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        size_t used = 0;
        std::vector<ConsoleEvent> got = decodeAll(c.bytes, true, &used);
        EXPECT_EQ(used, c.bytes.size()) << c.name;
        EXPECT_EQ(describeAll(got), describeAll(c.events)) << c.name;
    }
}

// F2 to F9 are taken as offsets from VkF1, which assumes those keys are numbered one after
// another. F10 to F12 use their own constants.
const uint16_t F2 = VkF1 + 1, F3 = VkF1 + 2, F4 = VkF1 + 3, F5 = VkF1 + 4, F6 = VkF1 + 5,
               F7 = VkF1 + 6, F8 = VkF1 + 7, F9 = VkF1 + 8;
// These are short names for the modifier bits; the tables combine them with |.
const uint8_t Sh = ModShift, Ct = ModCtrl, Al = ModAlt;

}  // namespace

// Control bytes such as ^C keep their own value as characters. DEL (0x7F) is reported as 8, and a
// NUL produces no event at all.
TEST(TermDecode, Characters) {
    expectCases({
        {"ascii", "ab Z", {chr('a'), chr('b'), chr(' '), chr('Z')}},
        {"enter is 13", "\r", {chr(13)}},
        {"ctrl keys stay bytes", "\x03\x13\x11\x1a\x1c", {chr(3), chr(19), chr(17), chr(26), chr(28)}},
        {"tab", "\t", {chr(9)}},
        {"backspace DEL becomes 8", "\x7f", {chr(8)}},
        {"NUL is dropped", std::string("a\0b", 3), {chr('a'), chr('b')}},
        {"2-byte", "\xc3\xa9", {chr(0xE9)}},
        {"3-byte", "\xe3\x81\x82", {chr(0x3042)}},
        {"4-byte", "\xf0\x9f\x98\x80", {chr(0x1F600)}},
        {"mixed", "a\xe3\x81\x82" "b", {chr('a'), chr(0x3042), chr('b')}},
    });
}

// Every byte of an invalid, overlong, surrogate or out-of-range sequence gets its own U+FFFD. A
// sequence cut short by a byte that is not a continuation byte yields a single U+FFFD, and that
// byte is then decoded on its own: E3 E3 81 82 gives U+FFFD, then U+3042.
TEST(TermDecode, InvalidUtf8BecomesReplacement) {
    expectCases({
        {"stray continuation", "\x80" "a", {chr(0xFFFD), chr('a')}},
        {"bad lead", "\xff\xc0\xc1", {chr(0xFFFD), chr(0xFFFD), chr(0xFFFD)}},
        {"overlong 3-byte", "\xe0\x80\x80", {chr(0xFFFD), chr(0xFFFD), chr(0xFFFD)}},
        {"surrogate", "\xed\xa0\x80", {chr(0xFFFD), chr(0xFFFD), chr(0xFFFD)}},
        {"above U+10FFFF", "\xf4\x90\x80\x80", {chr(0xFFFD), chr(0xFFFD), chr(0xFFFD), chr(0xFFFD)}},
        {"cut by ASCII: one replacement", "\xe3\x81" "a", {chr(0xFFFD), chr('a')}},
        {"cut by a lead", "\xe3\xe3\x81\x82", {chr(0xFFFD), chr(0x3042)}},
        {"cut at the end when final", "a\xe3\x81", {chr('a'), chr(0xFFFD)}},
    });
}

// The CSI form (ESC [) and the SS3 form (ESC O) of the same final letter decode to the same key.
TEST(TermDecode, CursorAndEditKeys) {
    expectCases({
        // xterm / VTE / tmux, normal and application cursor mode.
        {"up", "\x1b[A", {key(VkUp)}},
        {"down", "\x1b[B", {key(VkDown)}},
        {"right", "\x1b[C", {key(VkRight)}},
        {"left", "\x1b[D", {key(VkLeft)}},
        {"ss3 up", "\x1bOA", {key(VkUp)}},
        {"ss3 down", "\x1bOB", {key(VkDown)}},
        {"ss3 right", "\x1bOC", {key(VkRight)}},
        {"ss3 left", "\x1bOD", {key(VkLeft)}},
        {"home", "\x1b[H", {key(VkHome)}},
        {"end", "\x1b[F", {key(VkEnd)}},
        {"ss3 home", "\x1bOH", {key(VkHome)}},
        {"ss3 end", "\x1bOF", {key(VkEnd)}},
        // VT220 style, used by tmux, screen, the Linux console and rxvt.
        {"home 1~", "\x1b[1~", {key(VkHome)}},
        {"insert", "\x1b[2~", {key(VkInsert)}},
        {"delete", "\x1b[3~", {key(VkDelete)}},
        {"end 4~", "\x1b[4~", {key(VkEnd)}},
        {"page up", "\x1b[5~", {key(VkPageUp)}},
        {"page down", "\x1b[6~", {key(VkPageDown)}},
        {"rxvt home", "\x1b[7~", {key(VkHome)}},
        {"rxvt end", "\x1b[8~", {key(VkEnd)}},
    });
}

// The tilde numbers skip 16 and 22, so F6 is 17~ and F11 is 23~.
TEST(TermDecode, FunctionKeys) {
    expectCases({
        {"xterm F1", "\x1bOP", {key(VkF1)}},
        {"xterm F2", "\x1bOQ", {key(F2)}},
        {"xterm F3", "\x1bOR", {key(F3)}},
        {"xterm F4", "\x1bOS", {key(F4)}},
        {"rxvt F1", "\x1b[11~", {key(VkF1)}},
        {"rxvt F2", "\x1b[12~", {key(F2)}},
        {"rxvt F3", "\x1b[13~", {key(F3)}},
        {"rxvt F4", "\x1b[14~", {key(F4)}},
        {"F5", "\x1b[15~", {key(F5)}},
        {"F6", "\x1b[17~", {key(F6)}},
        {"F7", "\x1b[18~", {key(F7)}},
        {"F8", "\x1b[19~", {key(F8)}},
        {"F9", "\x1b[20~", {key(F9)}},
        {"F10", "\x1b[21~", {key(VkF10)}},
        {"F11", "\x1b[23~", {key(VkF11)}},
        {"F12", "\x1b[24~", {key(VkF12)}},
        {"linux F1", "\x1b[[A", {key(VkF1)}},
        {"linux F2", "\x1b[[B", {key(F2)}},
        {"linux F3", "\x1b[[C", {key(F3)}},
        {"linux F4", "\x1b[[D", {key(F4)}},
        {"linux F5", "\x1b[[E", {key(F5)}},
    });
}

// The parameter after ';' is 1 plus the sum of shift 1, alt 2 and ctrl 4. For example 6 = 1 + 1 +
// 4 means ctrl with shift, and 9 is read as alt. In rxvt's forms the final $, ^ and @ mean shift,
// ctrl and ctrl with shift. After ESC [, a lowercase a to d means shift with an arrow; after ESC O
// it means ctrl with an arrow.
TEST(TermDecode, Modifiers) {
    expectCases({
        {"shift up", "\x1b[1;2A", {key(VkUp, Sh)}},
        {"alt up", "\x1b[1;3A", {key(VkUp, Al)}},
        {"shift alt up", "\x1b[1;4A", {key(VkUp, Sh | Al)}},
        {"ctrl up", "\x1b[1;5A", {key(VkUp, Ct)}},
        {"ctrl shift up", "\x1b[1;6A", {key(VkUp, Ct | Sh)}},
        {"ctrl alt left", "\x1b[1;7D", {key(VkLeft, Ct | Al)}},
        {"all three", "\x1b[1;8B", {key(VkDown, Sh | Al | Ct)}},
        {"meta counts as alt", "\x1b[1;9C", {key(VkRight, Al)}},
        {"shift home", "\x1b[1;2H", {key(VkHome, Sh)}},
        {"ctrl end", "\x1b[1;5F", {key(VkEnd, Ct)}},
        {"shift F1", "\x1b[1;2P", {key(VkF1, Sh)}},
        {"alt F1", "\x1b[1;3P", {key(VkF1, Al)}},
        {"ctrl F4", "\x1b[1;5S", {key(F4, Ct)}},
        {"old xterm shift F1", "\x1bO2P", {key(VkF1, Sh)}},
        {"old xterm ctrl F2", "\x1bO5Q", {key(F2, Ct)}},
        {"shift delete", "\x1b[3;2~", {key(VkDelete, Sh)}},
        {"ctrl page down", "\x1b[6;5~", {key(VkPageDown, Ct)}},
        {"alt insert", "\x1b[2;3~", {key(VkInsert, Al)}},
        {"shift F5", "\x1b[15;2~", {key(F5, Sh)}},
        {"alt F10", "\x1b[21;3~", {key(VkF10, Al)}},
        {"ctrl shift F12", "\x1b[24;6~", {key(VkF12, Ct | Sh)}},
        // rxvt's own forms.
        {"rxvt shift insert", "\x1b[2$", {key(VkInsert, Sh)}},
        {"rxvt ctrl delete", "\x1b[3^", {key(VkDelete, Ct)}},
        {"rxvt ctrl shift page up", "\x1b[5@", {key(VkPageUp, Ct | Sh)}},
        {"rxvt shift home", "\x1b[7$", {key(VkHome, Sh)}},
        {"rxvt ctrl F1", "\x1b[11^", {key(VkF1, Ct)}},
        {"rxvt shift up", "\x1b[a", {key(VkUp, Sh)}},
        {"rxvt shift left", "\x1b[d", {key(VkLeft, Sh)}},
        {"rxvt ctrl down", "\x1bOb", {key(VkDown, Ct)}},
        {"rxvt ctrl right", "\x1bOc", {key(VkRight, Ct)}},
    });
}

// In SGR reports the first parameter is the button code. 64 is wheel up (+1) and 65 is wheel down
// (-1). 80 is 64 plus the ctrl bit 16 and still gives +1, with no modifier kept. In the X10 form
// each of the three bytes is offset by 32, so 96 means 64, wheel up. Clicks, releases, drags and
// the horizontal wheel are consumed but produce no events.
TEST(TermDecode, MouseReports) {
    expectCases({
        {"sgr wheel up is away", "\x1b[<64;10;5M", {wheel(1)}},
        {"sgr wheel down is towards", "\x1b[<65;10;5M", {wheel(-1)}},
        {"sgr wheel with ctrl", "\x1b[<80;1;1M", {wheel(1)}},
        {"sgr click swallowed", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
        {"sgr drag swallowed", "\x1b[<32;3;4M", {}},
        {"sgr horizontal wheel swallowed", "\x1b[<66;3;4M", {}},
        {"sgr wide coordinates", "\x1b[<65;300;120M" "a", {wheel(-1), chr('a')}},
        {"x10 wheel up", std::string("\x1b[M") + char(96) + char(33) + char(33), {wheel(1)}},
        {"x10 click swallowed", std::string("\x1b[M") + char(32) + char(40) + char(40), {}},
    });
}

// When a sequence is not recognised, ESC is delivered as character 0x1B and every later byte is
// decoded as ordinary input, so no byte is lost. For example, ESC [ 99 ~ comes out as five
// characters.
TEST(TermDecode, EscapeAndUnknownSequencesStayCharacters) {
    const Ev esc = chr(0x1b);
    expectCases({
        {"escape alone", "\x1b", {esc}},
        {"escape escape", "\x1b\x1b", {esc, esc}},
        {"alt+x as ESC x", "\x1bx", {esc, chr('x')}},
        {"escape then key", "\x1b\x1b[A", {esc, key(VkUp)}},
        {"keypad 1 for the sequence table", "\x1bOq", {esc, chr('O'), chr('q')}},
        {"shift tab", "\x1b[Z", {esc, chr('['), chr('Z')}},
        {"unknown tilde number", "\x1b[99~", {esc, chr('['), chr('9'), chr('9'), chr('~')}},
        {"three parameters", "\x1b[1;2;3A", {esc, chr('['), chr('1'), chr(';'), chr('2'), chr(';'),
                                             chr('3'), chr('A')}},
        {"parameter on a plain arrow", "\x1b[2A", {esc, chr('['), chr('2'), chr('A')}},
        {"rxvt suffix with a modifier", "\x1b[3;5$", {esc, chr('['), chr('3'), chr(';'), chr('5'),
                                                      chr('$')}},
        {"linux unknown", "\x1b[[Z", {esc, chr('['), chr('['), chr('Z')}},
        {"malformed mouse", "\x1b[<64M", {esc, chr('['), chr('<'), chr('6'), chr('4'), chr('M')}},
        {"escape before a character", "\x1b\xe3\x81\x82", {esc, chr(0x3042)}},
    });
}

// With final false the decoder stops in front of an incomplete sequence: "a\x1b[" reports 1 byte
// used. With final true the same bytes come out as characters, the same way as unknown sequences,
// and cut UTF-8 comes out as one U+FFFD.
TEST(TermDecode, CutSequencesAtTheEnd) {
    struct Cut {
        std::string bytes;
        size_t usedWhenMoreMayCome;  // bytes decoded when final is false
        std::vector<Ev> whenFinal;    // events when final is true
    };
    const Ev esc = chr(0x1b);
    const std::vector<Cut> cuts = {
        {"\x1b", 0, {esc}},
        {"a\x1b[", 1, {chr('a'), esc, chr('[')}},
        {"\x1b[1;", 0, {esc, chr('['), chr('1'), chr(';')}},
        {"\x1b[1;5", 0, {esc, chr('['), chr('1'), chr(';'), chr('5')}},
        {"\x1bO", 0, {esc, chr('O')}},
        {"\x1bO5", 0, {esc, chr('O'), chr('5')}},
        {"\x1b[[", 0, {esc, chr('['), chr('[')}},
        {"\x1b[<64;1", 0, {esc, chr('['), chr('<'), chr('6'), chr('4'), chr(';'), chr('1')}},
        {"x\xe3\x81", 1, {chr('x'), chr(0xFFFD)}},
        {"\xf0\x9f", 0, {chr(0xFFFD)}},
    };
    for (const Cut& c : cuts) {
        size_t used = 99;
        std::vector<ConsoleEvent> partial = decodeAll(c.bytes, false, &used);
        EXPECT_EQ(used, c.usedWhenMoreMayCome) << describeAll(partial);
        std::vector<ConsoleEvent> all = decodeAll(c.bytes, true, &used);
        EXPECT_EQ(used, c.bytes.size());
        EXPECT_EQ(describeAll(all), describeAll(c.whenFinal));
    }
}

TEST(TermDecode, SequenceCompletedByLaterBytes) {
    // What the console layer does when a read cut a key: decode, keep the rest, append.
    std::string first = "ab\x1b[1;", second = "2A\xe3\x81\x82";
    size_t used = 0;
    std::vector<ConsoleEvent> got = decodeAll(first, false, &used);
    // Only "ab" is consumed; ESC [ 1 ; waits because more bytes may still come.
    ASSERT_EQ(used, 2u);
    // The kept bytes come first, so the second call sees the whole sequence ESC [ 1 ; 2 A, which
    // is shift with up.
    std::string rest = first.substr(used) + second;
    std::vector<ConsoleEvent> more = decodeAll(rest, false, &used);
    EXPECT_EQ(used, rest.size());
    got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(describeAll(got), describeAll({chr('a'), chr('b'), key(VkUp, Sh), chr(0x3042)}));
}

// ---- Bracketed paste -------------------------------------------------------------------------

namespace {

// Feeds the reads one after another as the console does (bytes left unused wait for the next
// read) and describes what came out: a paste as P[text], anything else as describe does.
std::string feedReads(const std::vector<std::string>& reads, PasteState& paste) {
    // held holds bytes the decoder has not used yet, and each read is appended to it, just as the
    // console keeps them.
    std::string held, s;
    std::vector<ConsoleEvent> out;
    for (const std::string& r : reads) {
        held += r;
        // final is always false, so a sequence cut off at the end of the last read stays in held
        // and makes the check below fail.
        size_t used = decodeTerminalInput(reinterpret_cast<const unsigned char*>(held.data()),
                                          held.size(), false, out, paste);
        held.erase(0, used);
    }
    EXPECT_EQ(held, "") << "bytes never used";
    for (const ConsoleEvent& e : out)
        s += e.kind == ConsoleEvent::Paste ? "P[" + e.text + "]; " : describe(e) + "; ";
    return s;
}

}  // namespace

// Inside the paste, CR LF and a lone CR both become LF. The ESC in front of the end marker stays
// part of the text.
TEST(TermDecodePaste, TextBetweenTheMarkersIsOnePasteWhereverTheReadsSplitIt) {
    // Escape, ^Q, tab, CR LF, lone CR and an arrow key's bytes are all text inside a paste;
    // the keys around it stay keys.
    const std::string bytes =
        "a\x1b[200~x\x11\t\x1b[A\r\ny\rz\n\xE3\x81\x82\x1b\x1b[201~b";
    const std::string expected = "char U+0061; P[x\x11\t\x1b[A\ny\nz\n\xE3\x81\x82\x1b]; char U+0062; ";
    // cut1 takes every split position and cut2 every third one from cut1 on, so markers and UTF-8
    // characters are split between reads at many different offsets. The third read always gets the
    // rest.
    for (size_t cut1 = 0; cut1 <= bytes.size(); cut1++) {
        for (size_t cut2 = cut1; cut2 <= bytes.size(); cut2 += 3) {
            // Each split starts from a new state, so no open paste carries over into the next run.
            PasteState paste;
            std::string got = feedReads({bytes.substr(0, cut1), bytes.substr(cut1, cut2 - cut1),
                                         bytes.substr(cut2)},
                                        paste);
            ASSERT_EQ(got, expected) << "split at " << cut1 << " and " << cut2;
            EXPECT_FALSE(paste.active);
        }
    }
}

TEST(TermDecodePaste, CleansTheTextAndKeepsLongLinesWhole) {
    PasteState paste;
    // The 5000-byte line must come out as one paste text, not split into lines or pieces.
    std::string line(5000, 'q');
    // A NUL is dropped, a byte that is no UTF-8 becomes U+FFFD.
    std::string got = feedReads({"\x1b[200~" + line + std::string("\x00\xFF\x1b[201~", 8)}, paste);
    // A failure prints only the last 10 bytes of the 5000-byte result, not the whole line. The
    // literal has an explicit length of 8 because it contains a NUL.
    EXPECT_TRUE(got == "P[" + line + "\xEF\xBF\xBD]; ") << got.substr(got.size() - 10);
    // A CR at the end of one read and its LF at the start of the next make one line end.
    EXPECT_EQ(feedReads({"\x1b[200~a\r", "\nb\x1b[201~"}, paste), "P[a\nb]; ");
}

TEST(TermDecodePaste, AnUnterminatedPasteStaysOpenUntilEnded) {
    PasteState paste;
    // Without the end marker every later byte is text -- until the caller ends the paste
    // (the console does after a silence); then keys are keys again.
    EXPECT_EQ(feedReads({"\x1b[200~abc", "\x11"}, paste), "");
    // Everything after the start marker has been held back as paste text, and no event has been
    // produced yet.
    EXPECT_TRUE(paste.active);
    std::vector<ConsoleEvent> out;
    // Ending the paste turns the held text, including the ^Q byte, into one Paste event and clears
    // active.
    endPaste(paste, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "abc\x11");
    EXPECT_FALSE(paste.active);
    // With the paste ended, ^Q is an ordinary character again.
    EXPECT_EQ(feedReads({"\x11"}, paste), "char U+0011; ");
    // The one-call form never leaves a paste open.
    std::vector<ConsoleEvent> once = decodeAll("\x1b[200~xy", true);
    // With final true, the one-call form gives the open paste's text as an event.
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].text, "xy");
}

TEST(TermDecodePaste, AHugePasteComesInPiecesThatNeverSplitACharacter) {
    PasteState paste;
    std::string big;
    while (big.size() < PastePieceMax + 10) big += "\xE3\x81\x82";  // あ
    std::vector<ConsoleEvent> out;
    std::string bytes = "\x1b[200~" + big + "\x1b[201~";
    decodeTerminalInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), false,
                        out, paste);
    // The text is longer than PastePieceMax, so it arrives as two Paste events.
    ASSERT_EQ(out.size(), 2u);
    // Each character here is three bytes, so a length that divides by 3 shows the first piece ends
    // on a character boundary.
    EXPECT_EQ(out[0].text.size() % 3, 0u);
    // Joined together, the pieces give back the whole pasted text, with no bytes lost or
    // duplicated.
    EXPECT_EQ(out[0].text + out[1].text, big);
}
