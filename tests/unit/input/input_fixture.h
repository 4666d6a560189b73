// Scripted console for the line-input and menu tests: keys are queued as console events and
// read through the real key reading and key maps; the screen output is thrown away.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "config/history.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "console/sequences.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "frame/editor_state.h"
#include "input/keymap.h"
#include "platform/platform.h"
#include "text/lines.h"

class ScriptedInput : public ::testing::Test {
protected:
    static inline std::deque<plat::ConsoleEvent> events;  // what the console delivers, in order

    // One event per read and nothing ever pending, so an Escape never folds with what follows.
    static int scriptRead(plat::ConsoleEvent* out, int max) {
        if (max <= 0) return 0;
        if (events.empty()) {
            ADD_FAILURE() << "key read past the end of the script";
            out[0] = plat::ConsoleEvent{};
            out[0].ch = 27;  // leaves whatever loop is waiting
            return 1;
        }
        out[0] = events.front();
        events.pop_front();
        return 1;
    }
    static bool scriptPending() { return false; }
    static void discard(const char*, size_t) {}

    void SetUp() override {
        resetEditorState();
        settings.Japanese = 0;
        console.screenCols = 80;
        console.screenRows = 24;
        allocScreen();
        initPanes();
        installKeyMaps();
        events.clear();
        resetKeyInput();
        setConsoleEventSource(scriptRead, scriptPending);
        setOutputSink(discard);
    }
    void TearDown() override {
        EXPECT_TRUE(events.empty()) << events.size() << " scripted keys were not read";
        setConsoleEventSource(nullptr, nullptr);
        resetKeyInput();
        setOutputSink(nullptr);
        resetEditorState();
    }

    // Text as typed: every code point one key event (Return for "\n").
    static void type(const std::string& utf8) {
        for (size_t i = 0; i < utf8.size();) {
            unsigned char b = utf8[i];
            int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            char32_t c = n == 1 ? b : b & (0x7F >> n);
            for (int k = 1; k < n; k++) c = c << 6 | (utf8[i + k] & 0x3F);
            if (c == '\n') c = '\r';
            key(c);
            i += n;
        }
    }
    static void key(char32_t c) {
        plat::ConsoleEvent e;
        e.ch = c;
        events.push_back(e);
    }
    static void vkey(uint16_t vk) {
        plat::ConsoleEvent e;
        e.virtualKey = vk;
        events.push_back(e);
    }
    static void ctrl(char letter) { key(char32_t(letter & 0x1F)); }
    static void enter() { key('\r'); }
    static void escape() { key(27); }
};
