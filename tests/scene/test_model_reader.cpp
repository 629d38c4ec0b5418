// The ".obj.strip" reader: good files (counts, token carry-over, winding,
// degenerate skipping, neighbours, tangents) and every malformed case, each
// with its message and without touching the caller's mesh.
#include "scene/model_reader.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string fixture(const std::string& name) { return std::string(ZELVARO_TEST_FIXTURES) + "/models/" + name; }

std::string fixture_text(const std::string& name) { return zv_test::read_file(fixture(name)); }

model_mesh load_ok(const std::string& name)
{
    model_mesh mesh;
    model_parse_result r = read_model_file(fixture(name), mesh);
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    return mesh;
}

bool finite(vector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void expect_vec(vector v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
}

// A complete header for three vertices; cases append strips or break it.
const std::string k_head =
    "nv 3\nnn 1\nnt 1\nns 1\nnf 1\ncn 0 0 0\nmd 1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\n";

TEST(ModelReader, GoodFilesGiveTheirCounts)
{
    struct Case {
        const char* file;
        int combinations, faces, declared_faces, strips;
    };
    const Case cases[] = {
        {"quad.obj.strip", 4, 2, 2, 1},
        {"carry.obj.strip", 6, 4, 4, 1},  // vertices 0 and 1 appear with two normals each
        {"strip5.obj.strip", 5, 3, 3, 1},
        {"degenerate.obj.strip", 3, 1, 2, 1},  // nf 2 declared, only one real face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        model_mesh m = load_ok(c.file);
        EXPECT_EQ(m.gl_vertex_count(), c.combinations);
        EXPECT_EQ(static_cast<int>(m.faces.size()), c.faces);
        EXPECT_EQ(static_cast<int>(m.face_planes.size()), c.faces);
        EXPECT_EQ(m.face_count, c.declared_faces);
        EXPECT_EQ(static_cast<int>(m.strips.size()), c.strips);
    }
}

TEST(ModelReader, QuadHeaderBoxAndPlanes)
{
    model_mesh m = load_ok("quad.obj.strip");
    EXPECT_FLOAT_EQ(m.radius, 1.2f);
    EXPECT_FLOAT_EQ(m.center.y, 0.5f);
    ASSERT_TRUE(m.box.defined);
    EXPECT_EQ(m.box.min.x, -1);
    EXPECT_EQ(m.box.max.y, 1);
    // Both faces face +z: normal (P1-P0)x(P2-P0), not normalised, and d = -n.P0.
    for (const plane& p : m.face_planes) {
        EXPECT_FLOAT_EQ(p.nz, 2);
        EXPECT_FLOAT_EQ(p.d, 0);
    }
    // The shared edge 1-2 links the faces, in opposite directions.
    EXPECT_EQ(m.faces[0].neighbours[1], 1);
    EXPECT_EQ(m.faces[1].neighbours[2], 0);
    EXPECT_EQ(m.faces[0].neighbours[0], -1);
}

TEST(ModelReader, OmittedNumbersCarryOverWithinALineOnly)
{
    // The strip line from the format's own example: "s 4 0/0/0 1/1 2 3".
    std::string text =
        "nv 4\nnn 2\nnt 2\nns 1\nnf 2\ncn 0 0 0\nmd 1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
        "vn 1 0 0\nvn 0 1 0\nvt 0 0\nvt 0.5 0.25\ns 4 0/0/0 1/1 2 3\ne\n";
    model_mesh m;
    ASSERT_TRUE(parse_model_text(text, "T", m).ok);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(m.gl_uvs[k].x, 0.5f);
        expect_vec(m.gl_normals[k], 1, 0, 0);
    }

    model_mesh c = load_ok("carry.obj.strip");
    // "s 6 0/0/1 1/1 2": vertex 2 takes UV 1 and normal 1 (scaled to unit length).
    EXPECT_FLOAT_EQ(c.gl_uvs[2].x, 1);
    expect_vec(c.gl_normals[2], 0, 0, 1);
    // "c 3 0 1" restarts at UV 0, normal 0, so vertex 0 and 1 get new combinations.
    EXPECT_EQ(c.strips[0].indices[3], 3);
    EXPECT_EQ(c.strips[0].indices[4], 4);
    EXPECT_EQ(c.strips[0].indices[5], 5);
    EXPECT_FLOAT_EQ(c.gl_uvs[4].x, 0);
}

