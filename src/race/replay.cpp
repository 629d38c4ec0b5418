/*
 * Turns races into a compact binary replay and reads them back, checking every field on the way.
 * It also keeps replays and per-course ghost files under the user's config directory, and records
 * and plays back races one frame at a time. replay_encode writes a fixed header and then two
 * zlib-packed blocks: the people's inputs for each frame, and a path stored as millimetre deltas.
 * replay_decode reads the same fields in the same order through reader, whose first error becomes
 * the message. replay_recorder gathers frames and path points while a race runs. replay_playback
 * resets the race with replay_start_race and feeds each stored frame into race_step.
 */
#include "race/replay.h"

#include "config/game_config.h"
#include "config/game_state.h"
#include "config/user_file.h"
#include "core/error_util.h"
#include "core/file_util.h"
#include "core/version.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "physics/phys_sim.h"
#include "physics/wind.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

namespace {

constexpr std::string_view k_magic = "ZVREPLAY";
constexpr size_t k_max_string = 1024;
// 64u << 20 is 64 MiB. It is both the most read_file_bytes is asked to read and the size above
// which replay_read_file refuses a file.
constexpr size_t k_max_file = 64u << 20;
// Ten hours at a thousand frames a second is more than any race.
constexpr std::uint32_t k_max_frames = 36'000'000;

// Input bits of a person's frame.
enum : std::uint16_t {
    // Each bit is one racer_input flag. bit_present marks a person who had input in that frame.
    // bits_known is all nine bits ORed together (2^9 - 1 = 511), so any higher bit marks damage.
    bit_present = 1, bit_brake = 2, bit_paddle = 4, bit_charge = 8, bit_roll_left = 16, bit_roll_right = 32,
    bit_front_flip = 64, bit_back_flip = 128, bit_reset = 256, bits_known = 511
};

// Appends to out in little-endian order: u32(0x12345678) adds the bytes 78 56 34 12. f32 writes
// the float's raw bit pattern, so reading it back gives exactly the same value.
class writer {
public:
    void u8(unsigned v) { out.push_back(char(v & 0xff)); }
    void u16(unsigned v) { u8(v), u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
    void f32(float f)
    {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void str(const std::string& s)
    {
        // Text longer than k_max_string is cut to 1024 bytes, so the length prefix always matches
        // the bytes that follow and stays within the reader's limit.
        u16(unsigned(std::min(s.size(), k_max_string)));
        out.append(s, 0, std::min(s.size(), k_max_string));
    }
    std::string out;
};

// Consumes a byte view from the front. Every getter returns false on failure, and bad() keeps only
// the first reason, so a long chain of && calls ends with the error that actually stopped it.
class reader {
public:
    explicit reader(std::string_view bytes) : in_(bytes) {}
    bool u8(unsigned* v)
    {
        if (in_.empty()) return fail();
        *v = static_cast<unsigned char>(in_[0]);
        in_.remove_prefix(1);
        return true;
    }
    bool u16(unsigned* v)
    {
        unsigned lo = 0, hi = 0;
        if (!u8(&lo) || !u8(&hi)) return false;
        *v = lo | hi << 8;
        return true;
    }
    bool u32(std::uint32_t* v)
    {
        unsigned lo = 0, hi = 0;
        if (!u16(&lo) || !u16(&hi)) return false;
        *v = lo | std::uint32_t(hi) << 16;
        return true;
    }
    bool f32(float* f)
    {
        std::uint32_t v = 0;
        if (!u32(&v)) return false;
        std::memcpy(f, &v, 4);
        return true;
    }
    bool flag(bool* b)
    {
        unsigned v = 0;
        if (!u8(&v)) return false;
        // Only 0 and 1 are accepted, so a stray byte where a flag belongs shows up as damage
        // rather than being read as true.
        if (v > 1) return bad("a yes/no field holds " + std::to_string(v));
        *b = v == 1;
        return true;
    }
    bool str(std::string* s)
    {
        unsigned n = 0;
        if (!u16(&n)) return false;
        if (n > k_max_string) return bad("a text field is " + std::to_string(n) + " bytes long");
        // The length is checked against the limit first, so a damaged prefix gives a clear message
        // before the truncation test runs.
        if (in_.size() < n) return fail();
        s->assign(in_.substr(0, n));
        in_.remove_prefix(n);
        return true;
    }
    bool bytes(size_t n, std::string_view* out)
    {
        if (in_.size() < n) return fail();
        *out = in_.substr(0, n);
        in_.remove_prefix(n);
        return true;
    }
    bool at_end() const { return in_.empty(); }
    bool bad(std::string why)
    {
        if (error.empty()) error = std::move(why);
        return false;
    }
    std::string error;

private:
    bool fail() { return bad("it ends too early (truncated)"); }
    std::string_view in_;
};

// Returns the indices of the racers that are neither computer nor bystander. Frame inputs are
// stored per person in this order, not per racer.
std::vector<int> people_of(const std::vector<replay_racer>& racers)
{
    std::vector<int> people;
    for (size_t i = 0; i < racers.size(); ++i)
        if (!racers[i].computer && !racers[i].bystander) people.push_back(int(i));
    return people;
}

// The fields are read in exactly the order replay_encode writes them. Range checks run only after
// every fixed field has been read, so truncation is reported before bad values.
bool read_header(reader& r, replay_header* h)
{
    unsigned conditions = 0, difficulty = 0, count = 0;
    std::uint32_t solver = 0;
    if (!r.str(&h->game_version) || !r.str(&h->course) || !r.str(&h->race_name) || !r.str(&h->player) ||
        !r.u8(&conditions) || !r.flag(&h->mirrored) || !r.flag(&h->snowing) || !r.flag(&h->windy) ||
        !r.flag(&h->speed_mode) || !r.u32(&solver) || !r.u8(&difficulty) || !r.flag(&h->benchmark) ||
        !r.u32(&h->wind_seed) || !r.f32(&h->start_animation_time) || !r.u8(&count))
        return false;
    if (conditions > 2) return r.bad("unknown race conditions " + std::to_string(conditions));
    if (difficulty > 2) return r.bad("unknown difficulty " + std::to_string(difficulty));
    if (solver > 16) return r.bad("unknown ODE solver " + std::to_string(solver));
    if (!s_course_is_plain_name(h->course)) return r.bad("bad course name '" + h->course + "'");
    if (!std::isfinite(h->start_animation_time)) return r.bad("the start time is not a number");
    if (count > unsigned(MAX_PLAYERS)) return r.bad(std::to_string(count) + " racers (at most 8)");
    h->conditions = int(conditions);
    h->difficulty = int(difficulty);
    h->ode_solver = int(solver);
    h->racers.resize(count);
    for (replay_racer& racer : h->racers) {
        if (!r.str(&racer.name) || !r.str(&racer.character) || !r.flag(&racer.computer) || !r.flag(&racer.bystander))
            return false;
        // A racer's name must be non-empty and must hold no colon, space, tab or newline.
        if (racer.name.empty() || racer.name.find_first_of(": \t\n") != std::string::npos)
            return r.bad("a racer's name '" + racer.name + "' is no plain name");
    }
    std::uint32_t herring = 0, score = 0;
    if (!r.flag(&h->finished) || !r.f32(&h->finish_time) || !r.u32(&herring) || !r.u32(&score)) return false;
    if (!std::isfinite(h->finish_time)) return r.bad("the finish time is not a number");
    // The top bit is masked off, so both values always fit a non-negative int.
    h->herring = int(herring & 0x7fffffff);
    h->score = int(score & 0x7fffffff);
    return true;
}

// Declared ahead because packed_frames calls it before it is defined.
std::string pack(const std::string& raw);

// Writes, for each frame, its dt and then one entry per person. raw_size receives the unpacked
// length, which replay_encode stores next to the packed length for unpack to check.
std::string packed_frames(const replay_data& replay, size_t* raw_size)
{
    const std::vector<int> people = replay.people();
    writer w;
    for (const replay_frame& f : replay.frames) {
        w.f32(f.dt);
        for (size_t i = 0; i < people.size(); ++i) {
            // inputs is indexed by position in the people list. A frame with fewer entries counts
            // the missing ones as absent.
            const std::optional<racer_input>& in = i < f.inputs.size() ? f.inputs[i] : std::nullopt;
            if (!in) {
                // An absent input is two zero bytes with no turn, against six bytes for a present
                // one.
                w.u16(0);
                continue;
            }
            unsigned bits = bit_present | (in->brake ? bit_brake : 0) | (in->paddle ? bit_paddle : 0) |
                            (in->charge ? bit_charge : 0) | (in->roll_left ? bit_roll_left : 0) |
                            (in->roll_right ? bit_roll_right : 0) | (in->front_flip ? bit_front_flip : 0) |
                            (in->back_flip ? bit_back_flip : 0) | (in->reset ? bit_reset : 0);
            w.u16(bits);
            w.f32(in->turn);
        }
    }
    *raw_size = w.out.size();
    return pack(w.out);
}

std::string pack(const std::string& raw)
{
    // compressBound gives zlib's worst-case output size, so compress2 at level 9 (best
    // compression) cannot run short of room. Any failure is therefore treated as out of memory.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        zv_out_of_memory();
    packed.resize(packed_size);
    return packed;
}

// Reads "raw size, packed size, zlib bytes" and unpacks them into *raw.
bool unpack(reader& r, size_t limit, std::string* raw, const char* what)
{
    std::uint32_t raw_size = 0, packed_size = 0;
    if (!r.u32(&raw_size) || !r.u32(&packed_size)) return false;
    // The claimed size is checked against the caller's limit before any bytes are taken, so a
    // damaged count never drives a huge allocation.
    if (raw_size > limit) return r.bad(std::string("the ") + what + " are too large");
    std::string_view packed;
    if (!r.bytes(packed_size, &packed)) return false;
    // zlib packs at most about 1000 to 1: more claimed bytes mean a damaged count, not a big race.
    if (raw_size > size_t(packed_size) * 1100 + 64) return r.bad(std::string("the ") + what + " are damaged (sizes)");
    raw->assign(raw_size, '\0');
    uLongf got = raw_size;
    if (uncompress(reinterpret_cast<Bytef*>(raw->data()), &got, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size())) != Z_OK ||
        got != raw_size)
        return r.bad(std::string("the ") + what + " are damaged (they do not unpack)");
    return true;
}

// Millimetres, zigzag-coded in 7-bit groups.
void put_varint(writer& w, std::int64_t v)
{
    // Zigzag keeps small negative values small: 3 becomes 6, -3 becomes 5, and 0 stays 0.
    std::uint64_t z = (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
    do {
        // Seven bits per byte, lowest first, with 0x80 meaning more follow. Example: z = 600 = 4 *
        // 128 + 88 is written as 88|0x80 then 4.
        w.u8(unsigned(z & 0x7f) | (z > 0x7f ? 0x80 : 0));
        z >>= 7;
    } while (z);
}

bool get_varint(reader& r, std::int64_t* v)
{
    std::uint64_t z = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        unsigned b = 0;
        if (!r.u8(&b)) return false;
        z |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            *v = std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
            return true;
        }
    }
    // Reached only after ten bytes that all had the continuation bit set.
    return r.bad("a path step is too long");
}

constexpr double k_path_limit = 1e6;  // metres: far beyond any course

std::string packed_path(const std::vector<point>& path)
{
    writer w;
    std::int64_t last[3] = {0, 0, 0};
    for (const point& p : path) {
        const float c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            // Non-finite coordinates become 0 and others are clamped to ±1e6 m. Each is then
            // rounded to whole millimetres and stored as the change from the previous point, so a
            // racer moving 0.3 m per frame needs about two bytes per axis.
            double v = std::isfinite(c[i]) ? std::clamp(double(c[i]), -k_path_limit, k_path_limit) : 0.0;
            std::int64_t mm = std::llround(v * 1000);
            put_varint(w, mm - last[i]);
            last[i] = mm;
        }
    }
    return w.out;
}

