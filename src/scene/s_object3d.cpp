/*
 * Defines the s_object3d script class and the native functions that create, configure and query
 * 3D-object templates. Registration builds the class from five groups of property definitions plus
 * two script methods; each object-reference setter checks the new target's class by name before it
 * replaces the held counted reference. Instances are made through s_script_objnew with a class
 * chosen from the template's flags, then take the template's normal, rotation, cast_shadow and
 * scale times a random size factor drawn from a dedicated generator that s_object3d_seed_sizes
 * restarts. Setting anim_texture_list resets the frame index, and s_object3d_advance_anim_texture
 * later steps it and copies the chosen frame into texture.
 */
#include "scene/s_object3d.h"

#include "math/sim_random.h"
#include "core/clock.h"

#include "platform/fps.h"
#include "config/game_config.h"
#include "objsys/s_script.h"
#include "scene/gl_caps.h"
#include "scene/s_model.h"
#include "scene/s_object3dinst.h"
#include "scene/s_texture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Sizes of course objects decide collisions: they come from a generator of their own.
sim_random g_size_random;

// Filled in by s_object3d_register_class; s_object3d_get_class returns null until then.
s_class* g_class = nullptr;
// Shared by every s_object3d: the first created object gets serial 0, the next 1, and so on.
std::uint32_t g_next_serial = 0;

// Converts the radian angles from extract_euler_angles_from_matrix into the degrees that scripts
// read.
constexpr double RAD_TO_DEG = 57.29577951308232;
// Upper bound on the texture path of one anim_texture_list element; a longer path makes the whole
// string invalid.
constexpr std::size_t MAX_ANIM_PATH = 512;

// Squashes rounding noise from the quaternion-to-Euler round trip, so -3e-7 reads as 0 while 2e-6
// is kept.
float zero_tiny(float v) { return std::fabs(v) < 1e-6f ? 0.0f : v; }

// True when obj (possibly null) is of the class named class_name; a class that
// is not registered yet accepts only null.
bool is_of_class(s_object* obj, const char* class_name)
{
    // Null passes every class check, so any reference property can be cleared.
    if (!obj) return true;
    s_class* cls = s_script_lookup_class(class_name);
    // A lookup that fails, because the class is not registered, rejects every non-null object.
    return cls && s_object_is_a(obj, cls);
}

// The class check of the reference setters, with the quoted message form.
bool check_class(s_object* obj, const char* class_name)
{
    // On failure the setter returns false with this message and leaves the field unchanged.
    if (is_of_class(obj, class_name)) return true;
    s_script_set_error_msg("'%s' is not an instance of %s", s_object_get_name(obj), class_name);
    return false;
}

// Replaces a response list after checking every entry; nothing changes on failure.
bool set_response_list(std::vector<s_ref<s_object>>& list, const std::vector<s_object*>& objs)
{
    // Every entry is validated first, so one bad entry rejects the whole list and the old list
    // stays intact.
    for (s_object* obj : objs) {
        if (!obj) {
            s_script_set_error_msg("collision responses may not be null");
            return false;
        }
        if (!is_of_class(obj, "s_collision_response")) {
            s_script_set_error_msg("%s is not an s_collision_response", s_object_get_name(obj));
            return false;
        }
    }
    // Builds the counted references in a separate vector and moves it in only after all checks
    // pass.
    std::vector<s_ref<s_object>> fresh;
    fresh.reserve(objs.size());
    for (s_object* obj : objs) fresh.emplace_back(obj);
    list = std::move(fresh);
    return true;
}

// Exposes the held references as raw pointers without changing any reference counts.
std::vector<s_object*> response_objects(const std::vector<s_ref<s_object>>& list)
{
    std::vector<s_object*> out;
    out.reserve(list.size());
    for (const auto& r : list) out.push_back(r.get());
    return out;
}

