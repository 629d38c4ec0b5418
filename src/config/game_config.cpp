/*
 * Keeps one table entry per parameter of the X-macro list, each caching a value that mirrors a Tcl
 * variable in the ZelvaroConfig namespace. Generated getters go through fetch, which reads the
 * variable once and caches it. Setters and zib_set_param go through store_string or store_number,
 * which write the variable and the cache together. Reading an options file marks every entry
 * unloaded and evaluates the file as Tcl, so the next fetch picks up what it set. Writing renders
 * every entry through fetch and swaps the text in through a temporary file.
 */
#include "config/game_config.h"

#include "config/data_dir.h"
#include "config/user_file.h"

#include "core/error_util.h"
#include "config/game_state.h"
#include "core/file_util.h"
#include "core/script_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const k_namespace = "ZelvaroConfig";
const char* const k_config_dir = ".zelvaro-v1";
const char* const k_config_file = "options";
// The per-user paths must fit the program's 512-byte path buffers, NUL included.
constexpr size_t k_max_path = 512;

// String entries use str_value and str_default; integer and boolean entries share int_value and
// int_default, with booleans held as 0 or 1.
enum class param_type { string, integer, boolean };

// An entry whose loaded flag is set answers from its cached value and is not read from Tcl again
// until something clears the flag.
struct param_t {
    bool loaded = false;
    const char* name = "";
    std::string var;  // the Tcl variable, "::ZelvaroConfig::<name>"
    param_type type = param_type::string;
    std::string str_value;
    int int_value = 0;
    std::string str_default;
    int int_default = 0;
    const char* comment = "";
};

// Every row adds P_<name> in table order, so an id indexes table() directly and NUM_PARAMS counts
// the rows; two rows with the same name would fail to compile here.
enum param_id {
#define ZV_ID(name, def, comment) P_##name,
    ZV_CONFIG_PARAMS(ZV_ID, ZV_ID, ZV_ID)
#undef ZV_ID
    NUM_PARAMS
};

// For example "fov" becomes "::ZelvaroConfig::fov".
std::string var_name(const char* name) { return std::string("::") + k_namespace + "::" + name; }

param_t make_string_param(const char* name, const char* def, const char* comment)
{
    param_t p;
    p.name = name;
    p.var = var_name(name);
    p.type = param_type::string;
    p.comment = comment;
    // data_dir takes its default from the directory search instead of the row's ".", evaluated
    // once, when table() is first built.
    p.str_default = std::strcmp(name, "data_dir") == 0 ? default_data_dir() : def;
    p.str_value = p.str_default;
    return p;
}

param_t make_number_param(const char* name, param_type type, int def, const char* comment)
{
    param_t p;
    p.name = name;
    p.var = var_name(name);
    p.type = type;
    p.comment = comment;
    // A boolean row's true or false arrives here as 1 or 0.
    p.int_default = p.int_value = def;
    return p;
}

std::vector<param_t> make_table()
{
#define ZV_MAKE_STRING(name, def, comment) make_string_param(#name, def, comment),
#define ZV_MAKE_INT(name, def, comment) make_number_param(#name, param_type::integer, def, comment),
#define ZV_MAKE_BOOL(name, def, comment) make_number_param(#name, param_type::boolean, def, comment),
    // Each row expands to one element followed by a comma, so the vector's order is the row order
    // and matches param_id.
    return {ZV_CONFIG_PARAMS(ZV_MAKE_STRING, ZV_MAKE_INT, ZV_MAKE_BOOL)};
#undef ZV_MAKE_STRING
#undef ZV_MAKE_INT
#undef ZV_MAKE_BOOL
}

// Built on first use so accessors work even during static initialisation.
std::vector<param_t>& table()
{
    static std::vector<param_t> params = make_table();
    return params;
}

