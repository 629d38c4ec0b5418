/*
 * Turns strip-model text into a model_mesh in two stages. First, model_parser reads the text line
 * by line, checks every count and index, and records positions, normals, UVs and strips. Along the
 * way it gives each distinct (vertex, normal, UV) triple a dense combined index the first time
 * that triple is used. Then finish fills the per-combination gl_* arrays and the bounding box, and
 * builds the faces with their planes and neighbours and the tangent frames. All state lives in one
 * parser, which writes to the caller's mesh only after every step has succeeded. Data that arrives
 * before its count is skipped with a warning, and "ns" before "nv" is an error.
 */
#include "scene/model_reader.h"

#include "core/string_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace {

// ---- Numbers in the C locale ------------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }

void skip_space(std::string_view& s)
{
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
}

// Reads a leading integer the way "%d" would (leading whitespace and '+' allowed).
bool read_int(std::string_view& s, int& out)
{
    // std::from_chars neither skips whitespace nor accepts a leading '+', so both are removed
    // first. A value outside int range makes from_chars fail, and the call returns false with only
    // the whitespace and '+' consumed.
    skip_space(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc()) return false;
    // On success the view moves past the digits, so the next read starts right after this number.
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    return true;
}

// Reads a leading real the way "%g" would; numbers beyond k_model_max_real count as unreadable.
bool read_real(std::string_view& s, float& out)
{
    skip_space(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The negated <= comparison also rejects NaN, which compares false with everything; from_chars
    // reads "inf" and "nan" as well, so this test is what keeps them out. Example: "2e9" parses
    // but fails here, while "-1e9" passes.
    if (ec != std::errc() || !(std::fabs(value) <= k_model_max_real)) return false;
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    out = static_cast<float>(value);
    return true;
}

// s is taken by value, so the caller's view does not advance. If a read fails part way, the
// earlier slots of out have already been written.
bool read_reals(std::string_view s, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        if (!read_real(s, out[i])) return false;
    return true;
}

// The next whitespace-separated token, or empty at the end.
std::string_view next_token(std::string_view& s)
{
    // After leading whitespace, the token runs up to the next whitespace character and s keeps
    // whatever follows, so repeated calls walk a line word by word.
    skip_space(s);
    size_t n = 0;
    while (n < s.size() && !is_space(s[n])) ++n;
    std::string_view token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
}

// A whole token as a non-negative index; false for anything else.
bool parse_index(std::string_view text, int& out)
{
    if (text.empty()) return false;
    // from_chars on int accepts a leading '-', so the out >= 0 test is what refuses negative
    // indices; the end check refuses trailing text such as "3x".
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// ---- Parser state -----------------------------------------------------------

struct strip_token {
    // v is the position number, t the UV number and n the normal number of one strip vertex, each
    // counting from 0.
    int v = 0, t = 0, n = 0;
};

// One (normal, UV) pair already given a combined index for a vertex.
struct combination {
    // index counts up in first-use order across the whole model, not per vertex.
    int n = 0, t = 0, index = 0;
};

// The order of the enumerators is the index into model_parser::declared_.
enum class count_kind { vertices, normals, uvs, strips, faces };

// Holds all parse state for one file. parse must run before finish, and both write messages into
// the referenced result; that result and path must outlive the parser.
class model_parser {
public:
    model_parser(const std::string& path, model_parse_result& result) : path_(path), result_(result) {}

    bool parse(std::string_view text);
    bool finish(model_mesh& out);

private:
    // Stores the message as the one error and returns false, so every handler can end with return
    // fail(...); parse stops at the first false.
    bool fail(std::string message)
    {
        result_.error = std::move(message);
        return false;
    }
    void warn(std::string message) { result_.warnings.push_back(std::move(message)); }

    bool handle_line(std::string_view line);
    bool handle_count(count_kind kind, std::string_view data, const char* what);
    bool handle_vertex(std::string_view data);
    bool handle_normal(std::string_view data);
    bool handle_uv(std::string_view data);
    bool handle_strip_start(std::string_view data);
    bool handle_strip_continue(std::string_view data);
    bool handle_strip_end();
    bool read_strip_tokens(std::string_view data, bool on_s_line);
    bool parse_token(std::string_view text, strip_token& carry);
    bool add_strip_vertex(const strip_token& token);
    int combined_index(const strip_token& token);

    const std::string& path_;
    model_parse_result& result_;
    int line_number_ = 0;

    // One slot per count_kind. -1 means the count has not been declared, and every size comparison
    // against it then treats all data of that kind as extra.
    int declared_[5] = {-1, -1, -1, -1, -1};
    std::vector<vector> normals_;
    std::vector<point2d> uvs_;
    // For vertex v, the (normal, UV) pairs seen with it so far and their combined indices. It is
    // sized by "nv", which is why strips need "nv" first.
    std::vector<std::vector<combination>> combinations_;  // per vertex
    // Entry k is the token that first produced combined index k; finish reads it to fill entry k
    // of each gl_* array.
    std::vector<strip_token> combination_sources_;        // per combined index
    bool have_center_ = false, have_radius_ = false;
    int open_strip_ = -1;           // index into mesh_.strips while a strip is open
    bool skipping_strip_ = false;   // inside an ignored extra strip
    // Skipped strips are counted too, so comparing this with the declared "ns" decides which
    // strips are extra.
    int strips_started_ = 0;
    model_mesh mesh_;
};

bool model_parser::parse(std::string_view text)
{
    // Splits on '\n' only. A last line without a newline gives eol == npos and consumes the rest
    // of the text.
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Line numbers start at 1 and count every line, blank and comment lines included.
        ++line_number_;
        // Drops the CR of a CRLF ending, which survives because the file is read in binary mode.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!handle_line(line)) return false;
    }
    return true;
}

bool model_parser::handle_line(std::string_view line)
{
    // Blank lines and lines starting with '#' carry nothing.
    if (line.empty() || line.front() == '\r' || line.front() == '#') return true;
    std::string_view rest = line;
    std::string_view keyword = next_token(rest);
    if (keyword.empty()) return true;  // whitespace only
    skip_space(rest);
    std::string key(keyword);
    // "e" is the only keyword allowed with nothing after it. For any other keyword, including
    // unknown ones, an empty remainder fails the whole parse.
    if (key != "e" && rest.empty())
        return fail(zv_asprintf("missing data after %s on line %d in file %s", key.c_str(), line_number_,
                                path_.c_str()));
    if (key == "nv") return handle_count(count_kind::vertices, rest, "vertices");
    if (key == "nn") return handle_count(count_kind::normals, rest, "normals");
    if (key == "nt") return handle_count(count_kind::uvs, rest, "UVs");
    if (key == "ns") return handle_count(count_kind::strips, rest, "strips");
    if (key == "nf") return handle_count(count_kind::faces, rest, "trianglar faces");
    // Both keywords set the same radius. A repeat silently replaces the earlier value, unlike the
    // counts, which may appear only once.
    if (key == "md" || key == "mr") {
        if (!read_real(rest, mesh_.radius))
            return fail(zv_asprintf("cannot read bounding sphere radius in file %s", path_.c_str()));
        have_radius_ = true;
        return true;
    }
    if (key == "cn") {
        float c[3];
        if (!read_reals(rest, c, 3)) return fail(zv_asprintf("cannot read center of model in file %s", path_.c_str()));
        mesh_.center = {c[0], c[1], c[2]};
        have_center_ = true;
        return true;
    }
    if (key == "v") return handle_vertex(rest);
    if (key == "vn") return handle_normal(rest);
    if (key == "vt") return handle_uv(rest);
    if (key == "s") return handle_strip_start(rest);
    if (key == "c") return handle_strip_continue(rest);
    if (key == "e") return handle_strip_end();
    return true;  // other keywords carry nothing we use
}

bool model_parser::handle_count(count_kind kind, std::string_view data, const char* what)
{
    int value = 0;
    // The number is read before the duplicate check, so an unreadable repeated count reports
    // "cannot read" rather than "given twice".
    if (!read_int(data, value))
        return fail(zv_asprintf("cannot read number of %s in file %s", what, path_.c_str()));
    int& slot = declared_[static_cast<int>(kind)];
    if (slot >= 0)
        return fail(zv_asprintf("number of %s given twice (line %d) in file %s", what, line_number_, path_.c_str()));
    // Runs before any reserve or resize, so k_model_max_count bounds what those may allocate.
    if (value < 0 || value > k_model_max_count)
        return fail(zv_asprintf("number of %s %d on line %d is outside 0 to %d in file %s", what, value,
                                line_number_, k_model_max_count, path_.c_str()));
    switch (kind) {
    case count_kind::vertices:
        mesh_.vertices.reserve(static_cast<size_t>(value));
        // combinations_ is resized, not just reserved, because combined_index indexes it directly
        // by vertex number.
        combinations_.resize(static_cast<size_t>(value));
        break;
    case count_kind::normals: normals_.reserve(static_cast<size_t>(value)); break;
    case count_kind::uvs: uvs_.reserve(static_cast<size_t>(value)); break;
    case count_kind::strips:
        // The combination table is sized by the vertex count, so that must be known.
        if (declared_[static_cast<int>(count_kind::vertices)] < 0)
            return fail(zv_asprintf("number of strips before number of vertices on line %d in file %s",
                                    line_number_, path_.c_str()));
        mesh_.strips.reserve(static_cast<size_t>(value));
        break;
    // Only stored here; build_model_faces stops adding faces once this many are built.
    case count_kind::faces: mesh_.face_count = value; break;
    }
    // The slot is set only after every check has passed.
    slot = value;
    return true;
}

bool model_parser::handle_vertex(std::string_view data)
{
    int nv = declared_[static_cast<int>(count_kind::vertices)];
    // Skipped lines are not parsed, so a malformed extra vertex only warns; the warning repeats
    // for each skipped line.
    if (static_cast<int>(mesh_.vertices.size()) >= nv) {  // also before "nv" (nv = -1)
        warn(zv_asprintf("ignoring extra vertices in  %s", path_.c_str()));
        return true;
    }
    float p[3];
    if (!read_reals(data, p, 3))
        return fail(zv_asprintf("cannot read vertex %d in file %s", static_cast<int>(mesh_.vertices.size()),
                                path_.c_str()));
    mesh_.vertices.push_back({p[0], p[1], p[2]});
    return true;
}

bool model_parser::handle_normal(std::string_view data)
{
    // As with vertices, normal lines before "nn" or past its count are skipped unparsed.
    if (static_cast<int>(normals_.size()) >= declared_[static_cast<int>(count_kind::normals)]) {
        warn(zv_asprintf("ignoring extra normals in  %s", path_.c_str()));
        return true;
    }
    float n[3];
    if (!read_reals(data, n, 3))
        return fail(zv_asprintf("cannot read normal %d in file %s", static_cast<int>(normals_.size()), path_.c_str()));
    normals_.push_back({n[0], n[1], n[2]});
    return true;
}

bool model_parser::handle_uv(std::string_view data)
{
    if (static_cast<int>(uvs_.size()) >= declared_[static_cast<int>(count_kind::uvs)]) {
        warn(zv_asprintf("ignoring extra UVs in  %s", path_.c_str()));
        return true;
    }
    float t[2];
    if (!read_reals(data, t, 2))
        return fail(zv_asprintf("cannot read UV %d in file %s", static_cast<int>(uvs_.size()), path_.c_str()));
    uvs_.push_back({t[0], t[1]});
    return true;
}

bool model_parser::handle_strip_start(std::string_view data)
{
    // The index the new strip will get in mesh_.strips, used in messages before the strip exists.
    int number = static_cast<int>(mesh_.strips.size());
    if (open_strip_ >= 0)
        return fail(zv_asprintf("strip %d still being read when new strip started", open_strip_));
    // Without an "ns" line the declared count is -1 and every strip is skipped. Once skipping, any
    // further "s" before the "e" keeps skipping.
    if (skipping_strip_ || strips_started_ >= declared_[static_cast<int>(count_kind::strips)]) {
        // Its continuation and end lines go with it.
        warn(zv_asprintf("ignoring extra strips in %s", path_.c_str()));
        skipping_strip_ = true;
        ++strips_started_;
        return true;
    }
    int length = 0;
    if (!read_int(data, length))
        return fail(zv_asprintf("failed to read length of strip #%d in %s", number, path_.c_str()));
    if (length < 0 || length > k_model_max_count)
        return fail(zv_asprintf("length %d of strip #%d on line %d is outside 0 to %d in %s", length, number,
                                line_number_, k_model_max_count, path_.c_str()));
    ++strips_started_;
    model_strip strip;
    strip.length = length;
    strip.vertex_numbers.reserve(static_cast<size_t>(length));
    strip.indices.reserve(static_cast<size_t>(length));
    mesh_.strips.push_back(std::move(strip));
    // From here until the matching "e", "c" lines add vertices to this strip.
    open_strip_ = number;
    // read_int has moved data past the length, so only the vertex tokens of the "s" line remain.
    return read_strip_tokens(data, true);
}

bool model_parser::handle_strip_continue(std::string_view data)
{
    if (skipping_strip_) return true;
    if (open_strip_ < 0)
        return fail(zv_asprintf("missing start of strip after strip %d", static_cast<int>(mesh_.strips.size()) - 1));
    return read_strip_tokens(data, false);
}

bool model_parser::handle_strip_end()
{
    // An "e" while skipping closes the skipped strip; its "c" lines were ignored.
    if (skipping_strip_) {
        skipping_strip_ = false;
        return true;
    }
    if (open_strip_ < 0)
        return fail(zv_asprintf("missing start of strip after strip %d", static_cast<int>(mesh_.strips.size()) - 1));
    const model_strip& strip = mesh_.strips[static_cast<size_t>(open_strip_)];
    int have = static_cast<int>(strip.vertex_numbers.size());
    // A strip must end with exactly its declared number of vertices; too many are already refused
    // in add_strip_vertex.
    if (have != strip.length)
        return fail(zv_asprintf("strip %d ended after %d of its %d vertices on line %d in %s", open_strip_, have,
                                strip.length, line_number_, path_.c_str()));
    open_strip_ = -1;
    return true;
}

// Reads the strip vertex tokens of one line; the omitted t and n of a token
// carry over from the previous token of the same line, starting at 0.
bool model_parser::read_strip_tokens(std::string_view data, bool on_s_line)
{
    strip_token carry;
    // next_token returns an empty token only at the end of the line, which ends the loop.
    for (std::string_view token = next_token(data); !token.empty(); token = next_token(data)) {
        if (!parse_token(token, carry)) {
            if (on_s_line) return fail(zv_asprintf("failed to read vertex of strip %d in %s", open_strip_, path_.c_str()));
            return fail(zv_asprintf("failed to read strip vertex in %s", path_.c_str()));
        }
        // carry is passed after parse_token has updated it, so the stored vertex includes any
        // carried-over t and n.
        if (!add_strip_vertex(carry)) return false;
    }
    return true;
}

bool model_parser::parse_token(std::string_view text, strip_token& carry)
{
    // Accepted forms are "v", "v/t", "v/t/n" and "v//n". Example: on the line "3/1/2 4 5//0",
    // vertex 4 takes t 1 and n 2 from the token before, and 5 keeps t 1 and sets n 0.
    size_t slash1 = text.find('/');
    if (!parse_index(text.substr(0, slash1), carry.v)) return false;
    if (slash1 == std::string_view::npos) return true;
    std::string_view rest = text.substr(slash1 + 1);
    size_t slash2 = rest.find('/');
    std::string_view t_text = rest.substr(0, slash2);
    if (!t_text.empty() && !parse_index(t_text, carry.t)) return false;
    // "v/" with nothing after the slash is refused; with a second slash, an empty t keeps the
    // carried value.
    if (slash2 == std::string_view::npos) return !t_text.empty();
    // An empty or malformed n after the second slash fails, so "v/t/" is refused.
    return parse_index(rest.substr(slash2 + 1), carry.n);
}

bool model_parser::add_strip_vertex(const strip_token& token)
{
    model_strip& strip = mesh_.strips[static_cast<size_t>(open_strip_)];
    if (static_cast<int>(strip.vertex_numbers.size()) >= strip.length)
        return fail("ignoring extra vertices on strip");
    // nv is at least 0 here: a strip can be open only after "ns", and "ns" requires "nv".
    int nv = declared_[static_cast<int>(count_kind::vertices)];
    int nn = declared_[static_cast<int>(count_kind::normals)];
    int nt = declared_[static_cast<int>(count_kind::uvs)];
    // Index 0 stands for "none" in a file that declares no normals or no UVs.
    bool n_ok = token.n < std::max(nn, 1);
    bool t_ok = token.t < std::max(nt, 1);
    // Example with nn = 3 and no "nt": n may be 0 to 2 and t only 0, so the token 4/1/0 fails on
    // its UV.
    if (token.v >= nv || !n_ok || !t_ok)
        return fail(zv_asprintf("strip vertex %d/%d/%d on line %d is out of range (%d vertices, %d UVs, %d normals) in %s",
                                token.v, token.t, token.n, line_number_, nv, std::max(nt, 0), std::max(nn, 0),
                                path_.c_str()));
    int index = combined_index(token);
    if (index < 0)
        return fail(zv_asprintf("more than %d vertex combinations in %s", k_model_max_combinations, path_.c_str()));
    strip.vertex_numbers.push_back(token.v);
    // The cast is exact because combined_index never returns more than k_model_max_combinations −
    // 1, which fits in 16 bits.
    strip.indices.push_back(static_cast<std::uint16_t>(index));
    return true;
}

// The combined index of (v, n, t), made on first use; -1 past the 16-bit limit.
int model_parser::combined_index(const strip_token& token)
{
    // token.v is below nv, the size of combinations_, by the check in add_strip_vertex.
    std::vector<combination>& list = combinations_[static_cast<size_t>(token.v)];
    // A linear search over the pairs already used with this one vertex.
    for (const combination& c : list)
        if (c.n == token.n && c.t == token.t) return c.index;
    // Example: the tokens 0/0/0, 1/0/0, 0/0/0 and 0/1/0 get the indices 0, 1, 0 and 2.
    int index = static_cast<int>(combination_sources_.size());
    if (index >= k_model_max_combinations) return -1;
    list.push_back({token.n, token.t, index});
    combination_sources_.push_back(token);
    return index;
}

// ---- Building the arrays ------------------------------------------------------

bool model_parser::finish(model_mesh& out)
{
    if (open_strip_ >= 0)
        return fail(zv_asprintf("strip %d not ended at the end of %s", open_strip_, path_.c_str()));
    if (declared_[static_cast<int>(count_kind::faces)] < 0 || !have_center_ || !have_radius_)
        return fail(zv_asprintf("failed to read all of NUM_FACE, CENTER, and MAX_DIM in %s", path_.c_str()));
    // Without "nv" there is no vertex table to size (a count of -1 is no size at all).
    if (declared_[static_cast<int>(count_kind::vertices)] < 0)
        return fail(zv_asprintf("missing number of vertices (nv) in file %s", path_.c_str()));
    // Declared positions the file never gave stay at the origin.
    mesh_.vertices.resize(static_cast<size_t>(declared_[static_cast<int>(count_kind::vertices)]), point{0, 0, 0});

    // The box covers every declared position, including those filled in at the origin; with nv of
    // 0 it stays undefined. The first point seeds both corners.
    for (const point& p : mesh_.vertices) {
        model_box& b = mesh_.box;
        if (!b.defined) {
            b = {true, p, p};
            continue;
        }
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }

    // There is one gl_* entry per combined index, in index order, so strip and face indices
    // address these arrays directly.
    size_t n = combination_sources_.size();
    mesh_.gl_positions.resize(n);
    mesh_.gl_normals.resize(n);
    mesh_.gl_uvs.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const strip_token& src = combination_sources_[k];
        // src.v is below nv, and vertices now has exactly nv entries.
        mesh_.gl_positions[k] = mesh_.vertices[static_cast<size_t>(src.v)];
        // Declared but unread normals and UVs read as zero.
        vector normal{0, 0, 0};
        if (static_cast<size_t>(src.n) < normals_.size()) normal = normals_[static_cast<size_t>(src.n)];
        normalize_vector(&normal);  // a zero normal stays zero
        mesh_.gl_normals[k] = normal;
        mesh_.gl_uvs[k] = static_cast<size_t>(src.t) < uvs_.size() ? uvs_[static_cast<size_t>(src.t)] : point2d{0, 0};
    }

    // Faces are built after the gl_* arrays because build_model_tangents reads those arrays
    // through each face's combined indices.
    int dropped = build_model_faces(mesh_);
    if (dropped > 0)
        warn(zv_asprintf("ignoring %d faces beyond the declared %d in %s", dropped, mesh_.face_count, path_.c_str()));
    build_model_tangents(mesh_);
    // out is written only here, after every failure path, so a failed load leaves it as it was.
    out = std::move(mesh_);
    return true;
}

