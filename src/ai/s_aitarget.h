// AI targets: the points of a racing line that computer opponents follow.
//
// An s_aitarget is a scene-graph node recorded from a good run: its position
// is the node's position, its velocity lives in the node's transform (scaled
// by (1, 1, |v|) and turned so that local +z points along v, so the world
// matrix's third column is the velocity), and it carries the time since the
// start of the run and the jump and brake flags. A racer has reached the
// target once it has passed the plane through it perpendicular to its
// velocity: the target's collidable is a half-space (by default the shared
// ":ai_resources:ai_target_collidable"), tested directly with
// s_sgnode_collide, never through the octree. The model (by default the shared
// ":ai_resources:ai_target_model") only shows the target in the course editor.
//
// Targets of one racing line live in a container in path order; course
// scripts put one container per difficulty under ":ai_targets", whose
// transform stays the identity (velocities are read from world matrices).
// Each target references its model and collidable while it holds them.
#pragma once

#include "math/alglib.h"
#include "scene/s_sgnode.h"

#include <cstdint>

class s_collidable;
class s_model;

class s_aitarget : public s_sgnode {
public:
    void on_create() override;
    void on_destroy() override;
    unsigned provided_hooks() const override;
    void draw_drawable_hook(const vector& context) override;
    s_bounding_volume* create_local_drawable_bv() override;
    s_object* get_collidable_object() override;
    std::uint32_t get_drawable_uid() override;

    float time = 0;
    bool jump = false;
    bool brake = false;
    s_ref<s_model> model;
    s_ref<s_collidable> collidable;
};

point s_aitarget_get_position(s_aitarget* target);
void s_aitarget_set_position(s_aitarget* target, point p);
// The third column of the world matrix: the velocity set last.
vector s_aitarget_get_velocity(s_aitarget* target);
// Stores v in the transform; false with "speed is too small" for a (near) zero vector.
bool s_aitarget_set_velocity(s_aitarget* target, vector v);
float s_aitarget_get_time(const s_aitarget* target);
void s_aitarget_set_time(s_aitarget* target, float time);
bool s_aitarget_get_jump_flag(const s_aitarget* target);
void s_aitarget_set_jump_flag(s_aitarget* target, bool on);
bool s_aitarget_get_brake_flag(const s_aitarget* target);
void s_aitarget_set_brake_flag(s_aitarget* target, bool on);
// Replaces the collidable (null for none); the node's collidable volume follows.
void s_aitarget_set_collidable(s_aitarget* target, s_collidable* collidable);
// True when a racer at position has passed the target's plane.
bool s_aitarget_reached(s_aitarget* target, point position);

s_class* s_aitarget_get_class();
void s_aitarget_register_class();
