// The strip-model reader: ".obj.strip" text into a mesh ready for drawing,
// collision, shadow volumes and bump mapping.
//
// A model file is a line-oriented text file of counts ("nv", "nn", "nt", "ns",
// "nf"), the centre and radius ("cn", "md"/"mr"), positions, normals and
// texture coordinates ("v", "vn", "vt") and triangle strips ("s", "c", "e")
// whose tokens v, v/t, v/t/n or v//n count from 0. The reader owns nothing
// global: it fills a model_mesh the caller owns, and on failure leaves the
// caller's mesh as it was (the caller parses into a fresh mesh and swaps it in
// on success). Every index and count is range-checked; counts above
// k_model_max_count are refused with a message rather than allocated, and
// reals beyond k_model_max_real as unreadable. Lines may
// be of any length, end in LF or CRLF, and separate fields by any whitespace;
// numbers are read in the C locale whatever the process locale is.
//
// Messages come back in the result (the caller prints them as level-10
// warnings); nothing here prints, draws or needs OpenGL.
#pragma once

#include "math/alglib.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Highest count a model file may declare for any of nv, nn, nt, ns, nf and a strip's length.
inline constexpr int k_model_max_count = 1 << 20;
// Largest magnitude of any real in a model file. Beyond it a float becomes
// infinite, or the planes and tangents built from it overflow to NaN;
// larger numbers are refused as unreadable.
inline constexpr double k_model_max_real = 1e9;
// Strip and sorted-triangle indices are 16-bit: at most this many (vertex,
// normal, UV) combinations; a model with more is refused.
inline constexpr int k_model_max_combinations = 65535;

// One strip: the vertex numbers as read and the combined indices that are drawn.
struct model_strip {
    int length = 0;
    std::vector<int> vertex_numbers;
    std::vector<std::uint16_t> indices;
};

// One triangle of a strip: vertex numbers, combined indices, and for edge i
// (corner i to corner i + 1 mod 3) the neighbouring face across it, or -1.
struct model_face {
    int vertices[3] = {0, 0, 0};
    std::uint16_t indices[3] = {0, 0, 0};
    int neighbours[3] = {-1, -1, -1};
};

// The axis-aligned box of the read positions; undefined for a model without any.
struct model_box {
    bool defined = false;
    point min{0, 0, 0};
    point max{0, 0, 0};
};

struct model_mesh {
    std::vector<point> vertices;            // positions as read
    std::vector<point> gl_positions;        // one per combination
    std::vector<vector> gl_normals;         // unit, or zero where the file's normal was zero
    std::vector<point2d> gl_uvs;
    std::vector<vector> tangents;
    std::vector<vector> binormals;
    std::vector<model_strip> strips;
    std::vector<model_face> faces;          // the faces actually built (at most face_count)
    std::vector<plane> face_planes;         // unnormalised normal, d = -n·P0; zero for zero-area faces
    int face_count = 0;                     // as declared by "nf"
    point center{0, 0, 0};
    float radius = 0;
    model_box box;

    // Number of combinations (the length of the gl_* arrays).
    int gl_vertex_count() const { return static_cast<int>(gl_positions.size()); }
};

struct model_parse_result {
    bool ok = false;
    std::string error;                  // why loading failed (empty on success)
    std::vector<std::string> warnings;  // things skipped on the way
};

// Parses model text; path only names the file in messages. On success out is
// replaced by the complete mesh (faces, planes, neighbours, tangents, box); on
// failure out is left untouched.
model_parse_result parse_model_text(std::string_view text, const std::string& path, model_mesh& out);

// Reads and parses the file at path (failure "cannot open MODEL file <path>" when it cannot be read).
model_parse_result read_model_file(const std::string& path, model_mesh& out);

// Derives faces, planes and neighbours from the mesh's strips (at most face_count
// faces; the excess is dropped and counted in the return value).
int build_model_faces(model_mesh& mesh);

// Computes per-combination tangents and binormals from the faces, normals and UVs.
void build_model_tangents(model_mesh& mesh);
