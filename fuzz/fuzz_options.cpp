// The options file: the bytes as the file's text, evaluated by the reader the
// game's start-up uses, then written out and read back, which must give the
// same file (what the game writes at exit it must read at the next start).
//
// The options file is a Tcl script. The game evaluates it in its own
// interpreter; here a safe interpreter (no files, sockets, programs or exit,
// which random scripts must not reach on this machine) with a command and a
// time limit (a loop in the file is the user's own, not a fault of the reader).
//
// Making a safe interpreter costs several times the reading itself, so one
// interpreter serves every input that leaves it as it found it. A command
// trace watches each command the input runs. Setting a variable of the
// ZelvaroConfig namespace or of a namespace the input made, or a global
// variable the input made; "namespace eval" of such a namespace; zib_set_param
// and zib_get_param: these are undone after the input (those namespaces and
// globals are deleted). Any other command (a proc, a rename, a loop, a change
// to Tcl's own variables...) marks the interpreter used, and the next input
// gets a new one; so does a change the undoing missed, found by comparing the
// namespaces and globals with the fresh interpreter's. So every input meets a
// fresh interpreter's state, and a finding replays alone.
#include "config/game_config.h"
#include "config/game_state.h"
#include "fuzz_common.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <tcl.h>

namespace {

constexpr int k_max_commands = 100000;
constexpr std::string_view k_namespace = "::ZelvaroConfig";

// The namespace the parameters live in, and what an input creates beside it,
// are deleted after the input: commands run there leave nothing behind.
bool is_within(std::string_view ns, std::string_view top)
{
    return ns == top || (ns.starts_with(top) && ns.substr(top.size()).starts_with("::"));
}

// The subcommands of "namespace"; a word that abbreviates none of them (or
// several) is an error that changes nothing.
const char* const k_namespace_subcommands[] = {
    "children", "code",  "current", "delete", "ensemble", "eval",   "exists", "export",    "forget", "import",
    "inscope",  "origin", "parent", "path",   "qualifiers", "tail", "unknown", "upvar", "which"};

// The subcommand word abbreviates: nullptr when none or several.
const char* namespace_subcommand(std::string_view word)
{
    const char* found = nullptr;
    for (const char* sub : k_namespace_subcommands) {
        if (word == sub) return sub;
        if (!word.empty() && std::string_view(sub).starts_with(word)) {
            if (found) return nullptr;
            found = sub;
        }
    }
    return found;
}

// The subcommands of "namespace" that only answer questions.
bool is_query(std::string_view sub)
{
    for (const char* query : {"children", "code", "current", "exists", "origin", "parent", "qualifiers", "tail", "which"})
        if (sub == query) return true;
    return false;
}

std::string eval_list(Tcl_Interp* interp, const char* script)
{
    if (Tcl_Eval(interp, script) != TCL_OK) return "?";
    return Tcl_GetStringResult(interp);
}

// What a clean input must leave unchanged, read with the interpreter's own
// commands (an input that could have replaced them has marked it used): the
// top-level namespaces and global variables. (No command the trace lets pass
// creates a command.)
const char* const k_fingerprint_scripts[] = {"lsort [namespace children ::]", "lsort [info vars ::*]"};

// One interpreter and what its trace learnt about the input running in it.
struct sandbox {
    Tcl_Interp* interp = nullptr;
    Tcl_Command set_cmd = nullptr, namespace_cmd = nullptr;
    std::map<Tcl_Command, const char*> namespace_subcommand_cmds;  // the ensemble's implementations
    Tcl_Command get_param_cmd = nullptr, set_param_cmd = nullptr;
    std::set<std::string, std::less<>> globals;  // the fresh interpreter's global variables
    std::vector<std::string> scratch;            // namespaces the current input created
    std::vector<std::string> scratch_globals;    // global variables the current input created
    std::vector<std::string> fingerprint;
    int commands = 0;
    bool used = false;
    bool checking = false;  // the fingerprint's own commands are not the input's

