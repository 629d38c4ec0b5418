/*
 * Keeps the ordered list of character names and a set of display-only racers built from it.
 * Setting new names drops the current display racers and marks them stale. Loading builds one
 * racer per name under the display-characters container, but only while they are stale. Clearing
 * unloads and deletes them and flushes the characters container. The display_players_current flag
 * links the three calls: it is true after any load, even a partial one, and false after every
 * clear.
 */
#include "physics/s_character_server.h"

#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "objsys/s_class.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "physics/s_player.h"

namespace {
// Set once by s_character_server_register_class and returned by s_character_server_get_class.
s_class* g_class = nullptr;
}

void s_character_server::on_destroy()
{
    // Names are emptied before the display racers are deleted, so the server already has no
    // characters while they go.
    names.clear();
    s_character_server_clear_display_players(this);
    s_object::on_destroy();
}

void s_character_server_set_names(s_character_server* server, const std::vector<std::string>& names)
{
    // The old display racers are deleted before the new names go in. They will be rebuilt by the
    // next s_character_server_load_display_players call.
    server->names.clear();
    s_character_server_clear_display_players(server);
    server->names = names;
    server->display_players_current = false;
}

const std::vector<std::string>& s_character_server_names(const s_character_server* server) { return server->names; }

int s_character_server_num_characters(const s_character_server* server) { return int(server->names.size()); }

void s_character_server_load_display_players(s_character_server* server,
                                             const std::function<void(const std::string&)>& progress)
{
    // Nothing is rebuilt while the racers are current, so repeated calls between name changes cost
    // nothing.
    if (server->display_players_current) return;
    s_character_server_clear_display_players(server);
    s_container* parent = g_game.display_characters;
    for (const std::string& name : server->names) {
        // Without a display-characters container no racer is built, yet the list is still marked
        // current below.
        if (!parent) break;
        std::string child = "display_" + name;
        // A name with a ':' or one already taken cannot name a display racer.
        if (!s_script_check_objnew_preconditions(parent, child.c_str())) {
            print_warning(10, "Cannot create display character %s: %s", child.c_str(), s_script_get_error_msg());
            continue;
        }
        // The new object is created with the player class. The static_cast relies on that, and a
        // null result is skipped without a warning.
        auto* p = static_cast<s_player*>(s_script_objnew(parent, child.c_str(), s_player_get_class()));
        if (!p) continue;
        p->is_display = true;
        // Progress text is the language string 1 followed by the name. It is reported before the
        // character is loaded, so a slow load already shows its name.
        if (progress) progress(std::string(get_language_string(1)) + " " + name);
        s_player_load_character(p, name);
        server->display_players.emplace_back(p);
    }
    // Set even when names were skipped or no container existed, so a failed build is not retried
    // until the names change.
    server->display_players_current = true;
}

void s_character_server_clear_display_players(s_character_server* server)
{
    // The references are moved to a local first, so display_players is already empty while each
    // object is unloaded and deleted.
    std::vector<s_ref<s_object>> players = std::move(server->display_players);
    server->display_players.clear();
    for (s_ref<s_object>& ref : players) {
        s_object* obj = ref.get();
        if (auto* p = dynamic_cast<s_player*>(obj)) s_player_unload_character(p);
        // The server's reference is released before s_script_objdel deletes the object.
        ref.reset();
        s_script_objdel(obj);
    }
    // Loaded characters may leave objects under the characters container; flushing it follows
    // every clear.
    if (g_game.characters) s_container_flush(g_game.characters);
    server->display_players_current = false;
}

std::vector<s_player*> s_character_server_display_players(const s_character_server* server)
{
    std::vector<s_player*> out;
    // Only s_player objects are ever added in the load step, which is what makes this static_cast
    // hold.
    for (const s_ref<s_object>& ref : server->display_players) out.push_back(static_cast<s_player*>(ref.get()));
    return out;
}

s_class* s_character_server_get_class() { return g_class; }

void s_character_server_register_class()
{
    using C = s_character_server;
    // The class exposes one scripted property, "characters", readable and writable as a string
    // list.
    g_class = s_class_def<C>("s_character_server", "CHARACTER SERVER", s_object_get_class())
                  .property<s_type::string_list>(
                      "characters", "A list of character names", s_access::rw, [](C& c) { return c.names; },
                      [](C& c, const std::vector<std::string>& v) {
                          // Writes go through s_character_server_set_names, so a script change
                          // also drops the display racers. The setter accepts every list,
                          // including an empty one.
                          s_character_server_set_names(&c, v);
                          return true;
                      })
                  .register_class();
}
