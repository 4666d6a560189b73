// A slot built through the line store for the editing tests: lines with their endings, the
// cursor placed on a line and offset, scripted keys for the commands that read more keys, and
// a count of the bells rung.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "commands/text_edit.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "frame/editor_state.h"
#include "platform/platform.h"
#include "text/editing.h"
#include "text/lines.h"
#include "unicode/utf8.h"
#include "../text/text_lines.h"

struct FixtureLine {
    std::string text;
    uint8_t ending = EndLF;
};

class EditFixture : public ::testing::Test {
protected:
    static inline std::deque<int> keys;  // what the commands read, in order; -1 when empty
    static inline int bells = 0;

    // The console the commands read their keys from: one key per script entry, a code point;
    // past the end a cursor key, which is no character.
    static int scriptedRead(plat::ConsoleEvent* out, int) {
        out[0] = plat::ConsoleEvent{};
        if (keys.empty()) {
            out[0].virtualKey = plat::VkUp;
            return 1;
        }
        out[0].ch = char32_t(keys.front());
        keys.pop_front();
        return 1;
    }
    static bool nothingPending() { return false; }
    static void countBells(const char* bytes, size_t n) {
        for (size_t i = 0; i < n; i++)
            if (bytes[i] == '\a') bells++;
    }

    void SetUp() override {
        resetEditorState();
        settings.Japanese = 0;
        console.screenCols = 80;
        console.screenRows = 24;
        allocScreen();
        keys.clear();
        bells = 0;
        resetKeyInput();
        setConsoleEventSource(scriptedRead, nothingPending);
        setOutputSink(countBells);
    }
    void TearDown() override {
        setConsoleEventSource(nullptr, nullptr);
        resetKeyInput();
        setOutputSink(nullptr);
        resetEditorState();
    }

    // Opens slot 0 with these lines and puts the cursor on line `line` at byte `pos`.
    void open(const std::vector<FixtureLine>& lines, int line = 1, int pos = 0, int cSource = 0) {
        editor.curSlot = 0;
        EditSlot& s = cur();
        strcpy(s.file.name, "/tmp/edit-test.txt");
        s.file.isCSource = cSource;
        s.cursor.line = 1;
        s.view.cursorRow = 1;
        std::vector<std::string> texts;
        std::vector<uint8_t> endings;
        for (const FixtureLine& l : lines) {
            texts.push_back(l.text);
            endings.push_back(l.ending);
        }
        appendTextLines(texts, endings);
        s.cursor.node = nullptr;  // the cache follows curLine, which changes here
        s.cursor.line = line;
        s.view.cursorRow = line;
        s.cursor.node = lineAt(line);
        s.cursor.lineBuf.rules = currentWidthRules();  // as the display fits them to the settings
        loadCurrentLine();
        placeCursor(s.cursor.lineBuf, Bytes(pos));
    }
    void open(const std::vector<std::string>& texts, int line = 1, int pos = 0, int cSource = 0) {
        std::vector<FixtureLine> lines;
        for (const std::string& t : texts) lines.push_back({t, EndLF});
        open(lines, line, pos, cSource);
    }

    // Every line's text, with the current line stored first.
    std::vector<std::string> texts() {
        storeCurrentLine();
        std::vector<std::string> out;
        for (Line* l = cur().head.next; l; l = l->next) out.emplace_back(l->text, l->length);
        return out;
    }
    std::vector<int> endings() {
        std::vector<int> out;
        for (Line* l = cur().head.next; l; l = l->next) out.push_back(l->ending);
        return out;
    }
    std::string bufText() { return cur().cursor.lineBuf.text; }
    int bytePos() { return cur().cursor.lineBuf.bytePos; }
    int curLine() { return cur().cursor.line; }
    // Types a UTF-8 string the way key reading delivers it: a character at a time, whole.
    void type(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            Utf8Char c = decodeUtf8(s.c_str() + i);
            typeText(KeyPress::character(c.code));
            i += size_t(c.length.n);
        }
    }
};