// Null both when there is no interpreter and when the variable is unset; callers then fall back to
// the default.
Tcl_Obj* get_var(const param_t& p)
{
    Tcl_Interp* interp = g_game.tcl_interp;
    if (!interp) return nullptr;
    return Tcl_GetVar2Ex(interp, p.var.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

// A qualified variable can't be set in a namespace that doesn't exist, so every write goes through
// this first.
void ensure_namespace(Tcl_Interp* interp)
{
    std::string ns = std::string("::") + k_namespace;
    if (!Tcl_FindNamespace(interp, ns.c_str(), nullptr, TCL_GLOBAL_ONLY))
        Tcl_CreateNamespace(interp, ns.c_str(), nullptr, nullptr);
}

// Writes the parameter's Tcl variable; true when Tcl accepted it (or there is no interpreter yet).
bool set_var(const param_t& p, const char* text)
{
    Tcl_Interp* interp = g_game.tcl_interp;
    if (!interp) return true;
    ensure_namespace(interp);
    Tcl_Obj* value = Tcl_NewStringObj(text, -1);
    // The object is held across the call and released after it, so it is freed here when Tcl did
    // not keep it.
    Tcl_IncrRefCount(value);
    bool ok = Tcl_SetVar2Ex(interp, p.var.c_str(), nullptr, value, TCL_GLOBAL_ONLY) != nullptr;
    Tcl_DecrRefCount(value);
    return ok;
}

// Passing no interpreter leaves no error message behind; text such as "abc" answers the fallback.
int parse_int(Tcl_Obj* obj, int fallback)
{
    int v = 0;
    return obj && Tcl_GetIntFromObj(nullptr, obj, &v) == TCL_OK ? v : fallback;
}

// "TRUE" and "False" match in any case; other text must parse as an integer, so "2" gives 1 and
// "yes" gives the fallback.
int parse_bool(Tcl_Obj* obj, int fallback)
{
    if (!obj) return fallback;
    const char* text = Tcl_GetString(obj);
    if (strcasecmp(text, "false") == 0) return 0;
    if (strcasecmp(text, "true") == 0) return 1;
    int v = 0;
    return Tcl_GetIntFromObj(nullptr, obj, &v) == TCL_OK ? v != 0 : fallback;
}

// Without an interpreter the default is answered but not cached, so the
// options file read later is still consulted.
param_t& fetch(param_id id)
{
    param_t& p = table()[id];
    if (p.loaded) return p;
    Tcl_Obj* obj = get_var(p);
    switch (p.type) {
    // The Tcl text is copied into the cache, so the returned string does not depend on the Tcl
    // object's lifetime.
    case param_type::string: p.str_value = obj ? Tcl_GetString(obj) : p.str_default; break;
    case param_type::integer: p.int_value = parse_int(obj, p.int_default); break;
    case param_type::boolean: p.int_value = parse_bool(obj, p.int_default); break;
    }
    if (g_game.tcl_interp) p.loaded = true;
    return p;
}

void store_string(param_id id, const char* value)
{
    param_t& p = table()[id];
    const char* text = value ? value : "";
    // Null is stored as empty text; if Tcl refuses the write the cache holds the default, and the
    // entry is marked loaded either way.
    p.str_value = set_var(p, text) ? text : p.str_default;
    p.loaded = true;
}

void store_number(param_id id, int value)
{
    param_t& p = table()[id];
    // Booleans are written as "1" or "0", which parse_bool reads back; setting a boolean to 5
    // writes "1" and caches 1.
    std::string text = p.type == param_type::boolean ? (value ? "1" : "0") : std::to_string(value);
    p.int_value = set_var(p, text.c_str()) ? (p.type == param_type::boolean ? value != 0 : value)
                                           : p.int_default;
    p.loaded = true;
}

// Linear search by exact name; null for an unknown name.
param_t* find_param(const char* name)
{
    for (auto& p : table())
        if (std::strcmp(p.name, name) == 0) return &p;
    return nullptr;
}

// Only valid for a reference into table(); the pointer difference is the index, which equals the
// id.
param_id id_of(const param_t& p) { return static_cast<param_id>(&p - table().data()); }

// stat follows symbolic links; with want_dir false any kind of file counts.
bool path_exists(const std::string& path, bool want_dir)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    return want_dir ? S_ISDIR(st.st_mode) : true;
}

// Inside double quotes Tcl substitutes backslashes, dollars and brackets; escaping
// those and the quote itself makes the file read back the exact text. Braces are
// escaped too: every value sits inside the braced body of "namespace eval", where
// one unbalanced brace would cut the body short and lose every later setting.
void append_quoted_for_tcl(std::string& out, const std::string& value)
{
    out += '"';
    for (char c : value) {
        // For example a$b is written as "a\$b" and evaluates back to a$b.
        if (c == '\\' || c == '"' || c == '$' || c == '[' || c == ']' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    out += '"';
}

// Writes the whole text to path, checking every step; false with errno set on failure.
bool write_whole_file(const std::string& path, const std::string& text, const char** failed_step)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        *failed_step = "open";
        return false;
    }
    // fsync puts the bytes on disk before the caller renames the file, which is what lets the
    // rename never expose a partial file.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
              fsync(fileno(f)) == 0;
    int saved = errno;
    // errno keeps the first failure; a close error is reported only when every earlier step
    // succeeded.
    if (std::fclose(f) != 0 && ok) {
        saved = errno;
        ok = false;
    }
    errno = saved;
    if (!ok) *failed_step = "write";
    return ok;
}

// A file that failed to evaluate is kept aside before the next rewrite replaces it.
void keep_unreadable_file(const std::string& file)
{
    std::string bad = file + ".bad";
    std::error_code ec;
    // Overwriting means only the latest unreadable file is kept as .bad.
    std::filesystem::copy_file(file, bad, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        print_warning(1, "couldn't keep a copy of %s: %s", file.c_str(), ec.message().c_str());
    else
        print_warning(10, "the unreadable options file was copied to %s", bad.c_str());
}

param_t* lookup_for_command(Tcl_Interp* interp, const char* cmd, Tcl_Obj* name_obj)
{
    const char* name = Tcl_GetString(name_obj);
    param_t* p = find_param(name);
    // For an unknown name the interpreter's result becomes, for example, "zib_get_param: invalid
    // parameter `foo'".
    if (!p) Tcl_AppendResult(interp, cmd, ": invalid parameter `", name, "'", nullptr);
    return p;
}

int get_param_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* cmd = Tcl_GetString(objv[0]);
    param_t* p = lookup_for_command(interp, cmd, objv[1]);
    if (!p) return TCL_ERROR;
    const param_t& v = fetch(id_of(*p));
    switch (v.type) {
    // A boolean comes back as a Tcl boolean built from 0 or 1.
    case param_type::string: Tcl_SetObjResult(interp, Tcl_NewStringObj(v.str_value.c_str(), -1)); break;
    case param_type::integer: Tcl_SetObjResult(interp, Tcl_NewIntObj(v.int_value)); break;
    case param_type::boolean: Tcl_SetObjResult(interp, Tcl_NewBooleanObj(v.int_value)); break;
    }
    return TCL_OK;
}

int set_param_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* cmd = Tcl_GetString(objv[0]);
    param_t* p = lookup_for_command(interp, cmd, objv[1]);
    if (!p) return TCL_ERROR;
    int v = 0;
    switch (p->type) {
    case param_type::string: store_string(id_of(*p), Tcl_GetString(objv[2])); break;
    case param_type::integer:
        // Tcl has already left its own parse message in the result; the usage line is appended
        // below it.
        if (Tcl_GetIntFromObj(interp, objv[2], &v) != TCL_OK) {
            Tcl_AppendResult(interp, "\n", cmd, ": value for `", p->name, "' must be an integer", nullptr);
            return TCL_ERROR;
        }
        store_number(id_of(*p), v);
        break;
    case param_type::boolean:
        // Tcl's boolean parsing accepts words such as yes, on and true as well as integers; the
        // value is stored as 1 or 0.
        if (Tcl_GetBooleanFromObj(interp, objv[2], &v) != TCL_OK) {
            Tcl_AppendResult(interp, "\n", cmd, ": value for `", p->name, "' must be a boolean", nullptr);
            return TCL_ERROR;
        }
        store_number(id_of(*p), v);
        break;
    }
    // A successful set returns an empty result.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

const script_command k_commands[] = {
    {"zib_get_param", 2, 2, word_parity::any, "%c: invalid number of arguments\nUsage: %c <parameter name>",
     get_param_cmd},
    {"zib_set_param", 3, 3, word_parity::any, "%c: invalid number of arguments\nUsage: %c <parameter name> <value>",
     set_param_cmd},
};

} // namespace

