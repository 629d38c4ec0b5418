// The object palette ":palette": bitmap colours to 3D-object templates.
//
// Course scripts map the colours of their object bitmap to templates in
// ":objects" and call create_instances, which places one instance of the
// closest-matching template (L1 colour distance, black and anything nearer to
// black meaning "nothing") at the centre of every pixel: the picture's top row
// is the top of the course, its left column the largest x, like every course
// bitmap. Each mapping holds a counted reference on its template, so the course
// reset deletes all mappings before flushing ":objects". The palette shares
// its table and the six mapping methods with the terrain palette
// (course/colour_palette.h).
//
// Placement needs the course surface only: it works while course.tcl runs, as
// soon as the elevation bitmap is in (s_course_has_surface).
#pragma once

#include "course/colour_palette.h"
#include "objsys/s_object.h"

#include <string>

class s_class;
class s_object3d;

class s_object3d_palette : public s_object {
public:
    void on_destroy() override;
    colour_palette table;
};

// Maps the colour to obj (null deletes the mapping); returns the previous template.
s_object3d* s_object3d_palette_set_mapping(s_object3d_palette* p, int r, int g, int b, s_object3d* obj);
// The exact mapping of the colour, or null.
s_object3d* s_object3d_palette_get_mapping(const s_object3d_palette* p, int r, int g, int b);
// The closest mapping by |dR|+|dG|+|dB| that is strictly closer than black, or null.
s_object3d* s_object3d_palette_lookup(const s_object3d_palette* p, int r, int g, int b);
void s_object3d_palette_delete_mapping(s_object3d_palette* p, int r, int g, int b);
void s_object3d_palette_delete_all_mappings(s_object3d_palette* p);
bool s_object3d_palette_mapping_exists(const s_object3d_palette* p, int r, int g, int b);
int s_object3d_palette_get_num_mappings(const s_object3d_palette* p);
// Places instances from the object bitmap at path; false with the script error
// set ("no course is currently loaded", "failed to load image '%s'").
bool s_object3d_palette_create_instances(s_object3d_palette* p, const std::string& path);
// The palette ":palette", or null when it does not exist.
s_object3d_palette* s_object3d_palette_get_fixed();

s_class* s_object3d_palette_get_class();
void s_object3d_palette_register_class();
