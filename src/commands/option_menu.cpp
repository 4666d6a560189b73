// The option menu and the option commands. Most entries toggle a boolean option through
// SetOption; the kanji-code and line-end entries change the current file instead (and do
// nothing without one); the ambiguous-width entry cycles three values and the tab entry flips
// the tab width between 8 and 4. The menu opens again after the entries that cycle, so they
// can be stepped through; every change shows on the screen at the next drawing.
#include "commands/option_menu.h"

#include <cstdio>

#include "config/option_keys.h"
#include "console/apply_options.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/text_rules.h"
#include "display/panes.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/render.h"
#include "files/encoding.h"
#include "commands/handlers.h"
#include "input/keymap.h"
#include "input/menu.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "text/metrics.h"

// The entries that are not a plain boolean toggle.
enum : int {
    EntryJapanese = 10,
    EntryKanji = 11,
    EntryLineEnd = 12,
    EntryAmbiguous = 13,
    EntryTabStop = 14,
};

struct OptionMenuEntry {
    MessagePair label; // Japanese and English label; its first character is the hot key
    const char* key;   // the option toggled (lower case, as the toggle stores it); null for
                       // the entries with an action of their own
};

static const OptionMenuEntry entries[OptionMenuEntries] = {
    {{"C CRの表示", "CR Display"}, "crmark"},
    {{"T TABの表示", "Tab Display"}, "tabmark"},
    {{"E EOFの表示", "EOF Display"}, "eof"},
    {{"L 行番号の表示", "Line Numbers"}, "number"},
    {{"Z 全角スペースの表示", "Zen space"}, "zenspace"},
    {{"S システム情報の表示", "System info."}, "systeminfo"},
    {{"U アンダーライン", "Underline cursor"}, "underline"},
    {{"A オートインデント", "Auto indent"}, "autoindent"},
    {{"B バックアップ", "Backup File"}, "backup"},
    {{"V ペーストでカーソル移動", "V Paste to move cursor"}, "pastemove"},
    {{"J 日本語メッセージ", "Japanese Message"}, "Japanese"},
    {{"K 漢字コード", "Kanji Code"}, nullptr},
    {{"R CR/LF", "R CR/LF"}, nullptr},
    {{"W 曖昧文字幅", "W Ambiguous char width"}, nullptr},
    {{"P タブストップ数", "P Tab Stop"}, nullptr},
    {{"I IME 制御", "IME control"}, "imecontrol"},
    {{"H マウスホイール", "H Mouse wheel"}, "mousewheel"},
};

// Names of the Ambiguous values, also the texts stored for the option.
static const char* const ambiguousNames[] = {"1", "2", "Emoji2"};

// Column where every entry's value begins.
constexpr int LabelColumns = 25;

// ---- Cursor columns --------------------------------------------------------------------------

// Recomputes the cursor's screen column from its byte offset; the scroll stays unless the
// cursor would leave the visible columns.
static void refitBuffer(LineBuffer& b) {
    int c = bufferColumn(b).n;
    if ((c == 0 && b.scroll == 0) || (c > b.scroll && c < b.scroll + b.width - 1)) {
        b.screenCol = c - b.scroll;
        return;
    }
    b.scroll = 0;
    b.screenCol = 0;
    placeCursor(b, Bytes(b.bytePos));
}

void refitCursorColumns() {
    if (!validSlot(editor.curSlot)) return;
    for (int i = 0; i < SlotCount; i++) {
        if (!editor.slots[i].file.name[0]) continue;
        SlotScope scope(i);
        fitSlotToPane();
        refitBuffer(cur().cursor.lineBuf);
    }
    rememberColumn(cur());
}

// ---- The entries -----------------------------------------------------------------------------

// Next encoding of the current file; 0 follows the last. Nothing without a file.
static void nextEncoding() {
    if (!validSlot(editor.curSlot)) return;
    EditSlot& s = cur();
    s.file.encoding = (s.file.encoding + 1) % EncodingCount;
    s.file.modified = true;
}

