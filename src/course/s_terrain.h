// Terrain types and the terrain colour palette.
//
// A course is painted: its terrain bitmap names a terrain type per grid vertex
// by colour. Course scripts create one s_terrain per ground type in
// ":terrains"; setting a terrain's colour registers it in the one terrain
// palette ":terrain_palette" (s_terrain_palette), through which the heightmap
// resolves bitmap colours. A terrain holds counted references to its textures
// and sliding sound; the palette holds counted references to its terrains, so
// palette mappings must be deleted (s_terrain_palette_delete_all_mappings)
// before ":terrains" can be flushed.
//
// Texture and sound classes belong to other modules: the reference setters
// check the class by name at set time (s_texture, s_texture_cube,
// s_action_sound3d), so nothing here links against them.
//
// Terrain numbers come from one program-wide counter, 0, 1, 2 ... in creation
// order; s_terrain_reset_indices restarts it (the course reset does so when
// ":terrains" is empty). Terrain masks are 32 bits wide, so a 33rd terrain is
// not numbered: it warns and gets number -1, which the drawing code skips.
#pragma once

#include "objsys/s_object.h"
#include "course/colour_palette.h"

#include <array>
#include <cstdint>

class s_class;

inline constexpr int S_TERRAIN_MAX_NUMBER = 32;

class s_terrain : public s_object {
public:
    void on_create() override;
    void on_destroy() override;

    int number = -1;
    bool is_colour_set = false;
    std::uint32_t colour = 0;  // R + 256 G + 65536 B
    s_ref<s_object> sound_action;
    s_ref<s_object> terrain_texture;
    s_ref<s_object> envmap_texture;
    s_ref<s_object> cubemap_texture;
    s_ref<s_object> track_head_texture;
    s_ref<s_object> track_mark_texture;
    s_ref<s_object> track_tail_texture;
    s_ref<s_object> particle_texture;
    std::array<s_ref<s_object>, 4> transition_textures;
    int envmap_alpha = 50;
    float friction = 0;
    float comp_depth = 0;
};

// The number the next terrain gets (the counter's current value).
int s_terrain_get_next_number();
// Restarts terrain numbering at 0.
void s_terrain_reset_indices();

// Member access (null-safe getters answer defaults for a null terrain).
int s_terrain_get_number(const s_terrain* t);
bool s_terrain_is_colour_set(const s_terrain* t);
std::uint32_t s_terrain_get_colour(const s_terrain* t);
// Sets the colour, keeping ":terrain_palette" in sync (see the palette notes above).
void s_terrain_set_colour(s_terrain* t, int r, int g, int b);
s_object* s_terrain_get_terrain_texture(const s_terrain* t);
s_object* s_terrain_get_envmap_texture(const s_terrain* t);
s_object* s_terrain_get_cubemap_texture(const s_terrain* t);
s_object* s_terrain_get_track_head_texture(const s_terrain* t);
s_object* s_terrain_get_track_mark_texture(const s_terrain* t);
s_object* s_terrain_get_track_tail_texture(const s_terrain* t);
s_object* s_terrain_get_particle_texture(const s_terrain* t);
// The four transition masks (entries may be null).
std::array<s_object*, 4> s_terrain_get_transition_textures(const s_terrain* t);
s_object* s_terrain_get_sound_action(const s_terrain* t);
int s_terrain_get_envmap_alpha(const s_terrain* t);
float s_terrain_get_friction(const s_terrain* t);
float s_terrain_get_comp_depth(const s_terrain* t);

// The terrain palette: colour → terrain, each entry holding a reference.
class s_terrain_palette : public s_object {
public:
    void on_destroy() override;
    colour_palette table;
};

// Maps the colour to terrain (null deletes the mapping); returns the previous object.
s_terrain* s_terrain_palette_set_mapping(s_terrain_palette* p, int r, int g, int b, s_terrain* terrain);
// The exact mapping of the colour, or null.
s_terrain* s_terrain_palette_get_mapping(const s_terrain_palette* p, int r, int g, int b);
// The mapping whose packed colour is nearest in packed value (first in key order on ties); null when empty.
s_terrain* s_terrain_palette_get_nearest_mapping(const s_terrain_palette* p, int r, int g, int b);
// The closest mapping by |dR|+|dG|+|dB| that is strictly closer than black, or null.
s_terrain* s_terrain_palette_lookup(const s_terrain_palette* p, int r, int g, int b);
void s_terrain_palette_delete_mapping(s_terrain_palette* p, int r, int g, int b);
void s_terrain_palette_delete_all_mappings(s_terrain_palette* p);
bool s_terrain_palette_mapping_exists(const s_terrain_palette* p, int r, int g, int b);
int s_terrain_palette_get_num_mappings(const s_terrain_palette* p);
// The palette ":terrain_palette", or null when it does not exist.
s_terrain_palette* s_terrain_palette_get_fixed();

s_class* s_terrain_get_class();
s_class* s_terrain_palette_get_class();
void s_terrain_register_class();
void s_terrain_palette_register_class();
