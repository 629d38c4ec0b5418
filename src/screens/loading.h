// The loading screen (LOADING): "Loading, Please Wait..." while the course
// loads and the computer opponents are made.
//
// The load runs inside the mode's init and requests the next mode itself
// (INTRO, or EDITOR for the course editor), so the main loop leaves the
// loading mode in the same pass; frames during the load come from the course
// scripts' own redraw requests. The subtext under the title and the course of
// the last load live for the whole run.
//
// A course that cannot be loaded (a damaged file, an error in its script)
// ends nothing: the load requests RACE_SELECT instead, and the screen there
// takes the message (take_load_failure) to report it; the next course loads
// as if the damaged one had never been tried.
//
// Opponents are made by class name ("s_ai_player") through the object
// system, each loading a character of the character server's list
// (":servers:character"); without that class or without characters the race
// runs without opponents after one warning.
#pragma once

#include <string>
#include <vector>

// Installs the mode (init and loop, no term).
void loading_register();
// Replaces the subtext shown under the title.
void set_loading_text(const std::string& text);
const std::string& get_loading_text();
// The load: course, opponents, mirroring; requests INTRO (or EDITOR), or RACE_SELECT when the course fails.
void perform_load();
// Why the last load failed, once (it is cleared); empty when it did not fail.
std::string take_load_failure();

// The character server's names (":servers:character"), empty without the server or its list.
std::vector<std::string> character_server_names();

// The opponents' characters: count names taken in turn from start (wrapping),
// each skipping the human player's character unless spectating. Empty when
// names is empty.
std::vector<std::string> choose_opponent_characters(const std::vector<std::string>& names, const std::string& human,
                                                    int count, int start, bool spectator);

// Whether perform_load must load the course: every load except the editor
// returning to the course and conditions it loaded last.
bool course_load_needed(bool have_previous, const std::string& previous_course, int previous_conditions,
                        bool previous_for_editor, const std::string& course, int conditions, bool for_editor);

// Draws one loading frame and presents it.
void loading_draw(float dt);
