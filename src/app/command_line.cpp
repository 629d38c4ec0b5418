/*
 * Turns the program's arguments into a command_line value and provides the matching usage text.
 * parse_command_line reads the arguments once, left to right. An option that takes a value uses up
 * the next argument. The first problem found ends the reading through fail, which marks the result
 * as an error and gives a message. --help and --version end it at once. After the loop, checks
 * that involve more than one option run in a fixed order. Course names are only checked for form
 * here, and languages must match one of language_names exactly.
 */
#include "app/command_line.h"

#include "config/language.h"
#include "course/s_course.h"

#include <cstdlib>
#include <cstring>

namespace {

// Used both as the upper bound for --opponents and in the two-player check after the loop.
constexpr int k_max_opponents = 7;  // eight racers at most, the player included

// "english, french, ...", for the message that refuses a language.
std::string language_list()
{
    // Only the first name gets no ", " before it. With an empty language_names table the list is
    // the empty string.
    std::string list;
    for (const char* name : language_names) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

} // namespace

// The text is a fixed literal and does not come from the parser. Its ranges, such as "0 to 7",
// have to be kept in step with parse_command_line and k_max_opponents by hand.
const char* command_line_usage()
{
    return "usage: zelvaro [option...]\n"
           "  --race COURSE      race on the course directory COURSE at once (practice)\n"
           "  --mirrored         with --race: the course mirrored left to right\n"
           "  --snowing          with --race: falling snow\n"
           "  --opponents N      with --race: N computer opponents (0 to 7, default 0)\n"
           "  --two-players      with --race: two players on a split screen (player 2 steers with the arrow keys)\n"
           "  --ghost            with --race: race against your best finished run on the course\n"
           "  --benchmark COURSE watch one computer opponent race down COURSE and print the frame-rate report\n"
           "  --edit COURSE      open COURSE in the course editor (press h there for its keys)\n"
           "  --replay FILE      watch a recorded race (the game keeps the latest in ~/.zelvaro-v1/replays):\n"
           "                     space play/pause, . and , one frame forwards/backwards, right/left 5 s,\n"
           "                     page down/up 30 s, home/end start/end, ] and [ faster/slower (1/4x to 4x),\n"
           "                     digits then enter jump to that second, tab next racer, c camera, escape leaves\n"
           "  --language NAME    english, french, italian, german or spanish (kept for later runs)\n"
           "  --help             print this help and exit\n"
           "  --version          print the version and exit\n";
}


command_line parse_command_line(int argc, char** argv)
{
    command_line c;
    bool race = false, with_race_options = false;
    // Sets the error fields on c (captured by reference) and returns a copy of it. A caller writes
    // "return fail(...)"; fields filled in before the failure stay in the copy, but what == error
    // tells the caller to ignore them.
    auto fail = [&c](std::string message) {
        c.what = command_line::action::error;
        c.error = std::move(message);
        return c;
    };
    // Starts at 1 so the program name is skipped.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The next argument is taken as the value whatever it looks like. For example, "--race
        // --mirrored" hands "--mirrored" to the course-name check instead of reading it as an
        // option.
        const bool has_value = i + 1 < argc;
        // Returns at once, so any arguments after it are ignored. "--help --bogus" prints help,
        // while "--bogus --help" fails on "--bogus" first.
        if (arg == "--help") {
            c.what = command_line::action::help;
            return c;
        }
        if (arg == "--version") {
            c.what = command_line::action::version;
            return c;
        }
        if (arg == "--language") {
            if (!has_value) return fail("missing language after --language (" + language_list() + ")");
            const std::string name = argv[++i];
            int index = find_language_exact(name.c_str());
            if (index < 0) return fail("unknown language: " + name + " (" + language_list() + ")");
            // Stores the table's own spelling, taken from the index that find_language_exact
            // returns.
            c.language = language_names[index];
        } else if (arg == "--race" || arg == "--benchmark" || arg == "--edit") {
            if (!has_value) return fail("missing course after " + arg);
            // The three modes share one course slot, so a second one is refused. "--race a --edit
            // b" and "--race a --race b" both fail here.
            if (race) return fail("only one of --race, --benchmark and --edit, once");
            race = true;
            c.benchmark = arg == "--benchmark";
            c.edit = arg == "--edit";
            c.race_course = argv[++i];
            // This checks only the form of the name. Whether the course exists is not checked
            // here.
            if (!s_course_is_plain_name(c.race_course)) return fail("bad course directory name: " + c.race_course);
        } else if (arg == "--replay") {
            if (!has_value) return fail("missing file after --replay");
            if (!c.replay_file.empty()) return fail("only one --replay");
            c.replay_file = argv[++i];
            // An empty value such as "--replay ''" gets the same message as a missing one. This
            // also keeps replay_file empty only when there is no replay.
            if (c.replay_file.empty()) return fail("missing file after --replay");
        } else if (arg == "--mirrored") {
            // The chained assignment sets both the option and with_race_options. Giving the same
            // flag twice does no harm.
            c.mirrored = with_race_options = true;
        } else if (arg == "--snowing") {
            c.snowing = with_race_options = true;
        } else if (arg == "--ghost") {
            c.ghost = with_race_options = true;
        } else if (arg == "--two-players") {
            c.two_players = with_race_options = true;
        } else if (arg == "--opponents") {
            if (!has_value) return fail("missing number after --opponents");
            const char* v = argv[++i];
            char* end = nullptr;
            // strtol skips leading whitespace, so " 3" is accepted as 3.
            long n = std::strtol(v, &end, 10);
            // An empty value (!*v) and trailing characters (*end) are refused. For example, "3x"
            // leaves end on 'x'. An overflowing value returns LONG_MAX, which is greater than 7
            // and so also refused.
            if (!*v || *end || n < 0 || n > k_max_opponents)
                return fail(std::string("bad number of opponents (0 to 7): ") + v);
            c.opponents = int(n);
            with_race_options = true;
        } else {
            return fail("unknown argument: " + arg);
        }
    }
    // Opponents are already at most 7 here, so equality catches exactly the case of nine racers.
    // This check comes before the one below, so "--two-players --opponents 7" without --race
    // reports this message.
    if (c.two_players && c.opponents == k_max_opponents) return fail("at most 6 opponents with two players");
    // --language may still go with --replay, because it sets neither flag.
    if (!c.replay_file.empty() && (race || with_race_options)) return fail("--replay goes alone");
    // Race options are refused without a mode and also with --benchmark or --edit; only --race
    // accepts them.
    if (with_race_options && (!race || c.benchmark || c.edit)) return fail("--mirrored, --snowing, --opponents, --two-players and --ghost go with --race");
    // Reaching here leaves what at play.
    return c;
}
