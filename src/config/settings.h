// Settings: the typed values derived from the option store by ApplyOptions. The editor reads
// these while it works and never the option texts. Fields keep the rc keys' names.
#pragma once

#include "unicode/width.h"

#include <cstdint>
#include <string>
#include <vector>

// An ordered list of file-name patterns: wildcards ("*.obj") or, with MaskReg on, one regular
// expression as the single entry.
struct MaskList {
    std::vector<std::string> patterns;
};

struct Settings {
    int Japanese = 1;            // messages in Japanese (1) or English (0)
    int TabStop = 8;             // tab width of files outside CExt
    int CTabStop = 4;            // tab width of C sources
    int TabCode = '>';           // byte drawn for a tab with TabMark on; 0xFF when unset
    int TabMark = 0;
    int CrMark = 1;              // line-end marks
    int EOFMark = 1;             // the EOF option ("[EOF]" after the last line); EOF is a C macro
    int ZenSpace = 0;
    char ZenSpaceChar[4] = {'\xE3', '\x83', '\xAD', 0};  // 3 bytes drawn for U+3000
    int Number = 0;              // line numbers
    int Underline = 0;           // underline the cursor line
    int SystemInfo = 0;
    int NFD = 1;                 // decomposed voiced-sound marks join their base character
    int Ambiguous = 0;           // 0 one column, 1 two columns, 2 two columns plus emoji
    int FrameChar = 2;           // 0 other, 1 ascii, 2 frame, 3 teraterm
    int widthMode = 0;           // Ambiguous plus 0x100 when FrameChar is teraterm
    int AutoIndent = 1;
    int Overwrite = 0;
    int PasteMove = 0;
    int CursorInsert = 1;        // cursor shapes, "\e[%d q" values 0..6
    int CursorOverwrite = 3;
    int NoCase = 1;
    int SearchWord = 0;
    int SearchReg = 0;           // forced to 0 without the regular-expression library
    int Backup = 0;
    int Newfile = 1;
    int AskSave = 1;
    int AfterClose = 0;          // 0 default, 1 input, 2 filer, 3 quit
    int RecoveryDelay = 4;       // seconds after the last change a modified file's recovery
                                 // file is written; 0 writes none while editing
    int FileHistoryCount = 30;   // -1 when the store has no entry
    int DirHistoryCount = 10;
    int IMEControl = 1;
    int MouseWheel = 1;
    int AnsiColor = 1;
    int Color256 = 0;
    int ExtLength = 4;
    int MaskReg = 0;             // forced to 0 without the regular-expression library
    MaskList HideExt;            // files the filer does not list
    MaskList filerMask;          // the filer's mask, one for both windows, from the path/mask
                                 // prompt and the mask menu; empty when none is set
    MaskList CExt;               // C sources

    // Colour attributes (Part of the attribute word: colour byte plus reverse/underline/bold).
    int col_block = 0;
    int col_linenum = 0;
    int col_ctrl = 0;
    int col_crmark = 0;
    int col_tab = 0;
    int col_zenspace = 0;
    int col_statusbar = 0;
    int col_readonly = 0;
    int col_frame = 0;
    int col_sysmsg = 0;
    int col_search = 0;
    int col_menuc = 0;
    int col_menun = 0;
    int col_eff_dirc = 0;
    int col_eff_dirn = 0;
    int col_eff_normc = 0;
    int col_eff_normn = 0;
    int col_ccomment = -1;       // -1 turns C comment colouring off

    // Back to the built-in values, as before the rc file was read.
    void reset() { *this = Settings{}; }
    // Columns the line-number column takes at a pane's left ("%5ld:"), 0 with Number off.
    int gutterWidth() const { return Number ? 6 : 0; }
};

extern Settings settings;

// The width rules text is measured with: the settings' Ambiguous, box-drawing and NFD choices
// and the given tab stop (a slot's own; below 1 it counts as 8).
WidthRules widthRules(int tabStop);
