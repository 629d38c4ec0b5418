// The game-state record g_game: one global instance shared by every subsystem.
//
// It holds the current and previous game mode, the clocks, the frame's time
// step, the process's Tcl interpreter, the selection (event, cup, race), the
// players and the play flags, and the handles of the fixed objects built at
// start-up. The fixed objects are held here for the whole run and never deleted.
// Members are added by the modules that own them; each is zero or null until set.
// Strings the record owns are std::string, empty standing for "none"; nothing
// in it tears down SDL, GL or Tcl, so the process may end through exit() at any time.
#pragma once

#include "config/course_mgr.h"

#include <string>

#include <tcl.h>

class s_collidable_halfplane;
class s_collision_accum;
class s_container;
class s_character_server;
class s_course;
class s_model_obj;
class s_octree_node;
class s_sgnode;
class s_terrain_palette;
class s_object3d_palette;
class s_render_server;
class s_splash_screen;
class s_texture_cube_nml;
class s_event_queue;
class s_listener;
class s_player;
class s_editor;

struct game_data_t {
    int mode = -1;               // current game mode; -1 until the first switch
    int prev_mode = -1;          // the mode before the last switch
    float game_time = 0;         // the race clock
    float animation_time = 0;    // advanced by the animating modes' loops
    float time_step = 0;         // duration of the current frame
    Tcl_Interp* tcl_interp = nullptr;
    int difficulty = 1;          // 0..2
    std::string current_event;   // selected event; "__Practice_Event__" in practice; empty when none
    std::string current_cup;     // selected cup; "__Practice_Cup__" in practice
    race_data_t current_race;    // set by race selection; its conditions answer zib_get_race_conditions
    std::string player_name;     // the first player's name; empty when none
    std::string character_name;  // that player's character; empty when none
    int lives = 0;               // lives left in the current cup
    int num_finished = 0;        // racers that have finished the current race
    bool practicing = false;
    bool from_editor = false;    // the race was started from the course editor
    bool race_in_progress = false;
    bool recording = false;      // fixed frame time and a screenshot per frame
    bool spectator = false;      // the local player watches computer racers
    bool benchmark = false;
    int local_player_number = 0; // index of the local player among the racers
    bool race_aborted = false;
    int view_player_index = 0;   // the racer the camera follows
    // current_view (view record) and colliding_player (player) are added by their owners.
    // The fixed objects of the start-up hierarchy, in the hierarchy's order.
    s_character_server* character_server = nullptr;
    s_render_server* render_server = nullptr;
    s_editor* editor_mode = nullptr;
    s_splash_screen* splash_screen_mode = nullptr;
    s_sgnode* scene = nullptr;
    s_sgnode* trophy = nullptr;
    s_sgnode* reset_points = nullptr;
    s_sgnode* start_points = nullptr;
    s_octree_node* octree = nullptr;
    s_container* models = nullptr;
    s_container* objects = nullptr;
    s_container* terrains = nullptr;
    s_container* textures = nullptr;
    s_texture_cube_nml* nml_cube_map = nullptr;
    s_container* sounds = nullptr;
    s_container* music = nullptr;
    s_container* actions = nullptr;
    s_container* action_sounds = nullptr;
    s_container* music_actions = nullptr;
    s_container* action_animations = nullptr;
    s_container* anim = nullptr;
    s_container* collidables = nullptr;
    s_container* collision_responses = nullptr;
    s_container* events = nullptr;
    s_container* players = nullptr;
    s_container* characters = nullptr;
    s_container* display_characters = nullptr;
    s_container* ai_resources = nullptr;
    s_model_obj* ai_target_model = nullptr;
    s_collidable_halfplane* ai_target_collidable = nullptr;
    s_sgnode* ai_targets = nullptr;
    s_course* course = nullptr;
    s_object3d_palette* palette = nullptr;
    s_terrain_palette* terrain_palette = nullptr;
    s_collision_accum* collision_accum = nullptr;  // the racers' contacts of one force evaluation
    s_event_queue* event_queues[3] = {};  // real time, game time, animation time
    s_listener* listener = nullptr;       // the 3D-sound listener (unnamed)
    s_player* local_player = nullptr;     // the first human racer (held while a course is loaded)
    bool split_screen = false;   // two views on one screen
    bool head_to_head = false;
    s_player* second_player = nullptr;    // the second human racer of head-to-head play
    std::string player2_name;
    std::string player2_character_name;
};

extern game_data_t g_game;
