/*
 * Keeps every player's cup progress, player info and race results, plus a best-first high-score
 * list per race, in one shared set of tables, and moves them between those tables and the
 * fixed-size records of the saved-game files and the scores file. init_saved_games and
 * init_high_scores fill the tables from the config directory, the getters and setters check and
 * change them in memory only, and write_saved_games and write_high_scores encode them back. The
 * tables also track which player files were read or written, which could not be read and which
 * were damaged, so a damaged file is copied aside before it is first replaced and an unreadable
 * one is neither replaced nor deleted. init_saved_games keeps the high-score state, so the two
 * init calls may run in either order.
 */
#include "config/save.h"

#include "config/game_config.h"
#include "config/save_record.h"
#include "config/user_file.h"
#include "core/debug.h"
#include "core/file_util.h"
#include "core/string_util.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A player's file is named player + this suffix; init_saved_games only loads names ending with it.
const char* const k_save_suffix = ".sav";
// The high-score file in the config directory, with no suffix.
const char* const k_scores_file = "scores";
// Far above what any player collects (a record per race); a bigger file is foreign or damaged.
constexpr std::size_t k_max_file_size = 4u << 20;
// write_player_file refuses any path of 508 bytes or more, since 508 + 4 for ".tmp" reaches this
// limit.
constexpr std::size_t k_max_path = 512;
// Length of each race's high-score list; insert_high_score trims every list to it.
constexpr std::size_t k_top = 10;

// One difficulty slot of an event: completed marks a filled slot, and cup matters only when it is
// set.
struct cup_progress {
    bool completed = false;
    std::string cup;
};
using event_progress = std::array<cup_progress, k_num_difficulty_levels>;

// Saved as a player_info record only for players with a progress entry.
struct player_info {
    std::string character;
    int difficulty = 0;
};

// time is kept as a double; the race-result setter takes a float and the getter narrows back to
// float.
struct race_result {
    double time = 0;
    int herring = 0;
    int score = 0;
};

// A player exists while it has a key in progress or results (is_player); info alone does not make
// one.
struct save_tables {
    std::map<std::string, std::map<std::string, event_progress>> progress;
    std::map<std::string, player_info> info;
    std::map<std::string, std::map<std::string, race_result>> results;
    std::map<std::string, std::vector<high_score_record>> high_scores;  // at most k_top each, best first
    // Players whose file this run read or wrote: deleted from disk once the player is gone.
    std::set<std::string> on_disk;
    // Players whose file could not be read, or was damaged and could not be copied aside:
    // their file is neither replaced nor deleted in this run.
    std::set<std::string> untouchable;
    // Players whose file was damaged: it is copied aside before it is first replaced.
    std::set<std::string> damaged;
    std::set<std::string> warned;  // paths already reported as left alone
    // The scores file's counterparts of the untouchable and damaged sets.
    bool scores_untouchable = false;
    bool scores_damaged = false;
};

save_tables& tables()
{
    // A function-local static, built on first use, so every function here shares the one instance.
    static save_tables t;
    return t;
}

// Outside text for messages: control bytes shown as \xNN so they cannot drive the terminal.
std::string printable(std::string_view text)
{
    std::string out;
    // Only bytes below 0x20 and 0x7f are escaped, e.g. a newline becomes the four characters \x0A;
    // bytes 0x80 and above pass through, so Latin-1 text stays as it is.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) out += zv_asprintf("\\x%02X", c);
        else out += static_cast<char>(c);
    }
    return out;
}

// Every setter that takes a player name calls this first, so no name that player_name_problem
// rejects gets into the tables through them.
bool check_player(const std::string& player)
{
    if (const char* problem = player_name_problem(player)) {
        print_warning(10, "Invalid player name `%s': %s", printable(player).c_str(), problem);
        return false;
    }
    return true;
}

// A text for a 40-byte field: it must fit, and keys must not be empty.
bool check_field(const char* what, const std::string& text, bool required)
{
    // required is true for keys such as event, cup and race names; a character name may be empty,
    // and so may the event and cup of a high score.
    if (required && text.empty()) {
        print_warning(10, "Cannot save an empty %s", what);
        return false;
    }
    // size() counts bytes; a NUL byte inside the text is refused with the same warning as
    // over-long text.
    if (text.size() > k_max_field_text || text.find('\0') != std::string::npos) {
        print_warning(10, "Cannot save %s `%s': at most %zu characters fit", what, printable(text).c_str(),
                      k_max_field_text);
        return false;
    }
    return true;
}

