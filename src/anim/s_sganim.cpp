/*
 * Combines the values of several s_anim nodes into one scene-graph node's position, rotation and
 * scale on each update. Each binding pairs an animation with a type and reads its time either from
 * the animation clock or from an explicitly set time. anim_hook starts an active entry for each
 * binding whose animation is the given root or lies below it; stop_anim_hook removes those entries
 * and set_anim_time_hook sets their explicit time. update_hook sums every active value per channel
 * through add_value, then apply_channels writes the result to the node.
 */
#include "anim/s_sganim.h"

#include "config/game_state.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

s_class* g_class = nullptr;

// Indices are the type numbers: 0-8 are translation, rotation and scale on x, y and z, 9-10 are
// terrain offsets, and 11-13 are rotations given in radians. Indices 0-10 also serve as channel
// numbers.
const char* const k_type_names[k_sganim_num_types] = {
    "x_translation", "y_translation", "z_translation", "x_rotation", "y_rotation", "z_rotation", "x_scale",
    "y_scale",       "z_scale",       "x_terrain",     "z_terrain",  "x_radians",  "y_radians",  "z_radians"};

constexpr int X_TERRAIN = 9, Z_TERRAIN = 10;
// Degrees per radian, used to convert the radians types before they are added to the rotation
// channels.
constexpr double k_rad_to_deg = 57.29577951308232;

bool is_scale(int channel) { return channel >= 6 && channel <= 8; }

// Whether the binding's animation is root or lies below it.
bool under(const sganim_binding& b, s_object* root)
{
    // A binding without an animation never matches, and neither does a null root, so such bindings
    // are never started.
    return b.anim && root && s_object_has_ancestor(b.anim.get(), root);
}

void mark_driven(s_sganim* n, int type)
{
    // Example: z_rotation (5) marks channel 5, and y_radians (12) marks channel 4. The terrain
    // types mark all three translations; otherwise the node's current position plus the offset
    // would be written back and grow on every update.
    if (type <= 8) n->driven[type] = true;
    else if (type <= Z_TERRAIN) n->driven[0] = n->driven[1] = n->driven[2] = true;
    else n->driven[type - 8] = true;
}

void add_value(s_sganim* n, int type, float v)
{
    // Example: y_radians with 1.5708 adds about 90 to channel 4.
    int ch = type;
    if (type > Z_TERRAIN) {
        ch = type - 8;
        v = static_cast<float>(v * k_rad_to_deg);
    }
    // Scale values multiply, so 2 and 3 give 6.
    if (is_scale(ch)) n->sums[ch] *= v;
    else n->sums[ch] += v;
    // The clamp applies to the running total after each contribution, so order matters. With min 0
    // and max 10, the values 8, 8, -5 give 8, 10, 5 rather than 10. When min exceeds max, max
    // wins.
    if (n->constrained[ch]) {
        if (n->sums[ch] < n->constraint_min[ch]) n->sums[ch] = n->constraint_min[ch];
        if (n->sums[ch] > n->constraint_max[ch]) n->sums[ch] = n->constraint_max[ch];
    }
    ++n->counts[ch];
}

// A tiny scanner for the "( word , word , number )" forms: words are runs of
// non-space bytes, so a comma stuck to the word before it does not match.
class form_scanner {
public:
    explicit form_scanner(const std::string& s) : p_(s.c_str()) {}
    bool literal(char c)
    {
        skip_space();
        if (*p_ != c) return false;
        ++p_;
        return true;
    }
    bool word(std::string& out)
    {
        skip_space();
        out.clear();
        while (*p_ && !std::isspace(static_cast<unsigned char>(*p_))) out.push_back(*p_++);
        // Empty words and words longer than 511 bytes are both refused.
        return !out.empty() && out.size() <= 511;
    }
    bool integer(long& out)
    {
        skip_space();
        char* end = nullptr;
        out = std::strtol(p_, &end, 10);
        if (end == p_) return false;
        p_ = end;
        return true;
    }
    bool number(float& out)
    {
        skip_space();
        char* end = nullptr;
        out = std::strtof(p_, &end);
        // Infinities and NaN are rejected, as well as text with no number.
        if (end == p_ || !std::isfinite(out)) return false;
        p_ = end;
        return true;
    }

private:
    void skip_space()
    {
        while (std::isspace(static_cast<unsigned char>(*p_))) ++p_;
    }
    const char* p_;
};

