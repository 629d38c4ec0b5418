/*
 * Converts save records and high-score records to and from their fixed-size byte images. Encoding
 * writes each field at a fixed offset into a zeroed array through little-endian integer and double
 * helpers, so untouched bytes stay zero and every text keeps a terminator. Decoding first resets
 * the output record, reads the kind or slot flag, then checks field by field through get_name,
 * check_difficulty and get_result. These checks are chained with &&, so the first failing check
 * leaves its message in *problem and skips the rest; bad is what lets a check both set the message
 * and end the chain.
 */
#include "config/save_record.h"

#include "core/string_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Field offsets shared by both record kinds.
constexpr std::size_t k_kind = 0;
constexpr std::size_t k_first_name = 4;  // event (cup record, high score); character (player info)
constexpr std::size_t k_second_name = 44;  // cup; player info keeps its difficulty in the first 4 bytes
// Each 40-byte name field follows the one before: 4 + 40 = 44, 44 + 40 = 84, and 84 + 40 = 124,
// where the difficulty integer starts. The 8-byte time at 128 ends at 136, and herring and score
// take 4 bytes each.
constexpr std::size_t k_race_name = 84;
constexpr std::size_t k_name_size = 40;
constexpr std::size_t k_difficulty = 124;
constexpr std::size_t k_time = 128;
constexpr std::size_t k_herring = 136;
constexpr std::size_t k_score = 140;
constexpr std::size_t k_player_name = 144;
// 508 - 144 = 364, so the player name runs to the end of a high-score record; decoding a save
// record never reads it.
constexpr std::size_t k_player_name_size = k_high_score_record_size - k_player_name;  // 364