bool check_difficulty(int difficulty)
{
    if (difficulty >= 0 && difficulty < k_num_difficulty_levels) return true;
    print_warning(10, "Cannot save difficulty level %d", difficulty);
    return false;
}

bool check_result(double time, int herring)
{
    // isfinite turns away NaN and infinities; score is not checked, so negative scores are
    // accepted.
    if (std::isfinite(time) && time >= 0 && herring >= 0) return true;
    print_warning(10, "Cannot save a result with time %g and herring %d", time, herring);
    return false;
}

void store_cup(const std::string& player, const std::string& event, int difficulty, const std::string& cup)
{
    // operator[] creates the player and event entries as needed, so storing a cup also makes the
    // player exist, and it overwrites any earlier cup at that level.
    cup_progress& slot = tables().progress[player][event][difficulty];
    slot.completed = true;
    slot.cup = cup;
}

// Puts a record into its race's top ten. New results go before older equal
// scores; records read from the file go after them, which keeps the file's order.
bool insert_high_score(const high_score_record& record, bool after_equal)
{
    auto& table = tables().high_scores;
    auto found = table.find(record.race);
    std::size_t pos = 0;
    if (found != table.end()) {
        const auto& slots = found->second;
        // With scores 90, 80, 80, 70 and a new 80: when after_equal is false the loop stops at pos
        // 1, ahead of both 80s; when it is true it stops at pos 3, just before the 70.
        while (pos < slots.size() && (after_equal ? slots[pos].score >= record.score : slots[pos].score > record.score))
            ++pos;
    }
    // When ten records already score at least as well, nothing changes and false is returned.
    if (pos >= k_top) return false;
    auto& slots = table[record.race];
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(pos), record);
    // A full list drops its lowest record so it never holds more than k_top.
    if (slots.size() > k_top) slots.pop_back();
    return true;
}


// Before a damaged file is first replaced, its old content is kept beside it.
bool keep_before_replacing(const std::string& path)
{
    struct stat st;
    // When the file no longer exists there is nothing to keep, and replacing may go ahead.
    if (stat(path.c_str(), &st) != 0) return true;
    std::string copy = keep_damaged_copy(path);
    // An empty name from keep_damaged_copy is taken as failure, and the caller then leaves the
    // file alone.
    if (copy.empty()) return false;
    print_warning(10, "The damaged file `%s' was kept as `%s'", path.c_str(), copy.c_str());
    return true;
}

void warn_left_alone(const std::string& path)
{
    // The warned set makes each path warn only once until the tables are reset.
    if (!tables().warned.insert(path).second) return;
    print_warning(1, "`%s' could not be read at start-up and is left as it is", path.c_str());
}

// The checks run in order: an untouchable file is skipped, an over-long path is refused, and a
// damaged file is copied aside before the new content replaces it.
bool write_player_file(const std::string& dir, const std::string& player)
{
    save_tables& t = tables();
    std::string path = dir + "/" + player + k_save_suffix;
    if (t.untouchable.count(player)) {
        warn_left_alone(path);
        return false;
    }
    if (path.size() + 4 >= k_max_path) {  // room for the temporary's ".tmp"
        print_warning(1, "Couldn't get save game file for player `%s'", player.c_str());
        return false;
    }
    if (t.damaged.count(player)) {
        if (!keep_before_replacing(path)) {
            // When the copy fails the player becomes untouchable, so later writes in this run skip
            // the file without trying the copy again.
            t.untouchable.insert(player);
            warn_left_alone(path);
            return false;
        }
        // Clearing the mark makes the copy happen only before the first replacement.
        t.damaged.erase(player);
    }
    file_write_failure failure;
    if (!replace_file(path, saved_game_bytes(player), &failure)) {
        warn_write_failure(failure);
        return false;
    }
    // Recording the file lets write_saved_games delete it once the player is gone.
    t.on_disk.insert(player);
    return true;
}

bool is_player(const std::string& name) { return tables().progress.count(name) || tables().results.count(name); }

}  // namespace

