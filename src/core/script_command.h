// Script commands declared through one table: every `zib_` command and the
// object commands are rows of script_command.
//
// A row names the command, the number of words it accepts (the command word
// included, as Tcl counts them) and the message a wrong count gets; the runner
// checks the count before the command's body runs, so no body counts its
// arguments. The messages are the game's own and differ from command to
// command: a row gives its text, in which "%c" stands for the command word as
// the script wrote it (some commands name themselves that way), or asks for
// Tcl's "wrong # args" wording. A body that finds other misuse reports the
// same message through script_command_misuse. The runner also turns a failed
// allocation into the fatal out-of-memory exit and any other exception into
// the command's error "Error (<command>): internal error: ...".
//
// The tables are static arrays owned by the modules that implement the
// commands; Tcl keeps a pointer to the row for the life of the interpreter.
#pragma once

#include <tcl.h>

#include <span>

struct script_command;

// A command's work, called once the word count is known to be right.
using script_command_body = int (*)(const script_command& self, Tcl_Interp* interp, int objc,
                                    Tcl_Obj* const objv[]);

enum class word_parity { any, even, odd };

struct script_command {
    const char* name;
    int min_words;                         // the command word included
    int max_words;                         // -1: no upper bound
    word_parity parity;                    // options in pairs make the count even or odd
    const char* usage;                     // the wrong-count message ("%c": the command word as called),
                                           // or the arguments Tcl's "wrong # args" wording names
    script_command_body body;
    bool tcl_wording = false;              // answer "wrong # args: should be \"<command> <usage>\""
    bool warns = false;                    // a wrong call also warns "error in call to <name>" (level 20)
    bool services_events = false;          // one pending Tcl event is serviced first (long loads redraw)
};

// Creates every command of the table in interp.
void create_script_commands(Tcl_Interp* interp, std::span<const script_command> table);
// Leaves the command's wrong-call message as the result (with its warning) and returns TCL_ERROR.
int script_command_misuse(const script_command& command, Tcl_Interp* interp, Tcl_Obj* const objv[]);
