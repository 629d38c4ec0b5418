/*
 * Implements terrain types and the terrain palette. Each terrain takes the next number from a
 * file-wide counter when created. Its colour keeps ":terrain_palette" in step: setting a colour
 * removes the entry for the old colour if that entry still names this terrain, then maps the new
 * one. Destruction does the same removal and releases every held reference. Reference properties
 * check the assigned object's class by name at set time. Palette calls forward to the shared
 * colour_palette table and cast entries back to s_terrain.
 */
#include "course/s_terrain.h"

#include "core/error_util.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

namespace {

s_class* g_terrain_class = nullptr;
s_class* g_palette_class = nullptr;
// Counts terrains numbered since the last s_terrain_reset_indices; destroying a terrain never
// decrements it, so numbers are not handed out again until that reset.
int g_next_number = 0;

// True when obj (possibly null) may be held where an instance of class_name is
// required; the script error names the class otherwise. A class that is not
// registered accepts only null.
bool check_class(s_object* obj, const char* class_name, const char* message_class)
{
    // Null always passes, so every reference property can be cleared.
    if (!obj) return true;
    // Looked up by name on each call; with no class of that name registered, cls is null and every
    // non-null object is refused.
    s_class* cls = s_script_lookup_class(class_name);
    if (cls && s_object_is_a(obj, cls)) return true;
    s_script_set_error_msg("'%s' is not an instance of %s", s_object_get_name(obj), message_class);
    return false;
}

using ref_member = s_ref<s_object> s_terrain::*;

// A texture-like reference property checked against class_name.
void reference_property(s_class_def<s_terrain>& def, const char* name, const char* description, ref_member field,
                        const char* class_name, const char* message_class)
{
    // The setter replaces the field only after the class check passes, so a refused object leaves
    // the previous reference in place.
    def.property<s_type::object>(
        name, description, s_access::rw, [field](s_terrain& t) { return (t.*field).get(); },
        [field, class_name, message_class](s_terrain& t, s_object* const& obj) {
            if (!check_class(obj, class_name, message_class)) return false;
            t.*field = s_ref<s_object>(obj);
            return true;
        });
}

// Splits the packed colour into {R, G, B}: 0x0A141E gives {30, 20, 10}.
std::vector<int> unpack(std::uint32_t c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }

} // namespace

// ---- s_terrain ----

void s_terrain::on_create()
{
    s_object::on_create();
    // The counter is not advanced here, so every terrain created past the limit warns and gets -1
    // until the next reset.
    if (g_next_number >= S_TERRAIN_MAX_NUMBER) {
        // Terrain masks have 32 bits; a further terrain would alias another's.
        print_warning(1, "Too many terrains: '%s' gets no number and is not drawn (at most %d per course)",
                      s_object_get_name(this), S_TERRAIN_MAX_NUMBER);
        number = -1;
        return;
    }
    // Numbers run 0 to 31 in creation order.
    number = g_next_number++;
}

void s_terrain::on_destroy()
{
    // Only the palette entry this terrain owns goes; another terrain may have taken the colour since.
    s_terrain_palette* palette = s_terrain_palette_get_fixed();
    // Skipped when the palette does not exist or the colour was never set; the check is an exact
    // colour match.
    if (palette && is_colour_set) {
        std::vector<int> c = unpack(colour);
        if (s_terrain_palette_get_mapping(palette, c[0], c[1], c[2]) == this)
            s_terrain_palette_delete_mapping(palette, c[0], c[1], c[2]);
    }
    // Each reset drops this terrain's counted reference; the four transition textures are released
    // one by one.
    sound_action.reset();
    terrain_texture.reset();
    envmap_texture.reset();
    cubemap_texture.reset();
    track_head_texture.reset();
    track_mark_texture.reset();
    track_tail_texture.reset();
    particle_texture.reset();
    for (auto& t : transition_textures) t.reset();
    s_object::on_destroy();
}

int s_terrain_get_next_number() { return g_next_number; }
// Only rewinds the counter: terrains that still exist keep their numbers, so new terrains created
// after a reset can share numbers with them.
void s_terrain_reset_indices() { g_next_number = 0; }

