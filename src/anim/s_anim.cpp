/*
 * Evaluates script-visible animation nodes at a time and loads curve files for them. An
 * s_anim_curve interpolates keyframes set from "( t, v, in, out )" strings with cubic Hermite
 * segments. An s_anim_interp ramps linearly to a goal, and an s_anim_alias evaluates one channel
 * of a loaded .anim file. An s_alias_container reads a file and holds the channel list. It shares
 * that list with one alias child per channel, so each alias's curve pointer stays valid while the
 * list lives. Looping nodes wrap time through wrap_time. The file also defines the Tcl commands
 * that load and unload models in g_game.models, and it registers the node classes, with s_anim
 * first as the parent of the others.
 */
#include "anim/s_anim.h"

#include "config/game_state.h"
#include "core/error_util.h"
#include "core/script_command.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/s_model_obj.h"

#include <cmath>
#include <cstdio>

namespace {

// Set by the register functions. Every other class here uses g_anim_class as its parent, so
// s_anim_register_class must run before them.
s_class* g_anim_class = nullptr;
s_class* g_curve_class = nullptr;
s_class* g_interp_class = nullptr;
s_class* g_alias_class = nullptr;
s_class* g_container_class = nullptr;

// t wrapped into [0, end) for looping nodes past their end; unchanged otherwise.
float wrap_time(bool loop, float end, float t)
{
    // t is returned unchanged when not looping, when end is not positive or is NaN, or when t is
    // not past end; note that t == end stays end. For example, with end 2 and t 5 the result is 5
    // - 2*floor(2.5) = 1.
    if (!loop || !(end > 0) || !(t > end)) return t;
    // long double keeps the product and the subtraction from losing the fraction when t is large.
    long double e = end;
    return static_cast<float>(t - e * std::floor(t / e));
}

// "( t, v, in, out )" with any white space; false unless four finite numbers.
bool parse_keyframe(const std::string& text, std::array<float, 4>& key)
{
    // %f also accepts inf and nan, hence the finiteness check below.
    if (std::sscanf(text.c_str(), " ( %f , %f , %f , %f )", &key[0], &key[1], &key[2], &key[3]) != 4) return false;
    for (float v : key)
        if (!std::isfinite(v)) return false;
    return true;
}

bool set_keyframes(s_anim_curve& c, const std::vector<std::string>& list)
{
    // Cleared up front, so a list with a bad entry leaves the curve with no keys, not with its old
    // ones.
    s_anim_curve_clear_keyframes(&c);
    // Parsed into a temporary first, so a partly parsed list is never installed.
    std::vector<std::array<float, 4>> keys(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!parse_keyframe(list[i], keys[i])) {
            s_script_set_error_msg("bad keyframe string '%s'", list[i].c_str());
            return false;
        }
    }
    // Keys are kept in the order given and are not sorted.
    c.keyframes = std::move(keys);
    return true;
}

std::vector<std::string> get_keyframes(s_anim_curve& c)
{
    std::vector<std::string> out;
    for (const auto& k : c.keyframes) {
        char buf[256];
        // Four decimals: a value round-tripped through this text loses precision, so 0.12345 comes
        // back as 0.1235.
        std::snprintf(buf, sizeof buf, "( %4.4f, %4.4f, %4.4f, %4.4f ) ", double(k[0]), double(k[1]), double(k[2]),
                      double(k[3]));
        out.emplace_back(buf);
    }
    return out;
}

// ---- model commands ----

int fail(Tcl_Interp* interp, const char* cmd, const char* what, const char* name)
{
    Tcl_Obj* msg = Tcl_NewStringObj(cmd, -1);
    Tcl_AppendStringsToObj(msg, what, name, nullptr);
    Tcl_SetObjResult(interp, msg);
    return TCL_ERROR;
}

int zib_load_model_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* cmd = Tcl_GetString(objv[0]);
    // The command table admits exactly three words for this command, so objv[1] and objv[2] exist.
    const char* name = Tcl_GetString(objv[1]);
    const char* file = Tcl_GetString(objv[2]);
    s_container* models = g_game.models;
    if (!models) return fail(interp, cmd, ": Could not load model ", file);
    s_object* obj = s_container_lookup_child(models, name);
    // An existing child of that name is reused; otherwise a model object is made, when the
    // container allows it.
    if (!obj && s_script_check_objnew_preconditions(models, name))
        obj = s_script_objnew(models, name, s_model_obj_get_class());
    // A child of the same name but another class fails the cast and is reported as a load failure.
    auto* model = dynamic_cast<s_model_obj*>(obj);
    if (!model || !s_model_obj_load(model, file)) return fail(interp, cmd, ": Could not load model ", file);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int zib_unload_model_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* cmd = Tcl_GetString(objv[0]);
    const char* name = Tcl_GetString(objv[1]);
    s_object* obj = g_game.models ? s_container_lookup_child(g_game.models, name) : nullptr;
    if (!obj) return fail(interp, cmd, ": Could not find model ", name);
    // Deleting a model that objects still draw would leave them pointing at freed memory.
    if (!s_object_can_delete(obj)) return fail(interp, cmd, ": Model in use: ", name);
    s_script_objdel(obj);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The two numbers after each name bound the word count, command name included.
