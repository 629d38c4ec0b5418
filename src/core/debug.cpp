/*
 * Keeps one on/off flag per debug mode and reads it in print_debug before anything is written.
 * init_debug sets the flags from the words of the `debug` parameter, and the accessors set them
 * one at a time. setup_diagnostic_log switches on a fixed range of modes and moves standard error
 * into a file headed by write_log_header, so later warnings and debug lines land there. The
 * zib_warning script command is a single table row handed to create_script_commands.
 */
#include "core/debug.h"
#include "core/script_command.h"


#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {
// Indexed by debug_mode_t; every public accessor checks the range before touching it.
bool g_active[NUM_DEBUG_MODES] = {};
// Same order as debug_mode_t, so g_names[DEBUG_SOUND] is "sound"; these are the words
// apply_debug_word matches without regard to case.
const char* const g_names[NUM_DEBUG_MODES] = {
    "ode", "quadtree", "control", "sound", "texture", "view", "gl_ext",
    "font", "ui", "game_logic", "save", "joystick", "gl_info", "collision"};

void set_all(bool active)
{
    for (bool& flag : g_active) flag = active;
}

// Expects a non-empty word, which init_debug guarantees by skipping empty ones; a leading '-'
// turns the named mode off instead of on.
void apply_debug_word(const std::string& word)
{
    bool on = true;
    std::string name = word;
    if (name[0] == '-') {
        on = false;
        name.erase(0, 1);
        if (name.empty()) {
            print_warning(50, "solitary `-' in debug parameter -- ignored.");
            return;
        }
    }
    // "all" and "-all" switch every mode at once, so in "all -sound" the later word switches one
    // mode back off.
    if (strcasecmp(name.c_str(), "all") == 0) {
        set_all(on);
        return;
    }
    // A word matching no name changes no flag, only warns.
    for (int i = 0; i < NUM_DEBUG_MODES; ++i) {
        if (strcasecmp(name.c_str(), g_names[i]) == 0) {
            g_active[i] = on;
            return;
        }
    }
    print_warning(50, "unrecognized debug mode `%s'", name.c_str());
}

void write_log_header()
{
    std::time_t now = std::time(nullptr);
    char when[64] = "unknown";
    std::tm utc;
    // If gmtime_r fails, the header keeps the text "unknown" for the time.
    if (gmtime_r(&now, &utc)) std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &utc);
    std::fputs("Zelvaro Diagnostic Log\n\n", stderr);
    std::fprintf(stderr, "Generated:       %s GMT\n", when);
    std::fprintf(stderr, "ZV Version:      %s\n", "1.1 DEMO");
    utsname os;
    if (uname(&os) == 0)
        std::fprintf(stderr, "OS:              %s %s %s\n", os.sysname, os.release, os.version);
    else
        std::fputs("OS:              Could not determine!\n", stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

// objv[1] exists because the row admits exactly two words; the script text goes in as a "%s"
// argument, never as the format.
int warning_cmd(const script_command&, Tcl_Interp*, int, Tcl_Obj* const objv[])
{
    print_warning(20, "%s", Tcl_GetString(objv[1]));
    return TCL_OK;
}

const script_command k_commands[] = {
    {"zib_warning", 2, 2, word_parity::any, "Error in call to zib_warning: Usage: zib_warning <message>", warning_cmd},
};
}

void print_debug(debug_mode_t mode, const char* format, ...)
{
    // This check also rejects out-of-range modes, so g_names[mode] below stays in bounds.
    if (!debug_mode_is_active(mode)) return;
    std::fprintf(stderr, "zelvaro debug (%s): ", g_names[mode]);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

bool debug_mode_is_active(debug_mode_t mode) { return mode >= 0 && mode < NUM_DEBUG_MODES && g_active[mode]; }

void debug_mode_set_active(debug_mode_t mode, bool active)
{
    if (mode >= 0 && mode < NUM_DEBUG_MODES) g_active[mode] = active;
}

const char* debug_mode_name(debug_mode_t mode)
{
    return mode >= 0 && mode < NUM_DEBUG_MODES ? g_names[mode] : "";
}

void init_debug(std::string_view text)
{
    set_all(false);
    size_t pos = 0;
    while (pos < text.size()) {
        // Words are split on single spaces. Example "all  -sound": "all" turns every mode on, the
        // empty word between the two spaces is skipped, and "-sound" turns sound off; pos = end +
        // 1 then passes the size and ends the loop.
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        // Runs of spaces give empty words, which mean nothing.
        if (end > pos) apply_debug_word(std::string(text.substr(pos, end - pos)));
        pos = end + 1;
    }
}

void setup_diagnostic_log()
{
    // Indices 1 through 12; ode and collision keep whatever init_debug gave them.
    for (int mode = DEBUG_QUADTREE; mode <= DEBUG_GL_INFO; ++mode) g_active[mode] = true;
    // Open first: redirecting only a descriptor that exists keeps standard
    // error usable when the file cannot be created.
    const char* name = "diagnostic_log.txt";
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        print_warning(1, "couldn't open %s for writing: %s", name, std::strerror(errno));
        return;
    }
    // Text still buffered for standard error goes to its old destination before the descriptor
    // changes.
    std::fflush(stderr);
    if (dup2(fd, STDERR_FILENO) < 0)
        print_warning(1, "couldn't redirect standard error to %s: %s", name, std::strerror(errno));
    // After dup2, standard error holds its own descriptor, so the one from open is no longer
    // needed; it is closed even when dup2 failed.
    close(fd);
    // Written after the redirect, so the header starts the file; if dup2 failed, it goes to the
    // old standard error.
    write_log_header();
}

void register_debug_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_commands);
}
