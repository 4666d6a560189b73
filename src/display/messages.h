// The message line and the editor's messages. Every message exists in Japanese and English
// (a MessagePair); the language is chosen by the Japanese option at the moment of showing.
#pragma once

#include <string>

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

// Shows text on the message line until the next key; returns its display width.
int showMessage(const std::string& text);
int showMessage(const char* text);
// Removes the message after a key.
void clearMessage();
// The text now on the message line (tests and prompts).
const std::string& currentMessage();
// "Cannot change": a text byte typed into a read-only file.
void showCannotChange();
