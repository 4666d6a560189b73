// A randomized run of editing commands on a slot with a tiny line limit, checked against a
// model of the file after every step. The model is the whole file as one string (the texts with
// their line ends); each command is one row of a table (commands()): its name and a function
// that runs it and says what it must do to that string at the cursor's offset,
// and after the step the slot's text (its Lines' texts and endings, the line buffer standing in
// for the current Line) must equal it. The slot's structure is checked too: Lines within the
// limit, continued pieces followed by more of their line, counters and links in step, the
// cursor on a cluster boundary of its Line. Text a deletion removes must be what the undo stack
// or the yank buffer holds. Replace runs with its prompts, range menu and questions answered by
// scripted console keys, and is modelled row by row; a C-source run adds the brace rules of
// line breaks and typed closing braces.
//
// The unit test runs it from seeds; the fuzz target runs it from the fuzzer's bytes. Both give
// it one byte per command choice and one per argument.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "commands/blocks.h"
#include "commands/handlers.h"
#include "commands/search.h"
#include "commands/text_edit.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "frame/editor_state.h"
#include "input/keymap.h"
#include "platform/platform.h"
#include "search/match.h"
#include "text/block.h"
#include "text/comments.h"
#include "text/editing.h"
#include "text/lines.h"
#include "text/yank.h"
#include "unicode/utf8.h"
#include "unicode/width.h"

#include "../text/text_lines.h"

// A small, fixed generator, so that a seed means the same starting text everywhere.
struct SplitMix {
    uint64_t state; // advanced by every draw
    uint64_t operator()() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

class EditDriver {
  public:
    static constexpr int Limit = 8; // the slot's line limit: continued pieces everywhere

    // A physical line of the starting text and its line end.
    struct Seed {
        std::string text; // the line's text, no line end
        uint8_t ending;   // its LineEnding
    };

    EditDriver() {
        createOptionStore();
        writeOptionDefaults();
        resetEditorState();
        settings.Japanese = 0;
        settings.NoCase = 0;
        settings.SearchReg = 0;
        settings.SearchWord = 0;
        savedRegex = regexAvailable;
        regexAvailable = 0;
        installKeyMaps();
        consoleKeys().clear();
        resetKeyInput();
        setConsoleEventSource(consoleRead, nothingPending);
        settings.AutoIndent = 1;
        settings.Overwrite = 0;
        settings.PasteMove = 0;
        settings.NFD = 1;
        console.screenCols = 80;
        console.screenRows = 12;
        allocScreen();
        bells() = 0;
        blockClipboard.writer = nullptr;
        setOutputSink(countBells);
    }
    ~EditDriver() {
        setConsoleEventSource(nullptr, nullptr);
        resetKeyInput();
        consoleKeys().clear();
        regexAvailable = savedRegex;
        setOutputSink(nullptr);
        resetEditorState();
    }
    EditDriver(const EditDriver&) = delete;
    EditDriver& operator=(const EditDriver&) = delete;

    // Loads the lines into slot 0 and puts the cursor on the first Line; a C source breaks
    // lines with its indentation rules.
    void load(const std::vector<Seed>& lines, bool cSource = false) {
        editor.curSlot = 0;
        EditSlot& s = cur();
        strcpy(s.file.name, cSource ? "/tmp/edit-property.c" : "/tmp/edit-property.txt");
        s.file.isCSource = cSource;
        s.file.lineLimit = Limit;
        s.cursor.lineBuf.limit = Limit;
        s.cursor.line = s.view.cursorRow = 1;
        std::vector<std::string> texts;
        std::vector<uint8_t> endings;
        for (const Seed& l : lines) {
            texts.push_back(l.text);
            endings.push_back(l.ending);
        }
        appendTextLines(s, texts, endings);
        s.cursor.node = lineAt(1);
        s.cursor.lineBuf.rules = currentWidthRules();
        loadCurrentLine();
        placeCursor(s.cursor.lineBuf, Bytes(0));
        computeCommentFlags(s);
        model = slotText();
        log.clear();
    }

    // A starting text from the generator: a mix of short and long lines of ASCII, Japanese and
    // a combining mark, LF and CRLF endings, the last one sometimes without a line end. (No
    // CR: a CR line before an empty LF line would read as one CRLF in the model.)
    template <class Next> static std::vector<Seed> randomText(Next next) {
        static const char* const pieces[] = {"a", "b", "x", " ", "\t", ".", "\xE3\x81\x82",
                                             "\xE6\xBC\xA2", "\xE3\x81\x8B\xE3\x82\x99", "z",
                                             "\xF0\x9F\x98\x80", "q"};
        std::vector<Seed> out;
        int n = 3 + int(next() % 8);
        for (int i = 0; i < n; i++) {
            Seed l;
            int kind = int(next() % 4);
            int len = kind == 0 ? 0 : kind == 1 ? int(next() % 6) : int(next() % 30);
            if (next() % 4 == 0) l.text = next() % 2 ? "  " : "\t";
            for (int k = 0; k < len; k++)
                l.text += pieces[next() % std::size(pieces)];
            l.ending = next() % 3 == 0 ? EndCRLF : EndLF;
            out.push_back(l);
        }
        if (next() % 3 == 0) out.back().ending = EndEOF;
        return out;
    }