// The checks run in order and the first failing one is reported; nullptr means the name is
// accepted. The name becomes a file name (dir/player.sav), hence the refusal of slashes, colons
// and leading dots or dashes.
const char* player_name_problem(std::string_view name)
{
    if (name.empty()) return "the name is empty";
    if (name.size() > k_max_player_name) return "the name is longer than 39 characters";
    if (name == "null") return "the name is reserved";
    if (name.front() == '.') return "the name starts with a dot";
    if (name.front() == '-') return "the name starts with a dash";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "the name contains a control character";
        if (c == ' ') return "the name contains a space";
        if (c == '/' || c == '\\') return "the name contains a slash";
        if (c == ':') return "the name contains a colon";
        // strchr would also match the string's terminating NUL for c == 0, but control bytes have
        // already returned above.
        if (std::strchr("{}[]$\";", c)) return "the name contains a character special to scripts";
    }
    return nullptr;
}

// Unlike init_saved_games, this also empties the high scores and resets the scores-file flags.
void clear_saved_games() { tables() = save_tables{}; }

// Returns true only when every byte was used; init_saved_games treats false as a damaged file. A
// wrong header adds nothing, while otherwise the player entry is created before any record is
// read, so a file holding only the header still yields a player.
bool load_saved_game(const std::string& player, std::string_view bytes, const std::string& path)
{
    if (!check_player(player)) return false;
    bool whole = true;
    if (bytes.size() > k_max_file_size) {
        print_warning(10, "`%s' is larger than %zu bytes; the rest is ignored", path.c_str(), k_max_file_size);
        bytes = bytes.substr(0, k_max_file_size);
        whole = false;
    }
    // A file shorter than the header also fails here.
    if (bytes.substr(0, k_save_magic.size()) != k_save_magic) {
        print_warning(10, "`%s' is not a valid saved game file", path.c_str());
        return false;
    }
    save_tables& t = tables();
    t.progress[player];
    std::size_t index = 0;
    // index counts every record, skipped ones included, so the messages give each record's
    // position in the file.
    for (std::size_t at = k_save_magic.size(); at < bytes.size(); at += k_save_record_size, ++index) {
        // A partial record at the end stops reading; records before it stay loaded.
        if (bytes.size() - at < k_save_record_size) {
            print_warning(10, "Truncated record in save file `%s' (%zu of %zu bytes at byte %zu); it is ignored",
                          path.c_str(), bytes.size() - at, k_save_record_size, at);
            return false;
        }
        save_record r;
        std::string problem;
        if (decode_save_record(reinterpret_cast<const unsigned char*>(bytes.data() + at), &r, &problem) !=
            decode_status::ok) {
            print_warning(10, "%s in save file `%s' (record %zu at byte %zu); the record is ignored",
                          printable(problem).c_str(), path.c_str(), index, at);
            whole = false;
            continue;
        }
        switch (r.kind) {
            case save_kind::completed_cup:
                store_cup(player, r.event, r.difficulty, r.cup);
                print_debug(DEBUG_SAVE, "Read completed from `%s': name: %s, event: %s, difficulty: %d, cup: %s",
                            path.c_str(), player.c_str(), r.event.c_str(), r.difficulty, r.cup.c_str());
                break;
            case save_kind::race_result:
                // A later record for the same race overwrites an earlier one.
                t.results[player][r.race] = race_result{r.time, r.herring, r.score};
                print_debug(
                    DEBUG_SAVE,
                    "Read results from `%s': name: %s, race: %s, difficulty: %d, time: %g, herring: %d, score: %d",
                    path.c_str(), player.c_str(), r.race.c_str(), 0, r.time, r.herring, r.score);
                break;
            case save_kind::player_info:
                t.info[player] = player_info{r.character, r.difficulty};
                break;
        }
    }
    return whole;
}

