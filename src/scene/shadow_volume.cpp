#include "scene/shadow_volume.h"

bool shadow_extrusion(const matrix& world, vector towards_light, float length, vector* e)
{
    if (!(length > 0) || normalize_vector(&towards_light) == 0) return false;
    vector in_model{0, 0, 0};
    if (p_transform_vector_by_inverse(&in_model, world, &towards_light) != 0) return false;
    *e = scale_vector(-length, in_model);
    return true;
}

std::vector<char> shadow_lit_faces(const model_mesh& mesh, vector e)
{
    std::vector<char> lit(mesh.faces.size());
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const plane& p = mesh.face_planes[f];
        lit[f] = p.nx * e.x + p.ny * e.y + p.nz * e.z <= 1e-6f;
    }
    return lit;
}

std::vector<point> shadow_silhouette_quads(const model_mesh& mesh, const std::vector<char>& lit, vector e)
{
    std::vector<point> quads;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (!lit[f]) continue;
        const model_face& face = mesh.faces[f];
        for (int j = 0; j < 3; ++j) {
            int other = face.neighbours[j];
            if (other >= 0 && lit[size_t(other)]) continue;
            point a = mesh.vertices[size_t(face.vertices[j])];
            point b = mesh.vertices[size_t(face.vertices[(j + 1) % 3])];
            quads.insert(quads.end(), {b, a, move_point(b, e), move_point(a, e)});
        }
    }
    return quads;
}

std::vector<std::uint16_t> shadow_cap_indices(const model_mesh& mesh, const std::vector<char>& lit)
{
    std::vector<std::uint16_t> out;
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        if (lit[f]) out.insert(out.end(), mesh.faces[f].indices, mesh.faces[f].indices + 3);
    return out;
}
