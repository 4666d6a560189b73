// The message catalogue and the message line's pane.
#include "display/messages.h"

#include <cstdarg>
#include <cstdio>

#include "config/settings.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "display/panes.h"
#include "text/metrics.h"

// Filled from messages.def with the same MSG expansion as the MsgId enum, so entry N is the pair
// of the message whose id is N and MsgCount is the table's length.
const MessagePair messagePairs[MsgCount] = {
#define MSG(id, ja, en) {ja, en},
#include "display/messages.def"
#undef MSG
};

// The language is read from settings.Japanese at each call, so a changed option takes effect with
// the next message shown, without rebuilding anything.
const char* msg(MsgId id) {
    return settings.Japanese ? messagePairs[id].japanese : messagePairs[id].english;
}

// vsnprintf cuts the formatted text to 4095 bytes plus the terminator, so a longer result comes
// back shortened rather than overflowing buf.
std::string formatMsg(int id, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, id);
    vsnprintf(buf, sizeof buf, msg(static_cast<MsgId>(id)), ap);
    va_end(ap);
    return buf;
}

MessageLine messageLine;

// The message pane's row producer ignores its row and size arguments: it gives the whole text as
// one span in the system-message colour, and drawPane cuts it to the pane's width.
static bool messageRow(void*, int, int, int, SpanList& spans) {
    spans.push_back({uint16_t(settings.col_sysmsg), messageLine.text});
    return true;
}

static void blankLastRow() {
    setWritePos(0, console.screenRows - 1);
    setAttribute(0);
    clearToEnd(0);
}

int showMessage(const std::string& text) {
    messageLine.shown = true;
    messageLine.text = text.substr(0, 2051);
    // Empty text only blanks the last row and returns width 0; no pane is registered for it.
    if (messageLine.text.empty()) {
        blankLastRow();
        return 0;
    }
    // Removing before registering moves the pane to the end of the table, so drawAllPanes draws it
    // after every other pane.
    if (messageLine.paneUp) removePane(&messageLine.pane);
    messageLine.pane =
        Pane{0, console.screenRows - 1, console.screenCols - 1, 1, nullptr, messageRow};
    registerPane(&messageLine.pane);
    messageLine.paneUp = true;
    drawPane(&messageLine.pane);
    return textWidth(messageLine.text.c_str(), currentWidthRules()).n;
}

int showMessage(const char* text) { return showMessage(std::string(text ? text : "")); }

void clearMessage() {
    // Before the first showMessage there is nothing on the last row to clear.
    if (!messageLine.shown) return;
    messageLine.text.clear();
    blankLastRow();
    if (messageLine.paneUp) {
        removePane(&messageLine.pane);
        messageLine.paneUp = false;
    }
}

const std::string& currentMessage() {
    return messageLine.text;
}

void showCannotChange() { showMessage(msg(MsgCannotChange)); }