// Resets all player state but keeps the high-score list and its flags across the reset. A missing
// config directory or an unlistable one leaves the tables empty.
void init_saved_games()
{
    save_tables& t = tables();
    auto high_scores = std::move(t.high_scores);
    bool scores_untouchable = t.scores_untouchable, scores_damaged = t.scores_damaged;
    t = save_tables{};
    t.high_scores = std::move(high_scores);
    t.scores_untouchable = scores_untouchable;
    t.scores_damaged = scores_damaged;
    std::string dir;
    if (!get_config_dir_name(dir)) return;
    auto names = get_dir_file_list(dir.c_str());
    if (!names) return;
    // The set gives a fixed, name-ordered loading order and drops duplicate names.
    std::set<std::string> sorted(names->begin(), names->end());
    const std::size_t suffix = std::strlen(k_save_suffix);
    for (const std::string& name : sorted) {
        // A file named just ".sav" gives an empty player name, which player_name_problem rejects.
        if (name.size() < suffix || name.compare(name.size() - suffix, suffix, k_save_suffix) != 0) continue;
        std::string player = name.substr(0, name.size() - suffix);
        std::string path = dir + "/" + name;
        if (const char* problem = player_name_problem(player)) {
            print_warning(10, "Ignoring saved game file `%s': %s", printable(path).c_str(), problem);
            continue;
        }
        std::string bytes;
        int err = 0;
        file_read_status status = read_file_bytes(path, k_max_file_size, bytes, &err);
        // A file that vanished after the listing is skipped without any mark.
        if (status == file_read_status::missing) continue;
        if (status == file_read_status::failed) {
            print_warning(10, "Couldn't read file `%s': %s", path.c_str(), std::strerror(err));
            // Marked untouchable, the file is neither replaced nor deleted later in this run.
            t.untouchable.insert(player);
            continue;
        }
        if (!load_saved_game(player, bytes, path)) t.damaged.insert(player);
        // A file with a bad header creates no player, so it never enters on_disk and
        // write_saved_games never deletes it; its damaged mark only matters if that player is
        // added later.
        if (t.progress.count(player)) t.on_disk.insert(player);
    }
}

// Writes each player found in progress or results once (the set merges both), then removes the
// files of players deleted since. A failure for one player does not stop the others.
void write_saved_games()
{
    std::string dir;
    if (!make_config_dir(dir)) return;
    save_tables& t = tables();
    std::set<std::string> players;
    for (const auto& entry : t.progress) players.insert(entry.first);
    for (const auto& entry : t.results) players.insert(entry.first);
    for (const std::string& player : players) write_player_file(dir, player);

    // Only files this run knows to be its own go: a file that could not be
    // read, or belongs to no player it ever had, stays on disk.
    for (auto it = t.on_disk.begin(); it != t.on_disk.end();) {
        // A file stays while its player still exists or while it could not be read.
        if (is_player(*it) || t.untouchable.count(*it)) {
            ++it;
            continue;
        }
        std::string path = dir + "/" + *it + k_save_suffix;
        // A damaged file is copied aside before deletion; when the copy fails it stays in on_disk,
        // so the next call tries again.
        if (t.damaged.count(*it) && !keep_before_replacing(path)) {
            ++it;
            continue;
        }
        // A file already gone counts as removed.
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            print_warning(1, "Couldn't remove `%s': %s", path.c_str(), std::strerror(errno));
            ++it;
            continue;
        }
        it = t.on_disk.erase(it);
    }
}

// The scores file has no header, only records. Unused records are skipped without marking damage,
// and records with an invalid player name count as bad. Records that do not make their race's top
// ten are dropped without marking the file damaged.
bool load_high_scores(std::string_view bytes, const std::string& path)
{
    bool whole = true;
    if (bytes.size() > k_max_file_size) {
        print_warning(10, "`%s' is larger than %zu bytes; the rest is ignored", path.c_str(), k_max_file_size);
        bytes = bytes.substr(0, k_max_file_size);
        whole = false;
    }
    std::size_t index = 0;
    for (std::size_t at = 0; at < bytes.size(); at += k_high_score_record_size, ++index) {
        if (bytes.size() - at < k_high_score_record_size) {
            print_warning(10, "Truncated record in high-score file `%s' (%zu of %zu bytes at byte %zu); it is ignored",
                          path.c_str(), bytes.size() - at, k_high_score_record_size, at);
            return false;
        }
        high_score_record r;
        std::string problem;
        decode_status status =
            decode_high_score_record(reinterpret_cast<const unsigned char*>(bytes.data() + at), &r, &problem);
        if (status == decode_status::unused) continue;
        if (status == decode_status::ok) {
            if (const char* name_problem = player_name_problem(r.player)) {
                status = decode_status::bad;
                problem = std::string("Invalid player name `") + r.player + "': " + name_problem;
            }
        }
        if (status == decode_status::bad) {
            print_warning(10, "%s in high-score file `%s' (record %zu at byte %zu); the record is ignored",
                          printable(problem).c_str(), path.c_str(), index, at);
            whole = false;
            continue;
        }
        // after_equal true keeps the file's order among equal scores.
        insert_high_score(r, true);
    }
    return whole;
}

