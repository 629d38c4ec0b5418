// The options file: the bytes as the file's text, evaluated by the reader the
// game's start-up uses, then written out and read back, which must give the
// same file (what the game writes at exit it must read at the next start).
//
// The options file is a Tcl script. The game evaluates it in its own
// interpreter; here each input gets a fresh safe interpreter (no files,
// sockets, programs or exit, which random scripts must not reach on this
// machine) with a command and a time limit (a loop in the file is the
// user's own, not a fault of the reader).
#include "config/game_config.h"
#include "config/game_state.h"
#include "fuzz_common.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <tcl.h>

namespace {

Tcl_Interp* make_interp()
{
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tcl_MakeSafe(interp);
    for (const char* cmd : {"after", "vwait", "update", "interp"}) Tcl_HideCommand(interp, cmd, cmd);
    Tcl_LimitSetCommands(interp, 100000);
    Tcl_LimitTypeSet(interp, TCL_LIMIT_COMMANDS);
    Tcl_Time end;
    Tcl_GetTime(&end);
    end.sec += 2;
    Tcl_LimitSetTime(interp, &end);
    Tcl_LimitTypeSet(interp, TCL_LIMIT_TIME);
    register_game_config_callbacks(interp);
    return interp;
}

// Reads text as the options file in interp; returns what writing the options would give.
std::string read_and_write(Tcl_Interp* interp, std::string_view text, bool* ok)
{
    g_game.tcl_interp = interp;
    init_game_configuration();
    *ok = read_config_text(text, "options");
    std::string written = config_file_text();
    g_game.tcl_interp = nullptr;
    return written;
}

// Reads back what the game wrote. That text only sets the namespace's
// variables, so one interpreter serves every input once the namespace is gone.
Tcl_Interp* g_reader = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    zv_fuzz_init();
    Tcl_FindExecutable((*argv)[0]);
    g_reader = Tcl_CreateInterp();
    register_game_config_callbacks(g_reader);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool ok = false;
    Tcl_Interp* interp = make_interp();
    std::string first = read_and_write(interp, std::string_view(reinterpret_cast<const char*>(data), size), &ok);
    Tcl_DeleteInterp(interp);
    Tcl_Eval(g_reader, "namespace delete ::ZelvaroConfig");
    std::string second = read_and_write(g_reader, first, &ok);
    ZV_FUZZ_CHECK(ok);
    ZV_FUZZ_CHECK(second == first);
    return 0;
}