// Next line-end mode of the current file; from now on every line is written with it.
static void nextLineEnd() {
    if (!validSlot(editor.curSlot)) return;
    EditSlot& s = cur();
    s.file.lineEnd = (s.file.lineEnd + 1) % LineEndModeCount;
    s.file.lineEndChanged = true;
    s.file.modified = true;
}

static void nextAmbiguous() {
    int next = (settings.Ambiguous + 1) % 3;
    storeOption("ambiguous", ambiguousNames[next]);
    ApplyOptions();
    // Characters changed width: what the terminal shows is repainted, not patched.
    clearScreen();
    refitCursorColumns();
}

static void toggleTabStop() {
    int width = settings.TabStop == 8 ? 4 : 8;
    settings.TabStop = width;
    char text[16];
    snprintf(text, sizeof text, "%d", width);
    storeOption("tabstop", text);
    for (EditSlot& s : editor.slots)
        if (!s.file.isCSource) s.file.tabStop = width;
    refitCursorColumns();
}

void chooseOptionEntry(int entry) {
    switch (entry) {
    case EntryKanji:
        nextEncoding();
        break;
    case EntryLineEnd:
        nextLineEnd();
        break;
    case EntryAmbiguous:
        nextAmbiguous();
        break;
    case EntryTabStop:
        toggleTabStop();
        break;
    default:
        if (entry < 0 || entry >= OptionMenuEntries) return;
        SetOption(entries[entry].key, nullptr);
        refitCursorColumns();
        break;
    }
}

// ---- The menu --------------------------------------------------------------------------------

static std::string entryValue(int entry) {
    char text[64];
    switch (entry) {
    case EntryKanji:
        return validSlot(editor.curSlot) ? encodingName(cur().file.encoding) : "";
    case EntryLineEnd:
        return validSlot(editor.curSlot) ? lineEndName(cur().file.lineEnd) : "";
    case EntryAmbiguous:
        return ambiguousNames[settings.Ambiguous >= 0 && settings.Ambiguous <= 2
                                  ? settings.Ambiguous
                                  : 0];
    case EntryTabStop:
        snprintf(text, sizeof text, "%-9d", settings.TabStop);
        return text;
    default:
        return optionIsOn(lookupOption(entries[entry].key)) ? "ON" : "OFF";
    }
}

std::vector<std::string> optionMenuTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < OptionMenuEntries; i++) {
        const MessagePair& label = entries[i].label;
        std::string text = settings.Japanese ? label.japanese : label.english;
        int width = textWidth(text.c_str(), currentWidthRules()).n;
        if (width < LabelColumns) text.append(size_t(LabelColumns - width), ' ');
        char value[64];
        snprintf(value, sizeof value, "%-9s", entryValue(i).c_str());
        text += value;
        texts.push_back(text);
    }
    return texts;
}

void op_menu_opt() {
    char title[32];
    snprintf(title, sizeof title, "zib Version %.5s", "4.1.7");
    int initial = 0;
    for (;;) {
        int chosen = ShowMenu(title, 0, 2, optionMenuTexts(), initial);
        if (chosen < 0) break;
        chooseOptionEntry(chosen);
        if (chosen != EntryKanji && chosen != EntryLineEnd && chosen != EntryAmbiguous) break;
        // The menu opens again on the same entry, over the text as it now looks.
        initial = chosen;
        redrawSlots();
    }
    if (!validSlot(editor.curSlot)) clearScreen();
}

// ---- The direct commands ---------------------------------------------------------------------

void op_opt_linenum() {
    chooseOptionEntry(3);
}

void op_opt_kanji() {
    nextEncoding();
}

void op_opt_retmode() {
    nextLineEnd();
}

void op_opt_tab() {
    toggleTabStop();
}

// Sets (key and value) or toggles (key alone) the option named by the binding's arguments.
void op_opt_set() {
    if (!keys.boundArgs || !keys.boundArgs[0]) return;
    SetOption(keys.boundArgs[0], keys.boundArgs[1]);
    // The option may be one that changes how the text is laid out.
    refitCursorColumns();
}