// Resets only the high-score state. A missing file gives an empty list, and an unreadable one is
// left untouched for the whole run.
void init_high_scores()
{
    save_tables& t = tables();
    t.high_scores.clear();
    t.scores_untouchable = t.scores_damaged = false;
    std::string dir;
    if (!get_config_dir_name(dir)) return;
    std::string path = dir + "/" + k_scores_file;
    std::string bytes;
    int err = 0;
    switch (read_file_bytes(path, k_max_file_size, bytes, &err)) {
        case file_read_status::missing:
            return;
        case file_read_status::failed:
            print_warning(10, "Couldn't read file `%s': %s", path.c_str(), std::strerror(err));
            t.scores_untouchable = true;
            return;
        case file_read_status::ok:
            t.scores_damaged = !load_high_scores(bytes, path);
            return;
    }
}

void write_high_scores()
{
    std::string dir;
    if (!make_config_dir(dir)) return;
    save_tables& t = tables();
    std::string path = dir + "/" + k_scores_file;
    // The copy is attempted once; if it fails the file becomes untouchable and is not written.
    if (t.scores_damaged) {
        if (!keep_before_replacing(path)) t.scores_untouchable = true;
        t.scores_damaged = false;
    }
    if (t.scores_untouchable) {
        warn_left_alone(path);
        return;
    }
    file_write_failure failure;
    // The file is written even when the list is empty.
    if (!replace_file(path, high_score_bytes(), &failure)) warn_write_failure(failure);
}

// Layout: the header, then the info record, then completed cups by event name and level, then race
// results by race name. An unknown player gives "", not even the header.
std::string saved_game_bytes(const std::string& player)
{
    const save_tables& t = tables();
    auto progress = t.progress.find(player);
    auto results = t.results.find(player);
    if (progress == t.progress.end() && results == t.results.end()) return "";
    std::string bytes(k_save_magic);
    auto append = [&bytes](const save_record& r) {
        auto b = encode_save_record(r);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    };
    // Player info goes with the progress: a player known only by results has none on disk.
    if (progress != t.progress.end()) {
        if (auto info = t.info.find(player); info != t.info.end()) {
            save_record r;
            r.kind = save_kind::player_info;
            r.character = info->second.character;
            r.difficulty = info->second.difficulty;
            append(r);
        }
        for (const auto& [event, levels] : progress->second) {
            for (int level = 0; level < k_num_difficulty_levels; ++level) {
                if (!levels[level].completed) continue;
                save_record r;
                r.kind = save_kind::completed_cup;
                r.event = event;
                r.cup = levels[level].cup;
                r.difficulty = level;
                append(r);
            }
        }
    }
    if (results != t.results.end()) {
        for (const auto& [race, result] : results->second) {
            save_record r;
            r.kind = save_kind::race_result;
            r.race = race;
            r.time = result.time;
            r.herring = result.herring;
            r.score = result.score;
            append(r);
        }
    }
    return bytes;
}

// Races come out in name order, each list best first, which is the order load_high_scores rebuilds
// with after_equal set.
std::string high_score_bytes()
{
    std::string bytes;
    for (const auto& [race, slots] : tables().high_scores) {
        for (const high_score_record& r : slots) {
            auto b = encode_high_score_record(r);
            bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
        }
    }
    return bytes;
}

// Lists only players with a progress entry, in name order; a player known only by results is left
// out.
std::vector<std::string> get_player_name_list()
{
    std::vector<std::string> names;
    for (const auto& entry : tables().progress) names.push_back(entry.first);
    return names;
}

bool add_player_name(const std::string& name)
{
    if (!check_player(name)) return false;
    // Returns false for an existing name too, leaving its data as it is.
    return tables().progress.try_emplace(name).second;
}

bool delete_player_name(const std::string& name)
{
    save_tables& t = tables();
    bool existed = t.progress.erase(name) > 0;
    // The results erase runs before the || is tested, so both entries are removed whichever
    // existed; the file itself goes at the next write_saved_games.
    return t.results.erase(name) > 0 || existed;
}

bool set_player_info(const std::string& player, const std::string& character, int difficulty)
{
    if (!check_player(player) || !check_field("character name", character, false) || !check_difficulty(difficulty))
        return false;
    // Info may be set for a name with no progress, but it reaches a file only once the player has
    // progress.
    tables().info[player] = player_info{character, difficulty};
    return true;
}

bool get_player_info(const std::string& player, std::string* character, int* difficulty)
{
    auto found = tables().info.find(player);
    // On false the output arguments are left unchanged; the same holds for the other getters.
    if (found == tables().info.end()) return false;
    *character = found->second.character;
    *difficulty = found->second.difficulty;
    return true;
}

