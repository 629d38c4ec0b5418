// The racer's character: loading it through the character script, the
// animation table and its driving from the racer's blends, the character's
// scene node, and drawing it.
#include "physics/s_player.h"

#include "anim/s_action.h"
#include "config/game_logic.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "course/s_course.h"
#include "objsys/s_class.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"

#include <tcl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Indexed by animation type: the order has to match player_anim, which s_player_anim_values
// indexes into the same anims array.
const char* const k_anim_names[k_num_player_anims] = {
    "left_turn", "right_turn", "flap",        "flap_trans", "paddle",      "brake",
    "velocity",  "force",      "jump",        "crashing",   "trick_left",  "trick_right",
    "trick_front", "trick_back", "racing",    "intro",      "end_win",     "end_lose",
};

// Renders of the character, per racer.
constexpr int k_render_list_capacity = 256;

bool is_a(s_object* obj, const char* class_name)
{
    s_class* cls = s_script_lookup_class(class_name);
    // False for a null object or an unknown class.
    return obj && cls && s_object_is_a(obj, cls);
}

// Reads the tuple "( type , node , anim , action )": the words are separated by
// white space and the commas stand alone, as in the property's documented form.
// Words may be of any length. The closing parenthesis is not required.
bool parse_tuple(const std::string& s, std::string out[4])
{
    size_t i = 0;
    auto skip_space = [&] {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    };
    auto word = [&](std::string* w) {
        skip_space();
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        *w = s.substr(start, i - start);
        return !w->empty();
    };
    // The '(' must be the very first character. A word runs to the next white space, so "brake,"
    // is read as one word and the comma check that follows fails. Text after the fourth word is
    // ignored.
    if (s.empty() || s[0] != '(') return false;
    i = 1;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            skip_space();
            if (i >= s.size() || s[i] != ',') return false;
            ++i;
        }
        if (!word(&out[k])) return false;
    }
    return true;
}

bool lookup(const std::string& path, s_object** out)
{
    *out = nullptr;
    if (!s_script_lookup_object(path.c_str(), out) || !*out) {
        s_script_set_error_msg("no such object '%s'", path.c_str());
        return false;
    }
    return true;
}

// Ends a driven type's running action (only when the type is fully bound).
void end_type(s_player* p, int type)
{
    player_anim_entry& e = p->anims[size_t(type)];
    // An entry that is only partly bound has nothing running to end.
    if (e.node && e.anim && e.action && e.instance) s_player_end_instance(&e.instance);
}

// Runs a driven type at animation time v, starting its action once.
void set_type(s_player* p, int type, float v)
{
    player_anim_entry& e = p->anims[size_t(type)];
    if (!e.node || !e.anim || !e.action) return;
    // The action starts once per bound entry and keeps running until end_type or a rebinding ends
    // it.
    if (!e.instance) {
        e.last_value = 0;
        s_action_inst* inst = nullptr;
        if (s_action_start(static_cast<s_action*>(e.action.get()), &inst) && inst)
            e.instance = s_ref<s_object>(inst);
    }
    // The node's animation time is pushed only when it changes; a new instance starts from 0.
    if (v != e.last_value) {
        e.last_value = v;
        s_sgnode_set_anim_time(e.node.get(), e.anim.get(), v);
    }
}

bool has_action(const s_player* p, player_anim type) { return bool(p->anims[size_t(type)].action); }

// The racer's object name, number, course, difficulty and flags as separate
// words after the procedure's name: a racer's name comes from a player's file
// name and may hold any character, so it is never pasted into a script.
int eval_load(s_player* p, const std::string& name)
{
    std::string lower = name;
    // The character's Tcl namespace is the lower-cased name: "Tux" calls ::ZVCharacter_tux::Load.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const char* course = g_game.course ? s_course_get_name(g_game.course) : nullptr;
    const std::string words[7] = {
        "::ZVCharacter_" + lower + "::Load",
        s_object_get_name(p),
        std::to_string(s_player_get_number(p)),
        course ? course : "none",
        get_difficulty_level_name(g_game.difficulty),
        p->is_ai ? "1" : "0",
        p->is_display ? "1" : "0",
    };
    Tcl_Interp* interp = s_script_get_interp();
    Tcl_Obj* objv[7];
    for (int i = 0; i < 7; ++i) {
        objv[i] = Tcl_NewStringObj(words[i].data(), int(words[i].size()));
        // Each object is held across the evaluation and released afterwards.
        Tcl_IncrRefCount(objv[i]);
    }
    // TCL_EVAL_GLOBAL runs the procedure at global level, and the Tcl result code is handed back.
    int rc = Tcl_EvalObjv(interp, 7, objv, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* o : objv) Tcl_DecrRefCount(o);
    return rc;
}

} // namespace

