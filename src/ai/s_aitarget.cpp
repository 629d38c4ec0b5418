/*
 * Implements the AI target node. On creation it takes references to the game's shared target model
 * and collidable. It draws that model, pushing a GL selection name while the editor is active, and
 * builds its drawable bounding volume from the model. Time, velocity, jump and brake are exposed
 * through plain accessors and a script class. Velocity is written into the node's rotation and
 * scale and read back from its world matrix, so set and get agree only through the scene graph's
 * transform. Reaching a target is a collision test of a tiny sphere against the target's
 * collidable.
 */
#include "ai/s_aitarget.h"

#include "collision/s_collidable.h"
#include "config/game_state.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "platform/game_mode.h"
#include "scene/s_model.h"
#include "scene/s_model_obj.h"
#include "scene/s_object3d.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The registered class; null until s_aitarget_register_class runs, and returned by
// s_aitarget_get_class.
s_class* g_class = nullptr;

// All targets draw the same kind of marker; one id lets the scene pass batch them.
constexpr std::uint32_t k_target_uid = 0xA17A2637u;

// True only when the scene hooks supply an editor_active callback and that callback reports true;
// an unset hook counts as inactive.
bool editor_active()
{
    const auto& active = scene_get_hooks().editor_active;
    return active && active();
}

} // namespace

// The base node is created first, then each target takes its own reference to the shared model and
// collidable held in g_game.
void s_aitarget::on_create()
{
    s_sgnode::on_create();
    model = s_ref<s_model>(g_game.ai_target_model);
    collidable = s_ref<s_collidable>(g_game.ai_target_collidable);
}

// Both references are dropped before the base node is destroyed.
void s_aitarget::on_destroy()
{
    model.reset();
    collidable.reset();
    s_sgnode::on_destroy();
}

// Only the draw_drawable hook is requested, so draw_drawable_hook is the one hook the scene calls
// on this node.
unsigned s_aitarget::provided_hooks() const { return sgnode_hook_bit(sgnode_hook::draw_drawable); }

void s_aitarget::draw_drawable_hook(const vector&)
{
    if (!model) return;
    auto& env = scene_get_hooks();
    // The name is pushed and popped under the same condition, which keeps the GL name stack
    // balanced around the model draw.
    bool naming = editor_active() && env.selection_name;
    if (naming) glPushName(env.selection_name(this));
    s_model_draw(model.get());
    if (naming) glPopName();
}

s_bounding_volume* s_aitarget::create_local_drawable_bv()
{
    // Falls back to the base node's volume when there is no model, or when the model yields no
    // volume.
    s_bounding_volume* bv = model ? s_model_create_bounding_volume(model.get()) : nullptr;
    return bv ? bv : s_sgnode::create_local_drawable_bv();
}

s_object* s_aitarget::get_collidable_object() { return collidable.get(); }

// A target without a model returns zero, since it draws nothing.
std::uint32_t s_aitarget::get_drawable_uid() { return model ? k_target_uid : 0; }

point s_aitarget_get_position(s_aitarget* t) { return s_sgnode_get_world_position(t); }

void s_aitarget_set_position(s_aitarget* t, point p) { s_sgnode_set_position(t, p); }

vector s_aitarget_get_velocity(s_aitarget* t)
{
    // The third column is local +z scaled by the z scale, that is direction times speed as stored
    // by s_aitarget_set_velocity. Any parent transform is applied to it as well.
    const matrix& m = s_sgnode_get_world_matrix(t);
    return {float(m[2][0]), float(m[2][1]), float(m[2][2])};
}

bool s_aitarget_set_velocity(s_aitarget* t, vector v)
{
    // Rejects a vector whose components are all below 1e-6 in magnitude. The negated form also
    // rejects NaN components, because every comparison with NaN is false; infinities are rejected
    // separately.
    if (!(std::fabs(v.x) >= 1e-6f || std::fabs(v.y) >= 1e-6f || std::fabs(v.z) >= 1e-6f) || !std::isfinite(v.x) ||
        !std::isfinite(v.y) || !std::isfinite(v.z)) {
        s_script_set_error_msg("speed is too small");
        return false;
    }
    vector dir = v;
    float speed = normalize_vector(&dir);
    // The length returned by normalisation is checked too, so a zero or NaN speed never reaches
    // the scale.
    if (!(speed > 0)) {
        s_script_set_error_msg("speed is too small");
        return false;
    }
    // Turns local +z onto the direction and stretches z by the speed. For example, v = (0, 0, 5)
    // gives the identity rotation and scale (1, 1, 5), so under an identity parent the world
    // matrix's third column reads (0, 0, 5).
    s_sgnode_set_rotation(t, make_rotation_quaternion({0, 0, 1}, dir));
    s_sgnode_set_scale(t, {1, 1, speed});
    return true;
}