bool read_path(reader& r, replay_data* replay)
{
    std::uint32_t count = 0;
    if (!r.u32(&count)) return false;
    // The encoder writes either no path or exactly one point per frame, so any other count means
    // damage.
    if (count != 0 && count != replay->frames.size()) return r.bad("the path does not match the frames");
    std::string raw;
    // 30 bytes per point is the ceiling on the unpacked size. Three varints of deltas within ±2e9
    // mm need at most 15.
    if (!unpack(r, size_t(count) * 30, &raw, "path")) return false;
    reader pr(raw);
    std::int64_t at[3] = {0, 0, 0};
    replay->path.resize(count);
    for (point& p : replay->path) {
        float c[3];
        for (int i = 0; i < 3; ++i) {
            std::int64_t step = 0;
            if (!get_varint(pr, &step)) return r.bad("the path is damaged");
            at[i] += step;
            // The running position must stay within ±1e9 mm, the same bound the writer clamps to.
            if (at[i] > std::int64_t(k_path_limit * 1000) || at[i] < -std::int64_t(k_path_limit * 1000))
                return r.bad("the path leaves the world");
            c[i] = float(double(at[i]) / 1000);
        }
        p = {c[0], c[1], c[2]};
    }
    // Leftover bytes after the last point mean the path and its count disagree.
    if (!pr.at_end()) return r.bad("the path is damaged (bytes left over)");
    return true;
}