// ---- Faces and neighbours -----------------------------------------------------

std::uint64_t edge_key(int a, int b)
{
    // Ordering the pair gives both directions of an edge the same key, so two faces that share the
    // edge with opposite winding land in one bucket.
    if (a > b) std::swap(a, b);
    // Each index gets its own 32 bits, so distinct pairs never share a key.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// Each edge is paired with at most one other face, and the pairing is mutual. When more than two
// faces share an edge, the earliest unpaired ones pair up, and any left over keep -1.
void link_neighbours(model_mesh& mesh)
{
    // Edges in face order, so the first matching face wins as in a linear scan.
    std::unordered_map<std::uint64_t, std::vector<std::pair<int, int>>> edges;
    int nf = static_cast<int>(mesh.faces.size());
    for (int f = 0; f < nf; ++f)
        for (int e = 0; e < 3; ++e) {
            const model_face& face = mesh.faces[static_cast<size_t>(f)];
            edges[edge_key(face.vertices[e], face.vertices[(e + 1) % 3])].push_back({f, e});
        }
    for (int f = 0; f < nf; ++f)
        for (int e = 0; e < 3; ++e) {
            model_face& face = mesh.faces[static_cast<size_t>(f)];
            // Already set when an earlier face paired with this one from the other side.
            if (face.neighbours[e] != -1) continue;
            // The bucket holds every (face, edge) with the same two vertices, in face order.
            // operator[] here only finds existing entries, since the first loop inserted every
            // key.
            for (auto [g, ge] : edges[edge_key(face.vertices[e], face.vertices[(e + 1) % 3])]) {
                model_face& other = mesh.faces[static_cast<size_t>(g)];
                // g == f skips the face's own edge. An edge already taken on the other face is
                // passed over, so no edge gets two neighbours.
                if (g == f || other.neighbours[ge] != -1) continue;
                face.neighbours[e] = g;
                other.neighbours[ge] = f;
                break;
            }
        }
}

plane face_plane(const model_mesh& mesh, const model_face& face)
{
    point p0 = mesh.vertices[static_cast<size_t>(face.vertices[0])];
    vector e1 = subtract_points(mesh.vertices[static_cast<size_t>(face.vertices[1])], p0);
    vector e2 = subtract_points(mesh.vertices[static_cast<size_t>(face.vertices[2])], p0);
    // Its length is twice the triangle's area, and its direction follows the corner order, so
    // swapping two corners flips the plane.
    vector n = cross_product(e1, e2);
    // This d makes a·x + b·y + c·z + d zero at p0, and so at every point in the face's plane.
    return {n.x, n.y, n.z, -(n.x * p0.x + n.y * p0.y + n.z * p0.z)};
}

// ---- Tangent space ----------------------------------------------------------

// v normalised; when it was too short, a direction perpendicular to n instead.
vector unit_or_fallback(vector v, vector n)
{
    // Each candidate is kept when normalize_vector returns more than 0.0001 for it.
    if (normalize_vector(&v) > 0.0001f) return v;
    // Both fallbacks have zero dot product with n. {n.y, -n.x, 0} vanishes only when n lies along
    // z, and then {0, n.z, -n.y} is non-zero unless n is zero.
    v = {n.y, -n.x, 0};
    if (normalize_vector(&v) > 0.0001f) return v;
    v = {0, n.z, -n.y};
    if (normalize_vector(&v) > 0.0001f) return v;
    return {1, 0, 0};  // n itself is zero: any axis keeps the result finite
}

vector orthogonal_unit(vector t, vector n)
{
    // Removes the part of t along n, which assumes n has unit length; a zero n leaves t unchanged.
    t = subtract_vectors(t, scale_vector(dot_product(t, n), n));
    return unit_or_fallback(t, n);
}

} // namespace

