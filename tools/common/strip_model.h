// Triangle-strip meshes and the ".obj.strip" model writer.
//
// A Mesh holds positions, normals and texture coordinates in separate tables
// and strips of corners that index them, exactly as the model file stores
// them. Builders add quads (counter-clockwise seen from outside) and strips;
// the writer derives the face count, centre and bounding radius and keeps every
// line short enough for the game's line reader. Shadow-casting meshes should
// be closed: share position indices along seams and caps, vary only the
// normal and texture indices.
#pragma once

#include <string>
#include <vector>

namespace zv_tools {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float f);
Vec3 cross(const Vec3& a, const Vec3& b);
float dot(const Vec3& a, const Vec3& b);
float length(const Vec3& a);
Vec3 normalised(const Vec3& a);

struct Corner {
    int v = 0;  // position index
    int t = 0;  // texture-coordinate index
    int n = 0;  // normal index
};

class Mesh {
public:
    int add_position(const Vec3& p);
    int add_normal(const Vec3& n);  // stored normalised
    int add_uv(float u, float v);
    void add_strip(std::vector<Corner> corners);
    // One quad, corners counter-clockwise seen from the side it faces.
    void add_quad(const Corner& c0, const Corner& c1, const Corner& c2, const Corner& c3);
    void add_triangle(const Corner& c0, const Corner& c1, const Corner& c2);
    // Appends another mesh's tables and strips (indices shifted).
    void append(const Mesh& other);

    const std::vector<Vec3>& positions() const { return positions_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<float>& uvs() const { return uvs_; }  // u, v pairs
    const std::vector<std::vector<Corner>>& strips() const { return strips_; }
    // Triangles the game derives from the strips (degenerate ones skipped).
    int face_count() const;

private:
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<float> uvs_;
    std::vector<std::vector<Corner>> strips_;
};

// Writes the mesh as a ".obj.strip" file; false (with a message) on error.
bool write_strip_model(const std::string& path, const Mesh& mesh, const std::string& comment);

}  // namespace zv_tools
