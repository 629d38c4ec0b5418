// Saved games and high scores: the exact bytes of every record kind, round
// trips through the files, damaged and foreign files, refused player names
// and the high-score order.
#include "config/save_record.h"
#include "save_fixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace save_test;
namespace fs = std::filesystem;

// Writes one record of each kind (player info, completed cup, race result, high score) and checks
// the serialized bytes against the expected files. It then clears the saved games and loads those
// expected bytes back, so every field checked afterwards must come from parsing. One high-score
// record is 508 bytes.
TEST_F(SaveTest, EveryRecordKindHasItsExactBytes)
{
    ASSERT_TRUE(set_player_info("bob", "Zib", 2));
    ASSERT_TRUE(set_last_completed_cup("bob", "Herring Run", 1, "Canadian Cup"));
    ASSERT_TRUE(set_saved_race_results("bob", "Frozen Lake", 61.25f, 17, 4321));
    ASSERT_TRUE(set_high_score("ski", "Herring Run", "Canadian Cup", "Frozen Lake", 17, 61.25, 2, 4321));
    EXPECT_EQ(saved_game_bytes("bob"), bob_file());
    EXPECT_EQ(high_score_bytes(), ski_high_score());
    EXPECT_EQ(ski_high_score().size(), 508u);

    clear_saved_games();
    EXPECT_TRUE(load_saved_game("bob", bob_file(), "bob.sav"));
    EXPECT_TRUE(load_high_scores(ski_high_score(), "scores"));
    std::string character, cup;
    int difficulty = -1, herring = 0, score = 0;
    float time = 0;
    ASSERT_TRUE(get_player_info("bob", &character, &difficulty));
    EXPECT_EQ(character, "Zib");
    EXPECT_EQ(difficulty, 2);
    ASSERT_TRUE(get_last_completed_cup("bob", "Herring Run", 1, &cup));
    EXPECT_EQ(cup, "Canadian Cup");
    // Only difficulty 1 was recorded for this cup and race, so the neighbouring levels 0 and 2
    // must report nothing rather than fall back to it.
    EXPECT_FALSE(get_last_completed_cup("bob", "Herring Run", 0, &cup));
    EXPECT_FALSE(get_last_completed_cup("bob", "Herring Run", 2, &cup));
    ASSERT_TRUE(get_saved_race_results("bob", "Frozen Lake", &time, &herring, &score));
    EXPECT_EQ(time, 61.25f);
    EXPECT_EQ(herring, 17);
    EXPECT_EQ(score, 4321);
    auto scores = get_high_scores("Frozen Lake");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].player, "ski");
    EXPECT_EQ(scores[0].race, "Frozen Lake");
    EXPECT_EQ(scores[0].difficulty, 2);
    EXPECT_EQ(scores[0].time, 61.25);
    EXPECT_EQ(scores[0].herring, 17);
    EXPECT_EQ(scores[0].score, 4321);
}

// The players a round trip must bring back exactly.
struct player_state {
    const char* name;
    // False only for a player whose name was deleted; its records stay in memory but no file is
    // written.
    bool listed;  // in the player list after the restart
    // Builds the player's state in memory before the restart.
    void (*make)();
};

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const player_state& p, std::ostream* os) { *os << p.name; }

// Covers a player with several cups and results, one with only a name, one with only results and
// no add_player_name call (still listed after the restart), and one that is added and then
// deleted.
const player_state k_players[] = {
    {"full", true,
     [] {
         set_player_info("full", "Boo", 0);
         set_last_completed_cup("full", "Herring Run", 0, "Canadian Cup");
         set_last_completed_cup("full", "Herring Run", 2, "Bunny Hill Cup");
         set_last_completed_cup("full", "Mountain Madness", 1, "Avalanche Cup");
         set_saved_race_results("full", "Frozen Lake", 61.25f, 17, 4321);
         set_saved_race_results("full", "Bumpy Ride", 123.5f, 3, 0);
     }},
    {"fishonly", true, [] { add_player_name("fishonly"); }},
    {"resultsonly", true, [] { set_saved_race_results("resultsonly", "Frozen Lake", 99.0f, 1, 200); }},
    {"gone", false,
     [] {
         set_saved_race_results("gone", "Frozen Lake", 99.0f, 1, 200);
         add_player_name("gone");
         // Deleting after adding leaves the race result in memory but takes the name out of the
         // list.
         delete_player_name("gone");
     }},
};