// Parses " path duration" of one animated-texture element. A path longer than
// the format allows counts as a bad string rather than overflowing.
bool parse_anim_element(const std::string& text, std::string& path, float& duration)
{
    // Example: "  tex_flag 0.25" gives path "tex_flag" and duration 0.25. Leading whitespace is
    // skipped, and the path ends at the next whitespace.
    std::size_t p = text.find_first_not_of(" \t\r\n\v\f");
    if (p == std::string::npos) return false;
    std::size_t e = text.find_first_of(" \t\r\n\v\f", p);
    // A string with a path but no whitespace after it, such as "tex", is rejected.
    if (e == std::string::npos) return false;
    path = text.substr(p, e - p);
    if (path.size() > MAX_ANIM_PATH) return false;
    std::size_t q = text.find_first_not_of(" \t\r\n\v\f", e);
    if (q == std::string::npos) return false;
    const char* first = text.data() + q;
    const char* last = text.data() + text.size();
    // std::from_chars does not accept a leading '+', so it is stepped over by hand.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, duration);
    // The number has to parse and use at least one character; text after the number is not looked
    // at.
    return ec == std::errc() && ptr != first;
}

bool set_anim_list(s_object3d& o, const std::vector<std::string>& strings)
{
    // An empty list returns success without touching the current frames, so the existing animation
    // stays as it was.
    if (strings.empty()) return true;
    std::vector<object3d_anim_frame> frames;
    for (const std::string& s : strings) {
        std::string path;
        float duration = 0;
        // Each element is parsed and resolved in turn; the first failure returns before the member
        // is assigned, so a partly bad list changes nothing.
        if (!parse_anim_element(s, path, duration)) {
            s_script_set_error_msg("bad texture string '%s'", s.c_str());
            return false;
        }
        s_object* obj = nullptr;
        // Both a failed lookup and a lookup that yields null count as a missing object.
        if (!s_script_lookup_object(path.c_str(), &obj) || !obj) {
            s_script_set_error_msg("no such object '%s'", path.c_str());
            return false;
        }
        if (!check_class(obj, "s_texture")) return false;
        frames.push_back({s_ref<s_texture>(static_cast<s_texture*>(obj)), duration});
    }
    o.anim_texture_list = std::move(frames);
    // -1 makes the next s_object3d_advance_anim_texture start again at frame 0 with a fresh
    // timestamp.
    o.anim_current = -1;
    return true;
}

std::vector<std::string> get_anim_list(const s_object3d& o)
{
    std::vector<std::string> out;
    for (const auto& f : o.anim_texture_list) {
        char buf[64];
        // The leading space matches the form parse_anim_element reads, so the output can be set
        // back; a texture "flag" with duration 0.5 gives "flag 0.5000".
        std::snprintf(buf, sizeof buf, " %4.4f", double(f.duration));
        out.push_back(std::string(s_object_get_name(f.texture.get())) + buf);
    }
    return out;
}

std::vector<float> vec3(vector v) { return {v.x, v.y, v.z}; }

using D = s_class_def<s_object3d>;

// An object reference property checked against class_name.
template <class R>
void reference(D& def, const char* name, const char* desc, s_ref<R> s_object3d::*field, const char* class_name)
{
    // The getter widens the typed reference to s_object*; the setter narrows the script value back
    // to R after the class check.
    def.property<s_type::object>(
        name, desc, s_access::rw, [field](s_object3d& o) { return static_cast<s_object*>((o.*field).get()); },
        [field, class_name](s_object3d& o, s_object* const& obj) {
            if (!check_class(obj, class_name)) return false;
            o.*field = s_ref<R>(static_cast<R*>(obj));
            return true;
        });
}

void vector_property(D& def, const char* name, const char* desc, vector s_object3d::*field)
{
    // Getter and setter carry three components (x, y, z); the setter reads v[0] to v[2] directly.
    def.property<s_type::scalar_list>(
        name, desc, s_access::rw, [field](s_object3d& o) { return vec3(o.*field); },
        [field](s_object3d& o, const std::vector<float>& v) {
            o.*field = {v[0], v[1], v[2]};
            return true;
        },
        3);
}