sganim_binding* binding_at(s_sganim* n, std::size_t i)
{
    // Callers pass consecutive indices from 0, so a binding is only ever appended at the end.
    // Bindings live behind unique_ptr, so active entries can keep pointers to them while the
    // vector grows.
    if (i == n->bindings.size()) n->bindings.push_back(std::make_unique<sganim_binding>());
    return n->bindings[i].get();
}

bool set_bound_animations(s_sganim& n, const std::vector<std::string>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& s = list[i];
        form_scanner sc(s);
        std::string path, type_name;
        long use_clock = 0;
        // An accepted string looks like '( spin , y_rotation , 1 )'; type names must match
        // exactly, case included.
        if (!(sc.literal('(') && sc.word(path) && sc.literal(',') && sc.word(type_name) && sc.literal(',') &&
              sc.integer(use_clock) && sc.literal(')'))) {
            s_script_set_error_msg("bad animation string '%s'", s.c_str());
            return false;
        }
        s_object* obj = nullptr;
        if (!s_script_lookup_object(path.c_str(), &obj) || !obj) {
            s_script_set_error_msg("no such object '%s'", path.c_str());
            return false;
        }
        auto* anim = dynamic_cast<s_anim*>(obj);
        if (!anim) {
            s_script_set_error_msg("'%s' is not an instance of s_anim", path.c_str());
            return false;
        }
        int type = s_sganim_type_from_name(type_name);
        if (type < 0) {
            s_script_set_error_msg("'%s' is not a valid type", type_name.c_str());
            return false;
        }
        if (use_clock != 0 && use_clock != 1) {
            s_script_set_error_msg("'%d' is not a valid boolean", static_cast<int>(use_clock));
            return false;
        }
        // Existing bindings are overwritten in place, so their active entries stay valid and pick
        // up the new animation. A failure later in the list leaves earlier entries changed and the
        // list untruncated.
        sganim_binding* b = binding_at(&n, i);
        b->anim = s_ref<s_anim>(anim);
        b->type = type;
        b->use_clock = use_clock == 1;
        mark_driven(&n, type);
    }
    s_sganim_truncate_bindings(&n, list.size());
    return true;
}

std::vector<std::string> get_bound_animations(s_sganim& n)
{
    std::vector<std::string> out;
    for (const auto& b : n.bindings) {
        std::string s = "( ";
        s += s_object_get_name(b->anim.get());
        s += " , ";
        s += k_type_names[b->type];
        s += b->use_clock ? " , 1 )" : " , 0 )";
        out.push_back(std::move(s));
    }
    return out;
}

bool set_animations(s_sganim& n, const std::vector<s_object*>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto* anim = dynamic_cast<s_anim*>(list[i]);
        if (!anim) {
            s_script_set_error_msg("%s is not an s_anim", s_object_get_name(list[i]));
            return false;
        }
        bool fresh = i == n.bindings.size();
        sganim_binding* b = binding_at(&n, i);
        b->anim = s_ref<s_anim>(anim);
        // This path always uses the animation clock and keeps each existing binding's type; only a
        // newly appended binding marks its type as driven here.
        b->use_clock = true;
        if (fresh) mark_driven(&n, b->type);
    }
    s_sganim_truncate_bindings(&n, list.size());
    return true;
}

bool set_channels(s_sganim& n, const std::vector<std::string>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        int type = s_sganim_type_from_name(list[i]);
        if (type < 0) {
            s_script_set_error_msg("%s is not a vaild type name", list[i].c_str());
            return false;
        }
        // Each binding keeps its animation. A binding appended here has no animation yet, so
        // under() keeps it from starting until animations are set.
        binding_at(&n, i)->type = type;
        mark_driven(&n, type);
    }
    s_sganim_truncate_bindings(&n, list.size());
    return true;
}

bool set_constraints(s_sganim& n, const std::vector<std::string>& list)
{
    // Constraints are added or replaced per channel, and channels not listed keep any earlier
    // constraint.
    for (const std::string& s : list) {
        form_scanner sc(s);
        std::string channel;
        float lo = 0, hi = 0;
        if (!(sc.literal('(') && sc.word(channel) && sc.literal(',') && sc.number(lo) && sc.literal(',') &&
              sc.number(hi) && sc.literal(')'))) {
            s_script_set_error_msg("bad constraint string '%s'", s.c_str());
            return false;
        }
        int ch = s_sganim_type_from_name(channel);
        if (ch < 0 || ch >= k_sganim_num_channels) {
            s_script_set_error_msg("'%s' is not a valid channel", channel.c_str());
            return false;
        }
        n.constraint_min[ch] = lo;
        n.constraint_max[ch] = hi;
        n.constrained[ch] = true;
    }
    return true;
}

