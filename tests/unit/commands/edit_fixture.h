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
#include "console/vscreen.h"
#include "display/messages.h"
#include "frame/editor_state.h"
#include "text/editing.h"
#include "text/lines.h"
#include "../text/text_lines.h"

struct FixtureLine {
    std::string text;
    uint8_t ending = EndLF;
};

class EditFixture : public ::testing::Test {
protected:
    static inline std::deque<int> keys;  // what the commands read, in order; -1 when empty
    static inline int bells = 0;

    static int scriptedKey() {
        if (keys.empty()) return -1;
        int k = keys.front();
        keys.pop_front();
        return k;
    }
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
        editKeyReader = scriptedKey;
        setOutputSink(countBells);
    }
    void TearDown() override {
        editKeyReader = readKeyCode;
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
        s.cursor.lineBuf.rules = widthRules();  // as the display fits them to the settings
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
    // Types a UTF-8 string the way key reading delivers it: the first byte through typeByte,
    // the continuation bytes through the key script.
    void type(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            unsigned char b = s[i];
            size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            for (size_t j = 1; j < n && i + j < s.size(); j++) keys.push_back((unsigned char)s[i + j]);
            typeByte(b);
            i += n;
        }
    }
};
