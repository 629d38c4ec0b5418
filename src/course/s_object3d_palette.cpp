/*
 * Implements the object palette. The six mapping calls forward to the shared colour_palette table
 * and cast its stored objects back to s_object3d. create_instances first needs the fixed course to
 * have a surface and the image to load with a nonzero size. It then reads the course dimensions,
 * finds ":scene" and ":reset_points", and lets object_bitmap_positions report each pixel's colour
 * and world (x, z). Each colour that lookup resolves goes to place_one.
 */
#include "course/s_object3d_palette.h"

#include "course/course_bitmaps.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/image.h"
#include "scene/s_object3d.h"

#include <string>

namespace {

// Set once by s_object3d_palette_register_class; until then s_object3d_palette_get_class answers
// null.
s_class* g_class = nullptr;

// The container named by path, or null.
s_container* container_at(const char* path)
{
    s_object* obj = nullptr;
    // A failed lookup and a lookup that yields null both answer null, so callers only test the
    // return.
    if (!s_script_lookup_object(path, &obj) || !obj) return nullptr;
    return obj->as_container();
}

// The next "<base>-<n>" not yet a child of parent; the counter is shared by the whole placement.
std::string next_free_name(s_container* parent, const std::string& base, int& counter)
{
    std::string name;
    // The counter is incremented before each try, so numbering starts at 1 and never repeats
    // within one placement, across all bases. With counter 0 and "tree-1" taken, the loop rejects
    // "tree-1", returns "tree-2" and leaves the counter at 2.
    do {
        ++counter;
        name = base + "-" + std::to_string(counter);
    } while (s_container_lookup_child(parent, name));
    return name;
}

// State carried across every pixel of one create_instances call: the heightmap and its size, the
// two parent containers (either null when it does not exist) and the shared naming counter.
struct placement {
    s_heightmap* hm = nullptr;
    float width = 0, length = 0;
    s_container* scene = nullptr;
    s_container* reset_points = nullptr;
    int counter = 0;
};

void place_one(placement& pl, s_object3d* obj, float x, float z)
{
    // Templates flagged reset_point go under ":reset_points", all others under ":scene"; when that
    // container is missing the pixel places nothing and reports nothing.
    s_container* parent = obj->reset_point ? pl.reset_points : pl.scene;
    if (!parent) return;
    // The instance sits the template's height above the ground at the pixel centre: ground 3.5 and
    // obj->height 0.5 give y = 4.
    float y = s_heightmap_get_height(pl.hm, x, z) + obj->height;
    std::string name = next_free_name(parent, s_object_get_basename(obj), pl.counter);
    s_object3d_create_instance(obj, parent, name.c_str(), x, y, z);
}

} // namespace

void s_object3d_palette::on_destroy()
{
    // Clearing releases the reference each mapping holds on its template before the base destroy
    // runs.
    table.clear();
    s_object::on_destroy();
}

s_object3d* s_object3d_palette_set_mapping(s_object3d_palette* p, int r, int g, int b, s_object3d* obj)
{
    return static_cast<s_object3d*>(p->table.set(r, g, b, obj));
}

s_object3d* s_object3d_palette_get_mapping(const s_object3d_palette* p, int r, int g, int b)
{
    return static_cast<s_object3d*>(p->table.get(r, g, b));
}

s_object3d* s_object3d_palette_lookup(const s_object3d_palette* p, int r, int g, int b)
{
    return static_cast<s_object3d*>(p->table.lookup(r, g, b));
}

// Deleting is setting the colour to null, so the previous template's reference is dropped the same
// way.
void s_object3d_palette_delete_mapping(s_object3d_palette* p, int r, int g, int b) { p->table.set(r, g, b, nullptr); }
void s_object3d_palette_delete_all_mappings(s_object3d_palette* p) { p->table.clear(); }

bool s_object3d_palette_mapping_exists(const s_object3d_palette* p, int r, int g, int b)
{
    // Exact colour only; a colour that lookup would resolve to a nearby mapping still reports
    // false.
    return p->table.get(r, g, b) != nullptr;
}

int s_object3d_palette_get_num_mappings(const s_object3d_palette* p) { return p->table.size(); }

bool s_object3d_palette_create_instances(s_object3d_palette* p, const std::string& path)
{
    s_course* course = s_course_get_fixed();
    // Checked before the image is read, so a missing course fails with its own message.
    if (!s_course_has_surface(course)) {
        s_script_set_error_msg("no course is currently loaded");
        return false;
    }
    std::unique_ptr<image_t> img = image_load(path.c_str());
    // A zero-sized image counts as a load failure and gets the same message.
    if (!img || img->width == 0 || img->height == 0) {
        s_script_set_error_msg("failed to load image '%s'", path.c_str());
        return false;
    }
    placement pl;
    pl.hm = s_course_get_heightmap(course);
    s_heightmap_get_dimensions(pl.hm, &pl.width, &pl.length);
    pl.scene = container_at(":scene");
    pl.reset_points = container_at(":reset_points");
    // Called once per pixel with its colour and the world position of its centre; a colour that
    // lookup resolves to nothing places nothing.
    object_bitmap_positions(*img, pl.width, pl.length, [&](int r, int g, int b, float x, float z) {
        if (s_object3d* obj = s_object3d_palette_lookup(p, r, g, b)) place_one(pl, obj, x, z);
    });
    // True even when no pixel placed anything or both parent containers were missing.
    return true;
}

s_object3d_palette* s_object3d_palette_get_fixed()
{
    s_object* obj = nullptr;
    // An object named ":palette" of another class answers null through the dynamic_cast.
    if (!s_script_lookup_object(":palette", &obj)) return nullptr;
    return dynamic_cast<s_object3d_palette*>(obj);
}

s_class* s_object3d_palette_get_class() { return g_class; }

void s_object3d_palette_register_class()
{
    s_class_def<s_object3d_palette> def("s_object3d_palette", "Maintains a mapping from colours to s_object3d objects",
                                        s_object_get_class());
    colour_palette_define(def, "s_object3d", &s_object3d_get_class);
    def.method("create_instances",
               "creates instances at locations matching palette colours in the\nspecified bitmap",
               "true if successful, false if failed to load bitmap", {{s_type::filename, 1, "image"}},
               [](s_object3d_palette& p, s_cmd& cmd) {
                   // On failure create_instances has already set the script error, so the method
                   // returns false without a result.
                   if (!s_object3d_palette_create_instances(&p, s_cmd_get_filename(cmd, 0))) return false;
                   s_cmd_put_bool(cmd, true);
                   return true;
               });
    g_class = def.register_class();
}