std::vector<std::string> get_constraints(s_sganim& n)
{
    std::vector<std::string> out;
    for (int ch = 0; ch < k_sganim_num_channels; ++ch) {
        if (!n.constrained[ch]) continue;
        char buf[64];
        // %f writes six decimals, for example '( x_translation , 1.000000 , 2.000000 )', which
        // set_constraints accepts back.
        std::snprintf(buf, sizeof buf, " , %f , %f )", double(n.constraint_min[ch]), double(n.constraint_max[ch]));
        out.push_back(std::string("( ") + k_type_names[ch] + buf);
    }
    return out;
}

// Moves the node vertically so it keeps its parent's height above the terrain.
void follow_terrain(s_sganim* n, point local)
{
    // Without a terrain_height hook, or when any height lookup fails, the position already written
    // by apply_channels stays.
    auto& env = scene_get_hooks();
    if (!env.terrain_height) return;
    point wp = s_sgnode_get_world_position(n);
    float offset = 0;
    if (n->parent_node) {
        point pp = s_sgnode_get_world_position(n->parent_node);
        float ph = 0;
        if (!env.terrain_height(pp.x, pp.z, &ph)) return;
        offset = pp.y - ph;
    }
    float h = 0;
    if (!env.terrain_height(wp.x, wp.z, &h)) return;
    // Example: a parent at y 5 over ground 2 gives offset 3, and a node at world y 4 over ground 1
    // gets dy = 1 - 4 + 3 = 0, so it stays where it is.
    float dy = h - wp.y + offset;
    if (n->parent_node) {
        matrix t;
        // The world-space shift is turned into the parent's frame with the transpose of its world
        // matrix before it is added to the local position.
        transpose_matrix(t, s_sgnode_get_world_matrix(n->parent_node));
        vector d = transform_vector(t, {0, dy, 0});
        local = move_point(local, d);
    } else {
        local.y += dy;
    }
    s_sgnode_set_position(n, local);
}

void apply_channels(s_sganim* n)
{
    auto& s = n->sums;
    // With averaging, translations and rotations take the mean and scales take the geometric mean.
    // Scales 2 and -8 give -4, and channels with no contribution are left alone.
    if (n->average_channels) {
        for (int ch = 0; ch < k_sganim_num_channels; ++ch) {
            int c = n->counts[ch];
            if (c <= 0) continue;
            // A mirrored part multiplies to a negative product: keep its sign.
            if (is_scale(ch)) s[ch] = std::copysign(std::pow(std::fabs(s[ch]), 1.0f / c), s[ch]);
            else s[ch] /= c;
        }
    }
    point pos = s_sgnode_get_position(n);
    vector rot = s_sgnode_get_euler_rotation(n);
    vector scl = s_sgnode_get_scale(n);
    const float current[9] = {pos.x, pos.y, pos.z, rot.x, rot.y, rot.z, scl.x, scl.y, scl.z};
    // Undriven channels take the node's present values and so stay unchanged. A driven channel
    // with no active entry gets its start value: 0, or 1 for scale.
    for (int ch = 0; ch < 9; ++ch)
        if (!n->driven[ch]) s[ch] = current[ch];
    // The terrain channels add to x and z, and terrain following runs only when either one is
    // nonzero.
    point local{s[0] + s[X_TERRAIN], s[1], s[2] + s[Z_TERRAIN]};
    s_sgnode_set_position(n, local);
    if (s[X_TERRAIN] != 0 || s[Z_TERRAIN] != 0) follow_terrain(n, local);
    s_sgnode_set_scale(n, {s[6], s[7], s[8]});
    s_sgnode_set_euler_rotation(n, s[3], s[4], s[5]);
}

} // namespace

int s_sganim_type_from_name(const std::string& name)
{
    for (int i = 0; i < k_sganim_num_types; ++i)
        if (name == k_type_names[i]) return i;
    return -1;
}

const char* s_sganim_type_name(int type) { return type >= 0 && type < k_sganim_num_types ? k_type_names[type] : ""; }