// Reads the frame count and the packed frames, then the path. After that the reader must be
// exhausted.
bool read_frames(reader& r, replay_data* replay)
{
    std::uint32_t count = 0;
    if (!r.u32(&count)) return false;
    const size_t people = replay->people().size();
    if (count > k_max_frames) return r.bad("the frame counts do not fit together");
    std::string raw;
    // Each frame takes 4 bytes of dt plus 2 to 6 bytes per person. With 2 people and 100 frames
    // the raw size must lie between 800 and 1600 bytes.
    if (!unpack(r, size_t(count) * (4 + people * 6), &raw, "frames")) return false;
    if (raw.size() < size_t(count) * (4 + people * 2)) return r.bad("the frame counts do not fit together");
    reader fr(raw);
    replay->frames.resize(count);
    for (replay_frame& f : replay->frames) {
        if (!fr.f32(&f.dt)) return r.bad("the frames are damaged (too short)");
        // The test is written so that NaN fails it too: dt must be above 0 and at most one second.
        if (!(f.dt > 0 && f.dt <= 1)) return r.bad("a frame lasts " + std::to_string(f.dt) + " s");
        f.inputs.resize(people);
        for (std::optional<racer_input>& in : f.inputs) {
            unsigned bits = 0;
            if (!fr.u16(&bits)) return r.bad("the frames are damaged (too short)");
            if (bits & ~unsigned(bits_known)) return r.bad("unknown input bits in a frame");
            // Without bit_present the whole field must be zero, since an absent input carries no
            // other flags.
            if (!(bits & bit_present)) {
                if (bits) return r.bad("unknown input bits in a frame");
                continue;
            }
            racer_input v;
            if (!fr.f32(&v.turn)) return r.bad("the frames are damaged (too short)");
            // The turn must lie within [-1, 1], and NaN is rejected.
            if (!(v.turn >= -1 && v.turn <= 1)) return r.bad("a frame turns by " + std::to_string(v.turn));
            v.brake = bits & bit_brake;
            v.paddle = bits & bit_paddle;
            v.charge = bits & bit_charge;
            v.roll_left = bits & bit_roll_left;
            v.roll_right = bits & bit_roll_right;
            v.front_flip = bits & bit_front_flip;
            v.back_flip = bits & bit_back_flip;
            v.reset = bits & bit_reset;
            in = v;
        }
    }
    if (!fr.at_end()) return r.bad("the frames are damaged (bytes left over)");
    if (!read_path(r, replay)) return false;
    if (!r.at_end()) return r.bad("there are bytes after the frames");
    return true;
}

