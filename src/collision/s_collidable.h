// Collidables: the exact shapes scene nodes present to racers and the camera.
//
// A collidable belongs to a 3D-object template (scripts create them under
// ":collidables" and set a template's collidable_object); every instance of the
// template collides through it under its own world matrix. Given that matrix
// and a racer's sphere, a collidable reports at most one contact: a point, a
// penetration depth and a unit normal pointing out of the shape. Five kinds
// exist: a half-space (AI targets), a one-way boundary wall (course edges), a
// vertical herring cylinder, a sphere and a triangle mesh. Only meshes stop
// the camera; a mesh may stop it with a model of its own (camera_model: a
// tree's crown, which racers pass under but the camera must not look
// through). Each kind also makes a world-space bounding volume (the broad
// phase of the scene graph and the octree, enclosing the camera model too)
// and draws itself for debugging.
//
// Local axes are the world matrix's columns and include the node's scale, so
// directions are normalised before use; a shape whose push direction is
// undefined (a sphere centre exactly on a herring's axis, a degenerate
// matrix) pushes straight up rather than along a NaN. Sphere and herring
// sizes are not scaled by the node matrix.
#pragma once

#include "objsys/s_object.h"
#include "scene/s_sgnode.h"

class s_class;
class s_container;
class s_model_obj;

class s_collidable : public s_object {
public:
    // Debug drawing in the node's local frame (its world matrix is already applied).
    virtual void draw() {}
    // Collides the sphere (centre c, radius r) with the shape under world;
    // cache_slot is the node's vertex-cache slot (may be null).
    virtual bool collide(const matrix& world, point c, float r, s_object** cache_slot, sgnode_contact* out) = 0;
    // True for kinds that can stop the camera.
    virtual bool has_camera_test() const { return false; }
    // Lowers *distance (a parameter along seg.vec) to the nearest hit; true on a hit.
    virtual bool camera_collide(const matrix& world, const ray& seg, s_object** cache_slot, float* distance)
    {
        return false;
    }
    // A new world-space volume (owned by the caller) created under parent with that name (both may be null).
    virtual s_bounding_volume* create_bounding_volume(const matrix& world, s_container* parent,
                                                      const char* name) = 0;

    float friction_coeff = 0;
    bool collide_with_camera = true;
};

// Solid on the local +z side of the local x–y plane; its outward normal is local −z.
class s_collidable_halfplane : public s_collidable {
public:
    void on_create() override;
    void draw() override;
    bool collide(const matrix& world, point c, float r, s_object** cache_slot, sgnode_contact* out) override;
    s_bounding_volume* create_bounding_volume(const matrix& world, s_container* parent, const char* name) override;
};

// A one-way wall in the local y–z plane, `width` wide along local z, pushing along local +x.
class s_collidable_boundary : public s_collidable {
public:
    void draw() override;
    bool collide(const matrix& world, point c, float r, s_object** cache_slot, sgnode_contact* out) override;
    s_bounding_volume* create_bounding_volume(const matrix& world, s_container* parent, const char* name) override;

    float width = 1;
};

// A vertical pseudo-cylinder standing on the node's origin; its depth is a squared measure.
class s_collidable_herring : public s_collidable {
public:
    void draw() override;
    bool collide(const matrix& world, point c, float r, s_object** cache_slot, sgnode_contact* out) override;
    s_bounding_volume* create_bounding_volume(const matrix& world, s_container* parent, const char* name) override;

    float radius = 0.5f;
    float height = 1;
};

// A triangle mesh; contacts of all touched faces are reduced to one net contact.
class s_collidable_obj : public s_collidable {
public:
    void on_destroy() override;
    void draw() override;
    bool collide(const matrix& world, point c, float r, s_object** cache_slot, sgnode_contact* out) override;
    bool has_camera_test() const override { return true; }
    bool camera_collide(const matrix& world, const ray& seg, s_object** cache_slot, float* distance) override;
    s_bounding_volume* create_bounding_volume(const matrix& world, s_container* parent, const char* name) override;

    s_ref<s_model_obj> model;
    s_ref<s_model_obj> camera_model;  // what the camera cannot see through; null: model
    bool double_sided = false;
};

// A sphere of `radius` around the node's origin moved by `center` (world axes, unscaled).
class s_collidable_sphere : public s_collidable {
public:
    void draw() override;
    bool collide(const matrix& world, point c, float r, s_object** cache_slot, sgnode_contact* out) override;
    s_bounding_volume* create_bounding_volume(const matrix& world, s_container* parent, const char* name) override;

    float radius = 1;
    vector center{0, 0, 0};
};

// ---- dispatch (null or non-collidable objects: no contact, no volume) ----
bool s_collidable_collide(s_collidable* c, const matrix& world, point centre, float radius, s_object** cache_slot,
                          sgnode_contact* out);
// False at once when collide_with_camera is off or the kind has no camera test.
bool s_collidable_camera_collide(s_collidable* c, const matrix& world, const ray& seg, s_object** cache_slot,
                                 float* distance);
// Draws under the collidables' OpenGL state set, restoring the previous set.
void s_collidable_draw(s_collidable* c);
s_bounding_volume* s_collidable_create_bounding_volume(s_collidable* c, const matrix& world, s_container* parent,
                                                       const char* name);
float s_collidable_get_friction_coeff(const s_collidable* c);
void s_collidable_set_friction_coeff(s_collidable* c, float friction);
bool s_collidable_get_collide_with_camera(const s_collidable* c);
void s_collidable_set_collide_with_camera(s_collidable* c, bool on);
// True when the collidable can stop the camera now (flag on and a camera test).
bool s_collidable_blocks_camera(const s_collidable* c);

s_class* s_collidable_get_class();
s_class* s_collidable_halfplane_get_class();
s_class* s_collidable_boundary_get_class();
s_class* s_collidable_herring_get_class();
s_class* s_collidable_obj_get_class();
s_class* s_collidable_sphere_get_class();
void s_collidable_register_class();
void s_collidable_boundary_register_class();
void s_collidable_sphere_register_class();
void s_collidable_herring_register_class();
void s_collidable_obj_register_class();
void s_collidable_halfplane_register_class();