// Each row defines the pair declared in the header; a string getter returns a pointer into the
// cached std::string.
#define ZV_DEFINE_STRING(name, def, comment)                               \
    const char* getparam_##name() { return fetch(P_##name).str_value.c_str(); } \
    void setparam_##name(const char* value) { store_string(P_##name, value); }
#define ZV_DEFINE_INT(name, def, comment)                     \
    int getparam_##name() { return fetch(P_##name).int_value; } \
    void setparam_##name(int value) { store_number(P_##name, value); }
#define ZV_DEFINE_BOOL(name, def, comment)                           \
    bool getparam_##name() { return fetch(P_##name).int_value != 0; } \
    void setparam_##name(bool value) { store_number(P_##name, value ? 1 : 0); }
ZV_CONFIG_PARAMS(ZV_DEFINE_STRING, ZV_DEFINE_INT, ZV_DEFINE_BOOL)
#undef ZV_DEFINE_STRING
#undef ZV_DEFINE_INT
#undef ZV_DEFINE_BOOL

std::string config_file_text()
{
    // Built in place, without temporaries: the fuzz target writes the options for every input.
    std::string text;
    text.reserve(16384);
    // The whole file is one namespace eval body, so each set line creates a variable inside
    // ZelvaroConfig.
    text.append("# Zelvaro 1.1 DEMO configuration file\n#\nnamespace eval ").append(k_namespace).append(" {\n");
    for (auto& p : table()) {
        const param_t& v = fetch(id_of(p));
        // The comment goes in verbatim, so its own leading "# " and line breaks become comment
        // lines.
        text.append("\n# ").append(p.name).append("\n#\n").append(p.comment).append("\n#\nset ").append(p.name);
        text += ' ';
        switch (p.type) {
        case param_type::string: append_quoted_for_tcl(text, v.str_value); break;
        case param_type::integer: text += std::to_string(v.int_value); break;
        // Booleans are written as true and false, both of which parse_bool reads back.
        case param_type::boolean: text += v.int_value ? "true" : "false"; break;
        }
        text += '\n';
    }
    text.append("\n\n} ;# namespace ").append(k_namespace).append("\n");
    return text;
}