// Anything already existing at dir counts as success; only a failed mkdir warns.
bool make_dir(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return true;
    if (mkdir(dir.c_str(), 0775) == 0) return true;
    print_warning(1, "Couldn't create `%s': %s", dir.c_str(), std::strerror(errno));
    return false;
}

// Returns "" when the config directory or the subdirectory can't be found or made. With create
// false, nothing is made on disk.
std::string user_subdir(const char* name, bool create)
{
    std::string dir;
    if (create ? !make_config_dir(dir) : !get_config_dir_name(dir)) return "";
    dir += "/";
    dir += name;
    if (create && !make_dir(dir)) return "";
    return dir;
}

// The kept replays of dir, oldest first (their names sort by the time they were made).
std::vector<std::string> kept_replays(const std::string& dir)
{
    std::vector<std::string> names;
    if (auto files = get_dir_file_list(dir.c_str()))
        for (const std::string& name : *files)
            if (name.rfind("race-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, k_replay_suffix) == 0)
                names.push_back(name);
    // The timestamp in each name has a fixed width, so sorting by text is sorting by time.
    std::sort(names.begin(), names.end());
    return names;
}

bool faster(const replay_header& run, const replay_header& ghost)
{
    // An unfinished run never counts as faster. A finished run beats an unfinished ghost or a
    // slower finished one.
    return run.finished && (!ghost.finished || run.finish_time < ghost.finish_time);
}

} // namespace

double replay_data::duration() const
{
    double t = 0;
    for (const replay_frame& f : frames) t += f.dt;
    return t;
}

std::vector<int> replay_data::people() const { return people_of(header.racers); }

// Path points are compared coordinate by coordinate with exact float equality. The recorder rounds
// them as the file does, so a replay read back still compares equal.
bool replay_data::operator==(const replay_data& other) const
{
    auto same = [](const point& a, const point& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return header == other.header && frames == other.frames &&
           std::equal(path.begin(), path.end(), other.path.begin(), other.path.end(), same);
}

std::string replay_encode(const replay_data& replay)
{
    const replay_header& h = replay.header;
    writer w;
    // Magic, then format number, then the header fields in read_header's order.
    w.out = k_magic;
    w.u32(k_replay_format);
    w.str(h.game_version);
    w.str(h.course);
    w.str(h.race_name);
    w.str(h.player);
    w.u8(unsigned(h.conditions));
    // Booleans are written as single bytes 0 or 1, the only values reader::flag accepts.
    w.u8(h.mirrored), w.u8(h.snowing), w.u8(h.windy), w.u8(h.speed_mode);
    w.u32(std::uint32_t(h.ode_solver));
    w.u8(unsigned(h.difficulty));
    w.u8(h.benchmark);
    w.u32(h.wind_seed);
    w.f32(h.start_animation_time);
    w.u8(unsigned(h.racers.size()));
    for (const replay_racer& racer : h.racers) {
        w.str(racer.name);
        w.str(racer.character);
        w.u8(racer.computer), w.u8(racer.bystander);
    }
    w.u8(h.finished);
    w.f32(h.finish_time);
    w.u32(std::uint32_t(h.herring));
    w.u32(std::uint32_t(h.score));
    size_t raw_size = 0;
    std::string packed = packed_frames(replay, &raw_size);
    // Frame count, raw size and packed size come in the order that read_frames and unpack expect.
    w.u32(std::uint32_t(replay.frames.size()));
    w.u32(std::uint32_t(raw_size));
    w.u32(std::uint32_t(packed.size()));
    w.out += packed;
    // A path that does not match the frames is left out rather than written wrong.
    const std::vector<point> none;
    // With no matching path, a count of 0 and an empty packed block are written, which read_path
    // accepts.
    const std::vector<point>& path = replay.path.size() == replay.frames.size() ? replay.path : none;
    const std::string raw_path = packed_path(path);
    const std::string packed_path_bytes = pack(raw_path);
    w.u32(std::uint32_t(path.size()));
    w.u32(std::uint32_t(raw_path.size()));
    w.u32(std::uint32_t(packed_path_bytes.size()));
    w.out += packed_path_bytes;
    return w.out;
}

bool replay_decode(std::string_view bytes, replay_data* replay, std::string* error)
{
    *replay = {};
    // *replay is reset first, so after a failure it holds only what was read before the error.
    if (bytes.substr(0, k_magic.size()) != k_magic) {
        *error = "it is no replay (it does not start with ZVREPLAY)";
        return false;
    }
    reader r(bytes.substr(k_magic.size()));
    std::uint32_t format = 0;
    // If even the format number is truncated, ok stays false and the reader's truncation message
    // is used below.
    bool ok = r.u32(&format);
    if (ok && format != k_replay_format) {
        *error = "it was recorded in replay format " + std::to_string(format) + "; this game reads format " +
                 std::to_string(k_replay_format);
        return false;
    }
    ok = ok && read_header(r, &replay->header) && read_frames(r, replay);
    if (!ok) *error = r.error;
    return ok;
}

bool replay_read_file(const std::string& path, replay_data* replay, std::string* error)
{
    std::string bytes;
    int err = 0;
    // The file is read up to k_max_file bytes. A missing file and an unreadable one get different
    // messages.
    switch (read_file_bytes(path, k_max_file, bytes, &err)) {
    case file_read_status::missing:
        *error = "replay " + path + ": no such file";
        return false;
    case file_read_status::failed:
        *error = "replay " + path + ": cannot be read (" + std::strerror(err) + ")";
        return false;
    case file_read_status::ok:
        break;
    }
    if (bytes.size() > k_max_file) {
        *error = "replay " + path + ": the file is too large to be a replay";
        return false;
    }
    std::string why;
    if (!replay_decode(bytes, replay, &why)) {
        *error = "replay " + path + ": " + why;
        return false;
    }
    const replay_header& h = replay->header;
    // Only a replay made by exactly this game version is accepted.
    if (h.game_version != game_version_text()) {
        *error = "replay " + path + ": it was recorded by " + h.game_version + " and would not play the same in " +
                 game_version_text();
        return false;
    }
    // The course must still have its course.tcl, or the race cannot be set up again.
    if (!file_exists((s_course_dir_path(h.course) + "/course.tcl").c_str())) {
        *error = "replay " + path + ": its course '" + h.course + "' does not exist (any more)";
        return false;
    }
    return true;
}

bool replay_write_file(const std::string& path, const replay_data& replay)
{
    file_write_failure failure;
    // replace_file writes the whole encoding; on failure the reason is passed to
    // warn_write_failure.
    if (replace_file(path, replay_encode(replay), &failure)) return true;
    warn_write_failure(failure);
    return false;
}

std::string replay_directory() { return user_subdir("replays", true); }

std::string replay_ghost_path(const std::string& course, const std::string& player, bool create_directory)
{
    std::string dir = user_subdir("ghosts", create_directory);
    if (dir.empty()) return "";
    std::string name;
    // Characters other than letters, digits, '-' and '_' become %XX, so a player named "Tux Fan"
    // gives "Tux%20Fan". Any name then maps to a single safe file name.
    for (unsigned char c : player) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            name += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            name += hex;
        }
    }
    return dir + "/" + course + "-" + name + k_replay_suffix;
}