class SaveRoundTrip : public SaveTest, public ::testing::WithParamInterface<player_state> {};

TEST_P(SaveRoundTrip, SurvivesWriteAndRead)
{
    const player_state& p = GetParam();
    p.make();
    // Taken before the restart so the comparison after it shows the write-and-read cycle loses and
    // adds nothing.
    std::string before = saved_game_bytes(p.name);
    std::string err = restart();
    EXPECT_EQ(err, "");
    auto names = get_player_name_list();
    EXPECT_EQ(std::count(names.begin(), names.end(), p.name), p.listed ? 1 : 0);
    EXPECT_EQ(exists(std::string(p.name) + ".sav"), p.listed);
    EXPECT_EQ(saved_game_bytes(p.name), before);
    // Writes go through a .sav.tmp file; one left behind would show an unfinished write.
    EXPECT_FALSE(exists(std::string(p.name) + ".sav.tmp"));
}

// The generator names each instance after its player, for example
// Players/SaveRoundTrip.SurvivesWriteAndRead/full.
INSTANTIATE_TEST_SUITE_P(Players, SaveRoundTrip, ::testing::ValuesIn(k_players),
                         [](const auto& info) { return std::string(info.param.name); });

// The progression rules work on one player's record; what they change must reach the files.
TEST_F(SaveTest, PlayerProgressGoesThroughTheFiles)
{
    // The record is built on its own and applied in one call; it must give the same bytes as the
    // separate setters in the exact-bytes test.
    player_progress progress;
    progress.set_last_completed_cup("Herring Run", 1, "Canadian Cup");
    progress.race_results["Frozen Lake"] = race_result_t{61.25f, 17, 4321};
    ASSERT_TRUE(set_player_info("bob", "Zib", 2));
    ASSERT_TRUE(set_player_progress("bob", progress));
    EXPECT_EQ(saved_game_bytes("bob"), bob_file());
    EXPECT_EQ(restart(), "");
    player_progress back = get_player_progress("bob");
    ASSERT_NE(back.last_completed_cup("Herring Run", 1), nullptr);
    EXPECT_EQ(*back.last_completed_cup("Herring Run", 1), "Canadian Cup");
    EXPECT_EQ(back.last_completed_cup("Herring Run", 0), nullptr);
    ASSERT_NE(back.race_result("Frozen Lake"), nullptr);
    EXPECT_EQ(back.race_result("Frozen Lake")->time, 61.25f);
    EXPECT_EQ(back.race_result("Frozen Lake")->score, 4321);

    // A record with a name that does not fit changes nothing.
    progress.race_results[std::string(40, 'r')] = race_result_t{1, 1, 1};
    // The 40-character race name fails the whole call, so bob's file keeps exactly its earlier
    // bytes.
    std::string err = stderr_of([&] { EXPECT_FALSE(set_player_progress("bob", progress)); });
    EXPECT_TRUE(has(err, "at most 39 characters fit")) << err;
    EXPECT_EQ(saved_game_bytes("bob"), bob_file());
    // An unknown player gives an empty record, not a failure.
    EXPECT_TRUE(get_player_progress("nobody").race_results.empty());
}

// Deleting a name removes its file only when the saved games are next written; the character and
// difficulty stay in memory.
TEST_F(SaveTest, DeletedPlayerFileGoesAtTheNextWriteAndItsInfoStays)
{
    set_player_info("ann", "Zib", 1);
    add_player_name("ann");
    add_player_name("bob");
    write_saved_games();
    ASSERT_TRUE(exists("ann.sav"));
    // A name already in the list is not added twice.
    EXPECT_FALSE(add_player_name("ann"));
    EXPECT_TRUE(delete_player_name("ann"));
    write_saved_games();
    EXPECT_FALSE(exists("ann.sav"));
    EXPECT_TRUE(exists("bob.sav"));
    // Re-creating the name brings back the character and difficulty kept in memory.
    EXPECT_TRUE(add_player_name("ann"));
    std::string character;
    int difficulty = 0;
    EXPECT_TRUE(get_player_info("ann", &character, &difficulty));
    EXPECT_EQ(character, "Zib");
}

