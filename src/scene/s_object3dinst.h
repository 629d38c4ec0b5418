// 3D-object instances: one placed copy of an s_object3d template.
//
// An s_object3dinst is a scene-graph node (scene/s_sgnode.h) holding a counted
// reference to its template; everything drawable, collidable and the
// transparency come from the template, so instances carry no geometry. An
// instance may have its own collision responses (they replace the template's
// while the list is not empty) and its own facing direction for billboards.
// It chooses each frame between the template's high- and low-resolution
// version by the distance rule of s_object3d_use_hires, and reports a
// drawable uid per (template, resolution) so the render list draws all
// copies of one version together.
#pragma once

#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"

#include <cstdint>
#include <vector>

class s_object3dinst : public s_sgnode {
public:
    void on_destroy() override;

    unsigned provided_hooks() const override;
    void draw_drawable_hook(const vector& context) override;
    void draw_shadow_volume_hook(const vector& light_dir, int flag, s_object** shadow_cache) override;
    float shadow_reach_hook(const vector& light_dir, float max_length) override;
    s_bounding_volume* create_local_drawable_bv() override;
    s_object* get_collidable_object() override;
    std::vector<s_object*> get_collision_response_list() override;
    bool is_transparent() override;
    std::uint32_t get_drawable_uid() override;

    bool use_normal = false;
    s_ref<s_object3d> object3d;
    bool in_octree = false;
    std::vector<s_ref<s_object>> collision_response_list;
    vector normal{0, 0, 1};
};

// The level-of-detail rule: true (high resolution) iff
// distance_sq <= corner_distance_sq * lowres_distance * 0.01 * low_detail_distance * 0.1.
bool s_object3d_use_hires(float distance_sq, float corner_distance_sq, float lowres_distance,
                          int low_detail_distance);
// Whether the instance is drawn in high resolution from the current eye (true without a view).
bool s_object3dinst_use_hires_version(s_object3dinst* inst);
// The drawable uid of a template version: serial * 2 + (low resolution ? 1 : 0) + 1.
std::uint32_t s_object3d_drawable_uid(const s_object3d* obj, bool hires);
// The billboard model matrix at world position p with node scale s facing
// along d (only its horizontal part counts; with none it faces +z).
void s_object3d_billboard_matrix(matrix& out, point p, vector s, vector d);

// Attaches the template (null detaches); files the node in the octree the
// first time it gets a template with a collidable, then tells the update listeners.
void s_object3dinst_set_object3d(s_object3dinst* inst, s_object3d* obj);
s_object3d* s_object3dinst_get_object3d(const s_object3dinst* inst);
// Keeps only the horizontal part, normalised; with none the normal becomes (0, 0, 1).
void s_object3dinst_set_normal(s_object3dinst* inst, vector n);
vector s_object3dinst_get_normal(const s_object3dinst* inst);

s_class* s_object3dinst_get_class();
void s_object3dinst_register_class();
