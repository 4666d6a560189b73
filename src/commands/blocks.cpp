// The block commands: marking, the copy to the yank buffer and the clipboard, cutting,
// pasting, duplicating, emptying the yank buffer and swapping the block's ends. In a read-only
// slot the commands that change the text are refused with "Cannot change"; copying to the
// yank buffer stays allowed.
#include <string>

#include "commands/blocks.h"
#include "commands/handlers.h"
#include "config/settings.h"
#include "display/messages.h"
#include "input/prompts.h"
#include "platform/platform.h"
#include "text/block.h"
#include "text/cursor.h"
#include "text/lines.h"

BlockClipboard blockClipboard;

// ---- Helpers ---------------------------------------------------------------------------------

static bool refuseReadOnly() {
    if (!cur().file.readOnly) return false;
    showCannotChange();
    return true;
}

// The clipboard copy of block text: the in-memory forms of NUL and of a raw C0 byte are no
// text, so each becomes U+FFFD. Too big a block skips the clipboard.
static void toClipboard(const std::string& text) {
    if (text.size() > ClipboardLimit || !blockClipboard.writer) return;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\xC0' && i + 1 < text.size() &&
            (text[i + 1] == '\x80' || text[i + 1] == '\xC0')) {
            out += "\xEF\xBF\xBD";
            i++;
        } else {
            out += text[i];
        }
    }
    blockClipboard.writer(out.data(), out.size());
}

// ---- Commands --------------------------------------------------------------------------------

// Pushes the range onto the yank buffer and the clipboard; false when the user declined to
// empty a full yank buffer.
static bool copyRange(const BlockRange& r) {
    if (yankCount() >= YankCapacity) {
        if (!askYesNo(msg(MsgBlockBufferFull))) return false;
        yankClear();
    }
    YankEntry e = blockEntry(cur(), r);
    toClipboard(e.text);
    yankPush(std::move(e));
    return true;
}

void op_block_start() {
    if (!validSlot(editor.curSlot)) return;
    storeCurrentLine();
    EditSlot& s = cur();
    if (s.block.state != BlockState::None) {
        s.block.state = BlockState::None;
        return;
    }
    s.block.state = BlockState::Chars;
    s.block.anchorLine = s.block.endLine = s.cursor.line;
    s.block.anchorByte = s.block.endByte = s.cursor.lineBuf.bytePos;
}

void copyBlockToYank() {
    if (!validSlot(editor.curSlot)) return;
    BlockRange r;
    if (takeBlockRange(cur(), r)) copyRange(r);
}

void op_block_cut() {
    if (!validSlot(editor.curSlot) || refuseReadOnly()) return;
    BlockRange r;
    if (takeBlockRange(cur(), r) && copyRange(r)) deleteBlockRange(cur(), r);
}

void pasteKeepingYank() {
    if (!validSlot(editor.curSlot) || refuseReadOnly()) return;
    if (const YankEntry* e = yankTop()) insertYankEntry(cur(), *e, settings.PasteMove);
}

void op_block_paste() {
    if (!validSlot(editor.curSlot) || refuseReadOnly()) return;
    if (const YankEntry* e = yankTop()) {
        insertYankEntry(cur(), *e, settings.PasteMove);
        yankPop();
    }
}

void op_block_dup() {
    if (!validSlot(editor.curSlot) || refuseReadOnly()) return;
    BlockRange r;
    if (!takeBlockRange(cur(), r) || !copyRange(r)) return;
    insertYankEntry(cur(), *yankTop(), settings.PasteMove);
    yankPop();
}

void op_block_kill() {
    if (askYesNo(msg(MsgDeleteYank))) yankClear();
}

void op_block_chlast() {
    if (validSlot(editor.curSlot)) exchangeBlockEnds(cur());
}

// The rc files and the command table know these two by their old names, which say the
// opposite of what they do.
void op_block_yanc() {
    copyBlockToYank();
}

void op_block_copy() {
    pasteKeepingYank();
}
