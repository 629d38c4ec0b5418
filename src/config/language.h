// The interface language.
//
// The language is chosen once at start-up from the parameter `language`
// (which the command line may have set) and stays for the whole run. This
// module owns the list of language names and the current selection; screens
// read the selection, never the parameter.
//
// Every fixed text of the menus and screens is one of NUM_MESSAGES numbered
// messages, held in each language as 8-bit Latin-1 bytes (the fonts index
// their glyphs by byte), never UTF-8. Texts are short enough for the widgets
// and columns that show them; the German and other non-English panels are
// wider where the screens say so.
#pragma once

enum language_t {
    LANGUAGE_ENGLISH = 0,
    LANGUAGE_FRENCH,
    LANGUAGE_ITALIAN,
    LANGUAGE_GERMAN,
    LANGUAGE_SPANISH,
    NUM_LANGUAGES
};

constexpr int NUM_MESSAGES = 118;

// Numbers of messages that code names (numbers never change; new messages go at the end).
constexpr int MSG_PAUSED = 106;  // "Paused"
constexpr int MSG_REPLAY = 116;  // "Replay"
constexpr int MSG_GHOST = 117;   // "Ghost"


// The messages of every language, in language order; message k of language l is
// language_strings[l][k] (English row: 0 "Loading, Please Wait...", 7 "Quit", 35 "Player", ...).
extern const char* const language_strings[NUM_LANGUAGES][NUM_MESSAGES];

// The language names in index order: "english", "french", "italian", "german", "spanish".
extern const char* const language_names[NUM_LANGUAGES];

// The index of the language with exactly this name (case-sensitive), or -1.
int find_language_exact(const char* name);

// The index of the language with this name ignoring case, or -1.
int find_language_nocase(const char* name);

// Selects the language named by the parameter `language` (ignoring case);
// an unknown name warns "Unknown language %s" (level 10) and selects English.
void set_language();

// The selected language (English until set_language runs).
language_t get_current_language();

// Message number k of the selected language; "" for a number out of range.
const char* get_language_string(int k);