const script_command k_model_commands[] = {
    {"zib_load_model", 3, 3, word_parity::any, "%c: invalid number of arguments\nUsage: %c <model name> <model file>",
     zib_load_model_cmd},
    {"zib_unload_model", 2, 2, word_parity::any, "%c: invalid number of arguments\nUsage: %c <model name>",
     zib_unload_model_cmd},
};

} // namespace

// ---- s_anim ----

float s_anim_get_length(s_anim* anim) { return anim ? anim->get_length() : 0; }
// A null node evaluates to 0, and so does its length.
float s_anim_get_value(s_anim* anim, float current, float time) { return anim ? anim->get_value(current, time) : 0; }
void s_anim_set_loop(s_anim* anim, bool on) { anim->set_loop(on); }
bool s_anim_get_loop(const s_anim* anim) { return anim->loop; }

// The time of the last stored key, which is not the largest time when the keys are out of order.
float s_anim_curve::get_length() { return keyframes.empty() ? 0 : keyframes.back()[0]; }

// The first argument, current, is ignored.
float s_anim_curve::get_value(float, float t)
{
    if (keyframes.empty()) return 0;
    const auto& last = keyframes.back();
    if (t > last[0]) {
        // Past the last key the last value is held, unless the curve loops and its last time is
        // positive.
        if (!loop || !(last[0] > 0)) return last[1];
        t = wrap_time(true, last[0], t);
    }
    // At or before the first key, the first value is held.
    if (t <= keyframes.front()[0]) return keyframes.front()[1];
    std::size_t j = 1;
    while (j < keyframes.size() && keyframes[j][0] < t) ++j;
    if (j == keyframes.size()) return last[1];  // keys out of order
    const auto& a = keyframes[j - 1];
    const auto& b = keyframes[j];
    // d is positive: key a's time is below t and key b's time is not.
    long double d = static_cast<long double>(b[0]) - a[0];
    long double s = (t - a[0]) / d;
    // The derivatives are per unit of time: a's out-derivative and b's in-derivative are scaled by
    // the segment length to fit s in [0, 1].
    long double m0 = a[3] * d, m1 = b[2] * d, y0 = a[1], y1 = b[1];
    // Cubic Hermite in expanded form: s = 0 gives y0 and s = 1 gives y1. With a = (0, 0, 0, 0), b
    // = (1, 1, 0, 0) and t = 0.5, v = 3*0.25 - 2*0.125 = 0.5.
    long double v = y0 + m0 * s + (3 * y1 - 3 * y0 - 2 * m0 - m1) * s * s + (2 * y0 - 2 * y1 + m0 + m1) * s * s * s;
    return static_cast<float>(v);
}

void s_anim_curve_clear_keyframes(s_anim_curve* curve) { curve->keyframes.clear(); }

float s_anim_interp::get_value(float, float t)
{
    // A length that is not positive, or is NaN, makes the node return goal at once.
    if (!(length > 0)) return goal;  // a ramp of no length is already there
    if (t > length) {
        if (!loop) return goal;
        t = wrap_time(true, length, t);
    }
    // Rises linearly from 0 at time 0 to goal at length. For example, length 2, goal 10 and t 0.5
    // give 2.5. Negative t is not clamped.
    return t / length * goal;
}

void s_anim_interp_set_goal(s_anim_interp* anim, float goal) { anim->goal = goal; }
void s_anim_interp_set_length(s_anim_interp* anim, float length) { anim->length = length; }

float s_anim_alias::get_value(float, float t)
{
    if (!curve) return 0;
    // Without looping, times outside the keys are left to the curve's own pre- and post-infinity
    // settings.
    return engineAnimEvaluate(curve, wrap_time(loop, length, t));
}

void s_anim_alias_set_channel(s_anim_alias* anim, std::shared_ptr<anim_channel_list> list, anim_channel* channel)
{
    // curve points into the list, so the list is kept alive alongside it. A null channel clears
    // the curve, the list and the length together.
    anim->curve = channel ? &channel->curve : nullptr;
    anim->list = channel ? std::move(list) : nullptr;
    // A read curve holds at least one key, so back() is valid.
    anim->length = channel ? channel->curve.keys.back().time : 0;
}