// ---- loading ----

bool s_player::load_character(const std::string& name)
{
    // An empty name unloads the character. The same name again is a no-op that keeps what is
    // loaded.
    if (name.empty()) {
        unload_character();
        return true;
    }
    if (!character.empty() && name == character) return true;
    unload_character();
    if (eval_load(this, name) != TCL_OK) {
        Tcl_Interp* interp = s_script_get_interp();
        // Both the script's result and its errorInfo trace go into the warning.
        std::string result = Tcl_GetStringResult(interp);
        const char* trace = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
        print_warning(1, "Couldn't load character '%s': %s\nTcl Stack Trace:\n%s", name.c_str(), result.c_str(),
                      trace ? trace : "");
        // What the script set before failing would leave half a character: none is the racer's state.
        unload_character();
        airborne_sound.reset();
        for (player_sound_slot& slot : sounds) slot.action.reset();
        return false;
    }
    character = name;
    return true;
}

void s_player::unload_character()
{
    drawable.reset();
    collidable_node.reset();
    s_player_clear_render_list(this);
    // Running instances end before the references that started them are dropped.
    for (player_anim_entry& e : anims) {
        s_player_end_instance(&e.instance);
        e.node.reset();
        e.anim.reset();
        e.action.reset();
        e.last_value = 0;
    }
    if (s_container* c = character_container.get()) {
        // Instances, templates and curves are deletable only after what holds them went first.
        while (s_container_flush(c) > 0) {
        }
        if (s_container_num_children(c) > 0) print_warning(10, "'%s' not empty after flushing", s_object_get_name(c));
        character_container.reset();
    }
    character.clear();
}

void s_player_end_instance(s_ref<s_object>* kept)
{
    s_object* inst = kept->get();
    if (!inst) return;
    // The slot is emptied before the instance ends. An object that is not an action instance is
    // just dropped.
    kept->reset();
    if (auto* ai = dynamic_cast<s_action_inst*>(inst)) s_action_inst_end(ai);
}

bool s_player_load_character(s_player* player, const std::string& name) { return player->load_character(name); }
void s_player_unload_character(s_player* player) { player->unload_character(); }

// ---- the animation table ----

int s_player_anim_type_from_name(const std::string& name)
{
    for (int i = 0; i < k_num_player_anims; ++i)
        if (name == k_anim_names[i]) return i;
    return -1;
}

const char* s_player_anim_type_name(int type)
{
    // Out-of-range types give "unknown" rather than indexing the table.
    return type >= 0 && type < k_num_player_anims ? k_anim_names[type] : "unknown";
}

bool s_player_set_animations(s_player* p, const std::vector<std::string>& tuples)
{
    for (const std::string& tuple : tuples) {
        std::string w[4];
        if (!parse_tuple(tuple, w)) {
            s_script_set_error_msg("bad character animation string '%s'", tuple.c_str());
            return false;
        }
        // A tuple naming null for the node, animation or action is skipped and leaves that entry
        // as it was.
        if (w[1] == "null" || w[2] == "null" || w[3] == "null") continue;
        int type = s_player_anim_type_from_name(w[0]);
        // The first bad tuple stops the call, and the tuples before it stay applied.
        if (type < 0) {
            s_script_set_error_msg("'%s' is not a valid type", w[0].c_str());
            return false;
        }
        s_object *node = nullptr, *anim = nullptr, *action = nullptr;
        if (!lookup(w[1], &node)) return false;
        if (!is_a(node, "s_sgnode")) {
            s_script_set_error_msg("'%s' is not an instance of s_sgnode", w[1].c_str());
            return false;
        }
        if (!lookup(w[2], &anim) || !lookup(w[3], &action)) return false;
        if (!is_a(action, "s_action")) {
            s_script_set_error_msg("'%s' is not an instance of s_action", w[3].c_str());
            return false;
        }
        player_anim_entry& e = p->anims[size_t(type)];
        // A running instance of the old binding ends before the entry is rebound.
        s_player_end_instance(&e.instance);
        e.node = s_ref<s_sgnode>(static_cast<s_sgnode*>(node));
        e.anim = s_ref<s_object>(anim);
        e.action = s_ref<s_object>(action);
        e.last_value = 0;
    }
    return true;
}

