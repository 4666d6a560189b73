// The binding store: the three KeyMaps (editor, line input and menus, filer), binding and
// looking up keys and key pairs, the argument vectors handed to commands through boundArgs,
// and the default bindings, written as data in the key-name syntax the rc file uses.
#include "input/keymap.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "console/sequences.h"
#include "input/command_codes.h"
#include "platform/fatal.h"

// The vector boundArgs shows when no binding with arguments produced the command.
static char* const noArgs[BindingArgCount + 1] = {};
// The one binding store: every function below reaches the three maps, the macro state and
// boundArgs through this object.
KeyState keys;

// boundArgs starts at the empty vector, so a reader can walk it to its null end without first
// checking for null.
KeyState::KeyState() : boundArgs(noArgs) {}

// ---- Default bindings ------------------------------------------------------------------------

// Editor map. Where a key appears twice ("\[UP]", "\[DOWN]") the first binding stays.
static const DefaultBinding editorDefaults[] = {
    {"^KW", "file_toggle"}, {"[F02]", "file_toggle"},
    {"^KT", "file_select"}, {"[F03]", "file_select"},
    {"[ESC]O", "file_open"},
    {"[ESC]C", "file_close"},
    {"[ESC]S", "file_save"},
    {"[ESC]N", "file_open_new"},
    {"[ESC]R", "file_open_readonly"},
    {"[ESC]L", "file_copen"},
    {"[ESC]P", "file_rename"},
    {"[ESC]D", "file_duplicate"},
    {"[ESC]U", "file_undo"},
    {"[ESC]I", "file_insert"},
    {"[ESC]X", "file_aclose"},
    {"[ESC]E", "misc_exec"},
    {"[ESC]G", "misc_insert_output"},
    {"[ESC]Q", "file_quit"},
    {"^KR", "file_readonly"},
    {"^E", "cursor_up"}, {"[UP]", "cursor_up"},
    {"^X", "cursor_down"}, {"[DOWN]", "cursor_down"},
    {"^S", "cursor_left"}, {"[LEFT]", "cursor_left"},
    {"^D", "cursor_right"}, {"[RIGHT]", "cursor_right"},
    {"^A", "cursor_tkprev"}, {"\\[LEFT]", "cursor_tkprev"},
    {"^F", "cursor_tknext"}, {"\\[RIGHT]", "cursor_tknext"},
    {"^QS", "cursor_sleft"}, {"[HOME]", "cursor_sleft"}, {"^[LEFT]", "cursor_sleft"},
    {"^QD", "cursor_sright"}, {"[END]", "cursor_sright"}, {"^[RIGHT]", "cursor_sright"},
    {"^W", "cursor_rup"}, {"\\[PGUP]", "cursor_rup"},
    {"^Z", "cursor_rdown"}, {"\\[PGDN]", "cursor_rdown"},
    {"^R", "cursor_pup"}, {"[PGUP]", "cursor_pup"}, {"\\[UP]", "cursor_pup"},
    {"^C", "cursor_pdown"}, {"[PGDN]", "cursor_pdown"}, {"\\[DOWN]", "cursor_pdown"},
    {"^QE", "cursor_sup"}, {"\\[UP]", "cursor_sup"},
    {"^QX", "cursor_sdown"}, {"\\[DOWN]", "cursor_sdown"},
    {"^QR", "cursor_top"}, {"^[PGUP]", "cursor_top"},
    {"^QC", "cursor_bottom"}, {"^[PGDN]", "cursor_bottom"},
    {"^QP", "jump_before"},
    {"^QM", "jump_mark"},
    {"^QJ", "Jump_line"},
    {"^K1", "jump_Mark 1"}, {"^K2", "jump_Mark 2"}, {"^K3", "jump_Mark 3"}, {"^K4", "jump_Mark 4"},
    {"^Q1", "Jump_before 1"}, {"^Q2", "jump_before 2"}, {"^Q3", "Jump_before 3"},
    {"^Q4", "Jump_before 4"},
    {"^QG", "jump_tag"}, {"\\[F10]", "jump_tag"},
    {"[CR]", "line_cr"},
    {"^U", "char_undo"},
    {"^P", "char_input"},
    {"^N", "line_new"},
    {"^QL", "line_undo"},
    {"^QU", "char_upperlower"},
    {"^KZ", "char_zenhan"},
    {"^H", "del_bs"}, {"[BS]", "del_bs"},
    {"^G", "del_char"}, {"[DEL]", "del_char"},
    {"^QH", "del_tkprev"},
    {"^T", "del_tknext"}, {"\\[DEL]", "del_tknext"},
    {"^QT", "del_sleft"},
    {"^QY", "del_sright"}, {"^[DEL]", "del_sright"},
    {"^B", "block_start"}, {"[F10]", "block_start"},
    {"^Y", "block_cut"}, {"[F08]", "block_cut"},
    {"^J", "block_paste"}, {"[F09]", "block_paste"},
    {"^KK", "block_yanc"}, {"\\[F08]", "block_yanc"},
    {"^KC", "block_copy"}, {"\\[F09]", "block_copy"},
    {"^KY", "block_kill"},
    {"^QB", "block_chlast"},
    {"^KD", "block_dup"},
    {"^@", "search_paging"}, {"\\[INS]", "search_paging"},
    {"^QF", "search_in"}, {"[F06]", "search_in"},
    {"^QA", "search_repl"}, {"[F07]", "search_repl"},
    {"^QO", "search_repl_redo"},
    {"^L", "search_getword"}, {"[F05]", "search_getword"},
    {"^QK", "match_bracket"},
    {"^_", "misc_kmacro"}, {"^\\", "misc_kmacro"},
    {"^V", "opt_set OverWrite"}, {"[INS]", "opt_set OverWrite"},
    {"[F01]", "menu_file"},
    {"[F12]", "menu_opt"}, {"\\[F01]", "menu_opt"},
    {"^KI", "opt_tab"},
    {"[F04]", "file_split"},
    {"^QV", "file_splitmove"},
    {"[ESC]V", "misc_redraw"},
};

