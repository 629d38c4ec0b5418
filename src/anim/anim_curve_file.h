// Animation-curve files (".anim" text, as exported by the modelling package):
// reading them into named channels and evaluating a channel's curve at a time.
//
// The reader works over a byte buffer plus the file's name for messages, so
// the game and a fuzz target call the same function. A file is refused, with
// a message naming the file and line, when it lacks one of the three headers
// (animVersion, timeUnit, angularUnit), ends inside a block, holds a number
// that is malformed, not finite or out of range, or more channels or keys than
// the limits below. Keys whose time does not follow the previous key's are
// dropped with a warning, since evaluation needs strictly ascending times.
// Words and lines may be of any length; names are limited to 255 bytes.
//
// A channel list is owned by whoever read it; curves inside it stay at fixed
// addresses for the list's life. Evaluation keeps a per-curve cache of the
// last key and segment, so a curve must not be evaluated from two threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Most channels one file may hold, and most keys one curve may hold.
inline constexpr int k_anim_max_channels = 1 << 16;
inline constexpr int k_anim_max_keys = 1 << 16;
// Largest magnitude accepted for any number in a curve file.
inline constexpr double k_anim_max_number = 1e9;

enum anim_infinity { ANIM_CONSTANT = 0, ANIM_LINEAR, ANIM_CYCLE, ANIM_CYCLE_RELATIVE, ANIM_OSCILLATE };
enum anim_tangent {
    ANIM_TAN_FIXED = 0,
    ANIM_TAN_LINEAR,
    ANIM_TAN_FLAT,
    ANIM_TAN_STEP,
    ANIM_TAN_SLOW,
    ANIM_TAN_FAST,
    ANIM_TAN_SPLINE,
    ANIM_TAN_CLAMPED
};

struct anim_key {
    float time = 0;  // seconds
    float value = 0;
    float in_x = 0, in_y = 0;    // in-tangent
    float out_x = 0, out_y = 0;  // out-tangent
};

struct anim_curve {
    std::vector<anim_key> keys;  // strictly ascending times, at least one
    bool weighted = false;
    bool is_static = true;
    int pre_infinity = ANIM_CONSTANT;
    int post_infinity = ANIM_CONSTANT;
    // Evaluation cache: never changes a result.
    int last_index = -1;
    int last_interval = -1;
    bool step = false;
    bool linear = false;
    float seg_start = 0, seg_end = 0;
    float fx[4] = {0, 0, 0, 0};
    float fy[4] = {0, 0, 0, 0};
};

struct anim_channel {
    std::string name;  // "<node>.<attribute>"
    anim_curve curve;
};

using anim_channel_list = std::vector<anim_channel>;

struct anim_read_result {
    std::shared_ptr<anim_channel_list> channels;  // null when the file is refused
    std::string error;                            // why it was refused, naming the file
    std::vector<std::string> warnings;            // keys dropped and similar remarks
};

// Reads a curve file held in data[0..size); file_name only labels messages.
// A file without any block holding keys is refused.
anim_read_result engineAnimReadCurves(const char* data, std::size_t size, const std::string& file_name);
// Reads the file at path (refused with a message when it cannot be read).
anim_read_result engineAnimReadCurveFile(const std::string& path);
// The curve's value at time t (seconds); 0 for a null curve.
float engineAnimEvaluate(anim_curve* curve, float t);
// Tangent type of a word ("spline" for unknown words).
int wordAsTangentType(const std::string& word);
// Infinity type of a word ("constant" for unknown words).
int wordAsInfinityType(const std::string& word);