    // The number of commands; step() takes an index below it.
    static int commandCount() { return int(commands().size()); }

    // Runs command `cmd` with argument byte `arg` and checks the result. Returns an empty
    // string, or what went wrong with the step's command and a dump of the slot.
    std::string step(int cmd, unsigned arg) {
        size_t index = size_t(cmd) % commands().size();
        // Pastes and duplicates double a text quickly; past a few hundred rows a cut keeps the
        // run short.
        if (model.size() > 1200 && commands()[index].grows) index = indexOf("block cut");
        const char* name = commands()[index].name;
        log += std::string(name) + "(" + std::to_string(arg) + "); ";
        if (log.size() > 600) log.erase(0, log.size() - 600);
        std::string was = dump();
        std::string err = run(index, arg);
        if (err.empty()) err = checkStructure();
        if (err.empty() && slotText() != model)
            err = "text differs from the model\n  model: " + show(model) +
                  "\n  slot:  " + show(slotText());
        if (!err.empty())
            err = std::string(name) + ": " + err + "\n  recent: " + log + "\nbefore:\n" + was +
                  "after:\n" + dump();
        // Keep the program-wide stacks away from their caps, where they would drop entries.
        if (undoDepth() > UndoCapacity - 8) clearUndo();
        if (yankCount() > YankCapacity - 8) yankClear();
        return err;
    }

    std::string model; // the file as it must be: texts and line ends
    std::string log;   // the latest commands, for the failure message

  private:
    int savedRegex = 0; // regexAvailable as it was before the run

    // The console keys the prompts, the menu and the questions of a replace read.
    static std::deque<plat::ConsoleEvent>& consoleKeys() {
        static std::deque<plat::ConsoleEvent> k;
        return k;
    }
    static int& consoleOverrun() {
        static int n = 0;
        return n;
    }
    static int consoleRead(plat::ConsoleEvent* out, int) {
        out[0] = plat::ConsoleEvent{};
        if (consoleKeys().empty()) {
            // Escape unwinds every prompt; a run that gets here answered too few questions.
            consoleOverrun()++;
            out[0].ch = 27;
            return 1;
        }
        out[0] = consoleKeys().front();
        consoleKeys().pop_front();
        return 1;
    }
    static bool nothingPending() { return false; }
    // Queues text as typed keys, one per character (a key carries a whole code point).
    static void typeConsole(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            unsigned char c = (unsigned char)text[i];
            int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t v = n == 1 ? c : c & (0x7F >> n);
            for (int k = 1; k < n && i + size_t(k) < text.size(); k++)
                v = v << 6 | ((unsigned char)text[i + size_t(k)] & 0x3F);
            plat::ConsoleEvent e;
            e.ch = v;
            consoleKeys().push_back(e);
            i += size_t(n);
        }
    }
    static int& bells() {
        static int b = 0;
        return b;
    }
    static void countBells(const char* bytes, size_t n) {
        for (size_t i = 0; i < n; i++)
            if (bytes[i] == '\a') bells()++;
    }