    sandbox()
    {
        interp = Tcl_CreateInterp();
        Tcl_MakeSafe(interp);
        for (const char* cmd : {"after", "vwait", "update", "interp"}) Tcl_HideCommand(interp, cmd, cmd);
        register_game_config_callbacks(interp);
        // Errors set these; having them from the start keeps the fingerprint steady.
        Tcl_SetVar(interp, "errorInfo", "", TCL_GLOBAL_ONLY);
        Tcl_SetVar(interp, "errorCode", "NONE", TCL_GLOBAL_ONLY);
        set_cmd = Tcl_FindCommand(interp, "::set", nullptr, 0);
        namespace_cmd = Tcl_FindCommand(interp, "::namespace", nullptr, 0);
        for (const char* sub : k_namespace_subcommands)
            if (Tcl_Command c = Tcl_FindCommand(interp, ("::tcl::namespace::" + std::string(sub)).c_str(), nullptr, 0))
                namespace_subcommand_cmds[c] = sub;
        get_param_cmd = Tcl_FindCommand(interp, "::zib_get_param", nullptr, 0);
        set_param_cmd = Tcl_FindCommand(interp, "::zib_set_param", nullptr, 0);
        Tcl_Obj* vars = Tcl_NewStringObj(eval_list(interp, "info vars ::*").c_str(), -1);
        Tcl_IncrRefCount(vars);
        int n = 0;
        Tcl_Obj** names = nullptr;
        if (Tcl_ListObjGetElements(nullptr, vars, &n, &names) == TCL_OK)
            for (int k = 0; k < n; ++k) globals.insert(Tcl_GetString(names[k]));
        Tcl_DecrRefCount(vars);
        fingerprint = take_fingerprint();
        // Without inline compilation every command, "set" included, passes the trace.
        Tcl_CreateObjTrace(interp, 0, 0, trace, this, nullptr);
    }
    ~sandbox() { Tcl_DeleteInterp(interp); }
    sandbox(const sandbox&) = delete;
    sandbox& operator=(const sandbox&) = delete;

    std::vector<std::string> take_fingerprint()
    {
        std::vector<std::string> f;
        for (const char* script : k_fingerprint_scripts) f.push_back(eval_list(interp, script));
        return f;
    }

    // Arms the limits for the next input.
    void start()
    {
        commands = 0;
        scratch.clear();
        scratch_globals.clear();
        Tcl_Time end;
        Tcl_GetTime(&end);
        end.sec += 2;
        Tcl_LimitSetTime(interp, &end);
        Tcl_LimitTypeSet(interp, TCL_LIMIT_TIME);
    }

    // Removes what a clean input leaves behind; marks the interpreter used if anything else changed.
    void finish()
    {
        scratch.emplace_back(k_namespace);
        for (const std::string& name : scratch)
            if (Tcl_Namespace* ns = Tcl_FindNamespace(interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY))
                Tcl_DeleteNamespace(ns);
        Tcl_CreateNamespace(interp, k_namespace.data(), nullptr, nullptr);
        for (const std::string& name : scratch_globals) Tcl_UnsetVar(interp, name.c_str(), TCL_GLOBAL_ONLY);
        if (Tcl_LimitExceeded(interp) || commands > k_max_commands) used = true;
        if (!used) {
            checking = true;
            used = take_fingerprint() != fingerprint;
            checking = false;
        }
        Tcl_ResetResult(interp);
    }

    bool is_scratch(std::string_view ns) const
    {
        if (is_within(ns, k_namespace)) return true;
        for (const std::string& s : scratch)
            if (is_within(ns, s)) return true;
        return false;
    }

    std::string_view current_namespace() const { return Tcl_GetCurrentNamespace(interp)->fullName; }

    // A global variable the input may use: not one of the fresh interpreter's.
    bool claim_global(std::string_view name)
    {
        if (name.empty() || globals.contains(name)) return false;
        scratch_globals.emplace_back(name);
        return true;
    }

    // "set name value": clean when name is a variable of a scratch namespace
    // or a new global, which becomes scratch. Variables are found as Tcl finds
    // them: a plain name in the current namespace or else among the globals, a
    // qualified one relative to the current namespace or else to the global one.
    bool set_keeps_clean(int objc, Tcl_Obj* const objv[])
    {
        if (objc != 3) return true;  // reading a variable, or an error
        std::string_view name = Tcl_GetString(objv[1]);
        if (name.ends_with(')') && name.find('(') != std::string_view::npos) name = name.substr(0, name.find('('));
        std::size_t sep = name.rfind("::");
        if (sep == std::string_view::npos) {
            if (globals.contains(name)) return false;
            return current_namespace() == "::" ? claim_global(name) : is_scratch(current_namespace());
        }
        std::size_t qualifier_end = name.find_last_not_of(':', sep);
        std::string tail(name.substr(sep + 2));
        if (tail.empty()) return false;
        if (qualifier_end == std::string_view::npos) return claim_global(tail);  // "::name"
        std::string qualifier(name.substr(0, qualifier_end + 1));
        Tcl_Namespace* ns = Tcl_FindNamespace(interp, qualifier.c_str(), nullptr, 0);
        Tcl_Namespace* global_ns = Tcl_FindNamespace(interp, qualifier.c_str(), nullptr, TCL_GLOBAL_ONLY);
        if (!ns && !global_ns) return true;  // an error: no such namespace
        for (Tcl_Namespace* n : {ns, global_ns})
            if (n && !is_scratch(n->fullName) && std::string_view(n->fullName) != "::") return false;
        if ((ns && std::string_view(ns->fullName) == "::") || (global_ns && std::string_view(global_ns->fullName) == "::"))
            return claim_global(tail);
        return true;
    }