// Script argument 0 is the parent container and argument 1 is the new instance's name.
s_object* method_parent(s_cmd& cmd, const char** name)
{
    *name = s_cmd_get_string(cmd, 1).c_str();
    return s_cmd_get_object(cmd, 0);
}

void define_models_and_textures(D& def)
{
    reference(def, "drawable_model", "Model used for drawing object.  If null, nothing is drawn.",
              &s_object3d::drawable_model, "s_model");
    reference(def, "texture", "Texture used for drawing object.  If null, no texture is drawn.", &s_object3d::texture,
              "s_texture");
    def.member("lowres_distance",
               "A distance of 100 is the baseline value; objects with distance of 100 will switch from low-res to "
               "hi-res at a distance equal to the maximum viewing distance times the global low_detail_distance "
               "parameter/10",
               &s_object3d::lowres_distance);
    reference(def, "lowres_model", "Low resolution model used for drawing object. If null, nothing is drawn.",
              &s_object3d::lowres_model, "s_model");
    reference(def, "lowres_texture", "Low resolution texture used for drawing object.  If null, no texture is drawn.",
              &s_object3d::lowres_texture, "s_texture");
    def.member("anim_texture", "True if animated textures are to be used", &s_object3d::anim_texture);
    // Element strings look like "texture_name duration"; parsing, lookup and class checks happen
    // in set_anim_list.
    def.property<s_type::string_list>("anim_texture_list", "List of {texture duration} pairs", s_access::rw,
                                      get_anim_list, set_anim_list);
    reference(def, "envmap_texture",
              "Environment map used for drawing object.  If null, no environment map is drawn.",
              &s_object3d::envmap_texture, "s_texture");
    reference(def, "cubemap_texture", "Cube map used for drawing object.  If null, no cube map is drawn.",
              &s_object3d::cubemap_texture, "s_texture_cube");
    reference(def, "envmap_alpha_texture",
              "Environment map alpha texutre used for drawing object.  If null, standard alpha is used.",
              &s_object3d::envmap_alpha_texture, "s_texture");
    def.member("envmap_alpha", "Environment map alpha", &s_object3d::envmap_alpha);
    reference(def, "collidable_object", "object (of type s_collidable) used for collision detection",
              &s_object3d::collidable_object, "s_collidable");
}

void define_placement(D& def)
{
    def.member("height", "default height of object above ground", &s_object3d::height);
    // The getter rebuilds degrees from the stored quaternion, so a value read back may differ from
    // the one set (for example, equivalent angle triples or tiny components read as 0).
    def.property<s_type::scalar_list>(
        "rotation", "rotation of object specified as (x, y, z) Euler angles.\nmultiplication order is R(z)*R(x)*R(y)",
        s_access::rw, [](s_object3d& o) { return vec3(s_object3d_get_euler_rotation(&o)); },
        [](s_object3d& o, const std::vector<float>& v) {
            s_object3d_set_euler_rotation(&o, v[0], v[1], v[2]);
            return true;
        },
        3);
    vector_property(def, "scale", "scaling factor", &s_object3d::scale);
    def.member("reset_point", "Is this a reset point?", &s_object3d::reset_point);
    def.member("start_point", "Is this a start point?", &s_object3d::start_point);
    def.member("animation", "Is this an animation?", &s_object3d::animation);
    def.property<s_type::object_list>(
        "collision_response_list", "List of collision response objects", s_access::rw,
        [](s_object3d& o) { return response_objects(o.collision_response_list); },
        [](s_object3d& o, const std::vector<s_object*>& v) { return set_response_list(o.collision_response_list, v); });
    def.member("billboard", "Is this object a billboard?", &s_object3d::billboard);
    def.member("lowres_billboard", "Billboard the lowres version?", &s_object3d::lowres_billboard);
    def.member("size_variance", "variance in instance sizes", &s_object3d::size_variance);
    vector_property(def, "normal", "Direction that instances should face if use_normal is true", &s_object3d::normal);
    def.member("use_normal",
               "If true, then instances will face in direction of normal.  Otherwise they will rotate to face the "
               "viewer.",
               &s_object3d::use_normal);
}