std::vector<std::string> s_player_get_animations(const s_player* p)
{
    std::vector<std::string> out;
    // Every type is listed, in table order, in the same form parse_tuple reads.
    for (int i = 0; i < k_num_player_anims; ++i) {
        const player_anim_entry& e = p->anims[size_t(i)];
        std::string s = std::string("( ") + k_anim_names[i] + " , " + s_object_get_name(e.node.get()) + " , " +
                        s_object_get_name(e.anim.get()) + " , " + s_object_get_name(e.action.get()) + " )";
        out.push_back(std::move(s));
    }
    return out;
}

void s_player_start_anim(s_player* p, player_anim type)
{
    player_anim_entry& e = p->anims[size_t(type)];
    // Already running, or no action bound: nothing to do. Unlike set_type, this needs no node or
    // animation.
    if (e.instance || !e.action) return;
    s_action_inst* inst = nullptr;
    if (s_action_start(static_cast<s_action*>(e.action.get()), &inst) && inst) e.instance = s_ref<s_object>(inst);
}

void s_player_stop_anim(s_player* p, player_anim type) { s_player_end_instance(&p->anims[size_t(type)].instance); }

std::array<float, k_num_driven_anims> s_player_anim_values(const s_player* p)
{
    std::array<float, k_num_driven_anims> v{};
    // -1 tells s_player_adjust_joints to end the type. A turn_blend of -0.3 drives left_turn at
    // 0.3 and ends right_turn.
    auto positive = [](float x) { return x > 0 ? x : -1.0f; };
    v[int(player_anim::left_turn)] = positive(std::max(-p->turn_blend, 0.0f));
    v[int(player_anim::right_turn)] = positive(std::max(p->turn_blend, 0.0f));
    // flap drives the flap phase only once the transition reaches 1; flap_trans runs only while it
    // is strictly between 0 and 1.
    v[int(player_anim::flap)] = p->flap_transition >= 1 ? p->flap_phase : -1.0f;
    v[int(player_anim::flap_trans)] = p->flap_transition > 0 && p->flap_transition < 1 ? p->flap_transition : -1.0f;
    v[int(player_anim::paddle)] = positive(p->paddle_phase);
    v[int(player_anim::brake)] = positive(p->brake_blend);
    v[int(player_anim::velocity)] = positive(p->velocity_blend);
    v[int(player_anim::force)] = positive(p->force_blend);
    v[int(player_anim::jump)] = positive(p->jump_phase);
    v[int(player_anim::crashing)] = positive(p->crash_blend);
    v[int(player_anim::trick_left)] = positive(p->barrel_roll_left ? -p->barrel_roll_factor : 0);
    v[int(player_anim::trick_right)] = positive(p->barrel_roll_right ? p->barrel_roll_factor : 0);
    v[int(player_anim::trick_front)] = positive(p->front_flip ? p->flip_factor : 0);
    v[int(player_anim::trick_back)] = positive(p->back_flip ? -p->flip_factor : 0);
    // racing always runs while bound.
    v[int(player_anim::racing)] = 1;
    return v;
}

void s_player_adjust_joints(s_player* p)
{
    std::array<float, k_num_driven_anims> values = s_player_anim_values(p);
    // Types at or above k_num_driven_anims are left to s_player_start_anim and s_player_stop_anim.
    for (int type = 0; type < k_num_driven_anims; ++type) {
        if (values[size_t(type)] >= 0) set_type(p, type, values[size_t(type)]);
        else end_type(p, type);
    }
}

void s_player_set_standing(s_player* p)
{
    for (int type = 0; type < k_num_driven_anims; ++type) end_type(p, type);
    p->mode = player_mode::standing;
}