bool replay_keep(const replay_data& replay, std::string* path)
{
    const replay_header& h = replay.header;
    // Without a plain course name nothing is written, not even a ghost.
    if (!s_course_is_plain_name(h.course)) return false;  // no course, no race to keep
    bool kept = false;
    // A path given by the caller takes precedence over the numbered files, and pruning happens
    // only for the numbered ones.
    if (!path->empty()) {
        kept = replay_write_file(*path, replay);
    } else if (const int keep = getparam_replays_kept(); keep > 0) {
        std::string dir = replay_directory();
        if (!dir.empty()) {
            char stamp[32];
            std::time_t now = std::time(nullptr);
            std::tm tm{};
            localtime_r(&now, &tm);
            // The stamp has a fixed width of 15 characters, such as 20240101-120000, which is what
            // keeps the names in sorted order.
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
            std::vector<std::string> old = kept_replays(dir);
            // A clock set back must not sort the new race before the kept ones.
            if (!old.empty() && old.back().size() > 20 && old.back().substr(5, 15) > stamp)
                std::snprintf(stamp, sizeof stamp, "%s", old.back().substr(5, 15).c_str());
            // Races started within a second get numbered names that still sort in order.
            std::string name;
            // (after every kept one, so the oldest stays first even when one was removed)
            for (int n = 0; n < 10000 && (name.empty() || file_exists((dir + "/" + name).c_str()) ||
                                          (!old.empty() && name <= old.back()));
                 ++n) {
                char number[16];
                std::snprintf(number, sizeof number, "%04d", n);
                name = std::string("race-") + stamp + "-" + number + "-" + h.course + k_replay_suffix;
            }
            if (replay_write_file(dir + "/" + name, replay)) {
                kept = true;
                *path = dir + "/" + name;
                old.push_back(name);
                std::sort(old.begin(), old.end());
                // Deletes the oldest names until keep remain. With keep = 3 and five names
                // including the new one, indices 0 and 1 are removed.
                for (size_t i = 0; i + size_t(keep) < old.size(); ++i) std::remove((dir + "/" + old[i]).c_str());
            }
        }
    }
    // The ghost is replaced only by a finished, named, non-benchmark run. The return value reports
    // only the replay itself, not the ghost.
    if (h.finished && !h.player.empty() && !h.benchmark) {
        std::string ghost = replay_ghost_path(h.course, h.player, true);
        replay_data best;
        std::string ignored;
        // A missing or unreadable ghost is simply overwritten.
        if (!ghost.empty() && (!replay_read_file(ghost, &best, &ignored) || faster(h, best.header)))
            replay_write_file(ghost, replay);
    }
    return kept;
}