void define_material(D& def)
{
    // Four components: red, green, blue and alpha, in that order, both ways.
    def.property<s_type::scalar_list>(
        "diffuse_colour", "Diffuse colour", s_access::rw,
        [](s_object3d& o) {
            colour c = o.diffuse_colour;
            return std::vector<float>{c.r, c.g, c.b, c.a};
        },
        [](s_object3d& o, const std::vector<float>& v) {
            o.diffuse_colour = {v[0], v[1], v[2], v[3]};
            return true;
        },
        4);
    // Specular colour is settable as RGB; its alpha stays 1.
    def.property<s_type::scalar_list>(
        "specular_colour", "Specular colour", s_access::rw,
        [](s_object3d& o) {
            colour c = o.specular_colour;
            return std::vector<float>{c.r, c.g, c.b};
        },
        [](s_object3d& o, const std::vector<float>& v) {
            // Only RGB is taken from the script; alpha is always written as 1.
            o.specular_colour = {v[0], v[1], v[2], 1.0f};
            return true;
        },
        3);
    def.member("specular_exp", "Specular exponent", &s_object3d::specular_exp);
    def.member("specular_pass", "Two pass rendering for specularity", &s_object3d::specular_pass);
    def.member("is_transparent", "Ordered rendering for transparent triangles", &s_object3d::is_transparent);
    def.member("cast_shadow",
               "Sets the default value of the cast_shadow sgnode flag for new instances of this object",
               &s_object3d::cast_shadow);
}

void define_bump_mapping(D& def)
{
    reference(def, "bump_map_decal_texture",
              "Sets the decal texture to use when bump-mapping this object.  Note that the alpha channel of the "
              "texture is used as a gloss map if\nthe specular pass is used",
              &s_object3d::bump_map_decal_texture, "s_texture");
    reference(def, "bump_map_texture", "Sets the bump-map texture to use when bump-mapping this object. ",
              &s_object3d::bump_map_texture, "s_texture_bump");
    def.member("bump_mapping_enabled", "Set this to true to enable bump-mapping for this object.",
               &s_object3d::bump_mapping_enabled);
    def.member("bump_specular_pass", "If true then a specular bump-mapping pass will be performed.",
               &s_object3d::bump_specular_pass);
    def.member("bump_specular_factor", "Amount so scale bump-map specular contribution (0-1).",
               &s_object3d::bump_specular_factor);
    // Read-only: the null setter leaves scripts nothing to write, and the value is computed afresh
    // on every read.
    def.property<s_type::boolean>(
        "bump_mapping_activated",
        "This object will be bump-mapped iff this is true.  The value depends on object state (i.e., has "
        "bump-mapping has been enabled,\nhas a bump-map texture been loaded, and does the drawable model support "
        "bump-mapping) as well as the hardware's support for bump-mapping",
        s_access::r, [](s_object3d& o) { return s_object3d_will_be_bump_mapped(&o); }, nullptr);
}

void define_sound(D& def)
{
    def.member("sound_emitter",
               "If true then instances of this object will be s_sound3dinst objects that emit positional 3D sounds",
               &s_object3d::sound_emitter);
    def.member("sound_enabled", "Default enabled value for s_sound3dinst instances", &s_object3d::sound_enabled);
    vector_property(def, "sound_pos_variance", "A variance vector used to randomize the sound's position",
                    &s_object3d::sound_pos_variance);
    def.member("sound_delay", "The average delay between sound actions", &s_object3d::sound_delay);
    def.member("sound_delay_variance", "The variance used to randomize the inter-sound action delay",
               &s_object3d::sound_delay_variance);
    def.property<s_type::object>(
        "sound_action", "The s_action_sound3d action used to play sounds", s_access::rw,
        [](s_object3d& o) { return o.sound_action.get(); },
        [](s_object3d& o, s_object* const& obj) {
            // Uses the unquoted message form rather than check_class; null is still accepted.
            if (!is_of_class(obj, "s_action_sound3d")) {
                s_script_set_error_msg("%s is not an instance of s_action_sound3d", s_object_get_name(obj));
                return false;
            }
            o.sound_action = s_ref<s_object>(obj);
            return true;
        });
}