// One damaged file each: what the warning says, what is still read, and
// what the next write leaves on disk.
struct damaged_case {
    const char* name;
    std::string bytes;
    const char* warning;
    // Also true for damage found after the good records, whose contents are still read.
    bool player_kept;  // the player is read (records before and after the damage stay)
};

void PrintTo(const damaged_case& c, std::ostream* os) { *os << c.name; }

// A race-result record (kind 1) whose time at offset 128 holds the IEEE 754 quiet-NaN bit pattern
// of a double.
std::string with_nan_time()
{
    return record_bytes(512).i32(0, 1).text(84, "Frozen Lake").f64_bits(128, 0x7FF8000000000000ull).i32(136, 1);
}

// Appends copies of the same race result until the file passes 4194304 bytes (4 << 20). Reading
// the copies leaves one result, so bob's bytes still equal bob_file.
std::string too_large()
{
    std::string bytes = bob_file();
    while (bytes.size() <= (4u << 20)) bytes += bob_result();
    return bytes;
}

std::vector<damaged_case> damaged_cases()
{
    // A player-info record (kind 2) whose 40 'Z' bytes fill offsets 4 to 43 with no terminator
    // before the difficulty at 44.
    std::string unterminated = record_bytes(512).i32(0, 2).text(4, std::string(40, 'Z')).i32(44, 1);
    // Offsets in the messages follow from a 4-byte magic and 512-byte records: record 1 starts at
    // 4 + 512 = 516, and a cut fourth record starts at 4 + 3 × 512 = 1540.
    return {
        {"truncated_record", bob_file() + bob_result().substr(0, 100),
         "Truncated record in save file `@' (100 of 512 bytes at byte 1540)", true},
        {"wrong_magic", "FISH" + bob_info() + bob_cup(), "`@' is not a valid saved game file", false},
        {"empty_file", "", "`@' is not a valid saved game file", false},
        {"unknown_kind", "fish" + bob_info() + std::string(record_bytes(512).i32(0, 9)) + bob_cup() + bob_result(),
         "Unrecognized data type 9 in save file `@' (record 1 at byte 516)", true},
        {"cup_difficulty_7",
         "fish" + bob_info() + std::string(record_bytes(512).i32(0, 0).text(4, "E").text(44, "C").i32(124, 7)) +
             bob_cup() + bob_result(),
         "Difficulty level 7 out of range in save file `@' (record 1", true},
        {"info_difficulty_7",
         "fish" + std::string(record_bytes(512).i32(0, 2).text(4, "Zib").i32(44, 7)) + bob_info() + bob_cup() +
             bob_result(),
         "Difficulty level 7 out of range in save file `@' (record 0", true},
        {"overlong_name", "fish" + bob_info() + unterminated + bob_cup() + bob_result(),
         "Unterminated character name in save file `@' (record 1", true},
        {"nan_time", "fish" + bob_info() + bob_cup() + with_nan_time() + bob_result(),
         "Invalid finishing time nan in save file `@' (record 2", true},
        {"too_large", too_large(), "`@' is larger than 4194304 bytes", true},
    };
}

class DamagedSave : public SaveTest, public ::testing::WithParamInterface<damaged_case> {};

