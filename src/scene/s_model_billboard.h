// Fixed-geometry models: the billboard (one textured quad) and the tree (two
// crossed quads), the cheap stand-ins for distant course objects; they need no
// model file.
//
// Both are built at creation into a display list holding their quads and
// material (white diffuse, black specular, shininess 1); when no list can be
// had they draw the quads directly. They draw in OpenGL state set 12 and put
// the previous set back afterwards; the caller binds the texture. Their
// bounding volume is the sphere of centre (0, 0.5, 0) and radius sqrt(1.25)
// around the quad from (-1, 0) to (1, 1).
#pragma once

#include "scene/s_model.h"

// Shared body: `quads` crossed unit quads (1 for a billboard, 2 for a tree).
class s_model_fixed_quads : public s_model {
public:
    void on_create() override;
    void on_destroy() override;
    void draw() override;
    model_bounds get_bounding_volume() override;
    void recreate_display_list() override;

    unsigned display_list = 0;

protected:
    virtual int quad_count() const = 0;
};

class s_model_billboard : public s_model_fixed_quads {
protected:
    int quad_count() const override { return 1; }
};

class s_model_tree : public s_model_fixed_quads {
protected:
    int quad_count() const override { return 2; }
};

// The bounding sphere both fixed models share.
sphere s_model_fixed_quads_bounding_sphere();

s_class* s_model_billboard_get_class();
void s_model_billboard_register_class();
s_class* s_model_tree_get_class();
void s_model_tree_register_class();