// Clears faces and face_planes first, so a rebuild replaces them rather than appending.
int build_model_faces(model_mesh& mesh)
{
    mesh.faces.clear();
    mesh.face_planes.clear();
    int dropped = 0;
    for (const model_strip& strip : mesh.strips) {
        int len = static_cast<int>(strip.vertex_numbers.size());
        // A strip of len positions gives len − 2 candidate triangles, each made of three
        // consecutive positions.
        for (int a = 0; a + 2 < len; ++a) {
            // Equal first and third vertex numbers give a degenerate triangle, such as the ones
            // used to join strips. It is skipped but still uses its position a, so the odd/even
            // winding of later triangles stays right.
            if (strip.vertex_numbers[static_cast<size_t>(a)] == strip.vertex_numbers[static_cast<size_t>(a + 2)])
                continue;
            // Triangles past face_count are counted but not built, and counting goes on through
            // all remaining strips.
            if (static_cast<int>(mesh.faces.size()) >= mesh.face_count) {
                ++dropped;
                continue;
            }
            // Odd positions of a strip turn the other way round.
            int order[3] = {a, a + 1, a + 2};
            // Example: the strip 0,1,2,3 gives 0,1,2 at a = 0 and 1,3,2 at a = 1, so both faces
            // wind the same way.
            if (a % 2 == 1) std::swap(order[1], order[2]);
            model_face face;
            for (int i = 0; i < 3; ++i) {
                face.vertices[i] = strip.vertex_numbers[static_cast<size_t>(order[i])];
                face.indices[i] = strip.indices[static_cast<size_t>(order[i])];
            }
            mesh.faces.push_back(face);
            mesh.face_planes.push_back(face_plane(mesh, face));
        }
    }
    // Neighbours are linked after all strips are built, so faces from different strips can be
    // neighbours.
    link_neighbours(mesh);
    return dropped;
}