// ---- recording and playback ----

void replay_recorder::start(replay_header header)
{
    // Clears any earlier recording and caches the people's indices, which add_frame uses to pick
    // their inputs.
    data_ = {};
    data_.header = std::move(header);
    people_ = data_.people();
    active_ = true;
}

void replay_recorder::add_frame(float dt, const std::vector<std::optional<racer_input>>& inputs)
{
    if (!active_) return;
    replay_frame f;
    f.dt = dt;
    // inputs is indexed by racer. Only the people's entries are stored, in people order, and
    // entries beyond the vector count as absent.
    for (int i : people_) f.inputs.push_back(size_t(i) < inputs.size() ? inputs[size_t(i)] : std::nullopt);
    data_.frames.push_back(std::move(f));
}

void replay_recorder::add_path_point(point at)
{
    // Kept as the file keeps it, so a replay read back equals the one recorded.
    auto mm = [](float v) {
        // Rounds to whole millimetres after the same clamp as packed_path, so the stored float
        // equals the one decoded later.
        return std::isfinite(v) ? float(double(std::llround(std::clamp(double(v), -k_path_limit, k_path_limit) * 1000)) / 1000) : 0.0f;
    };
    if (active_ && !people_.empty()) data_.path.push_back({mm(at.x), mm(at.y), mm(at.z)});
}

