// The message line and the editor's messages. Every message exists in Japanese and English
// (a MessagePair); the language is chosen by the Japanese option at the moment of showing.
#pragma once

#include <string>

#include "display/panes.h"

struct MessagePair {
    const char* japanese;
    const char* english;
};

enum MsgId : int {
#define MSG(id, ja, en) Msg##id,
#include "display/messages.def"
#undef MSG
    MsgCount
};

extern const MessagePair messagePairs[MsgCount];

// The text of a message in the current language.
const char* msg(MsgId id);
// Formats a message's text (printf style) in the current language. The id is taken as a plain
// int because va_start needs a last parameter that is not changed by argument promotion.
std::string formatMsg(int id, ...);

// The message line: one record for the whole program.
struct MessageLine {
    std::string text;   // what the message line shows, at most 2051 bytes
    bool shown = false; // set by the first showMessage and kept
    Pane pane;          // the last row, registered while paneUp
    bool paneUp = false;

    void reset() { *this = MessageLine{}; }
};
extern MessageLine messageLine;

// Shows text on the message line until the next key; returns its display width.
int showMessage(const std::string& text);
int showMessage(const char* text);
// Removes the message after a key.
void clearMessage();
// The text now on the message line (tests and prompts).
const std::string& currentMessage();
// "Cannot change": a text byte typed into a read-only file.
void showCannotChange();