// Line-input and menu map.
static const DefaultBinding sysDefaults[] = {
    {"[ESC]", "sysEscape"},
    {"[CR]", "sysReturn"},
    {"^E", "sysCursorup"}, {"[UP]", "sysCursorup"},
    {"^X", "sysCursordown"}, {"[DOWN]", "sysCursordown"},
    {"^S", "sysCursorleft"}, {"[LEFT]", "sysCursorleft"},
    {"^D", "sysCursorright"}, {"[RIGHT]", "sysCursorright"},
    {"^H", "sysBackspace"}, {"[BS]", "sysBackspace"},
    {"^G", "sysDeletechar"}, {"[DEL]", "sysDeletechar"},
    {"^P", "sysCntrlinput"},
    {"^R", "sysScrolldown"}, {"\\[UP]", "sysScrolldown"},
    {"^C", "sysScrollup"}, {"\\[DOWN]", "sysScrollup"},
    {"^W", "sysRollup"}, {"^[UP]", "sysRollup"},
    {"^Z", "sysRolldown"}, {"^[DOWN]", "sysRolldown"},
    {"^QE", "sysCursorupside"},
    {"^QX", "sysCursordownside"},
    {"^QS", "sysCursorleftside"}, {"\\[LEFT]", "sysCursorleftside"},
    {"^QD", "sysCursorrightside"}, {"\\[RIGHT]", "sysCursorrightside"},
    {"^QR", "sysCursortopside"},
    {"^QC", "sysCursorendside"},
    {"[F12]", "sysOptionMenu"}, {"\\[F01]", "sysOptionMenu"},
};

// Filer map.
static const DefaultBinding filerDefaults[] = {
    {"[ESC]", "effEscape"},
    {"^E", "effCursorUp"}, {"[UP]", "effCursorUp"},
    {"^X", "effCursorDown"}, {"[DOWN]", "effCursorDown"},
    {"^S", "effWindowChange"}, {"[LEFT]", "effWindowChange"}, {"^D", "effWindowChange"},
    {"[RIGHT]", "effWindowChange"}, {"[TAB]", "effWindowChange"},
    {"w", "effWindowNumChange"},
    {"^U", "effReRead"},
    {"^R", "effPageUp"}, {"[PGUP]", "effPageUp"},
    {"^C", "effPageDown"}, {"[PGDN]", "effPageDown"},
    {"^W", "effRollUp"}, {"^[UP]", "effRollUp"},
    {"^Z", "effRollDown"}, {"^[DOWN]", "effRollDown"},
    {"/", "effChangeDir /"}, {"\\", "effChangeDir /"},
    {"~", "effChangeDir ~"},
    {"^H", "effChangeDir .."}, {"[BS]", "effChangeDir .."},
    {"[CR]", "effReturn"},
    {"[SPACE]", "effMarkChange"},
    {"f", "effFileMenu"},
    {"m", "effMaskMenu"},
    {"d", "effDirMenu"},
    {"s", "effSortMenu"},
    {"p", "effChangeDir"},
    {"a", "effMarkChangeAll"},
    {"*", "effMaskClear"},
    {"v", "effRedraw"},
};

// ---- Bindings --------------------------------------------------------------------------------