bool set_last_completed_cup(const std::string& player, const std::string& event, int difficulty, const std::string& cup)
{
    if (!check_player(player) || !check_field("event name", event, true) || !check_field("cup name", cup, true) ||
        !check_difficulty(difficulty))
        return false;
    store_cup(player, event, difficulty, cup);
    return true;
}

bool get_last_completed_cup(const std::string& player, const std::string& event, int difficulty, std::string* cup)
{
    if (difficulty < 0 || difficulty >= k_num_difficulty_levels) return false;
    auto found = tables().progress.find(player);
    if (found == tables().progress.end()) return false;
    auto levels = found->second.find(event);
    if (levels == found->second.end() || !levels->second[difficulty].completed) return false;
    *cup = levels->second[difficulty].cup;
    return true;
}

bool set_saved_race_results(const std::string& player, const std::string& race, float time, int herring, int score)
{
    if (!check_player(player) || !check_field("race name", race, true) || !check_result(time, herring)) return false;
    // Replaces any earlier result for the race without comparing them.
    tables().results[player][race] = race_result{time, herring, score};
    return true;
}

bool get_saved_race_results(const std::string& player, const std::string& race, float* time, int* herring, int* score)
{
    auto found = tables().results.find(player);
    if (found == tables().results.end()) return false;
    auto result = found->second.find(race);
    if (result == found->second.end()) return false;
    *time = static_cast<float>(result->second.time);
    *herring = result->second.herring;
    *score = result->second.score;
    return true;
}

// Builds a copy; an unknown player gives an empty record, and info is not included.
player_progress get_player_progress(const std::string& player)
{
    player_progress progress;
    const save_tables& t = tables();
    if (auto found = t.progress.find(player); found != t.progress.end()) {
        for (const auto& [event, levels] : found->second)
            for (int level = 0; level < k_num_difficulty_levels; ++level)
                if (levels[level].completed) progress.set_last_completed_cup(event, level, levels[level].cup);
    }
    if (auto found = t.results.find(player); found != t.results.end()) {
        for (const auto& [race, r] : found->second)
            progress.race_results[race] = race_result_t{static_cast<float>(r.time), r.herring, r.score};
    }
    return progress;
}

bool set_player_progress(const std::string& player, const player_progress& progress)
{
    if (!check_player(player)) return false;
    // Everything is checked into local maps before the tables change, so one bad field leaves the
    // player's stored data unchanged.
    std::map<std::string, event_progress> events;
    for (const auto& [event, levels] : progress.last_completed_cups) {
        for (int level = 0; level < k_num_difficulty_levels; ++level) {
            if (!levels[level]) continue;
            if (!check_field("event name", event, true) || !check_field("cup name", *levels[level], true)) return false;
            events[event][level] = cup_progress{true, *levels[level]};
        }
    }
    std::map<std::string, race_result> results;
    for (const auto& [race, r] : progress.race_results) {
        if (!check_field("race name", race, true) || !check_result(r.time, r.herring)) return false;
        results[race] = race_result{r.time, r.herring, r.score};
    }
    save_tables& t = tables();
    // Progress is replaced as a whole and the player entry is created even when empty; empty
    // results remove the player's results entry.
    t.progress[player] = std::move(events);
    if (results.empty()) t.results.erase(player);
    else t.results[player] = std::move(results);
    return true;
}

bool set_high_score(const std::string& player, const std::string& event, const std::string& cup,
                    const std::string& race, int herring, double time, int difficulty, int score)
{
    if (!check_player(player) || !check_field("event name", event, false) || !check_field("cup name", cup, false) ||
        !check_field("race name", race, true) || !check_difficulty(difficulty) || !check_result(time, herring))
        return false;
    high_score_record r;
    r.player = player;
    r.event = event;
    r.cup = cup;
    r.race = race;
    r.herring = herring;
    r.time = time;
    r.difficulty = difficulty;
    r.score = score;
    // New records rank ahead of older equal scores; false means the record did not reach the top
    // ten.
    return insert_high_score(r, false);
}

// Returns the race's records best first, or an empty list for a race with none.
std::vector<high_score_entry> get_high_scores(const std::string& race)
{
    std::vector<high_score_entry> entries;
    auto found = tables().high_scores.find(race);
    if (found == tables().high_scores.end()) return entries;
    for (const high_score_record& r : found->second)
        entries.push_back(high_score_entry{r.player, r.race, r.score, r.herring, r.time, r.difficulty});
    return entries;
}