bool s_alias_container_load(s_alias_container* c, const std::string& path)
{
    // The same path with channels already loaded is taken as done, and the file is not read again.
    if (c->channels && path == c->filename) return true;
    anim_read_result r = engineAnimReadCurveFile(path);
    // Warnings are printed even when the file is refused.
    for (const std::string& w : r.warnings) print_warning(10, "%s", w.c_str());
    if (!r.channels) {
        print_warning(10, "%s", r.error.c_str());
        // On failure the previous channels and aliases are left as they were.
        return false;
    }
    // The new file is good: detach every alias, let go of the old list, drop
    // the unreferenced aliases and attach the channels by name.
    for (s_object* child : s_container_get_children(c))
        if (auto* alias = dynamic_cast<s_anim_alias*>(child)) s_anim_alias_set_channel(alias, nullptr, nullptr);
    c->channels = r.channels;
    c->filename = path;
    s_container_flush(c);
    for (anim_channel& ch : *c->channels) {
        // Channel names use '.', which child names replace with '-', so "arm.rotateX" becomes the
        // alias "arm-rotateX".
        std::string name = ch.name;
        for (char& ch_c : name)
            if (ch_c == '.') ch_c = '-';
        // An alias that already exists under that name is reused, so scripts holding it keep a
        // working node across reloads.
        s_object* obj = s_container_lookup_child(c, name);
        if (!obj && s_script_check_objnew_preconditions(c, name.c_str()))
            obj = s_script_objnew(c, name.c_str(), s_anim_alias_get_class());
        auto* alias = dynamic_cast<s_anim_alias*>(obj);
        // Every alias shares ownership of the same list, so the curves stay alive even if the
        // container loads another file.
        if (alias) s_anim_alias_set_channel(alias, c->channels, &ch);
        else print_warning(10, "%s: cannot make animation '%s' in %s", path.c_str(), name.c_str(),
                           s_object_get_name(c));
    }
    return true;
}

void register_model_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_model_commands);
}

// ---- classes ----

s_class* s_anim_get_class() { return g_anim_class; }
s_class* s_anim_curve_get_class() { return g_curve_class; }
s_class* s_anim_interp_get_class() { return g_interp_class; }
s_class* s_anim_alias_get_class() { return g_alias_class; }
s_class* s_alias_container_get_class() { return g_container_class; }

void s_anim_register_class()
{
    g_anim_class =
        s_class_def<s_anim>("s_anim", "Animation node virtual super class", s_object_get_class())
            .property<s_type::boolean>(
                "loop", "Loop point display", s_access::rw, [](s_anim& a) { return a.loop; },
                [](s_anim& a, const bool& on) {
                    s_anim_set_loop(&a, on);
                    return true;
                })
            .method("get_value", "Evaluate the animation at the given time", "The animation curve value",
                    {{s_type::scalar, 1, "time"}, {s_type::scalar, 1, "current"}},
                    [](s_anim& a, s_cmd& cmd) {
                        // Argument 0 is "time" and argument 1 is "current", matching the declared
                        // parameter list; the value is passed as (current, time).
                        s_cmd_put_scalar(cmd, s_anim_get_value(&a, s_cmd_get_scalar(cmd, 1), s_cmd_get_scalar(cmd, 0)));
                        return true;
                    })
            .register_class();
}

void s_anim_curve_register_class()
{
    // The keyframes property goes through set_keyframes and get_keyframes, so a bad string fails
    // with a script error and leaves the curve empty.
    g_curve_class = s_class_def<s_anim_curve>("s_anim_curve", "ANIMATION CURVE", g_anim_class)
                        .property<s_type::string_list>("keyframes", "( time, value, in_deriv, out_deriv )",
                                                       s_access::rw, get_keyframes, set_keyframes)
                        .register_class();
}

void s_anim_interp_register_class()
{
    g_interp_class = s_class_def<s_anim_interp>("s_anim_interp", "ANIMATION INTERP", g_anim_class)
                         .member("goal", "Goal value of animation", &s_anim_interp::goal)
                         .member("length", "Length of animation", &s_anim_interp::length)
                         .register_class();
}

void s_anim_alias_register_class()
{
    // length is read-only; it changes only when a channel is attached or detached.
    g_alias_class = s_class_def<s_anim_alias>("s_anim_alias", "Alias animation curve", g_anim_class)
                        .member("length", "Time of last key frame", &s_anim_alias::length, s_access::r)
                        .register_class();
}

void s_alias_container_register_class()
{
    g_container_class =
        s_class_def<s_alias_container>("s_alias_container", "Container for Alias animation curves",
                                       s_container_get_class())
            .property<s_type::filename>(
                "filename", ".anim file name", s_access::rw, [](s_alias_container& c) { return c.filename; },
                [](s_alias_container& c, const std::string& path) {
                    // A failed load keeps the previous file and channels and adds a script error
                    // naming the path.
                    if (s_alias_container_load(&c, path)) return true;
                    s_script_set_error_msg("failed to load %s", path.c_str());
                    return false;
                })
            .register_class();
}