    // "namespace eval name script...": clean when name is a scratch namespace
    // or a new one at the top level, which becomes scratch.
    bool eval_keeps_clean(const char* name_text)
    {
        if (Tcl_Namespace* ns = Tcl_FindNamespace(interp, name_text, nullptr, 0)) return is_scratch(ns->fullName);
        std::string_view name = name_text;
        std::string_view current = current_namespace();
        if (!name.starts_with("::") && is_scratch(current)) return true;
        if (!name.starts_with("::") && current != "::") return false;
        std::string_view rest = name.substr(name.find_first_not_of(':') == std::string_view::npos
                                                ? name.size()
                                                : name.find_first_not_of(':'));
        std::string top = "::" + std::string(rest.substr(0, rest.find("::")));
        if (top == "::") return false;
        if (!Tcl_FindNamespace(interp, top.c_str(), nullptr, TCL_GLOBAL_ONLY)) {
            scratch.push_back(top);
            return true;
        }
        return is_scratch(top);
    }

    // True when the command changes nothing outside the scratch namespaces.
    bool keeps_clean(Tcl_Command cmd, int objc, Tcl_Obj* const objv[])
    {
        if (cmd == get_param_cmd || cmd == set_param_cmd) return true;
        if (cmd == set_cmd) return set_keeps_clean(objc, objv);
        // "namespace sub args" runs the implementation "::tcl::namespace::sub args" next, traced too.
        if (auto it = namespace_subcommand_cmds.find(cmd); it != namespace_subcommand_cmds.end())
            return namespace_keeps_clean(it->second, objc - 1, objv + 1);
        if (cmd != namespace_cmd) return false;
        if (objc < 2) return true;
        const char* sub = namespace_subcommand(Tcl_GetString(objv[1]));
        return !sub || namespace_keeps_clean(sub, objc - 2, objv + 2);  // no subcommand: an error
    }

    bool namespace_keeps_clean(const char* sub, int argc, Tcl_Obj* const args[])
    {
        if (std::strcmp(sub, "eval") == 0) return argc < 2 || eval_keeps_clean(Tcl_GetString(args[0]));
        return is_query(sub);
    }

    static int trace(ClientData data, Tcl_Interp* interp, int, const char*, Tcl_Command cmd, int objc,
                     Tcl_Obj* const objv[])
    {
        auto* self = static_cast<sandbox*>(data);
        if (self->checking) return TCL_OK;
        if (!self->used && !self->keeps_clean(cmd, objc, objv)) self->used = true;
        if (++self->commands > k_max_commands) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj("too many commands", -1));
            return TCL_ERROR;
        }
        return TCL_OK;
    }
};

std::unique_ptr<sandbox> g_box;
std::unique_ptr<sandbox> g_reader;

// Evaluates text as the options file in box; returns what writing the options would give.
std::string read_and_write(sandbox& box, std::string_view text, bool* ok)
{
    g_game.tcl_interp = box.interp;
    box.start();
    init_game_configuration();
    *ok = read_config_text(text, "options");
    std::string written = config_file_text();
    g_game.tcl_interp = nullptr;
    box.finish();
    return written;
}

// Written texts already read back and found equal: reading one again proves nothing new.
std::unordered_set<std::size_t> g_checked;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    zv_fuzz_init();
    Tcl_FindExecutable((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool ok = false;
    if (!g_box || g_box->used) g_box = std::make_unique<sandbox>();
    std::string first = read_and_write(*g_box, std::string_view(reinterpret_cast<const char*>(data), size), &ok);
    std::size_t key = std::hash<std::string>{}(first);
    if (g_checked.contains(key)) return 0;
    if (!g_reader || g_reader->used) g_reader = std::make_unique<sandbox>();
    std::string second = read_and_write(*g_reader, first, &ok);
    ZV_FUZZ_CHECK(ok);
    ZV_FUZZ_CHECK(second == first);
    ZV_FUZZ_CHECK(!g_reader->used);  // what the game writes only sets parameters
    if (g_checked.size() > 1000000) g_checked.clear();
    g_checked.insert(key);
    return 0;
}