void define_methods(D& def)
{
    const std::vector<s_input_arg_desc> args{{s_type::object, 1, "parent"}, {s_type::string, 1, "name"}};
    def.method("create_instance", "Create an instance of the object", "the new instance", args,
               [](s_object3d& o, s_cmd& cmd) {
                   const char* name = nullptr;
                   s_object* parent = method_parent(cmd, &name);
                   s_sgnode* node = nullptr;
                   // Creation is attempted only when the parent is a container and the name passes
                   // the object-creation preconditions; otherwise node stays null.
                   if (parent && parent->as_container() && s_script_check_objnew_preconditions(parent, name))
                       node = s_object3d_create_instance(&o, parent->as_container(), name, 0, 0, 0);
                   // Any failure, including a null result from the create call, is reported to the
                   // script with this generic message.
                   if (!node) {
                       s_script_set_error_msg("Unable to create instance");
                       return false;
                   }
                   s_cmd_put_object(cmd, node);
                   return true;
               });
    def.method("create_instance_rel", "Create an instance of the object relative to the camera", "the new instance",
               args, [](s_object3d& o, s_cmd& cmd) {
                   const char* name = nullptr;
                   s_object* parent = method_parent(cmd, &name);
                   s_sgnode* node = nullptr;
                   if (parent && parent->as_container() && s_script_check_objnew_preconditions(parent, name))
                       node = s_object3d_create_instance_rel(&o, parent->as_container(), name);
                   if (!node) {
                       s_script_set_error_msg("Unable to create instance");
                       return false;
                   }
                   s_cmd_put_object(cmd, node);
                   return true;
               });
}

// Sets a boolean property of obj by name, when its class has one.
void set_bool_property(s_object* obj, const char* name, bool value)
{
    // Does nothing when the class has no such property or the property has no setter; the bool
    // reaches the setter as 1 or 0.
    s_property* prop = s_class_lookup_property(obj->my_class(), name);
    if (prop && prop->desc.set_fn) prop->desc.set_fn(*obj, s_value(value ? 1 : 0));
}

// The class of a template's instances: the animation node or 3D sound instance when registered.
s_class* instance_class(const s_object3d* obj)
{
    s_class* special = nullptr;
    // animation takes precedence over sound_emitter when both are set.
    if (obj->animation) special = s_script_lookup_class("s_sganim");
    else if (obj->sound_emitter) special = s_script_lookup_class("s_sound3dinst");
    // When the special class is not registered, the plain instance class is used instead.
    return special ? special : s_object3dinst_get_class();
}

} // namespace


void s_object3d::on_create()
{
    s_object::on_create();
    // Takes the next program-wide serial after the base setup has run.
    serial = g_next_serial++;
}

void s_object3d::on_destroy()
{
    // Releases every counted reference the template holds before the base destroy runs, so
    // referenced models, textures and responses can be freed.
    drawable_model.reset();
    texture.reset();
    lowres_model.reset();
    lowres_texture.reset();
    envmap_texture.reset();
    envmap_alpha_texture.reset();
    cubemap_texture.reset();
    collidable_object.reset();
    collision_response_list.clear();
    bump_map_decal_texture.reset();
    bump_map_texture.reset();
    anim_texture_list.clear();
    sound_action.reset();
    s_object::on_destroy();
}

// Example: r = 0.75 and variance 0.5 give 1 + 0.25 * 0.5 * 2 = 1.25; r = 0 and variance 2 give -1,
// which is clamped to 0.01.
float s_object3d_size_factor(float r, float variance)
{
    // A variance above 1 could give a zero or mirrored instance; keep it small but positive.
    return std::max(0.01f, 1.0f + (r - 0.5f) * variance * 2.0f);
}

// Reseeding restarts the sequence, so the same order of creations gives the same sizes.
void s_object3d_seed_sizes(std::uint32_t seed) { g_size_random.reseed(seed); }