// A letter as second key means its control key, so "^KW", "^Kw" and "^K^W" are one binding.
static int32_t foldSecondKey(int32_t key2) {
    // Only A–Z and a–z are folded: 'W' (87) and 'w' (119) both give 87 & 0x1F = 119 & 0x1F = 23,
    // the code of ^W. A -1 (no second key) and every other value pass through unchanged.
    bool letter = key2 >= 65 && key2 <= 122 && std::isalpha(static_cast<unsigned char>(key2));
    return letter ? key2 & 0x1F : key2;
}

// Each slot is nulled after freeing, so a second call, or a setBindingArgs after reset, never
// frees a text twice.
static void freeArgs(KeyBinding& b) {
    for (char*& a : b.args) {
        std::free(a);
        a = nullptr;
    }
}

// Appends without looking for an existing binding of the pair, so callers that want the first
// binding to win check with findBinding first. Returns null for a map outside 0..2 or a full map
// (200 bindings); the pointer is into the map's fixed array.
KeyBinding* bindKey(int map, int isMacro, int command, int32_t key, int32_t key2) {
    if (map < 0 || map > 2) return nullptr;
    KeyMap& m = keys.maps[map];
    if (m.count >= KeyMapCapacity) return nullptr;
    KeyBinding& b = m.bindings[m.count++];
    b.key = key;
    b.key2 = foldSecondKey(key2);
    b.command = command;
    for (char*& a : b.args) a = nullptr;
    b.isMacro = isMacro;
    return &b;
}

// Scans in binding order and returns the first exact match, so a duplicate pair added later is
// never found. Example: with only ^K W bound, looking up (^K, -1) returns null with status -1,
// telling the caller that ^K begins a pair.
KeyBinding* findBinding(int map, int32_t key, int32_t key2, int* status) {
    int dummy;
    if (!status) status = &dummy;
    *status = 0;
    if (map < 0 || map > 2) return nullptr;
    key2 = foldSecondKey(key2);
    KeyMap& m = keys.maps[map];
    for (int i = 0; i < m.count; i++) {
        KeyBinding& b = m.bindings[i];
        if (b.key != key) continue;
        if (b.key2 == key2) {
            *status = 1;
            return &b;
        }
        *status = -1;  // the key starts another pair; keep looking for an exact match
    }
    return nullptr;
}

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Old arguments are freed first, so setting new ones replaces them, and a null text leaves none.
// At most three tokens are kept and any further text is ignored. Example: the text `"a b" c` gives
// "a b" and "c". The slot after the last token stays null from freeArgs and ends the vector.
void setBindingArgs(KeyBinding* b, const char* argText) {
    if (!b) return;
    freeArgs(*b);
    if (!argText) return;
    const char* p = argText;
    int count = 0;
    while (count < BindingArgCount) {
        while (isBlank(*p)) p++;
        if (!*p) break;
        // A token runs to the next blank outside double quotes; the quotes are not copied.
        std::string token;
        bool quoted = false;
        for (; *p && (quoted || !isBlank(*p)); p++) {
            if (*p == '"') quoted = !quoted;
            else token += *p;
        }
        b->args[count++] = xstrdup(token.c_str());
    }
}

// The op name runs to the first blank and is looked up without its "op_" prefix and without case,
// so "Jump_line" finds op_jump_line. An unknown name or unparsable key name is dropped without
// notice.
void bindDefault(int map, const char* keyName, const char* commandText) {
    if (map < 0 || map > 2 || !keyName || !commandText) return;
    const char* blank = commandText;
    while (*blank && !isBlank(*blank)) blank++;
    std::string opName(commandText, blank);
    int command = findCommand(map, opName.c_str());
    if (command < 0) return;

    // This local array shadows the global keys inside this function; the maps are reached only
    // through findBinding and bindKey.
    int32_t keys[2];
    if (parseKeyName(keyName, 2, keys) == 0) return;
    // The first binding of a key pair wins: a pair bound before keeps its command and arguments.
    int status;
    // Example: "\\[UP]" is bound to cursor_pup before the cursor_sup row, so that later row is
    // skipped here.
    if (findBinding(map, keys[0], keys[1], &status)) return;
    KeyBinding* b = bindKey(map, 0, command, keys[0], keys[1]);
    if (!b) return;
    // blank points at the first blank after the op name; setBindingArgs skips it, so "jump_Mark 1"
    // gets the single argument "1".
    if (*blank) setBindingArgs(b, blank);
}

template <size_t N>
static void bindDefaults(int map, const DefaultBinding (&table)[N]) {
    for (const DefaultBinding& d : table) bindDefault(map, d.keys, d.command);
}

