// The character server ":servers:character": the list of selectable
// characters and one display-only racer per character for the menus.
//
// Scripts set the "characters" property (a list of names, in the order the
// menus offer them); the loading screen picks opponents' characters from
// s_character_server_names. The display racers ":display_characters:display_<name>"
// are built lazily by s_character_server_load_display_players after the list
// changed; the server holds a reference on each and deletes them when the
// list changes again or the server goes.
#pragma once

#include "objsys/s_object.h"

#include <functional>
#include <string>
#include <vector>

class s_player;

class s_character_server : public s_object {
public:
    void on_destroy() override;

    std::vector<std::string> names;
    std::vector<s_ref<s_object>> display_players;  // s_player objects
    bool display_players_current = true;
};

// Replaces the names (dropping the display racers, which are rebuilt at the next load step).
void s_character_server_set_names(s_character_server* server, const std::vector<std::string>& names);
// The character names in order.
const std::vector<std::string>& s_character_server_names(const s_character_server* server);
int s_character_server_num_characters(const s_character_server* server);
// Builds one display racer per name unless they are current; progress (if set) gets each "Loading <name>" text.
void s_character_server_load_display_players(s_character_server* server,
                                             const std::function<void(const std::string&)>& progress = {});
// Unloads and deletes the display racers and flushes ":characters".
void s_character_server_clear_display_players(s_character_server* server);
// The display racers in name order.
std::vector<s_player*> s_character_server_display_players(const s_character_server* server);

s_class* s_character_server_get_class();
void s_character_server_register_class();