s_sgnode* s_object3d_create_instance(s_object3d* obj, s_container* parent, const char* name, float x, float y,
                                     float z)
{
    // The instance class depends on the template's flags; see instance_class.
    s_object* created = s_script_objnew(parent, name, instance_class(obj));
    auto* node = dynamic_cast<s_sgnode*>(created);
    // A created object that is not a scene-graph node makes the function return null.
    if (!node) return nullptr;
    // Copies the template's default into the new node's "enabled" property, if its class has one.
    if (obj->sound_emitter) set_bool_property(node, "enabled", obj->sound_enabled);
    auto* inst = dynamic_cast<s_object3dinst*>(node);
    // The template's normal and use_normal are copied only for billboards; other instances keep
    // their own defaults.
    if (inst && obj->billboard) {
        s_object3dinst_set_normal(inst, obj->normal);
        inst->use_normal = obj->use_normal;
    }
    if (inst) s_object3dinst_set_object3d(inst, obj);
    s_sgnode_set_position(node, {x, y, z});
    s_sgnode_set_rotation(node, obj->rotation);
    // One random value is drawn for every instance, even when size_variance is 0, so each creation
    // moves the size sequence on by exactly one.
    float f = s_object3d_size_factor(g_size_random.uniform(), obj->size_variance);
    // The random factor scales the template's per-axis scale, so an instance keeps the template's
    // proportions.
    s_sgnode_set_scale(node, scale_vector(f, obj->scale));
    s_sgnode_set_cast_shadow(node, obj->cast_shadow);
    return node;
}

s_sgnode* s_object3d_create_instance_rel(s_object3d* obj, s_container* parent, const char* name)
{
    point eye{0, 0, 0};
    vector dir{0, 0, -1};
    // The hook has to exist and succeed; without an editor camera no instance is made.
    if (!scene_get_hooks().editor_camera || !scene_get_hooks().editor_camera(&eye, &dir)) return nullptr;
    // Example: eye (2, 5, 0) looking along (0, 0, -1) places the instance at x = 2, z = -10. Only
    // the horizontal part of the direction is used.
    float x = eye.x + 10 * dir.x;
    float z = eye.z + 10 * dir.z;
    float ground = 0;
    auto& sg = scene_get_hooks();
    // Without a terrain hook the ground height stays 0, so the instance sits at height above y =
    // 0.
    if (sg.terrain_height) sg.terrain_height(x, z, &ground);
    return s_object3d_create_instance(obj, parent, name, x, ground + obj->height, z);
}

void s_object3d_advance_anim_texture(s_object3d* obj)
{
    if (!obj->anim_texture || obj->anim_texture_list.empty()) return;
    // Prefers the scene's real-time hook and falls back to the monotonic clock.
    double now = scene_get_hooks().real_time ? scene_get_hooks().real_time() : get_monotonic_time();
    int count = static_cast<int>(obj->anim_texture_list.size());
    // An index out of range, such as -1 after the list is set or a stale index after it shrank,
    // restarts at frame 0 and starts timing from now.
    if (obj->anim_current < 0 || obj->anim_current >= count) {
        obj->anim_current = 0;
        obj->anim_last_change = now;
    } else if (now > obj->anim_last_change + obj->anim_texture_list[size_t(obj->anim_current)].duration) {
        // The modulo wraps the last frame back to frame 0.
        obj->anim_current = (obj->anim_current + 1) % count;
        obj->anim_last_change = now;
    }
    // Overwrites the template's texture reference on every call, so the texture property follows
    // the animation.
    obj->texture = obj->anim_texture_list[size_t(obj->anim_current)].texture;
}

s_model* s_object3d_get_drawable_model(const s_object3d* obj) { return obj->drawable_model.get(); }
s_model* s_object3d_get_lowres_model(const s_object3d* obj) { return obj->lowres_model.get(); }
s_texture* s_object3d_get_texture(const s_object3d* obj) { return obj->texture.get(); }
bool s_object3d_is_transparent(const s_object3d* obj) { return obj->is_transparent; }
s_object* s_object3d_get_collidable_object(const s_object3d* obj) { return obj->collidable_object.get(); }
s_object* s_object3d_get_sound_action(const s_object3d* obj) { return obj->sound_action.get(); }