TEST_P(DamagedSave, IsRefusedRecordByRecordAndKeptAside)
{
    const damaged_case& c = GetParam();
    put("bob.sav", c.bytes);
    std::string err = stderr_of(init_saved_games);
    std::string want = c.warning;
    // Replaces the '@' in the expected text with the file's full path.
    want.replace(want.find('@'), 1, path("bob.sav"));
    EXPECT_TRUE(has(err, "%%% zelvaro warning: " + want)) << err;

    auto names = get_player_name_list();
    EXPECT_EQ(names.size(), c.player_kept ? 1u : 0u);
    if (c.player_kept) {
        EXPECT_EQ(saved_game_bytes("bob"), bob_file()) << "the good records are all read";
    }

    // Where the player was read, the write replaces the file with only the good records and keeps
    // the damaged original beside it as .bad.
    err = stderr_of(write_saved_games);
    if (c.player_kept) {
        EXPECT_EQ(get("bob.sav"), bob_file());
        EXPECT_EQ(get("bob.sav.bad"), c.bytes) << "the damaged file is kept beside";
        EXPECT_TRUE(has(err, "was kept as `" + path("bob.sav.bad") + "'")) << err;
    } else {
        // Nobody was read from the file, so it stays exactly as it was.
        EXPECT_EQ(get("bob.sav"), c.bytes);
        EXPECT_FALSE(exists("bob.sav.bad"));
        // A new player of that name replaces it only after keeping a copy.
        add_player_name("bob");
        write_saved_games();
        EXPECT_EQ(get("bob.sav.bad"), c.bytes);
        EXPECT_EQ(get("bob.sav"), "fish");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSave, ::testing::ValuesIn(damaged_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An earlier .bad file is kept; the new copy takes the next free name, .bad2. The two extra bytes
// form a truncated record.
TEST_F(SaveTest, EarlierCopiesOfDamagedFilesAreNotOverwritten)
{
    put("bob.sav.bad", "an older damaged file");
    put("bob.sav", bob_file() + "xx");
    stderr_of(init_saved_games);
    stderr_of(write_saved_games);
    EXPECT_EQ(get("bob.sav.bad"), "an older damaged file");
    EXPECT_EQ(get("bob.sav.bad2"), bob_file() + "xx");
    EXPECT_EQ(get("bob.sav"), bob_file());
}

TEST_F(SaveTest, DamagedHighScoreFileIsRefusedRecordByRecordAndKeptAside)
{
    // High-score records hold a slot flag at offset 0, the race at 84 and the player at 144. The
    // second record has a refused name and the third an unknown flag of 5.
    std::string bad_player = record_bytes(508).i32(0, 0).text(84, "Frozen Lake").text(144, "../x");
    std::string bad_flag = record_bytes(508).i32(0, 5).text(84, "Frozen Lake").text(144, "x");
    // Four pieces of 508 bytes each put the truncated tail at 3 × 508 = 1524.
    std::string original = ski_high_score() + bad_player + bad_flag + ski_high_score().substr(0, 10);
    put("scores", original);
    std::string err = stderr_of(init_high_scores);
    std::string file = "high-score file `" + path("scores") + "'";
    EXPECT_TRUE(
        has(err, "Invalid player name `../x': the name starts with a dot in " + file + " (record 1 at byte 508)"))
        << err;
    EXPECT_TRUE(has(err, "Invalid slot flag 5 in " + file + " (record 2")) << err;
    EXPECT_TRUE(has(err, "Truncated record in " + file + " (10 of 508 bytes at byte 1524)")) << err;
    // Only the first, undamaged record is read.
    EXPECT_EQ(get_high_scores("Frozen Lake").size(), 1u);
    stderr_of(write_high_scores);
    EXPECT_EQ(get("scores"), ski_high_score());
    EXPECT_EQ(get("scores.bad"), original);
}

TEST_F(SaveTest, UnsafePlayerNamesAreRefused)
{
    // Refused: empty, dot-only or dot-leading names, path and drive separators, control bytes,
    // shell-special signs, spaces, a reserved device name and 40 characters.
    const std::string refused[] = {"",       ".",    "..",    "../x",  "a/b",  ".hidden", "a:b",
                                   "a\\b",   "null", "tab\t", "nl\nx", "\x7f", "-rf",     "a b",
                                   "trail ", "{x",   "$x",    "[x]",   "a;b",  "q\"",     std::string(40, 'x')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_NE(player_name_problem(name), nullptr);
        std::string err = stderr_of([&] {
            EXPECT_FALSE(add_player_name(name));
            EXPECT_FALSE(set_player_info(name, "Zib", 1));
            EXPECT_FALSE(set_last_completed_cup(name, "Herring Run", 1, "Canadian Cup"));
            EXPECT_FALSE(set_saved_race_results(name, "Frozen Lake", 1, 1, 1));
            // Each of the five calls warns once, which the newline count checks.
            EXPECT_FALSE(set_high_score(name, "E", "C", "Frozen Lake", 1, 1, 1, 1));
        });
        EXPECT_TRUE(has(err, "%%% zelvaro warning: Invalid player name `")) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 5) << err;
        // A raw tab or DEL in a warning would reach the terminal as is.
        EXPECT_EQ(err.find_first_of("\t\x7f"), std::string::npos) << "control bytes are shown escaped";
    }
    // A Latin-1 letter, an inner dot and exactly 39 characters are all allowed.
    const std::string accepted[] = {"Player", "ski-2", "Zib", "J\xF6rg", "x.y", std::string(39, 'x')};
    for (const std::string& name : accepted) {
        EXPECT_EQ(player_name_problem(name), nullptr) << name;
    }
    // No refused name may have created a player as a side effect.
    EXPECT_TRUE(get_player_name_list().empty());
    write_saved_games();
    write_high_scores();
    // The only entry in the home directory may be the per-user directory.
    for (const auto& entry : fs::directory_iterator(home_.path()))
        EXPECT_EQ(entry.path().filename(), ".zelvaro-v1") << "nothing is written outside the per-user directory";
}

TEST_F(SaveTest, ForeignFilesAreSkippedAndLeftAlone)
{
    // Each name, without .sav, is one that player_name_problem refuses, so the file cannot belong
    // to a player.
    const char* foreign[] = {"foo:bar.sav", ".sav", "..sav", "null.sav", "a{b.sav"};
    for (const char* name : foreign) put(name, bob_file());
    // Ends in .sav.tmp, not .sav, so it is no player's file.
    put("bob.sav.tmp", "an interrupted write");
    std::string err = stderr_of(init_saved_games);
    for (const char* name : foreign)
        EXPECT_TRUE(has(err, "Ignoring saved game file `" + path(name) + "': ")) << name << "\n" << err;
    EXPECT_TRUE(get_player_name_list().empty()) << "a temporary file is no player";
    add_player_name("ann");
    stderr_of(write_saved_games);
    // Writing for another player must leave every foreign file byte for byte as it was.
    for (const char* name : foreign) EXPECT_EQ(get(name), bob_file()) << name;
}

// Each invalid field makes the call fail with a warning instead of storing a shortened or clamped
// value.
TEST_F(SaveTest, FieldsThatDoNotFitAreRefusedNotCut)
{
    std::string long_name(40, 'r');
    std::string err = stderr_of([&] {
        EXPECT_FALSE(set_saved_race_results("bob", long_name, 1, 1, 1));
        // Cup difficulties run 0 to 2, so 3 is refused like -1 below.
        EXPECT_FALSE(set_last_completed_cup("bob", "Herring Run", 3, "Canadian Cup"));
        EXPECT_FALSE(set_player_info("bob", "Zib", -1));
        EXPECT_FALSE(set_saved_race_results("bob", "Frozen Lake", std::nanf(""), 1, 1));
        EXPECT_FALSE(set_high_score("bob", "E", "C", "", 1, 1, 1, 1));
    });
    EXPECT_TRUE(has(err, "Cannot save race name `" + long_name + "': at most 39 characters fit")) << err;
    EXPECT_TRUE(has(err, "Cannot save difficulty level 3")) << err;
    // None of the refused calls may create the player.
    EXPECT_TRUE(get_player_name_list().empty());
    // 39 characters is the longest race name that fits.
    EXPECT_TRUE(set_saved_race_results("bob", std::string(39, 'r'), 1, 1, 1));
}

// The high-score table after a sequence of offers (player, score), best first.
struct insertion_case {
    const char* name;
    std::vector<std::pair<const char*, int>> offers;
    // The expected return of set_high_score for each offer.
    std::vector<bool> kept;
    // Player names expected in the table, best first.
    std::vector<const char*> order;
};

void PrintTo(const insertion_case& c, std::ostream* os) { *os << c.name; }

// Ten players score 1000 - 100 × i, from p0 with 1000 down to p9 with 1000 - 900 = 100, followed
// by one more offer.
std::vector<std::pair<const char*, int>> ten_then(const char* who, int score)
{
    std::vector<std::pair<const char*, int>> offers;
    const char* names[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"};
    for (int i = 0; i < 10; ++i) offers.push_back({names[i], 1000 - 100 * i});  // the tenth has 100
    offers.push_back({who, score});
    return offers;
}

// The table holds ten entries, and a new score goes before older equal ones. So an eleventh offer
// of 100 goes ahead of p9, pushing p9 out, while 99 ranks below all ten and is refused.
const insertion_case k_insertions[] = {
    {"empty_table", {{"a", 5}}, {true}, {"a"}},
    {"better_goes_first", {{"a", 5}, {"b", 7}, {"c", 6}}, {true, true, true}, {"b", "c", "a"}},
    {"tie_goes_before_older", {{"a", 5}, {"b", 5}, {"c", 5}}, {true, true, true}, {"c", "b", "a"}},
    {"eleventh_lower_not_kept",
     ten_then("x", 99),
     {true, true, true, true, true, true, true, true, true, true, false},
     {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}},
    {"equal_to_tenth_replaces_it",
     ten_then("x", 100),
     {true, true, true, true, true, true, true, true, true, true, true},
     {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "x"}},
};

class HighScoreInsertion : public SaveTest, public ::testing::WithParamInterface<insertion_case> {};

TEST_P(HighScoreInsertion, OrderIsKeptThroughTheFile)
{
    const insertion_case& c = GetParam();
    // All offers go to Frozen Lake; only the player and score change.
    for (std::size_t i = 0; i < c.offers.size(); ++i)
        EXPECT_EQ(set_high_score(c.offers[i].first, "E", "C", "Frozen Lake", 1, 60, 1, c.offers[i].second), c.kept[i])
            << i;
    auto order = [] {
        std::vector<std::string> names;
        for (const auto& e : get_high_scores("Frozen Lake")) names.push_back(e.player);
        return names;
    };
    std::vector<std::string> want(c.order.begin(), c.order.end());
    EXPECT_EQ(order(), want);
    EXPECT_EQ(restart(), "");
    EXPECT_EQ(order(), want) << "ties keep their order after a restart";
    // A second restart checks that the order read back is the order written again.
    EXPECT_EQ(restart(), "");
    EXPECT_EQ(order(), want);
    // Offers for one race never show up under another.
    EXPECT_TRUE(get_high_scores("Bumpy Ride").empty());
}

INSTANTIATE_TEST_SUITE_P(Offers, HighScoreInsertion, ::testing::ValuesIn(k_insertions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, FailedWriteWarnsAndKeepsTheOldFiles)
{
    set_saved_race_results("bob", "Frozen Lake", 61.25f, 17, 4321);
    set_high_score("bob", "E", "C", "Frozen Lake", 17, 61.25, 1, 4321);
    write_saved_games();
    write_high_scores();
    std::string old_save = get("bob.sav"), old_scores = get("scores");
    set_saved_race_results("bob", "Frozen Lake", 50, 20, 5000);
    set_high_score("bob", "E", "C", "Frozen Lake", 20, 50, 1, 5000);
    // A directory in the temporary's place cannot be opened as a file, even by root.
    fs::create_directory(path("bob.sav.tmp"));
    fs::create_directory(path("scores.tmp"));
    std::string err = stderr_of([] {
        write_saved_games();
        write_high_scores();
    });
    EXPECT_TRUE(
        has(err, "%%% zelvaro warning: Couldn't open `" + path("bob.sav.tmp") + "' for writing: Is a directory"))
        << err;
    EXPECT_TRUE(has(err, "%%% zelvaro warning: Couldn't open `" + path("scores.tmp") + "' for writing: Is a directory"))
        << err;
    EXPECT_EQ(get("bob.sav"), old_save);
    EXPECT_EQ(get("scores"), old_scores);
}

TEST_F(SaveTest, UnreadableFilesAreNeverReplaced)
{
    // A directory where a file should be cannot be read, even by root.
    fs::create_directory(path("bob.sav"));
    fs::create_directory(path("scores"));
    std::string err = stderr_of([] {
        init_saved_games();
        init_high_scores();
    });
    EXPECT_TRUE(has(err, "Couldn't read file `" + path("bob.sav") + "': Is a directory")) << err;
    EXPECT_TRUE(has(err, "Couldn't read file `" + path("scores") + "': Is a directory")) << err;
    // Adds data so both writes have something to replace the unreadable paths with.
    add_player_name("bob");
    set_high_score("bob", "E", "C", "Frozen Lake", 1, 1, 1, 1);
    err = stderr_of([] {
        // Two rounds of writes, but each file warns only once: two newlines in total.
        for (int i = 0; i < 2; ++i) {
            write_saved_games();
            write_high_scores();
        }
    });
    EXPECT_TRUE(has(err, "`" + path("bob.sav") + "' could not be read at start-up and is left as it is")) << err;
    EXPECT_TRUE(has(err, "`" + path("scores") + "' could not be read at start-up and is left as it is")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "one warning per file: " << err;
    // The directory standing in for the save file is left in place.
    EXPECT_TRUE(fs::is_directory(path("bob.sav")));
}

}  // namespace