// Writes the low byte first whatever the host's byte order; a negative value goes through its
// unsigned two's-complement form, so -1 becomes four 0xFF bytes.
void put_int(unsigned char* at, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Inverse of put_int: bytes 0x01 0x00 0x00 0x00 give 1, and four 0xFF bytes give -1.
int32_t get_int(const unsigned char* at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// Stores the double's 64-bit pattern, low byte first; memcpy moves the bits without breaking
// aliasing rules.
void put_double(unsigned char* at, double value)
{
    uint64_t v;
    std::memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Any bit pattern comes back as stored, NaN included; get_result is what refuses non-finite times.
double get_double(const unsigned char* at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// Copies text into a zeroed field, leaving at least the last byte as terminator.
void put_text(unsigned char* at, std::size_t size, const std::string& text)
{
    // The field must already be zero, as the value-initialized arrays of the encoders are. A
    // 45-character text copies only 39 bytes and byte 39 stays 0; a shorter text ends at the zero
    // that follows it.
    std::memcpy(at, text.data(), std::min(text.size(), size - 1));
}

// The field's text up to its terminator; false when the field has none.
bool get_text(const unsigned char* at, std::size_t size, std::string* text)
{
    // Scans only the field's own size, so a field with no zero is refused rather than run into the
    // next field; "abc" followed by zeros yields "abc".
    const void* end = std::memchr(at, 0, size);
    if (!end) return false;
    text->assign(reinterpret_cast<const char*>(at), static_cast<const unsigned char*>(end) - at);
    return true;
}

// Always false, so a check can return bad(...) directly or end a && chain with its message.
bool bad(std::string* problem, std::string text)
{
    *problem = std::move(text);
    return false;
}

// required refuses an empty text; an optional field such as the character name may be empty but
// still needs its terminator.
bool get_name(const unsigned char* bytes, std::size_t offset, std::size_t size, const char* what, bool required,
              std::string* text, std::string* problem)
{
    if (!get_text(bytes + offset, size, text)) return bad(problem, zv_asprintf("Unterminated %s", what));
    if (required && text->empty()) return bad(problem, zv_asprintf("Empty %s", what));
    return true;
}

// With three levels this accepts 0, 1 and 2; 3 or -1 is refused with the value in the message.
bool check_difficulty(int difficulty, std::string* problem)
{
    if (difficulty >= 0 && difficulty < k_num_difficulty_levels) return true;
    return bad(problem, zv_asprintf("Difficulty level %d out of range", difficulty));
}

// Time, herring and score of a finished race, as both record kinds hold them.
bool get_result(const unsigned char* bytes, double* time, int* herring, int* score, std::string* problem)
{
    *time = get_double(bytes + k_time);
    *herring = get_int(bytes + k_herring);
    *score = get_int(bytes + k_score);
    // NaN, infinities and negative times are refused; the score is taken as stored, whatever its
    // value.
    if (!std::isfinite(*time) || *time < 0) return bad(problem, zv_asprintf("Invalid finishing time %g", *time));
    if (*herring < 0) return bad(problem, zv_asprintf("Negative herring count %d", *herring));
    return true;
}

void put_result(unsigned char* bytes, double time, int herring, int score)
{
    put_double(bytes + k_time, time);
    put_int(bytes + k_herring, herring);
    put_int(bytes + k_score, score);
}

// Which fields are read depends on the kind integer, and the members of other kinds keep the
// defaults decode_save_record reset them to. Difficulty is read before the names but checked after
// them, so an unterminated name is reported first.
bool decode_save_fields(const unsigned char* bytes, save_record* r, std::string* problem)
{
    int32_t kind = get_int(bytes + k_kind);
    switch (kind) {
        case static_cast<int32_t>(save_kind::completed_cup):
            r->kind = save_kind::completed_cup;
            r->difficulty = get_int(bytes + k_difficulty);
            return get_name(bytes, k_first_name, k_name_size, "event name", true, &r->event, problem) &&
                   get_name(bytes, k_second_name, k_name_size, "cup name", true, &r->cup, problem) &&
                   check_difficulty(r->difficulty, problem);
        case static_cast<int32_t>(save_kind::race_result):
            r->kind = save_kind::race_result;
            return get_name(bytes, k_race_name, k_name_size, "race name", true, &r->race, problem) &&
                   get_result(bytes, &r->time, &r->herring, &r->score, problem);
        case static_cast<int32_t>(save_kind::player_info):
            r->kind = save_kind::player_info;
            // Player info keeps its difficulty at the start of the cup field, not at k_difficulty;
            // encode_save_record writes it at the same place.
            r->difficulty = get_int(bytes + k_second_name);
            return get_name(bytes, k_first_name, k_name_size, "character name", false, &r->character, problem) &&
                   check_difficulty(r->difficulty, problem);
        default:
            // Any kind other than 0, 1 or 2 refuses the whole record.
            return bad(problem, zv_asprintf("Unrecognized data type %d", kind));
    }
}

}  // namespace

// bytes{} zeroes all 512 bytes, which put_text relies on for terminators and which keeps the
// fields of other kinds zero; only the fields of r.kind are written.
save_record_bytes encode_save_record(const save_record& r)
{
    save_record_bytes bytes{};
    unsigned char* b = bytes.data();
    put_int(b + k_kind, static_cast<int32_t>(r.kind));
    switch (r.kind) {
        case save_kind::completed_cup:
            put_text(b + k_first_name, k_name_size, r.event);
            put_text(b + k_second_name, k_name_size, r.cup);
            put_int(b + k_difficulty, r.difficulty);
            break;
        case save_kind::race_result:
            put_text(b + k_race_name, k_name_size, r.race);
            put_result(b, r.time, r.herring, r.score);
            break;
        case save_kind::player_info:
            put_text(b + k_first_name, k_name_size, r.character);
            put_int(b + k_second_name, r.difficulty);
            break;
    }
    return bytes;
}

high_score_record_bytes encode_high_score_record(const high_score_record& r)
{
    high_score_record_bytes bytes{};
    unsigned char* b = bytes.data();
    // Slot flag 0 marks a used slot; decode_high_score_record takes 1 as unused and any other
    // value as bad.
    put_int(b + k_kind, 0);  // a used slot
    put_text(b + k_first_name, k_name_size, r.event);
    put_text(b + k_second_name, k_name_size, r.cup);
    put_text(b + k_race_name, k_name_size, r.race);
    put_int(b + k_difficulty, r.difficulty);
    put_result(b, r.time, r.herring, r.score);
    put_text(b + k_player_name, k_player_name_size, r.player);
    return bytes;
}

// The reset keeps strings from an earlier decode out of a record of another kind.
decode_status decode_save_record(const unsigned char* bytes, save_record* record, std::string* problem)
{
    *record = save_record{};
    return decode_save_fields(bytes, record, problem) ? decode_status::ok : decode_status::bad;
}

decode_status decode_high_score_record(const unsigned char* bytes, high_score_record* r, std::string* problem)
{
    *r = high_score_record{};
    // In a high-score record the kind position holds the slot flag.
    int32_t unused = get_int(bytes + k_kind);
    if (unused == 1) return decode_status::unused;
    if (unused != 0) {
        bad(problem, zv_asprintf("Invalid slot flag %d", unused));
        return decode_status::bad;
    }
    r->difficulty = get_int(bytes + k_difficulty);
    // Event and cup may be empty, while race and player may not; the checks run in field order and
    // stop at the first problem.
    bool ok = get_name(bytes, k_first_name, k_name_size, "event name", false, &r->event, problem) &&
              get_name(bytes, k_second_name, k_name_size, "cup name", false, &r->cup, problem) &&
              get_name(bytes, k_race_name, k_name_size, "race name", true, &r->race, problem) &&
              check_difficulty(r->difficulty, problem) &&
              get_result(bytes, &r->time, &r->herring, &r->score, problem) &&
              get_name(bytes, k_player_name, k_player_name_size, "player name", true, &r->player, problem);
    return ok ? decode_status::ok : decode_status::bad;
}