// These three accept null and answer -1, false and 0; the getters below dereference t and need a
// non-null terrain.
int s_terrain_get_number(const s_terrain* t) { return t ? t->number : -1; }
bool s_terrain_is_colour_set(const s_terrain* t) { return t && t->is_colour_set; }
std::uint32_t s_terrain_get_colour(const s_terrain* t) { return t ? t->colour : 0; }

void s_terrain_set_colour(s_terrain* t, int r, int g, int b)
{
    s_terrain_palette* palette = s_terrain_palette_get_fixed();
    if (palette && t->is_colour_set) {
        std::vector<int> old = unpack(t->colour);
        if (s_terrain_palette_get_mapping(palette, old[0], old[1], old[2]) == t)
            s_terrain_palette_delete_mapping(palette, old[0], old[1], old[2]);
    }
    // Packs R + 256 G + 65536 B: (10, 20, 30) gives 10 + 5120 + 1966080 = 1971210. No range check
    // is made here; the script property checks 0–255 first.
    t->colour = std::uint32_t(r) + 256u * std::uint32_t(g) + 65536u * std::uint32_t(b);
    // Mapping the new colour displaces any terrain already there. That terrain keeps its colour
    // and is_colour_set but no longer owns the entry, which is why removal here and in on_destroy
    // first checks ownership. Without a palette the colour is still recorded.
    if (palette) s_terrain_palette_set_mapping(palette, r, g, b, t);
    // Set last, so the removal above runs only when a colour was already assigned.
    t->is_colour_set = true;
}

s_object* s_terrain_get_terrain_texture(const s_terrain* t) { return t->terrain_texture.get(); }
s_object* s_terrain_get_envmap_texture(const s_terrain* t) { return t->envmap_texture.get(); }
s_object* s_terrain_get_cubemap_texture(const s_terrain* t) { return t->cubemap_texture.get(); }
s_object* s_terrain_get_track_head_texture(const s_terrain* t) { return t->track_head_texture.get(); }
s_object* s_terrain_get_track_mark_texture(const s_terrain* t) { return t->track_mark_texture.get(); }
s_object* s_terrain_get_track_tail_texture(const s_terrain* t) { return t->track_tail_texture.get(); }
s_object* s_terrain_get_particle_texture(const s_terrain* t) { return t->particle_texture.get(); }
s_object* s_terrain_get_sound_action(const s_terrain* t) { return t->sound_action.get(); }
int s_terrain_get_envmap_alpha(const s_terrain* t) { return t->envmap_alpha; }
float s_terrain_get_friction(const s_terrain* t) { return t->friction; }
float s_terrain_get_comp_depth(const s_terrain* t) { return t->comp_depth; }

std::array<s_object*, 4> s_terrain_get_transition_textures(const s_terrain* t)
{
    std::array<s_object*, 4> out{};
    for (size_t k = 0; k < 4; ++k) out[k] = t->transition_textures[k].get();
    return out;
}

s_class* s_terrain_get_class() { return g_terrain_class; }