std::vector<s_object*> s_object3d_get_collision_response_list(const s_object3d* obj)
{
    return response_objects(obj->collision_response_list);
}

void s_object3d_add_collision_response(s_object3d* obj, s_object* response)
{
    if (!response) return;
    // Compared by identity; a response already in the list is not added twice.
    for (const auto& r : obj->collision_response_list)
        if (r.get() == response) return;
    obj->collision_response_list.emplace_back(response);
}

void s_object3d_remove_collision_response(s_object3d* obj, s_object* response)
{
    auto& l = obj->collision_response_list;
    // Removes every entry that refers to response; a response that is not listed leaves the list
    // unchanged.
    l.erase(std::remove_if(l.begin(), l.end(), [response](const s_ref<s_object>& r) { return r.get() == response; }),
            l.end());
}

bool s_object3d_will_be_bump_mapped(const s_object3d* obj)
{
    // Checked left to right: the model reference is tested before s_model_supports_bump_mapping is
    // asked, so that call never gets a null model.
    return obj->bump_mapping_enabled && obj->drawable_model && obj->bump_map_texture &&
           s_model_supports_bump_mapping(obj->drawable_model.get()) && have_bump_map_support() &&
           getparam_bump_mapping();
}

// Plain setters: no class check, unlike the script-facing reference properties.
void s_object3d_set_drawable_model(s_object3d* obj, s_model* model) { obj->drawable_model = s_ref<s_model>(model); }
void s_object3d_set_lowres_model(s_object3d* obj, s_model* model) { obj->lowres_model = s_ref<s_model>(model); }
void s_object3d_set_texture(s_object3d* obj, s_texture* texture) { obj->texture = s_ref<s_texture>(texture); }
void s_object3d_set_lowres_texture(s_object3d* obj, s_texture* texture)
{
    obj->lowres_texture = s_ref<s_texture>(texture);
}
void s_object3d_set_collidable_object(s_object3d* obj, s_object* collidable)
{
    obj->collidable_object = s_ref<s_object>(collidable);
}
void s_object3d_set_sound_action(s_object3d* obj, s_object* action) { obj->sound_action = s_ref<s_object>(action); }

void s_object3d_set_euler_rotation(s_object3d* obj, float x, float y, float z)
{
    // Quaternions use half the rotation angle; for example x = 90 degrees gives qx = (sin 45°, 0,
    // 0, cos 45°).
    auto half = [](float deg) { return static_cast<float>(deg * ZV_DEG_TO_RAD / 2); };
    quaternion qx{std::sin(half(x)), 0, 0, std::cos(half(x))};
    quaternion qy{0, std::sin(half(y)), 0, std::cos(half(y))};
    quaternion qz{0, 0, std::sin(half(z)), std::cos(half(z))};
    // The product order qz·(qx·qy) gives the R(z)·R(x)·R(y) order stated in the rotation property.
    obj->rotation = multiply_quaternions(qz, multiply_quaternions(qx, qy));
}

vector s_object3d_get_euler_rotation(const s_object3d* obj)
{
    matrix m;
    // Goes through a rotation matrix, because the Euler extraction works on matrices.
    make_matrix_from_quaternion(m, obj->rotation);
    vector e = extract_euler_angles_from_matrix(m);
    return {zero_tiny(float(e.x * RAD_TO_DEG)), zero_tiny(float(e.y * RAD_TO_DEG)),
            zero_tiny(float(e.z * RAD_TO_DEG))};
}

s_class* s_object3d_get_class() { return g_class; }

void s_object3d_register_class()
{
    D def("s_object3d", "Three dimensional scene object", s_object_get_class());
    define_models_and_textures(def);
    define_placement(def);
    define_material(def);
    define_bump_mapping(def);
    define_sound(def);
    define_methods(def);
    // The class pointer is stored only after every property and method has been defined.
    g_class = def.register_class();
}