void replay_recorder::note_outcome(const s_player* person)
{
    replay_header& h = data_.header;
    // This runs even when not recording. A null person leaves the race unfinished with zero time,
    // herring and score.
    h.finished = person && person->finished;
    h.finish_time = person ? person->finish_time : 0;
    h.herring = person ? person->herring : 0;
    h.score = person ? person->score : 0;
}

// Resets the clocks, the finish count, the physics and the wind from the header before the first
// frame, and clears each racer's speed records.
void replay_start_race(const replay_header& header, const std::vector<s_player*>& racers)
{
    g_game.game_time = 0;
    g_game.animation_time = header.start_animation_time;
    g_game.num_finished = 0;
    init_physical_simulation();
    wind_set_race_windy(header.windy);
    // The wind is set from the header's windy flag and seed, with the scale fixed at 0.5 here.
    wind_set_scale(0.5f);
    wind_seed(header.wind_seed);
    for (s_player* p : racers) p->max_speed = p->weighted_speed = 0;
}

replay_playback::replay_playback(const replay_data& replay, std::vector<s_player*> racers) : replay_(replay)
{
    field_.racers = std::move(racers);
    const auto& rs = replay.header.racers;
    for (size_t i = 0; i < rs.size() && i < field_.racers.size(); ++i)
        if (rs[i].bystander) field_.bystander = field_.racers[i];
    people_ = replay.people();
}