void s_terrain_register_class()
{
    using T = s_terrain;
    s_class_def<T> def("s_terrain", "Terrain type object", s_object_get_class());
    def.property<s_type::integer_list>(
        "colour", "Colour to use in terrain bitmap", s_access::rw, [](T& t) { return unpack(t.colour); },
        [](T& t, const std::vector<int>& c) {
            // A list of other than three values gets the same message as an out-of-range value.
            if (c.size() != 3) return s_script_set_error_msg("Colour values must be between 0 and 255"), false;
            for (int v : c)
                if (v < 0 || v > 255) return s_script_set_error_msg("Colour values must be between 0 and 255"), false;
            s_terrain_set_colour(&t, c[0], c[1], c[2]);
            return true;
        },
        3);
    // Read-only for scripts; only s_terrain_set_colour turns it on.
    def.member("is_colour_set", "Has a colour been assigned to this terrain?", &T::is_colour_set, s_access::r);
    reference_property(def, "terrain", "Texture used for terrain.", &T::terrain_texture, "s_texture", "s_texture");
    reference_property(def, "envmap_texture", "Texture used for environment map.", &T::envmap_texture, "s_texture",
                       "s_texture");
    reference_property(def, "cubemap_texture", "Texture used for cube environment map.", &T::cubemap_texture,
                       "s_texture_cube", "s_texture_cube");
    reference_property(def, "track_head_texture", "Texture used for track mark head.", &T::track_head_texture,
                       "s_texture", "s_texture");
    reference_property(def, "track_mark_texture", "Texture used for track mark.", &T::track_mark_texture,
                       "s_texture", "s_texture");
    reference_property(def, "track_tail_texture", "Texture used for track mark tail.", &T::track_tail_texture,
                       "s_texture", "s_texture");
    reference_property(def, "particle_texture", "Texture used for particles.  If null, no particles are created.",
                       &T::particle_texture, "s_texture", "s_texture");
    def.property<s_type::object_list>(
        "transition_textures", "Textures used for terrain transitions.", s_access::rw,
        [](T& t) {
            std::array<s_object*, 4> a = s_terrain_get_transition_textures(&t);
            return std::vector<s_object*>(a.begin(), a.end());
        },
        [](T& t, const std::vector<s_object*>& v) {
            // Every entry, including any past the fourth, is checked before anything is stored, so
            // one refused object leaves all four slots unchanged. A shorter list leaves the
            // remaining slots as they were.
            for (s_object* obj : v)
                if (!check_class(obj, "s_texture", "s_texture")) return false;
            for (size_t k = 0; k < 4 && k < v.size(); ++k) t.transition_textures[k] = s_ref<s_object>(v[k]);
            return true;
        },
        4);
    def.member("envmap_alpha", "Alpha value of environment map (0-255).", &T::envmap_alpha);
    def.member("friction", "Friction for this terrain type.", &T::friction);
    def.member("comp_depth", "Compression depth for this terrain type.", &T::comp_depth);
    // The class check requires s_action_sound3d, while a refusal message names s_action_sound.
    reference_property(def, "sound_action", "sound action to use for terrain sliding sounds.", &T::sound_action,
                       "s_action_sound3d", "s_action_sound");
    g_terrain_class = def.register_class();
}

// ---- s_terrain_palette ----

void s_terrain_palette::on_destroy()
{
    // Clearing releases the reference each mapping holds on its terrain.
    table.clear();
    s_object::on_destroy();
}

s_terrain* s_terrain_palette_set_mapping(s_terrain_palette* p, int r, int g, int b, s_terrain* terrain)
{
    return static_cast<s_terrain*>(p->table.set(r, g, b, terrain));
}

s_terrain* s_terrain_palette_get_mapping(const s_terrain_palette* p, int r, int g, int b)
{
    return static_cast<s_terrain*>(p->table.get(r, g, b));
}

s_terrain* s_terrain_palette_get_nearest_mapping(const s_terrain_palette* p, int r, int g, int b)
{
    // Compares packed colour values rather than the per-channel distance that lookup uses.
    return static_cast<s_terrain*>(p->table.nearest_packed(r, g, b));
}

s_terrain* s_terrain_palette_lookup(const s_terrain_palette* p, int r, int g, int b)
{
    return static_cast<s_terrain*>(p->table.lookup(r, g, b));
}

void s_terrain_palette_delete_mapping(s_terrain_palette* p, int r, int g, int b) { p->table.set(r, g, b, nullptr); }
void s_terrain_palette_delete_all_mappings(s_terrain_palette* p) { p->table.clear(); }

bool s_terrain_palette_mapping_exists(const s_terrain_palette* p, int r, int g, int b)
{
    return p->table.get(r, g, b) != nullptr;
}

int s_terrain_palette_get_num_mappings(const s_terrain_palette* p) { return p->table.size(); }

s_terrain_palette* s_terrain_palette_get_fixed()
{
    s_object* obj = nullptr;
    // An object named ":terrain_palette" of another class answers null through the dynamic_cast.
    if (!s_script_lookup_object(":terrain_palette", &obj)) return nullptr;
    return dynamic_cast<s_terrain_palette*>(obj);
}

s_class* s_terrain_palette_get_class() { return g_palette_class; }

void s_terrain_palette_register_class()
{
    s_class_def<s_terrain_palette> def("s_terrain_palette", "Maintains a mapping from colours to s_terrain objects",
                                       s_object_get_class());
    // The terrain palette gets only the shared mapping methods, with s_terrain as the mapped
    // class.
    colour_palette_define(def, "s_terrain", &s_terrain_get_class);
    g_palette_class = def.register_class();
}