TEST(ModelReader, StripsAlternateWindingAndSkipRepeats)
{
    model_mesh m = load_ok("strip5.obj.strip");
    const int expected[3][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}};
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.faces[f].vertices[i], expected[f][i]) << "face " << f;
        EXPECT_GT(m.face_planes[f].nz, 0) << "face " << f << " turned away";
    }
    model_mesh d = load_ok("degenerate.obj.strip");
    ASSERT_EQ(d.faces.size(), 1u);
    EXPECT_EQ(d.faces[0].vertices[0], 1);  // strip positions 1, 0, 2 reversed: 1 2 0
    EXPECT_EQ(d.faces[0].vertices[1], 2);
    EXPECT_EQ(d.faces[0].vertices[2], 0);
}

TEST(ModelReader, TangentSpaceFollowsTheUVs)
{
    // U runs along x and W along y; the tangent is the W direction by this format's rule.
    model_mesh m = load_ok("quad.obj.strip");
    for (int k = 0; k < m.gl_vertex_count(); ++k) {
        expect_vec(m.tangents[k], 0, 1, 0);
        expect_vec(m.binormals[k], -1, 0, 0);  // N x T
    }
    // All UVs equal (|D| = 0) and a zero normal: fallbacks keep everything finite and unit.
    std::string flat =
        "nv 3\nnn 1\nnt 1\nns 1\nnf 1\ncn 0 0 0\nmd 1\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "vn 0 0 0\nvt 0 0\ns 3 0 1 2\ne\n";
    model_mesh z;
    ASSERT_TRUE(parse_model_text(flat, "T", z).ok);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(finite(z.gl_normals[k]) && finite(z.tangents[k]) && finite(z.binormals[k]));
        EXPECT_NEAR(dot_product(z.tangents[k], z.tangents[k]), 1, 1e-5);
    }
    // Degenerate UVs with a real normal: the tangent falls back to (Ny, -Nx, 0) or (0, Nz, -Ny).
    std::string same_uv = flat;
    same_uv.replace(same_uv.find("vn 0 0 0"), 8, "vn 0 0 1");
    ASSERT_TRUE(parse_model_text(same_uv, "T", z).ok);
    expect_vec(z.tangents[0], 0, 1, 0);
}

TEST(ModelReader, ZeroAreaFacesGetAZeroPlaneNotNaN)
{
    // Three collinear points: a face with no area.
    std::string text =
        "nv 3\nnn 1\nnt 1\nns 1\nnf 1\ncn 0 0 0\nmd 1\nv 0 0 0\nv 1 0 0\nv 2 0 0\n"
        "vn 0 0 1\nvt 0 0\ns 3 0 1 2\ne\n";
    model_mesh m;
    ASSERT_TRUE(parse_model_text(text, "T", m).ok);
    ASSERT_EQ(m.face_planes.size(), 1u);
    const plane& p = m.face_planes[0];
    EXPECT_EQ(p.nx, 0);
    EXPECT_EQ(p.ny, 0);
    EXPECT_EQ(p.nz, 0);
    EXPECT_EQ(p.d, 0);
}