void s_sganim_truncate_bindings(s_sganim* n, std::size_t count)
{
    if (count >= n->bindings.size()) return;
    // Active entries of the dropped bindings are removed before resize frees those bindings, so no
    // entry is left pointing at them.
    std::erase_if(n->active, [&](const sganim_active& a) {
        for (std::size_t i = count; i < n->bindings.size(); ++i)
            if (a.binding == n->bindings[i].get()) return true;
        return false;
    });
    n->bindings.resize(count);
}

void s_sganim::on_destroy()
{
    // Active entries point into bindings, so they are cleared first.
    active.clear();
    bindings.clear();
    s_object3dinst::on_destroy();
}

unsigned s_sganim::provided_hooks() const
{
    return s_object3dinst::provided_hooks() | sgnode_hook_bit(sgnode_hook::update) |
           sgnode_hook_bit(sgnode_hook::stop_anim) | sgnode_hook_bit(sgnode_hook::set_anim_time) |
           sgnode_hook_bit(sgnode_hook::anim);
}

void s_sganim::draw_drawable_hook(const vector& context)
{
    // Animation nodes are scaffolding: only the course editor shows them.
    auto& env = scene_get_hooks();
    // A missing editor_active hook counts as not being in the editor.
    bool editor = env.editor_active && env.editor_active();
    if (editor) s_object3dinst::draw_drawable_hook(context);
}

void s_sganim::anim_hook(s_object* root)
{
    // Entries start start_stagger seconds into their animation. For example, animation_time 10
    // with stagger 2 stores 8, so t is 2 at once.
    float start = g_game.animation_time - start_stagger;
    for (const auto& b : bindings) {
        if (!under(*b, root)) continue;
        auto it = std::find_if(active.begin(), active.end(), [&](const sganim_active& a) { return a.binding == b.get(); });
        // An active binding restarts from the new start, and its explicit time goes back to 0.
        if (it != active.end()) {
            it->start_time = start;
            it->explicit_time = 0;
        } else {
            // New entries go to the front, so they are evaluated and clamped before older ones.
            active.insert(active.begin(), sganim_active{start, 0, 0, b.get()});
        }
    }
}

void s_sganim::stop_anim_hook(s_object* root)
{
    std::erase_if(active, [&](const sganim_active& a) { return under(*a.binding, root); });
}

void s_sganim::set_anim_time_hook(s_object* root, float time)
{
    // Only entries whose binding has use_clock off read this time.
    for (sganim_active& a : active)
        if (under(*a.binding, root)) a.explicit_time = time;
}

void s_sganim::update_hook()
{
    // Each channel's sum starts at its identity: 0, or 1 for scale.
    for (int ch = 0; ch < k_sganim_num_channels; ++ch) {
        sums[ch] = is_scale(ch) ? 1.0f : 0.0f;
        counts[ch] = 0;
    }
    for (sganim_active& a : active) {
        const sganim_binding& b = *a.binding;
        // Clock-driven entries use the seconds since their start; the others use the last time set
        // through set_anim_time_hook.
        float t = b.use_clock ? g_game.animation_time - a.start_time : a.explicit_time;
        float v = s_anim_get_value(b.anim.get(), a.last_value, t);
        add_value(this, b.type, v);
        a.last_value = v;
    }
    apply_channels(this);
}

s_class* s_sganim_get_class() { return g_class; }

void s_sganim_register_class()
{
    // animations and channels are write-only and set the two halves of the bindings separately,
    // while bound_animations sets both at once.
    g_class =
        s_class_def<s_sganim>("s_sganim", "Animation node for the scene graph", s_object3dinst_get_class())
            .property<s_type::string_list>("bound_animations", "List of ( animation, type, use_clock ) triples.",
                                           s_access::rw, get_bound_animations, set_bound_animations)
            .property<s_type::string_list>("channel_constraints", "List of ( channel, min, max ) triples.",
                                           s_access::rw, get_constraints, set_constraints)
            .member("start_stagger", "Point in animation at which to begin", &s_sganim::start_stagger)
            .property<s_type::object_list>("animations", "List of animations associated with this node",
                                           s_access::w, nullptr, set_animations)
            .property<s_type::string_list>("channels", "List of channels for the animations", s_access::w, nullptr,
                                           set_channels)
            .member("average_channels", "Should animations be added or averaged?", &s_sganim::average_channels)
            .register_class();
}