// Sequences are gathered between start and finish, and the terminal's own rc file is read in
// between, so its key lines can already bind keys. A map then gets its defaults only when it is
// still completely empty: one rc binding in a map keeps out all of that map's defaults.
void installKeyMaps(TerminalFile terminalFile) {
    std::string termFile = startTerminalSequences();
    if (terminalFile == TerminalFile::Read && !termFile.empty())
        ReadRcFile(termFile.c_str(), editorRcHandlers());
    finishTerminalSequences();
    if (keys.maps[MapEditor].count == 0) bindDefaults(MapEditor, editorDefaults);
    if (keys.maps[MapSys].count == 0) bindDefaults(MapSys, sysDefaults);
    if (keys.maps[MapFiler].count == 0) bindDefaults(MapFiler, filerDefaults);
}

// Repeats bindDefault's first-wins rule on the table alone, without touching the maps: pairs are
// compared after the same second-key folding, and rows whose key name does not parse are left out.
template <size_t N>
static std::vector<DefaultBinding> effective(const DefaultBinding (&table)[N]) {
    std::vector<DefaultBinding> out;
    std::vector<std::pair<int32_t, int32_t>> bound;
    for (const DefaultBinding& d : table) {
        int32_t keys[2];
        if (parseKeyName(d.keys, 2, keys) == 0) continue;
        std::pair<int32_t, int32_t> k{keys[0], foldSecondKey(keys[1])};
        bool seen = false;
        for (const auto& b : bound) seen = seen || b == k;
        if (seen) continue;
        bound.push_back(k);
        out.push_back(d);
    }
    return out;
}

// Any map number other than MapSys or MapFiler gives the editor's table.
std::vector<DefaultBinding> defaultBindings(int map) {
    if (map == MapSys) return effective(sysDefaults);
    if (map == MapFiler) return effective(filerDefaults);
    return effective(editorDefaults);
}

// Arguments are freed before count is zeroed because bindKey later nulls a reused slot's arguments
// without freeing them. boundArgs goes back to the empty vector, since it may point into a binding
// just cleared.
void KeyState::reset() {
    for (KeyMap& m : maps) {
        for (int i = 0; i < m.count; i++) freeArgs(m.bindings[i]);
        m.count = 0;
    }
    boundArgs = noArgs;
    macroState = MacroIdle;
    macros.clear();
    macroBuffer.clear();
    replayPos = 0;
    macroMessage.clear();
    activeInput = nullptr;
}

// ---- Bindings from the rc file ---------------------------------------------------------------

void bindRcLine(const std::string& sectionName, const RcLine& line) {
    const char* sec = sectionName.c_str();
    // The section name is compared without case; any other name, the empty one included, selects
    // the editor map.
    int map = sameIgnoringCase(sec, "sys") ? MapSys : sameIgnoringCase(sec, "eff") ? MapFiler : MapEditor;

    // The exact concatenation "op_" + section + word, each part only while it fits.
    std::string command = "op_";
    // Each part is added only while the name stays under RcMaxWordBytes. Example: section "sys"
    // and word "Return" give "op_sysReturn", which findCommand matches without case.
    if (command.size() + sectionName.size() < RcMaxWordBytes) command += sectionName;
    // The empty string is a temporary whose lifetime the const reference extends to the end of the
    // function.
    const std::string& right1 = (line.right.empty() ? std::string() : line.right[0]);
    if (command.size() + right1.size() < RcMaxWordBytes) command += right1;
    int code = findCommand(map, command.c_str());
    if (code < 0) return;

    // Argument words go to the binding as one text in which each word is quoted, so that a
    // word holding blanks stays one argument. A double quote cannot be written inside such a
    // text and is left out.
    std::string args;
    // Only the words after the first are arguments, and at most BindingArgCount of them (indexes 1
    // to 3).
    for (size_t i = 1; i < line.right.size() && i <= BindingArgCount; i++) {
        if (!args.empty()) args += ' ';
        args += '"';
        for (char c : line.right[i])
            if (c != '"') args += c;
        args += '"';
    }

    for (const std::string& keyText : line.left) {
        int32_t keys[2] = {-1, -1};
        // A key name that does not parse skips only that key; the line's other keys are still
        // bound.
        if (parseKeyName(keyText.c_str(), 2, keys) <= 0) continue;
        int status = 0;
        KeyBinding* b = findBinding(map, keys[0], keys[1], &status);
        // Unlike bindDefault, an rc line replaces an existing binding of the pair, so a later line
        // overrides an earlier one or a default, and a macro bound to the pair becomes a command
        // again.
        if (b) {
            b->command = code;
            b->isMacro = 0;
        } else {
            b = bindKey(map, 0, code, keys[0], keys[1]);
            if (!b) continue;  // the map is full: the binding is dropped
        }
        // Arguments are set even when args is empty, which clears any arguments the pair carried
        // before.
        setBindingArgs(b, args.c_str());
    }
}

// These handlers are what installKeyMaps passes to ReadRcFile for the terminal's file.
RcHandlers editorRcHandlers() {
    RcHandlers h;
    h.sequence = addSequence;
    h.keyLine = bindRcLine;
    return h;
}
