// Model files (".obj.strip"): the bytes as the file's text, through the reader
// the object command and zib_load_model use.
#include "fuzz_common.h"
#include "scene/model_reader.h"

#include <cmath>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    model_mesh mesh;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    model_parse_result r = parse_model_text(text, "fuzz.obj.strip", mesh);
    if (!r.ok) {
        ZV_FUZZ_CHECK(!r.error.empty());
        ZV_FUZZ_CHECK(mesh.gl_positions.empty());  // the caller's mesh is left alone
        return 0;
    }
    // What drawing, collision and shadows rely on.
    const std::size_t n = mesh.gl_positions.size();
    ZV_FUZZ_CHECK(n <= std::size_t(k_model_max_combinations));
    ZV_FUZZ_CHECK(mesh.gl_normals.size() == n && mesh.gl_uvs.size() == n);
    ZV_FUZZ_CHECK(mesh.tangents.size() == n && mesh.binormals.size() == n);
    for (const model_strip& s : mesh.strips) {
        ZV_FUZZ_CHECK(s.indices.size() == s.vertex_numbers.size());
        for (std::uint16_t k : s.indices) ZV_FUZZ_CHECK(k < n);
        for (int v : s.vertex_numbers) ZV_FUZZ_CHECK(v >= 0 && std::size_t(v) < mesh.vertices.size());
    }
    ZV_FUZZ_CHECK(int(mesh.faces.size()) <= mesh.face_count);
    ZV_FUZZ_CHECK(mesh.face_planes.size() == mesh.faces.size());
    for (const model_face& f : mesh.faces)
        for (int e = 0; e < 3; ++e) {
            ZV_FUZZ_CHECK(f.indices[e] < n);
            ZV_FUZZ_CHECK(f.neighbours[e] >= -1 && f.neighbours[e] < int(mesh.faces.size()));
        }
    // Collision and shadows divide by these; a NaN would poison the physics.
    auto finite = [](float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); };
    for (std::size_t k = 0; k < n; ++k) {
        ZV_FUZZ_CHECK(finite(mesh.tangents[k].x, mesh.tangents[k].y, mesh.tangents[k].z));
        ZV_FUZZ_CHECK(finite(mesh.binormals[k].x, mesh.binormals[k].y, mesh.binormals[k].z));
        ZV_FUZZ_CHECK(finite(mesh.gl_normals[k].x, mesh.gl_normals[k].y, mesh.gl_normals[k].z));
    }
    for (const plane& p : mesh.face_planes) ZV_FUZZ_CHECK(finite(p.nx, p.ny, p.nz) && std::isfinite(p.d));
    return 0;
}