void build_model_tangents(model_mesh& mesh)
{
    // One tangent and one binormal per combined index, matching the gl_* arrays.
    size_t n = mesh.gl_positions.size();
    mesh.tangents.assign(n, vector{0, 0, 0});
    mesh.binormals.assign(n, vector{0, 0, 0});
    for (const model_face& face : mesh.faces) {
        size_t k[3] = {face.indices[0], face.indices[1], face.indices[2]};
        point p0 = mesh.gl_positions[k[0]];
        vector e1 = subtract_points(mesh.gl_positions[k[1]], p0);
        vector e2 = subtract_points(mesh.gl_positions[k[2]], p0);
        point2d t0 = mesh.gl_uvs[k[0]], t1 = mesh.gl_uvs[k[1]], t2 = mesh.gl_uvs[k[2]];
        // u and w are the two UV coordinates; all differences are taken from corner 0.
        float du1 = t1.x - t0.x, du2 = t2.x - t0.x;
        float dw1 = t1.y - t0.y, dw2 = t2.y - t0.y;
        vector t = subtract_vectors(scale_vector(du1, e2), scale_vector(du2, e1));
        t = unit_or_fallback(t, mesh.gl_normals[k[0]]);
        // d is the determinant of the UV edge differences. Near zero, the face's UVs are collinear
        // or repeated, and the face adds nothing.
        float d = dw2 * du1 - dw1 * du2;
        if (std::fabs(d) <= 1e-6f) continue;
        // Flipping on a negative d keeps the tangent pointing one consistent way on faces whose UV
        // layout is mirrored.
        if (d < 0) t = scale_vector(-1, t);
        for (size_t c : k) {
            // Each corner adds a unit vector projected onto its own normal's plane, so every
            // contributing face counts equally, whatever its size.
            vector add = orthogonal_unit(t, mesh.gl_normals[c]);
            mesh.tangents[c] = add_vectors(mesh.tangents[c], add);
        }
    }
    for (size_t c = 0; c < n; ++c) {
        vector normal = mesh.gl_normals[c];
        // A combination that no face contributed to still has a zero sum, and gets the fallback
        // direction perpendicular to its normal.
        vector t = unit_or_fallback(mesh.tangents[c], normal);
        t = orthogonal_unit(t, normal);
        mesh.tangents[c] = t;
        // With a unit normal and a tangent perpendicular to it, the binormal is unit too; with a
        // zero normal it is zero.
        mesh.binormals[c] = cross_product(normal, t);
    }
}

model_parse_result parse_model_text(std::string_view text, const std::string& path, model_mesh& out)
{
    model_parse_result result;
    model_parser parser(path, result);
    // Because of &&, finish runs only when every line has parsed.
    result.ok = parser.parse(text) && parser.finish(out);
    return result;
}

model_parse_result read_model_file(const std::string& path, model_mesh& out)
{
    // Opened in binary, so the bytes reach the parser unchanged; CRLF endings are handled in
    // parse.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        model_parse_result result;
        result.error = zv_asprintf("cannot open MODEL file %s", path.c_str());
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // bad() reports a read error. The message names the count of newlines read so far as the line
    // that failed.
    if (in.bad()) {
        std::string partial = text.str();
        model_parse_result result;
        result.error = zv_asprintf("failed to read line %d in %s",
                                   static_cast<int>(std::count(partial.begin(), partial.end(), '\n')), path.c_str());
        return result;
    }
    return parse_model_text(text.str(), path, out);
}