TEST(ModelReader, LayoutVariantsParseLikeThePlainFile)
{
    const std::string plain = fixture_text("quad.obj.strip");
    std::string crlf;
    for (char ch : plain) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::string tabs = plain;
    for (char& ch : tabs)
        if (ch == ' ') ch = '\t';
    const std::string long_comment = "#" + std::string(500, 'x') + "\n" + plain;
    const std::string long_line = plain + "v" + std::string(200, ' ') + "1 2 3\n";  // an extra vertex, warned
    const std::string blank_lines = "\n\n   \n" + plain + "\n";
    for (const std::string& text : {crlf, tabs, long_comment, long_line, blank_lines}) {
        model_mesh m;
        model_parse_result r = parse_model_text(text, "T", m);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(m.gl_vertex_count(), 4);
        EXPECT_EQ(m.faces.size(), 2u);
        EXPECT_FLOAT_EQ(m.gl_uvs[3].x, 1);
    }
}

TEST(ModelReader, SkippedLinesAreWarned)
{
    struct Case {
        std::string text;
        const char* warning;
        size_t strips;
    };
    const Case cases[] = {
        {"v 9 9 9\n" + k_head, "ignoring extra vertices in  T", 0},  // before "nv"
        {k_head + "v 1 1 1\n", "ignoring extra vertices in  T", 0},
        {k_head + "vn 1 0 0\n", "ignoring extra normals in  T", 0},
        {k_head + "vt 1 1\n", "ignoring extra UVs in  T", 0},
        // The extra strip goes with its continuation and end lines.
        {k_head + "s 3 0 1 2\ne\ns 3 0 1\nc 2\ne\n", "ignoring extra strips in T", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        model_mesh m;
        model_parse_result r = parse_model_text(c.text, "T", m);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0], c.warning);
        EXPECT_EQ(m.strips.size(), c.strips);
    }
}

TEST(ModelReader, MalformedFilesFailWithTheirMessage)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"nv\n", "missing data after nv on line 1 in file T"},
        {"nv 3\nnn   \n", "missing data after nn on line 2 in file T"},
        {"nv x\n", "cannot read number of vertices in file T"},
        {"nn x\n", "cannot read number of normals in file T"},
        {"nt x\n", "cannot read number of UVs in file T"},
        {"nv 3\nns x\n", "cannot read number of strips in file T"},
        {"nf x\n", "cannot read number of trianglar faces in file T"},
        {"md x\n", "cannot read bounding sphere radius in file T"},
        {"mr x\n", "cannot read bounding sphere radius in file T"},
        {"cn 1 2\n", "cannot read center of model in file T"},
        {"nv 2\nv 0 0 0\nv 1 x 0\n", "cannot read vertex 1 in file T"},
        {"nn 1\nvn 1 0\n", "cannot read normal 0 in file T"},
        {"nt 1\nvt 1\n", "cannot read UV 0 in file T"},
        {k_head + "s 3 0 1 2\ns 3 0 1 2\n", "strip 0 still being read when new strip started"},
        {k_head + "s x\n", "failed to read length of strip #0 in T"},
        {k_head + "s 3 0 a\n", "failed to read vertex of strip 0 in T"},
        {k_head + "s 3 0 -1\n", "failed to read vertex of strip 0 in T"},
        {k_head + "s 3 0 1/\n", "failed to read vertex of strip 0 in T"},
        {k_head + "s 3 0\nc 1 ?\n", "failed to read strip vertex in T"},
        {k_head + "c 0 1 2\n", "missing start of strip after strip -1"},
        {k_head + "s 3 0 1 2\ne\ne\n", "missing start of strip after strip 0"},
        {k_head + "s 2 0 1 2\n", "ignoring extra vertices on strip"},
        {"nv 3\nnn 1\nnt 1\nns 1\ncn 0 0 0\nmd 1\n", "failed to read all of NUM_FACE, CENTER, and MAX_DIM in T"},
        {"nv 3\nnf 1\nmd 1\n", "failed to read all of NUM_FACE, CENTER, and MAX_DIM in T"},
        {"nv 3\nnf 1\ncn 0 0 0\n", "failed to read all of NUM_FACE, CENTER, and MAX_DIM in T"},
        // Found by fuzzing: faces, centre and radius but no vertex count.
        {"nf 1\ncn 0 0 0\nmd 1\n", "missing number of vertices (nv) in file T"},
        // Found by fuzzing: reals a float cannot hold became infinite, and the
        // normals, planes and tangents built from them NaN.
        {"nn 1\nvn -0.7e121 0.7 0\n", "cannot read normal 0 in file T"},
        {"nv 1\nv 0 2e9 0\n", "cannot read vertex 0 in file T"},
        {"nt 1\nvt 0 -1e10\n", "cannot read UV 0 in file T"},
        {"md 1e39\n", "cannot read bounding sphere radius in file T"},
        // Unsafe input the reader refuses rather than trusting.
        {k_head + "s 3 0 1 3\ne\n",
         "strip vertex 3/0/0 on line 13 is out of range (3 vertices, 1 UVs, 1 normals) in T"},
        {k_head + "s 3 0 1/1 2\ne\n",
         "strip vertex 1/1/0 on line 13 is out of range (3 vertices, 1 UVs, 1 normals) in T"},
        {k_head + "s 3 0 1//4 2\ne\n",
         "strip vertex 1/0/4 on line 13 is out of range (3 vertices, 1 UVs, 1 normals) in T"},
        {"nv -1\n", "number of vertices -1 on line 1 is outside 0 to 1048576 in file T"},
        {"nf 2000000000\n", "number of trianglar faces 2000000000 on line 1 is outside 0 to 1048576 in file T"},
        {"nt 99999999999999\n", "cannot read number of UVs in file T"},
        {"nv 3\nnv 4\n", "number of vertices given twice (line 2) in file T"},
        {"ns 1\nnv 3\n", "number of strips before number of vertices on line 1 in file T"},
        {k_head + "s -3 0 1 2\n", "length -3 of strip #0 on line 13 is outside 0 to 1048576 in T"},
        {k_head + "s 3 0 1\ne\n", "strip 0 ended after 2 of its 3 vertices on line 14 in T"},
        {k_head + "s 3 0 1 2\n", "strip 0 not ended at the end of T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        model_mesh m;
        m.face_count = 77;  // a failed parse leaves the caller's mesh alone
        model_parse_result r = parse_model_text(c.text, "T", m);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(m.face_count, 77);
    }
}

