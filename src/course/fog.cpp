/*
 * Holds the single fog settings record and two flags, and turns the record into OpenGL fog state.
 * The zib_fog command parses its options straight into g_fog and sets g_reinit; setup_fog pushes
 * every setting to OpenGL and clears g_reinit, and disable_fog only switches OpenGL fog off.
 * g_enabled records whether setup_fog last switched fog on, so is_fog_on is true only after
 * setup_fog ran with fog on and neither disable_fog nor an off setup_fog has run since.
 * adjust_fog_for_new_clip_distance rescales start and end and pushes just those two when OpenGL
 * state exists.
 */
#include "course/fog.h"

#include "core/error_util.h"
#include "core/script_command.h"
#include "platform/fps.h"
#include "config/game_config.h"
#include "objsys/tcl_util.h"
#include "scene/gl_state.h"

#include <cstring>
#include <string>

namespace {

// Every function here reads or writes this record; changes from zib_fog reach OpenGL only at the
// next setup_fog.
fog_settings_t g_fog;
bool g_enabled = false;
// Starts true so the first state change applies the settings; each change sets it, and only a
// setup_fog that turns fog on clears it.
bool g_reinit = true;

constexpr const char* k_usage =
    "\nUsage: zib_fog [-on|-off] [-mode [exp|exp2|linear]] [-density <value>] [-start <value>] [-end <value>] "
    "[-colour { r g b a }] ";

// On failure Tcl leaves its own message in interp's result; the double is narrowed to float.
bool read_number(Tcl_Interp* interp, Tcl_Obj* word, float* out)
{
    double d = 0;
    if (Tcl_GetDoubleFromObj(interp, word, &d) != TCL_OK) return false;
    *out = float(d);
    return true;
}

// The value after option i, or null (and the command fails) when the list ends.
Tcl_Obj* value_after(int objc, Tcl_Obj* const objv[], int& i)
{
    // Moves i onto the value, so the caller's ++i then resumes after it.
    return ++i < objc ? objv[i] : nullptr;
}

// An unknown mode leaves g_fog.mode unchanged and fails the command.
bool read_mode(Tcl_Obj* word)
{
    const char* m = Tcl_GetString(word);
    if (!std::strcmp(m, "exp")) g_fog.mode = GL_EXP;
    else if (!std::strcmp(m, "exp2")) g_fog.mode = GL_EXP2;
    else if (!std::strcmp(m, "linear")) g_fog.mode = GL_LINEAR;
    else {
        print_warning(20, "zib_fog: mode must be one of `exp', `exp2', or `linear'");
        return false;
    }
    return true;
}

// Reads one option (and its value); false when the command must fail.
bool read_option(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int& i)
{
    const char* word = Tcl_GetString(objv[i]);
    // The comma expression stores the flag and then returns true.
    if (!std::strcmp(word, "-on")) return g_fog.on = true, true;
    if (!std::strcmp(word, "-off")) return g_fog.on = false, true;
    bool mode = !std::strcmp(word, "-mode"), density = !std::strcmp(word, "-density");
    bool start = !std::strcmp(word, "-start"), end = !std::strcmp(word, "-end");
    bool colour = !std::strcmp(word, "-colour") || !std::strcmp(word, "-color");
    // An unknown word only warns and lets the command go on and succeed, e.g. "zib_fog -foo -on"
    // still turns fog on.
    if (!(mode || density || start || end || colour)) {
        print_warning(20, "zib_fog: unrecognized parameter `%s'", word);
        return true;
    }
    Tcl_Obj* value = value_after(objc, objv, i);
    if (!value) return false;
    if (mode) return read_mode(value);
    if (colour) {
        float c[4];
        // The colour is a Tcl list of four numbers; g_fog.colour changes only when all four parse.
        if (!get_tcl_tuple(interp, Tcl_GetString(value), c, 4)) return false;
        std::copy_n(c, 4, g_fog.colour.begin());
        return true;
    }
    float v = 0;
    if (!read_number(interp, value, &v)) return false;
    if (density && v < 0) {
        // OpenGL refuses a negative density; storing it would disagree with what is drawn.
        Tcl_AppendResult(interp, "fog density must not be negative", nullptr);
        return false;
    }
    (density ? g_fog.density : start ? g_fog.start : g_fog.end) = v;
    return true;
}

// Options before a failing one stay applied, e.g. "zib_fog -on -density x" leaves on set and
// fails.
int zib_fog_cmd(const script_command&, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    g_reinit = true;
    bool ok = true;
    for (int i = 1; ok && i < objc; ++i) ok = read_option(interp, objc, objv, i);
    if (ok) return TCL_OK;
    // The usage follows whatever the failed option left in the result.
    print_warning(20, "error in call to zib_fog");
    Tcl_AppendResult(interp, k_usage, nullptr);
    return TCL_ERROR;
}

const script_command k_commands[] = {
    {"zib_fog", 2, -1, word_parity::any, k_usage, zib_fog_cmd, false, true},
};

void apply_distances()
{
    glFogf(GL_FOG_START, g_fog.start);
    glFogf(GL_FOG_END, g_fog.end);
}

} // namespace

void reset_fog()
{
    // end defaults to the forward clip distance, so linear fog is complete at the far clip edge.
    g_fog = fog_settings_t{};
    g_fog.end = float(getparam_forward_clip_distance());
    g_reinit = true;
}

void setup_fog()
{
    // When disabled by parameter, g_reinit stays set, so a later call still applies the settings.
    if (!g_fog.on || getparam_disable_fog()) {
        glDisable(GL_FOG);
        g_enabled = false;
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GLint(g_fog.mode));
    glFogf(GL_FOG_DENSITY, g_fog.density);
    apply_distances();
    glFogfv(GL_FOG_COLOR, g_fog.colour.data());
    glHint(GL_FOG_HINT, getparam_nice_fog() ? GL_NICEST : GL_FASTEST);
    g_enabled = true;
    g_reinit = false;
}

void disable_fog()
{
    glDisable(GL_FOG);
    g_enabled = false;
}

bool is_fog_on() { return g_fog.on && g_enabled; }

bool fog_needs_reinit() { return g_reinit; }

std::array<float, 4> get_fog_colour() { return g_fog.colour; }

void set_fog_colour(const std::array<float, 4>& colour)
{
    g_fog.colour = colour;
    g_reinit = true;
}

void adjust_fog_for_new_clip_distance(float old_distance, float new_distance)
{
    // The negated test also skips a NaN distance.
    if (!(old_distance > 0)) return;  // a zero distance would make the fog inf or NaN
    // E.g. old 100, new 50: start 10 becomes 5, end 75 becomes 37.5.
    float f = new_distance / old_distance;
    g_fog.start *= f;
    g_fog.end *= f;
    // Without OpenGL state the new distances wait for setup_fog, which g_reinit asks for.
    if (gl_state_is_initialised()) apply_distances();
    g_reinit = true;
}

const fog_settings_t& get_fog_settings() { return g_fog; }

void register_fog_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_commands);
}
