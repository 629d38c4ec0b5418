// Collision responses: what happens when a racer's sphere touches a node's
// collidable (push the racer back, collect a herring, run a script, play a
// sound, push two racers apart).
//
// Responses live in ":collision_responses" and are listed on 3D-object
// templates and instances; s_sgnode_collide performs a node's responses in
// list order with the contact, the collidable's friction, the colliding racer
// and the duration of the force evaluation (0 for intermediate integrator
// stages). A response may ask for the node's deletion; the node is deleted
// after all its responses ran.
//
// Racers and sound actions are built above this layer: the racer fields a
// response reads or changes and the 3D sound are reached through the
// collision hooks (collision/hooks.h). A racer is an opaque s_player pointer
// here; without hooks, responses that need one do nothing for it.
#pragma once

#include "objsys/s_object.h"
#include "scene/s_sgnode.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

class s_class;
class s_player;

class s_collision_response : public s_object {
public:
    virtual void perform(s_sgnode* node, const sgnode_contact& contact, float friction, float dt, s_player* player,
                         bool* delete_node) = 0;
};

// Adds the contact to the racers' accumulator (g_game.collision_accum).
class s_collision_response_physics : public s_collision_response {
public:
    void perform(s_sgnode* node, const sgnode_contact& contact, float friction, float dt, s_player* player,
                 bool* delete_node) override;
};

// Awards herring_value herring and removes the node.
class s_collision_response_herring : public s_collision_response {
public:
    void perform(s_sgnode* node, const sgnode_contact& contact, float friction, float dt, s_player* player,
                 bool* delete_node) override;

    int herring_value = 1;
};

// Runs `script` at global level with the node and the racer as two more words.
class s_collision_response_script : public s_collision_response {
public:
    void perform(s_sgnode* node, const sgnode_contact& contact, float friction, float dt, s_player* player,
                 bool* delete_node) override;

    std::string script;
};

// Plays a 3D sound at the contact, at most once per `delay` seconds of game
// time for each pair of node and racer, when the racer approaches at
// `min_speed` or faster.
class s_collision_response_sound3d : public s_collision_response {
public:
    void on_destroy() override;
    void perform(s_sgnode* node, const sgnode_contact& contact, float friction, float dt, s_player* player,
                 bool* delete_node) override;

    s_ref<s_object> action;
    float delay = 0;
    float min_speed = 0;
    // Game time of the last sound per (node, racer); a node's entries go with the node.
    std::map<std::pair<s_sgnode*, s_player*>, float> last_played;
};

// Newton's third law between the colliding racer and `player`, the racer the node belongs to.
class s_collision_response_player_rebound : public s_collision_response {
public:
    void on_destroy() override;
    void perform(s_sgnode* node, const sgnode_contact& contact, float friction, float dt, s_player* player,
                 bool* delete_node) override;

    s_ref<s_object> player;
};

// Performs the response (nothing for an object that is none).
void s_collision_response_perform(s_object* response, s_sgnode* node, const sgnode_contact& contact, float friction,
                                  float dt, s_player* player, bool* delete_node);

// The duration of the force evaluation whose collisions are being tested (0 outside one).
float s_collision_get_current_dt();
// Sets the current duration for the lifetime of the scope, then restores the previous one.
class collision_dt_scope {
public:
    explicit collision_dt_scope(float dt);
    ~collision_dt_scope();
    collision_dt_scope(const collision_dt_scope&) = delete;
    collision_dt_scope& operator=(const collision_dt_scope&) = delete;

private:
    float previous_;
};

s_class* s_collision_response_get_class();
s_class* s_collision_response_physics_get_class();
s_class* s_collision_response_herring_get_class();
s_class* s_collision_response_script_get_class();
s_class* s_collision_response_sound3d_get_class();
s_class* s_collision_response_player_rebound_get_class();
void s_collision_response_register_class();
void s_collision_response_herring_register_class();
void s_collision_response_physics_register_class();
void s_collision_response_script_register_class();
void s_collision_response_player_rebound_register_class();
void s_collision_response_sound3d_register_class();
