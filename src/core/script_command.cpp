/*
 * Tcl calls run_command for each registered command, passing that command's table row as client
 * data. run_command checks the word count against the row, then either calls the row's body or
 * reports the misuse. Exceptions thrown by a body stop here and become a Tcl error or the fatal
 * out-of-memory exit.
 */
#include "core/script_command.h"

#include "core/error_util.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

bool count_ok(const script_command& c, int objc)
{
    // Example: a row with min 2 and max 2 accepts only objc 2; with max -1 and parity odd, 3, 5
    // and 7 pass while 4 fails.
    if (objc < c.min_words || (c.max_words >= 0 && objc > c.max_words)) return false;
    switch (c.parity) {
    case word_parity::any: return true;
    case word_parity::even: return objc % 2 == 0;
    case word_parity::odd: return objc % 2 == 1;
    }
    return true;
}

// The usage text with every "%c" replaced by the command word as called.
std::string expand_usage(const char* usage, const char* called)
{
    std::string out;
    for (const char* p = usage; *p; ++p) {
        // Only the pair "%c" is replaced; a lone '%' is copied as it is, and ++p steps over the
        // 'c'.
        if (p[0] == '%' && p[1] == 'c') {
            out += called;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

int internal_error(Tcl_Interp* interp, Tcl_Obj* const objv[], const char* what)
{
    Tcl_Obj* result = Tcl_NewStringObj("Error (", -1);
    Tcl_AppendStringsToObj(result, Tcl_GetString(objv[0]), "): ", what, static_cast<char*>(nullptr));
    Tcl_SetObjResult(interp, result);
    return TCL_ERROR;
}

int run_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const auto& command = *static_cast<const script_command*>(data);
    try {
        // The event is serviced before the count check, so even a wrong call lets a pending redraw
        // run.
        if (command.services_events) Tcl_DoOneEvent(TCL_DONT_WAIT);
        if (!count_ok(command, objc)) return script_command_misuse(command, interp, objv);
        return command.body(command, interp, objc, objv);
    } catch (const std::bad_alloc&) {
        zv_out_of_memory();
    } catch (const std::exception& e) {
        return internal_error(interp, objv, (std::string("internal error: ") + e.what()).c_str());
    } catch (...) {
        return internal_error(interp, objv, "internal error");
    }
    return TCL_ERROR;
}

} // namespace

void create_script_commands(Tcl_Interp* interp, std::span<const script_command> table)
{
    // Tcl's client data is non-const; run_command casts it back to const and never writes the row.
    // No delete procedure is given because the rows are static.
    for (const script_command& c : table)
        Tcl_CreateObjCommand(interp, c.name, run_command, const_cast<script_command*>(&c), nullptr);
}

int script_command_misuse(const script_command& command, Tcl_Interp* interp, Tcl_Obj* const objv[])
{
    if (command.warns) print_warning(20, "error in call to %s", command.name);
    if (command.tcl_wording) {
        // Tcl_WrongNumArgs keeps the command word as written and appends usage after it.
        Tcl_WrongNumArgs(interp, 1, objv, command.usage);
    } else {
        std::string text = expand_usage(command.usage, Tcl_GetString(objv[0]));
        Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), int(text.size())));
    }
    return TCL_ERROR;
}