void replay_playback::start()
{
    replay_start_race(replay_.header, field_.racers);
    watched_ = 0;
    for (size_t i = 0; i < field_.racers.size(); ++i)
        if (field_.racers[i] == field_.bystander) watched_ = int(i);
    frame_ = 0;
    time_ = 0;
}

bool replay_playback::step(const race_frame_calls& calls)
{
    // Returns false once every frame has been played, leaving the race in its final state.
    if (size_t(frame_) >= replay_.frames.size()) return false;
    const replay_frame& f = replay_.frames[size_t(frame_)];
    std::vector<std::optional<racer_input>> inputs(field_.racers.size());
    for (size_t i = 0; i < people_.size() && i < f.inputs.size(); ++i)
        if (size_t(people_[i]) < inputs.size()) inputs[size_t(people_[i])] = f.inputs[i];
    race_frame_calls own = calls;
    std::vector<s_player*> people;
    for (int i : people_)
        if (size_t(i) < field_.racers.size()) people.push_back(field_.racers[size_t(i)]);
    if (!own.judged && field_.bystander) {
        // A spectator's race is judged by its watched racer: at first the spectator's
        // own racer, then the last one found past the finish, as the racing mode does.
        own.judged = [this] {
            float pw = 0, pl = 0;
            if (s_heightmap* hm = physics_get_surface()) s_heightmap_get_play_dimensions(hm, &pw, &pl);
            for (size_t i = 0; i < field_.racers.size(); ++i)
                if (field_.racers[i] != field_.bystander && -field_.racers[i]->position.z >= pl - 1e-6f)
                    watched_ = int(i);
            return std::vector<s_player*>{field_.racers[size_t(watched_)]};
        };
    }
    // people is captured by copy, so the callback stays valid after this call returns.
    if (!own.judged) own.judged = [people] { return people; };
    race_step(field_, inputs, f.dt, own);
    ++frame_;
    time_ += f.dt;
    return true;
}

// Counts the frames that have fully ended by time t, with a 1e-9 s tolerance. Example: with three
// frames of 0.5 s, t = 1.0 gives 2 and t = 0.9 gives 1.
int replay_frame_at(const replay_data& replay, double t)
{
    double at = 0;
    int frame = 0;
    for (const replay_frame& f : replay.frames) {
        if (at + f.dt > t + 1e-9) break;
        at += f.dt;
        ++frame;
    }
    return frame;
}