float s_aitarget_get_time(const s_aitarget* t) { return t->time; }
void s_aitarget_set_time(s_aitarget* t, float time) { t->time = time; }
bool s_aitarget_get_jump_flag(const s_aitarget* t) { return t->jump; }
void s_aitarget_set_jump_flag(s_aitarget* t, bool on) { t->jump = on; }
bool s_aitarget_get_brake_flag(const s_aitarget* t) { return t->brake; }
void s_aitarget_set_brake_flag(s_aitarget* t, bool on) { t->brake = on; }

void s_aitarget_set_collidable(s_aitarget* t, s_collidable* collidable)
{
    t->collidable = s_ref<s_collidable>(collidable);
    // The node's collidable volume is marked dirty so it is rebuilt from the new collidable.
    s_sgnode_set_collidable_bv_dirty(t);
}

bool s_aitarget_reached(s_aitarget* t, point position)
{
    // A point, not the racer's raised collision sphere: the plane is crossed where the racer is.
    return s_sgnode_collide(t, {position, 1e-8f}, nullptr) != 0;
}

s_class* s_aitarget_get_class() { return g_class; }

void s_aitarget_register_class()
{
    using T = s_aitarget;
    using S = s_type;
    s_class_def<T> def("s_aitarget", "Target for AI player", s_sgnode_get_class());
    def.member("time", "time value for this AI target", &T::time);
    // The velocity property is read-only (its setter is null); writes go through the set_velocity
    // method, which validates the vector.
    def.property<S::scalar_list>(
        "velocity", "target velocity", s_access::r,
        [](T& t) {
            vector v = s_aitarget_get_velocity(&t);
            return std::vector<float>{v.x, v.y, v.z};
        },
        nullptr, 3);
    def.member("jump", "Should player jump when they reach this target?", &T::jump)
        .member("brake", "Should player brake when they reach this target?", &T::brake);
    def.property<S::object>(
        "model", "model to use when drawing this target", s_access::rw,
        [](T& t) -> s_object* { return t.model.get(); },
        [](T& t, s_object* const& obj) {
            // Null clears the model. Any other object must be an s_model; otherwise the script
            // gets an error and the old model stays.
            if (obj && !s_object_is_a(obj, s_model_get_class())) {
                s_script_set_error_msg("'%s' is not an instance of s_model", s_object_get_name(obj));
                return false;
            }
            t.model = s_ref<s_model>(static_cast<s_model*>(obj));
            // The drawable bounding volume depends on the model, so it is invalidated after the
            // swap.
            s_sgnode_set_drawable_bv_dirty(&t);
            return true;
        });
    def.property<S::object>(
        "collidable", "collidable to use to determine if player has reached this target", s_access::rw,
        [](T& t) -> s_object* { return t.collidable.get(); },
        [](T& t, s_object* const& obj) {
            if (obj && !s_object_is_a(obj, s_collidable_get_class())) {
                s_script_set_error_msg("'%s' is not an instance of s_collidable", s_object_get_name(obj));
                return false;
            }
            s_aitarget_set_collidable(&t, static_cast<s_collidable*>(obj));
            return true;
        });
    def.method("set_velocity", "sets the target velocity", "", {{S::scalar_list, 3, "velocity vector"}},
               [](T& t, s_cmd& cmd) {
                   const std::vector<float>& v = s_cmd_get_scalar_list(cmd, 0);
                   // The count is checked here as well, even though the parameter is declared with
                   // three values.
                   if (v.size() != 3) {
                       s_script_set_error_msg("expected 3 values, got %d", int(v.size()));
                       return false;
                   }
                   return s_aitarget_set_velocity(&t, {v[0], v[1], v[2]});
               });
    g_class = def.register_class();
}