TEST(ModelReader, MoreCombinationsThan16BitIndicesFail)
{
    // 65,535 combinations load; one more, or more still, is refused naming the file.
    for (int n : {65535, 65536, 65537}) {
        std::string text = "nv " + std::to_string(n) + "\nnn 1\nnt 1\nns 1\nnf 1\ncn 0 0 0\nmd 1\n";
        for (int i = 0; i < n; ++i) text += "v 0 0 " + std::to_string(i) + "\n";
        text += "s " + std::to_string(n) + "\n";
        for (int i = 0; i < n; ++i) text += "c " + std::to_string(i) + "\n";
        text += "e\n";
        model_mesh m;
        model_parse_result r = parse_model_text(text, "big.obj.strip", m);
        EXPECT_EQ(r.ok, n == 65535) << n;
        if (n > 65535) {
            EXPECT_EQ(r.error, "more than 65535 vertex combinations in big.obj.strip");
        }
    }
}

TEST(ModelReader, MissingFileAndFacesBeyondTheDeclaredCount)
{
    model_mesh m;
    model_parse_result r = read_model_file(fixture("no_such.obj.strip"), m);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cannot open MODEL file " + fixture("no_such.obj.strip"));

    // nf 1 but the strip makes two faces: the excess is dropped with a warning.
    std::string text = fixture_text("quad.obj.strip");
    text.replace(text.find("nf 2"), 4, "nf 1");
    r = parse_model_text(text, "T", m);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(m.faces.size(), 1u);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "ignoring 1 faces beyond the declared 1 in T");
}

}  // namespace
