// The course editor ":modes:editor" (class s_editor, game mode EDITOR).
//
// The loading screen hands a course over to it instead of the intro while the
// game state's from_editor flag is set (the command line's --edit and the
// developer key on race selection set it). The user flies a free camera over
// the course, shapes the terrain with a circular brush, repaints it, moves,
// turns and scales scene objects, lays boundary pieces, writes the course's
// elevation and terrain bitmaps back and races the result ("play"); the race
// comes back here and reloads the course from its files.
//
// The editor object lives for the whole run (a fixed object). Its settings
// and the name of the terrain paint persist from one editing period (init to
// term) to the next; picked vertices, the picked object, the editor player
// and the modified flags live within one period. It holds a reference on the
// picked object and on the terrain paint; term gives both back.
//
// Bitmaps are written only when the period changed them, un-mirrored, each to
// a temporary file in the course directory renamed over the original (see
// s_heightmap_write_heightmap), so the course files are never half-written.
// Script procedures of the data scripts it calls (ZVMainWin, ZVCourseEditor,
// ZVSaveHeights) get outside text only as list words, never pasted into code.
#pragma once

#include "editor/editor_brush.h"
#include "editor/editor_keys.h"
#include "objsys/s_object.h"
#include "physics/s_player.h"
#include "platform/s_mode.h"

#include <optional>
#include <string>
#include <vector>

class s_heightmap;
class s_sgnode;
class s_terrain;

class s_editor : public s_mode {
public:
    void set_mode() override { mode = 21; }
    void init() override;
    void loop(float time_step) override;
    void term() override;
    void key_cb(int key, bool special, bool release, int x, int y) override;
    void mouse_cb(int button, int state, int x, int y) override;
    void motion_cb(int x, int y) override;
    void passive_motion_cb(int x, int y) override;

    editor_settings settings;
    blur_weights blur = make_blur_weights(2);
    s_ref<s_terrain> terrain_paint;
    std::string saved_paint_name;
    bool elevation_modified = false;  // since the last write or load
    bool terrain_modified = false;
    bool stroke_modified = false;     // the quadtree's error is due once the stroke ends
    s_ref<s_sgnode> picked_object;
    player_view view;                 // the flying camera
    float azimuth = 180, elevation = 0;
    editor_input input;
    bool buttons[3] = {false, false, false};  // left, middle, right
    int pointer_x = 0, pointer_y = 0;         // window pixels, y from the bottom
    std::vector<grid_vertex> picked_vertices;
    std::optional<grid_vertex> boundary_point;
    s_player* editor_player = nullptr;        // held while it exists
    bool console_shown = false;
    bool reloading = false;  // the course is being loaded again
};

// Stores the blur radius (1..20) and rebuilds the weights; false with the script error outside that range.
bool s_editor_set_blur_filter_size(s_editor* editor, int size);
// Writes elev.png when the heights changed since the load or the last write; false when a write failed.
bool s_editor_write_elevation_data(s_editor* editor);
// Writes terrain.png when the terrain changed; false when a write failed.
bool s_editor_write_terrain_data(s_editor* editor);
// Loads the current race's course again from its files (the editor player and the picked object go).
void s_editor_reload_course(s_editor* editor);
// Writes what changed, saves the objects by script and races from the camera's place.
void s_editor_start_racing(s_editor* editor);
// Creates the editor player at the start point, unless one exists.
void s_editor_create_player(s_editor* editor);

// The flying camera's rotation for azimuth and elevation (degrees) applied to v.
vector editor_view_rotate(float azimuth, float elevation, vector v);

// The editor camera's eye and unit direction; false outside the editor.
bool s_editor_camera(point* eye, vector* direction);

s_class* s_editor_get_class();
void s_editor_register_class();