    // The bytes a Line's ending stands for in the file (the slot writes LF for EndNone).
    static std::string endingBytes(uint8_t e) {
        switch (e) {
        case EndLF:
        case EndNone:
            return "\n";
        case EndCRLF:
            return "\r\n";
        case EndCR:
            return "\r";
        default:
            return "";
        }
    }
    static std::string show(const std::string& t) {
        std::string out = "\"";
        for (unsigned char c : t) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else
                out += char(c);
        }
        return out + "\"";
    }

    // The text of Line n as the user sees it: the line buffer for the current one.
    static std::string lineText(int n) {
        EditSlot& s = cur();
        if (n == s.cursor.line) return s.cursor.lineBuf.text;
        Line* l = lineAt(s, n);
        return std::string(l->text, l->length);
    }
    // The whole text of the slot, from the first Line on.
    static std::string slotText() {
        EditSlot& s = cur();
        std::string out;
        int n = 1;
        for (Line* l = s.head.next; l; l = l->next, n++) {
            out += n == s.cursor.line ? std::string(s.cursor.lineBuf.text) : std::string(l->text, l->length);
            out += endingBytes(l->ending);
        }
        return out;
    }
    // Offset in the slot's text of byte `byte` of Line n.
    static int offsetOf(int n, int byte) {
        EditSlot& s = cur();
        int off = 0, i = 1;
        for (Line* l = s.head.next; l && i < n; l = l->next, i++)
            off += int(lineText(i).size() + endingBytes(l->ending).size());
        return off + byte;
    }
    static Line* node(int n) { return lineAt(cur(), n); }
    // First Line of the physical line that holds Line n, and the Line after its last one.
    static int physicalStart(int n) {
        while (n > 1 && node(n - 1)->ending == EndContinued)
            n--;
        return n;
    }
    static int physicalAfter(int n) {
        while (n < cur().lineCount && node(n)->ending == EndContinued)
            n++;
        return n + 1;
    }
    // The block text of a stretch of the file: every line end becomes one line feed.
    static std::string blockText(const std::string& t) {
        std::string out;
        for (size_t i = 0; i < t.size(); i++) {
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
            out += t[i] == '\r' ? '\n' : t[i];
        }
        return out;
    }
    // A yank entry's text as the slot it came from holds it: each line feed the line end it had.
    static std::string entryBytes(const YankEntry& e) {
        std::string out;
        size_t i = 0;
        for (char c : e.text) {
            if (c != '\n')
                out += c;
            else
                out += endingBytes(i < e.ends.size() ? e.ends[i++] : uint8_t(EndNone));
        }
        return out;
    }
    // Start of the last cluster before byte pos of a text.
    static int clusterBefore(const std::string& t, int pos) {
        int p = 0, last = 0;
        while (p < pos) {
            last = p;
            int cl = clusterLength(t.c_str() + p, cur().cursor.lineBuf.rules).n;
            if (cl <= 0) break;
            p += cl;
        }
        return last;
    }
    // The range of the block (or of the cursor's line) in the slot's text, as the block
    // commands take it: [a, b) of the text; true when it is taken as whole lines.
    static bool blockRange(int& a, int& b) {
        EditSlot& s = cur();
        auto clampLine = [&](int n) { return n < 1 ? 1 : n > s.lineCount ? s.lineCount : n; };
        auto clampByte = [&](int n, int byte) {
            std::string t = lineText(n);
            if (byte <= 0) return 0;
            if (byte > int(t.size())) return int(t.size());
            return charStartAt(t.c_str(), Bytes(byte)).n;
        };
        int endOfText = offsetOf(s.lineCount, int(lineText(s.lineCount).size()));
        if (s.block.state == BlockState::None) {
            a = offsetOf(physicalStart(s.cursor.line), 0);
            int after = physicalAfter(s.cursor.line);
            b = after > s.lineCount ? endOfText : offsetOf(after, 0);
            return after <= s.lineCount;
        }
        int al = clampLine(s.block.anchorLine), el = clampLine(s.block.endLine);
        int ao = offsetOf(al, clampByte(al, s.block.anchorByte));
        int eo = offsetOf(el, clampByte(el, s.block.endByte));
        if (s.block.state == BlockState::Chars) {
            a = std::min(ao, eo);
            b = std::max(ao, eo);
            return false;
        }
        int first = std::min(al, el), last = std::max(al, el);
        if (first == last) {
            a = b = offsetOf(first, 0);
            return true;
        }
        a = offsetOf(physicalStart(first), 0);
        int after = physicalAfter(last - 1);
        b = after > s.lineCount ? endOfText : offsetOf(after, 0);
        return after <= s.lineCount;
    }

    // The physical line of the model that holds offset `at`: [start, end) without its line end.
    void physicalLine(size_t at, size_t& start, size_t& end) const {
        start = at == 0 ? std::string::npos : model.rfind('\n', at - 1);
        start = start == std::string::npos ? 0 : start + 1;
        end = model.find('\n', at);
        if (end == std::string::npos) end = model.size();
        if (end > start && model[end - 1] == '\r') end--;
    }
    // A C line read from its start: '//' or '/*' opens a comment, '*/' closes it. Whether the
    // line ends inside one, and whether a '{' stands outside comments.
    static bool cComment(const std::string& t, bool& brace) {
        bool inside = false;
        brace = false;
        for (size_t i = 0; i < t.size(); i++) {
            char next = i + 1 < t.size() ? t[i + 1] : 0;
            if (!inside) {
                if (t[i] == '{' && !brace) brace = true;
                if (t[i] == '/' && (next == '/' || next == '*')) inside = true, i++;
            } else if (t[i] == '*' && next == '/') {
                inside = false, i++;
            }
        }
        return inside;
    }

    // A replacement of a short text taken from the slot's own text, over the whole text or
    // from the cursor, all at once or match by match. Each row has its matches replaced left
    // to right; a match that would take its row past the limit stays.
    std::string replaceRun(unsigned arg) {
        EditSlot& s = cur();
        SplitMix rnd{uint64_t(arg) * 0x2545F4914F6CDD1Dull + model.size()};
        storeCurrentLine();
        std::vector<std::string> rows;
        std::vector<uint8_t> ends;
        for (Line* l = s.head.next; l; l = l->next) {
            rows.emplace_back(l->text, l->length);
            ends.push_back(l->ending);
        }
        // The search text: one to three bytes of whole characters from a row.
        std::string pat = "a";
        for (size_t k = 0, r = rnd() % rows.size(); k < rows.size();
             k++, r = (r + 1) % rows.size()) {
            const std::string& t = rows[r];
            if (t.empty()) continue;
            std::vector<int> starts;
            for (int p = 0; p < int(t.size()); p += std::max(1, charLength(t.c_str() + p).n))
                starts.push_back(p);
            int p = starts[rnd() % starts.size()];
            int want = 1 + int(rnd() % 3);
            std::string got;
            for (int q = p; want > 0 && q < int(t.size()); want--) {
                int n = std::max(1, charLength(t.c_str() + q).n);
                if (got.size() + size_t(n) > 3) break;
                got.append(t, size_t(q), size_t(n));
                q += n;
            }
            if (!got.empty() && got.find('\t') == std::string::npos) pat = got;
            break;
        }
        static const char* const repls[] = {"", "X", "ab", "\xE3\x81\x82", " ", "zzz", "a", "q"};
        std::string repl = repls[rnd() % std::size(repls)];
        bool fromCursor = rnd() % 2;
        bool all = rnd() % 2;
        int startLine = fromCursor ? s.cursor.line : 1;
        int startByte = fromCursor ? s.cursor.lineBuf.bytePos : 0;
        log += show(pat) + "->" + show(repl) + (fromCursor ? " forward" : " whole") +
               (all ? " all" : " each") + "; ";

        std::string want;
        for (size_t i = 0; i < rows.size(); i++) {
            std::string t = rows[i];
            if (int(i) + 1 >= startLine) {
                std::string out;
                size_t from = int(i) + 1 == startLine ? size_t(startByte) : 0, copied = 0;
                size_t len = t.size();
                for (;;) {
                    size_t m = t.find(pat, from);
                    if (m == std::string::npos) break;
                    if (len - pat.size() + repl.size() > size_t(Limit)) {
                        from = m + pat.size();
                        continue;
                    }
                    out += t.substr(copied, m - copied) + repl;
                    copied = from = m + pat.size();
                    len = len - pat.size() + repl.size();
                }
                t = out + t.substr(copied);
            }
            want += t + endingBytes(ends[i]);
        }

        consoleKeys().clear();
        consoleOverrun() = 0;
        typeConsole(pat + "\r" + repl + "\r" + (fromCursor ? "F" : "A") + (all ? "y" : "n"));
        if (!all) typeConsole(std::string(model.size() + 4, 'y'));
        op_search_repl();
        consoleKeys().clear();
        if (consoleOverrun()) return "the replace read more keys than it was given";
        model = want;
        return "";
    }

    // Where a step starts, taken before its command runs: the model, the cursor and its Line,
    // and the counters the command is checked against.
    struct Start {
        std::string before; // the model
        std::string line;   // the current Line's text
        int pos;            // the cursor's byte in the line
        int off;            // the cursor's offset in the model
        int lineNo;         // the current Line's number
        int bellsBefore;    // bells rung so far
        int depthBefore;    // entries on the undo stack
        Line* cl;           // the current Line
        uint8_t prevEnding; // the ending of the Line before it; EndNone on the first
        uint8_t ownEnding;  // the current Line's ending
        bool last;          // the current Line is the last one
    };

    // One command of the random run. `run` runs it from `st` with argument byte `arg` and
    // applies to the model what it must do; it returns a failure, if any.
    struct Command {
        const char* name;                                                 // in failure messages
        std::string (*run)(EditDriver& d, const Start& st, unsigned arg); // command and model
        bool grows = false; // a paste or duplicate, which a long text replaces with a cut
    };

    // Runs one command and applies to the model what it must do. Returns a failure, if any.
    std::string run(size_t cmd, unsigned arg) {
        EditSlot& s = cur();
        Line* cl = node(s.cursor.line);
        const Start st{.before = model,
                       .line = s.cursor.lineBuf.text,
                       .pos = s.cursor.lineBuf.bytePos,
                       .off = offsetOf(s.cursor.line, s.cursor.lineBuf.bytePos),
                       .lineNo = s.cursor.line,
                       .bellsBefore = bells(),
                       .depthBefore = undoDepth(),
                       .cl = cl,
                       .prevEnding = s.cursor.line > 1 ? node(s.cursor.line - 1)->ending : uint8_t(EndNone),
                       .ownEnding = cl->ending,
                       .last = s.cursor.line == s.lineCount};
        return commands()[cmd].run(*this, st, arg);
    }

    // The index of the command called `name`.
    static size_t indexOf(const char* name) {
        const std::vector<Command>& table = commands();
        for (size_t i = 0; i < table.size(); i++)
            if (strcmp(table[i].name, name) == 0) return i;
        fprintf(stderr, "no command called %s\n", name);
        abort();
    }

    static bool refused(const Start& st) { return bells() != st.bellsBefore; }
    // A deletion: the removed bytes are the undo stack's new top entry with this tag.
    std::string deleted(const Start& st, char tag, int from, int n) {
        const UndoEntry* e = undoEntry(0);
        if (undoDepth() != st.depthBefore + 1 || !e || e->tag != tag)
            return "no undo entry for the deleted text";
        std::string gone = model.substr(size_t(from), size_t(n));
        std::string held = e->text == "\n" ? endingBytes(e->ending) : e->text;
        if (held != gone) return "undo holds " + show(held) + ", deleted " + show(gone);
        model.erase(size_t(from), size_t(n));
        return "";
    }
    std::string join(const Start& st, char tag, uint8_t ending, int at) {
        if (refused(st)) return undoDepth() == st.depthBefore ? "" : "refused join left undo";
        return deleted(st, tag, at, int(endingBytes(ending).size()));
    }
    // The bytes a typed character takes the place of: in overwrite mode, the cluster at the
    // cursor.
    static int overwritten(const Start& st) {
        return settings.Overwrite && st.pos < int(st.line.size())
                   ? clusterLength(st.line.c_str() + st.pos, cur().cursor.lineBuf.rules).n
                   : 0;
    }
    // A typed character goes in at the cursor; in overwrite mode it takes the place of the
    // cluster there. The line buffer refuses it only when it is full.
    std::string insertTyped(const Start& st, const std::string& ch) {
        int replaced = overwritten(st);
        typeText(KeyPress::character(decodeUtf8(ch.c_str()).code));
        if (refused(st))
            return int(st.line.size()) - replaced >= Limit ? "" : "typing refused below the limit";
        model.replace(size_t(st.off), size_t(replaced), ch);
        return "";
    }

    // A command that moves the cursor or sets the block's ends: the text stays as it was.
    template <void (*Op)()> static std::string moves(EditDriver&, const Start&, unsigned) {
        Op();
        return "";
    }

    // A copy or cut of the block (or of the cursor's line) puts its text on the yank stack and
    // a cut takes it out; a duplicate puts it in again at the cursor, or whole lines in front
    // of the cursor's physical line.
    enum class BlockOp { Copy, Cut, Dup };
    static std::string blockCommand(EditDriver& d, const Start& st, BlockOp op) {
        int a = 0, b = 0;
        bool lines = blockRange(a, b);
        int at = lines ? offsetOf(physicalStart(st.lineNo), 0) : st.off;
        int yanks = yankCount();
        if (op == BlockOp::Copy)
            op_block_yanc();
        else if (op == BlockOp::Cut)
            op_block_cut();
        else
            op_block_dup();
        if (b <= a) return yankCount() == yanks ? "" : "an empty block was yanked";
        std::string taken = d.model.substr(size_t(a), size_t(b - a));
        bool dup = op == BlockOp::Dup;
        if (yankCount() != yanks + (dup ? 0 : 1) || (!dup && yankTop()->text != blockText(taken)))
            return "yank entry is not the block " + show(blockText(taken)) +
                   (yankTop() ? " but " + show(yankTop()->text) : std::string());
        if (op == BlockOp::Cut) d.model.erase(size_t(a), size_t(b - a));
        if (dup) d.model.insert(size_t(at), taken);
        return "";
    }
    // Inserting or pasting the top yank entry puts its text in at the cursor, or whole lines in
    // front of the cursor's physical line.
    static std::string yankCommand(EditDriver& d, const Start& st, void (*op)()) {
        const YankEntry* e = yankTop();
        if (!e) {
            op_block_copy();
            return "";
        }
        std::string text = entryBytes(*e);
        int at = e->kind == YankLines ? offsetOf(physicalStart(st.lineNo), 0) : st.off;
        op();
        d.model.insert(size_t(at), text);
        return "";
    }

    // The commands of the random run, one row each. Runs choose a command by its index, so a
    // new command goes at the end, where the existing seeds still run what they ran before.
    static const std::vector<Command>& commands() {
        static const std::vector<Command> table = {
            {"left", moves<op_cursor_left>},
            {"right", moves<op_cursor_right>},
            {"up", moves<op_cursor_up>},
            {"down", moves<op_cursor_down>},
            {"line start", moves<op_cursor_sleft>},
            {"line end", moves<op_cursor_sright>},
            {"word left", moves<op_cursor_tkprev>},
            {"word right", moves<op_cursor_tknext>},
            {"top", moves<op_cursor_top>},
            {"bottom", moves<op_cursor_bottom>},
            {"page down", moves<op_cursor_pdown>},
            {"type ASCII",
             [](EditDriver& d, const Start& st, unsigned arg) {
                 return d.insertTyped(st, std::string(1, char('a' + arg % 3)));
             }},
            {"type Japanese",
             [](EditDriver& d, const Start& st, unsigned arg) {
                 return d.insertTyped(st, arg % 2 ? "\xE3\x81\x84" : "\xE6\xBC\xA2");
             }},
            {"type mark", // combining voiced sound mark
             [](EditDriver& d, const Start& st, unsigned) {
                 return d.insertTyped(st, "\xE3\x82\x99");
             }},
            {"control TAB",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 int replaced = overwritten(st);
                 typeConsole("I");
                 op_char_input();
                 if (refused(st))
                     return int(st.line.size()) - replaced >= Limit ? ""
                                                                    : "input refused below limit";
                 d.model.replace(size_t(st.off), size_t(replaced), "\t");
                 return "";
             }},
            {"Enter",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_line_cr();
                 if (refused(st)) return "";
                 // The indentation of the physical line goes with the break unless the cursor
                 // stands inside it.
                 const std::string& model = d.model;
                 const int off = st.off;
                 size_t start = model.rfind('\n', off > 0 ? size_t(off - 1) : 0);
                 start = off == 0 || start == std::string::npos ? 0 : start + 1;
                 size_t blanks = start;
                 while (blanks < model.size() && (model[blanks] == ' ' || model[blanks] == '\t'))
                     blanks++;
                 std::string lead =
                     size_t(off) >= blanks ? model.substr(start, blanks - start) : std::string();
                 // A C source indents the line after one whose '{' stands outside comments.
                 size_t ls = 0, le = 0;
                 d.physicalLine(size_t(off), ls, le);
                 bool brace = false;
                 if (cur().file.isCSource) cComment(model.substr(ls, le - ls), brace);
                 if (brace) lead += '\t';
                 d.model.insert(size_t(off), "\n" + lead);
                 return "";
             }},
            {"new line",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 // An empty line above the cursor's row; on a later piece of a long line, the
                 // line is broken there as well (a blank row is a blank line).
                 int at = st.off - st.pos;
                 op_line_new();
                 d.model.insert(size_t(at), st.prevEnding == EndContinued ? "\n\n" : "\n");
                 return "";
             }},
            {"Backspace",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_del_bs();
                 if (st.pos > 0) {
                     int from = clusterBefore(st.line, st.pos);
                     return d.deleted(st, UndoBefore, st.off - (st.pos - from), st.pos - from);
                 }
                 if (st.lineNo == 1) return "";
                 return d.join(st, UndoBefore, st.prevEnding,
                               st.off - int(endingBytes(st.prevEnding).size()));
             }},
            {"Delete",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_del_char();
                 if (st.pos < int(st.line.size()))
                     return d.deleted(
                         st, UndoAfter, st.off,
                         clusterLength(st.line.c_str() + st.pos, cur().cursor.lineBuf.rules).n);
                 if (st.last) return "";
                 return d.join(st, UndoAfter, st.ownEnding, st.off);
             }},
            {"delete word",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_del_tknext();
                 if (st.pos >= int(st.line.size()))
                     return st.last ? "" : d.join(st, UndoAfter, st.ownEnding, st.off);
                 const UndoEntry* e = undoEntry(0);
                 int n = e && undoDepth() == st.depthBefore + 1 ? int(e->text.size()) : 0;
                 if (n == 0 || n > int(st.line.size()) - st.pos) return "bad word deletion";
                 return d.deleted(st, UndoAfter, st.off, n);
             }},
            {"delete word left",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_del_tkprev();
                 if (st.pos == 0) {
                     if (st.lineNo == 1) return "";
                     return d.join(st, UndoBefore, st.prevEnding,
                                   st.off - int(endingBytes(st.prevEnding).size()));
                 }
                 const UndoEntry* e = undoEntry(0);
                 int n = e && undoDepth() == st.depthBefore + 1 ? int(e->text.size()) : 0;
                 if (n == 0 || n > st.pos) return "bad word deletion";
                 return d.deleted(st, UndoBefore, st.off - n, n);
             }},
            {"delete to end",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_del_sright();
                 if (st.pos >= int(st.line.size())) return "";
                 return d.deleted(st, UndoAfter, st.off, int(st.line.size()) - st.pos);
             }},
            {"delete to start",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_del_sleft();
                 if (st.pos == 0) return "";
                 return d.deleted(st, UndoBefore, st.off - st.pos, st.pos);
             }},
            {"undo",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 const UndoEntry* e = undoEntry(0);
                 if (!e) {
                     op_char_undo();
                     return "";
                 }
                 std::string back = e->text == "\n" ? endingBytes(e->ending) : e->text;
                 // A deletion that rounded the cursor back to a cluster's start left the entry
                 // how far into that cluster its text goes, when that is still between two
                 // characters.
                 const std::string& line = st.line;
                 const int pos = st.pos;
                 int at = st.off;
                 if (e->inside > 0 && pos < int(line.size())) {
                     int end = pos + clusterLength(line.c_str() + pos, cur().cursor.lineBuf.rules).n;
                     int p = pos;
                     while (p < pos + e->inside && p < end)
                         p += std::max(1, charLength(line.c_str() + p).n);
                     if (p == pos + e->inside && p < end) at = st.off + e->inside;
                 }
                 op_char_undo();
                 if (refused(st))
                     return undoDepth() == st.depthBefore ? "" : "refused undo lost its entry";
                 if (undoDepth() != st.depthBefore - 1) return "undo kept its entry";
                 d.model.insert(size_t(at), back);
                 return "";
             }},
            {"line undo",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 // The row goes back to its stored text.
                 std::string stored(st.cl->text, st.cl->length);
                 op_line_undo();
                 d.model.replace(size_t(st.off - st.pos), st.line.size(), stored);
                 return "";
             }},
            {"case",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 op_char_upperlower();
                 // The run of ASCII letters at the cursor, within its row.
                 const std::string& line = st.line;
                 bool up = st.pos < int(line.size()) && line[size_t(st.pos)] >= 'a';
                 for (size_t i = size_t(st.off); i < size_t(st.off) + line.size() - size_t(st.pos);
                      i++) {
                     char& c = d.model[i];
                     bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
                     if (!lower && !upper) break;
                     if (up && lower) c = char(c & 0xDF);
                     if (!up && upper) c = char(c | 0x20);
                 }
                 return "";
             }},
            {"zenhan",
             [](EditDriver& d, const Start& st, unsigned) -> std::string {
                 // The conversion rewrites the rest of the row at most; nothing before the
                 // cursor nor after the row changes.
                 op_char_zenhan();
                 const std::string& model = d.model;
                 std::string now = slotText();
                 size_t off = size_t(st.off);
                 size_t rowEnd = off + st.line.size() - size_t(st.pos);
                 size_t tail = model.size() - rowEnd;
                 if (now.compare(0, off, model, 0, off) != 0 || now.size() < tail ||
                     now.compare(now.size() - tail, tail, model, rowEnd, tail) != 0)
                     return "conversion changed text outside its run";
                 d.model = now;
                 return "";
             }},
            {"block start", moves<op_block_start>},
            {"block copy", [](EditDriver& d, const Start& st,
                              unsigned) { return blockCommand(d, st, BlockOp::Copy); }},
            {"block cut", [](EditDriver& d, const Start& st,
                             unsigned) { return blockCommand(d, st, BlockOp::Cut); }},
            {"yank insert",
             [](EditDriver& d, const Start& st, unsigned) {
                 return yankCommand(d, st, op_block_copy);
             },
             true},
            {"yank paste",
             [](EditDriver& d, const Start& st, unsigned) {
                 return yankCommand(d, st, op_block_paste);
             },
             true},
            {"block dup",
             [](EditDriver& d, const Start& st, unsigned) {
                 return blockCommand(d, st, BlockOp::Dup);
             },
             true},
            {"block ends", moves<op_block_chlast>},
            {"delete then undo",
             [](EditDriver& d, const Start& st, unsigned arg) -> std::string {
                 // A deletion undone at once brings back exactly the text it took.
                 static const size_t deletions[] = {
                     indexOf("Backspace"),     indexOf("Delete"),
                     indexOf("delete word"),   indexOf("delete word left"),
                     indexOf("delete to end"), indexOf("delete to start")};
                 std::string err = d.run(deletions[arg % std::size(deletions)], arg);
                 if (!err.empty() || undoDepth() == st.depthBefore) return err;
                 err = d.checkStructure();
                 if (!err.empty()) return err;
                 err = d.run(indexOf("undo"), arg);
                 if (!err.empty()) return err;
                 if (bells() != st.bellsBefore) return "undo right after the deletion was refused";
                 if (d.model != st.before) return "undo did not restore the text";
                 return "";
             }},
            {"page up", moves<op_cursor_pup>},
            {"pane top", moves<op_cursor_sup>},
            {"pane bottom", moves<op_cursor_sdown>},
            {"overwrite toggle",
             [](EditDriver&, const Start&, unsigned) -> std::string {
                 settings.Overwrite = !settings.Overwrite;
                 return "";
             }},
            {"paste-move toggle",
             [](EditDriver&, const Start&, unsigned) -> std::string {
                 settings.PasteMove = !settings.PasteMove;
                 return "";
             }},
            {"type C",
             [](EditDriver& d, const Start& st, unsigned arg) -> std::string {
                 // The characters of C's braces and comments.
                 if (arg % 5 == 0) return d.insertTyped(st, "{");
                 if (arg % 5 == 1) return d.insertTyped(st, "/");
                 if (arg % 5 == 2) return d.insertTyped(st, "*");
                 // In a C source a closing brace typed behind a TAB takes that TAB back, unless
                 // the line ends inside a comment.
                 int replaced = overwritten(st);
                 size_t ls = 0, le = 0;
                 d.physicalLine(size_t(st.off), ls, le);
                 std::string phys = d.model.substr(ls, le - ls);
                 phys.erase(size_t(st.off) - ls, size_t(replaced));
                 bool brace = false;
                 bool unindent = cur().file.isCSource && !cComment(phys, brace) && st.pos > 0 &&
                                 st.line[size_t(st.pos - 1)] == '\t';
                 typeText(KeyPress::character('}'));
                 if (refused(st))
                     return int(st.line.size()) - replaced >= Limit
                                ? ""
                                : "typing refused below the limit";
                 if (unindent)
                     d.model.replace(size_t(st.off - 1), size_t(1 + replaced), "}");
                 else
                     d.model.replace(size_t(st.off), size_t(replaced), "}");
                 return "";
             }},
            {"replace",
             [](EditDriver& d, const Start&, unsigned arg) { return d.replaceRun(arg); }},
        };
        return table;
    }
    std::string checkStructure() {
        EditSlot& s = cur();
        LineBuffer& b = s.cursor.lineBuf;
        int count = 0;
        int64_t bytes = 0;
        Line* prev = &s.head;
        for (Line* l = s.head.next; l; prev = l, l = l->next) {
            count++;
            if (l->prev != prev) return "broken prev link at Line " + std::to_string(count);
            bytes += l->length;
            std::string t =
                count == s.cursor.line ? std::string(b.text) : std::string(l->text, l->length);
            // Typing may take a line three bytes past the limit with its last character.
            if (int(t.size()) > Limit + 3)
                return "Line " + std::to_string(count) + " is longer than the limit";
            if (l->ending == EndContinued && !l->next) return "the last Line is continued";
            if (l->ending == EndContinued && (t.empty() || lineText(count + 1).empty()))
                return "an empty row inside a long line at Line " + std::to_string(count);
        }
        if (s.tail != prev) return "tail is not the last Line";
        if (count != s.lineCount) return "lineCount is not the number of Lines";
        if (bytes != s.byteTotal) return "byteTotal is not the sum of the lengths";
        if (s.cursor.line < 1 || s.cursor.line > s.lineCount) return "curLine outside the text";
        if (s.cursor.node && s.cursor.node != node(s.cursor.line)) return "curNode is stale";
        int len = int(strlen(b.text));
        if (b.bytePos < 0 || b.bytePos > len) return "cursor outside its Line";
        int p = 0;
        while (p < b.bytePos)
            p += clusterLength(b.text + p, b.rules).n;
        if (p != b.bytePos) return "cursor inside a cluster";
        return "";
    }

    std::string dump() {
        EditSlot& s = cur();
        std::string out;
        int n = 1;
        for (Line* l = s.head.next; l; l = l->next, n++) {
            // The Lines around the cursor.
            if (n < s.cursor.line - 6 || n > s.cursor.line + 6) continue;
            char head[48];
            snprintf(head, sizeof head, "  %c%3d e%d ", n == s.cursor.line ? '>' : ' ', n,
                     int(l->ending));
            out += head + show(lineText(n));
            if (n == s.cursor.line) out += " @" + std::to_string(s.cursor.lineBuf.bytePos);
            out += "\n";
        }
        char blk[96];
        snprintf(blk, sizeof blk, "  block state %d anchor %d:%d end %d:%d\n", int(s.block.state),
                 s.block.anchorLine, s.block.anchorByte, s.block.endLine, s.block.endByte);
        return out + blk;
    }
};