// Clearing loaded makes the next getter read the Tcl variable again.
void init_game_configuration()
{
    for (auto& p : table()) {
        p.loaded = false;
        p.str_value = p.str_default;
        p.int_value = p.int_default;
    }
}

bool get_config_dir_name(std::string& dir)
{
    // An empty ZELVARO_HOME counts as unset.
    const char* home = std::getenv("ZELVARO_HOME");
    if (!home || !*home) {
        // errno is cleared so that a missing entry with no error set is reported as ENOENT.
        errno = 0;
        const passwd* pw = getpwuid(getuid());
        if (!pw || !pw->pw_dir) {
            print_warning(1, "getpwuid: %s", std::strerror(errno ? errno : ENOENT));
            return false;
        }
        home = pw->pw_dir;
    }
    std::string path = std::string(home) + "/" + k_config_dir;
    // Because the NUL needs a byte, a 511-character path passes and a 512-character one is
    // refused.
    if (path.size() >= k_max_path) {
        print_warning(10, "the per-user directory name is too long: %s", path.c_str());
        return false;
    }
    dir = path;
    return true;
}

bool get_config_file_name(std::string& file)
{
    std::string dir;
    if (!get_config_dir_name(dir)) return false;
    std::string path = dir + "/" + k_config_file;
    if (path.size() >= k_max_path) {
        print_warning(10, "the options file name is too long: %s", path.c_str());
        return false;
    }
    file = path;
    return true;
}

void read_config_file()
{
    // Cleared before any early return, so even without a file the next getters consult Tcl.
    for (auto& p : table()) p.loaded = false;
    std::string dir, file;
    if (!get_config_dir_name(dir) || !get_config_file_name(file)) return;
    // A missing directory or file is first written from the current values (the defaults at
    // start-up) and then read back like any other.
    if (!path_exists(dir, true) || !path_exists(file, false)) write_config_file();
    if (!g_game.tcl_interp) return;
    std::optional<std::string> text = read_whole_file(file.c_str());
    if (!text) return;
    // Tcl stops at the first failing command, so settings before it stay applied while the file is
    // copied aside.
    if (!read_config_text(*text, file)) keep_unreadable_file(file);
}

bool read_config_text(std::string_view text, const std::string& path)
{
    for (auto& p : table()) p.loaded = false;
    Tcl_Interp* interp = g_game.tcl_interp;
    if (!interp) return false;
    // The file is written in UTF-8 whatever the locale, so it is read back in UTF-8.
    Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    Tcl_DString script;
    Tcl_ExternalToUtfDString(utf8, text.data(), static_cast<int>(text.size()), &script);
    Tcl_FreeEncoding(utf8);
    // Evaluated at global level so the file's namespace eval names the ZelvaroConfig namespace
    // from the root.
    bool ok = Tcl_EvalEx(interp, Tcl_DStringValue(&script), Tcl_DStringLength(&script), TCL_EVAL_GLOBAL) == TCL_OK;
    Tcl_DStringFree(&script);
    if (!ok) print_warning(10, "error evaluating %s: %s", path.c_str(), Tcl_GetStringResult(interp));
    Tcl_ResetResult(interp);
    return ok;
}

void write_config_file()
{
    std::string dir, file;
    if (!make_config_dir(dir) || !get_config_file_name(file)) return;
    std::string text = config_file_text();
    // A crash or a full disk must never leave a truncated options file behind,
    // so the new text replaces the old file only once it is completely on disk.
    std::string tmp = file + ".tmp";
    const char* failed_step = "";
    if (!write_whole_file(tmp, text, &failed_step)) {
        int err = errno;
        // A failed open leaves no temporary file; a failed write removes the partial one.
        if (std::strcmp(failed_step, "open") == 0) {
            print_warning(1, "couldn't open %s for writing: %s", tmp.c_str(), std::strerror(err));
        } else {
            print_warning(1, "couldn't write %s: %s", tmp.c_str(), std::strerror(err));
            unlink(tmp.c_str());
        }
        return;
    }
    // The temporary sits in the same directory, so the rename replaces the old file in one step;
    // on failure the old file is left as it was.
    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
        print_warning(1, "couldn't replace %s: %s", file.c_str(), std::strerror(errno));
        unlink(tmp.c_str());
    }
}

void register_game_config_callbacks(Tcl_Interp* interp)
{
    // The namespace exists before the commands can first set a variable in it.
    ensure_namespace(interp);
    create_script_commands(interp, k_commands);
}
