// The byte layouts of the saved-game and high-score files.
//
// A saved-game file is the four bytes "fish" followed by 512-byte save
// records; the high-score file "scores" is a plain sequence of 508-byte
// high-score records. All numbers are little-endian 32-bit integers and
// 64-bit IEEE doubles, all texts fixed NUL-terminated fields; unused bytes are
// zero. Records are built and taken apart field by field at fixed offsets,
// never by copying a structure (whose padding would differ). Decoding checks
// every field and says what is wrong, so that a damaged file is refused
// record by record instead of being trusted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t k_save_record_size = 512;
constexpr std::size_t k_high_score_record_size = 508;
constexpr std::string_view k_save_magic = "fish";
// The longest text a 40-byte field holds (its last byte is the terminator).
constexpr std::size_t k_max_field_text = 39;
constexpr int k_num_difficulty_levels = 3;

enum class save_kind : int32_t { completed_cup = 0, race_result = 1, player_info = 2 };

// One save record; which members count depends on the kind.
struct save_record {
    save_kind kind = save_kind::completed_cup;
    std::string event;  // completed cup
    std::string cup;  // completed cup
    std::string character;  // player info
    std::string race;  // race result
    int difficulty = 0;  // completed cup and player info (0..2)
    double time = 0;  // race result, seconds
    int herring = 0;  // race result
    int score = 0;  // race result
};

// One used slot of a race's high-score table.
struct high_score_record {
    std::string event;
    std::string cup;
    std::string race;
    int difficulty = 0;
    double time = 0;
    int herring = 0;
    int score = 0;
    std::string player;
};

using save_record_bytes = std::array<unsigned char, k_save_record_size>;
using high_score_record_bytes = std::array<unsigned char, k_high_score_record_size>;

// The 512 bytes of a record; texts must fit their fields (checked by the caller).
save_record_bytes encode_save_record(const save_record& record);

// The 508 bytes of a used high-score slot; texts must fit their fields.
high_score_record_bytes encode_high_score_record(const high_score_record& record);

enum class decode_status { ok, unused, bad };

// Reads one 512-byte record into *record; on bad, *problem says what is wrong.
decode_status decode_save_record(const unsigned char* bytes, save_record* record, std::string* problem);

// Reads one 508-byte record into *record; unused for an unused slot; on bad, *problem says why.
decode_status decode_high_score_record(const unsigned char* bytes, high_score_record* record, std::string* problem);