// ---- the character's node ----

quaternion s_player_trick_rotation(const s_player* p)
{
    quaternion r{0, 0, 0, 1}, f{0, 0, 0, 1};
    // A trick spins the node only when no action is bound for it. A factor of 0.25 gives 90°: the
    // roll turns about y, the flip about x, and the flip is applied first.
    if ((p->barrel_roll_left && !has_action(p, player_anim::trick_left)) ||
        (p->barrel_roll_right && !has_action(p, player_anim::trick_right)))
        r = make_rotation_about_vector_quaternion({0, 1, 0}, double(p->barrel_roll_factor) * 360.0);
    if ((p->front_flip && !has_action(p, player_anim::trick_front)) ||
        (p->back_flip && !has_action(p, player_anim::trick_back)))
        f = make_rotation_about_vector_quaternion({1, 0, 0}, double(p->flip_factor) * 360.0);
    return multiply_quaternions(r, f);
}

void s_player_update_sgnode(s_player* p)
{
    // Physics reads these even for a racer without a character.
    if (p->orientation_initialised) {
        p->plane_nml = rotate_vector(p->orientation, {0, 0, -1});
        p->direction = rotate_vector(p->orientation, {0, 1, 0});
    }
    s_sgnode* node = p->drawable.get();
    if (!node) return;
    // The smoothed y_offset from s_player_update_physics lifts the node above the physics
    // position.
    s_sgnode_set_position(node, {p->position.x, p->position.y + p->y_offset, p->position.z});
    s_sgnode_set_rotation(node, multiply_quaternions(p->orientation, s_player_trick_rotation(p)));
}

void s_player_update_anim(s_player* p)
{
    if (p->drawable) s_sgnode_update(p->drawable.get());
}

// ---- drawing ----

void s_player_clear_render_list(s_player* p)
{
    p->render_list.clear();
    p->render_refs.clear();
    p->render_list_valid = false;
}

namespace {

// The render list (built on first use) when the racer is to be drawn and its character is in view.
bool ready_to_draw(s_player* p, const vector& light_dir)
{
    if (!p->visible || !p->drawable) return false;
    // The list is built once, with the light direction of that first call, and trimmed to the
    // entries filled. render_refs gets one entry per listed node. The list is rebuilt only after
    // s_player_clear_render_list, and it is built even when the character is out of view.
    if (!p->render_list_valid) {
        p->render_list.assign(k_render_list_capacity, render_data{});
        int n = s_sgnode_build_render_list_no_cull(p->drawable.get(), p->render_list.data(), k_render_list_capacity,
                                                   light_dir, 0);
        p->render_list.resize(size_t(n));
        for (const render_data& rd : p->render_list) p->render_refs.emplace_back(rd.node);
        p->render_list_valid = true;
    }
    return s_bounding_volume_intersect_with_view_frustum(s_sgnode_get_drawable_bv(p->drawable.get())) !=
           frustum_clip::outside;
}

} // namespace

void s_player_draw(s_player* p, const vector& light_dir)
{
    if (!ready_to_draw(p, light_dir)) return;
    for (const render_data& rd : p->render_list)
        if (rd.flags & render_flag::draw_drawable) s_sgnode_draw_drawable(rd.node, light_dir);
}

void s_player_draw_shadow_volume(s_player* p, const vector& light_dir)
{
    if (!ready_to_draw(p, light_dir)) return;
    for (const render_data& rd : p->render_list)
        if (rd.flags & render_flag::draw_shadow_volume) s_sgnode_draw_shadow_volume(rd.node, light_dir, 0);
}

void s_player_draw_reflection(s_player* p, const vector& light_dir)
{
    if (!ready_to_draw(p, light_dir)) return;
    for (const render_data& rd : p->render_list)
        if (rd.flags & render_flag::draw_drawable) s_sgnode_draw_reflection(rd.node, light_dir);
}

sphere s_player_get_bounding_sphere(s_player* p)
{
    // Without a character, a zero-radius sphere at the racer's position.
    if (!p->drawable) return {{p->position.x, p->position.y, p->position.z}, 0};
    return s_bounding_volume_get_bounding_sphere(s_sgnode_get_drawable_bv(p->drawable.get()));
}
