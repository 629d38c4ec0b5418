/*
 * Builds indexed triangle-strip meshes and writes them as text. Mesh keeps separate position,
 * normal and texture-coordinate tables; builders add entries and get back their indices, then add
 * strips of Corners referring to them, and append merges another mesh by shifting its indices.
 * write_strip_model derives a bounding centre and radius from the positions, writes counts and
 * tables, then each strip split into lines no longer than kMaxLine.
 */
#include "strip_model.h"

#include "raster.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zv_tools {

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 normalised(const Vec3& a)
{
    const float l = length(a);
    // A zero-length vector yields the +y unit vector instead of dividing by zero.
    return l > 1e-12f ? a * (1.0f / l) : Vec3{0.0f, 1.0f, 0.0f};
}

int Mesh::add_position(const Vec3& p)
{
    positions_.push_back(p);
    return static_cast<int>(positions_.size()) - 1;
}

int Mesh::add_normal(const Vec3& n)
{
    normals_.push_back(normalised(n));
    return static_cast<int>(normals_.size()) - 1;
}

int Mesh::add_uv(float u, float v)
{
    uvs_.push_back(u);
    uvs_.push_back(v);
    // uvs_ holds flat u, v pairs, so the pair count is half its size.
    return static_cast<int>(uvs_.size() / 2) - 1;
}

void Mesh::add_strip(std::vector<Corner> corners)
{
    // Strips of fewer than three corners make no triangle and are dropped.
    if (corners.size() >= 3) {
        strips_.push_back(std::move(corners));
    }
}

void Mesh::add_quad(const Corner& c0, const Corner& c1, const Corner& c2, const Corner& c3)
{
    // Strip order 0 1 3 2: the second triangle's winding is flipped back by
    // the strip's alternation, so both stay counter-clockwise.
    add_strip({c0, c1, c3, c2});
}

void Mesh::add_triangle(const Corner& c0, const Corner& c1, const Corner& c2) { add_strip({c0, c1, c2}); }

void Mesh::append(const Mesh& other)
{
    // Offsets are taken before inserting: appending to a mesh with 10 positions turns the other
    // mesh's position index 0 into 10.
    const int pv = static_cast<int>(positions_.size());
    const int pn = static_cast<int>(normals_.size());
    const int pt = static_cast<int>(uvs_.size() / 2);
    positions_.insert(positions_.end(), other.positions_.begin(), other.positions_.end());
    normals_.insert(normals_.end(), other.normals_.begin(), other.normals_.end());
    uvs_.insert(uvs_.end(), other.uvs_.begin(), other.uvs_.end());
    for (const auto& strip : other.strips_) {
        std::vector<Corner> shifted;
        shifted.reserve(strip.size());
        for (const Corner& c : strip) {
            shifted.push_back({c.v + pv, c.t + pt, c.n + pn});
        }
        strips_.push_back(std::move(shifted));
    }
}

int Mesh::face_count() const
{
    int faces = 0;
    for (const auto& strip : strips_) {
        for (std::size_t a = 0; a + 2 < strip.size(); ++a) {
            // Each run of three corners is one triangle; a run whose first and third corners share
            // a position is degenerate and not counted, so the quad strip 0 1 3 2 counts 2.
            if (strip[a].v != strip[a + 2].v) {
                ++faces;
            }
        }
    }
    return faces;
}

namespace {

// The game reads lines into a 79-byte buffer; staying well below keeps every
// physical line whole.
constexpr std::size_t kMaxLine = 72;

// Keyword followed by n reals with four decimals.
std::string reals(const char* keyword, int n, double a, double b = 0.0, double c = 0.0)
{
    char buf[128];
    if (n == 1) {
        // %.4f writes four decimals, so 1.23456 becomes 1.2346.
        std::snprintf(buf, sizeof buf, "%s %.4f", keyword, a);
    } else if (n == 2) {
        std::snprintf(buf, sizeof buf, "%s %.4f %.4f", keyword, a, b);
    } else {
        std::snprintf(buf, sizeof buf, "%s %.4f %.4f %.4f", keyword, a, b, c);
    }
    return buf;
}

std::string token(const Corner& c)
{
    return std::to_string(c.v) + "/" + std::to_string(c.t) + "/" + std::to_string(c.n);
}

void write_strip(std::ofstream& out, const std::vector<Corner>& strip)
{
    std::string line = "s " + std::to_string(strip.size());
    for (const Corner& c : strip) {
        const std::string t = token(c);
        // A token that would push the line past kMaxLine starts a new line beginning with c; the
        // first line carries s and the corner count, and e closes the strip.
        if (line.size() + 1 + t.size() > kMaxLine) {
            out << line << '\n';
            line = "c";
        }
        line += ' ';
        line += t;
    }
    out << line << "\ne\n";
}

}  // namespace

bool write_strip_model(const std::string& path, const Mesh& mesh, const std::string& comment)
{
    const std::filesystem::path p(path);
    if (p.has_parent_path() && !make_dirs(p.parent_path().string())) {
        return false;
    }
    // For an empty mesh the bounds stay at plus and minus 1e30, so the centre comes out as 0, 0, 0
    // and the radius as 0.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const Vec3& v : mesh.positions()) {
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    const Vec3 centre = (lo + hi) * 0.5f;
    float radius = 0.0f;
    for (const Vec3& v : mesh.positions()) {
        // The radius is measured from the box centre, so it bounds every position from that point,
        // though it can exceed the smallest enclosing sphere.
        radius = std::fmax(radius, length(v - centre));
    }
    // Binary mode writes each '\n' unchanged on every platform.
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        return false;
    }
    out << "# " << comment << '\n';
    out << "nv " << mesh.positions().size() << '\n';
    out << "nn " << mesh.normals().size() << '\n';
    out << "nt " << mesh.uvs().size() / 2 << '\n';
    out << "ns " << mesh.strips().size() << '\n';
    out << "nf " << mesh.face_count() << '\n';
    out << reals("cn", 3, centre.x, centre.y, centre.z) << '\n';
    out << reals("md", 1, radius + 1e-4) << '\n';
    for (const Vec3& v : mesh.positions()) {
        out << reals("v", 3, v.x, v.y, v.z) << '\n';
    }
    for (const Vec3& n : mesh.normals()) {
        out << reals("vn", 3, n.x, n.y, n.z) << '\n';
    }
    // Steps by pairs with i + 1 < size, so a trailing odd value is never read.
    for (std::size_t i = 0; i + 1 < mesh.uvs().size(); i += 2) {
        out << reals("vt", 2, mesh.uvs()[i], mesh.uvs()[i + 1]) << '\n';
    }
    for (const auto& strip : mesh.strips()) {
        write_strip(out, strip);
    }
    // Closing flushes the buffer, so checking the stream afterwards also catches errors from that
    // final flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "failed writing %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace zv_tools
