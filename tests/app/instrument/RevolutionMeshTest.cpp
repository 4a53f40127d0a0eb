// The needle's surfaces of revolution: vertex and index counts of the three needle profiles
// (with the collapsed triangles that stay where an axis vertex changes sign), the first and
// closing triangles, the normals, the winding of every real triangle, the objects written, and
// the profiles that are refused before the store is touched.
#include "app/instrument/RevolutionMesh.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/GLIndices.h"
#include "vorlund/framework/opengl/GLNormals.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/metaobject/MCriterion.h"

#include "tests/support/ScopedOpenGLDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

using Vector = std::array<double, 3>;

Vector difference(const Vector &a, const Vector &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vector cross(const Vector &a, const Vector &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vector &a, const Vector &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The needle's three profiles.
const MSimpleVector<ProfilePoint> head{
    {0.0f, -0.8f}, {0.2f, -0.4f}, {0.18f, -0.38f}, {0.1f, -0.5f}};
const MSimpleVector<ProfilePoint> shaft{{0.1f, -0.5f}, {0.1f, 0.5f}};
const MSimpleVector<ProfilePoint> tail{{0.1f, 0.5f}, {0.08f, 0.52f}, {0.0f, 0.42f}};

// A built mesh with its arrays read back from the store.
struct BuiltMesh {
    GLDrawElements mesh;
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<uint16_t> indices;

    Vector vertex(uint32_t index) const {
        return {vertices[3 * index], vertices[3 * index + 1], vertices[3 * index + 2]};
    }
    Vector normal(uint32_t index) const {
        return {normals[3 * index], normals[3 * index + 1], normals[3 * index + 2]};
    }
    std::array<uint16_t, 3> triangle(size_t number) const {
        return {indices[3 * number], indices[3 * number + 1], indices[3 * number + 2]};
    }
};

class RevolutionMeshTest : public ::testing::Test {
protected:
    template <class Value, class Data>
    std::vector<Value> read(const Reference &reference, bool &littleEndian) {
        Data data;
        scene.store().get(reference, data);
        EXPECT_EQ(data.getPartOf(), scene.contextReference());
        littleEndian = littleEndian && data.littleEndian;
        std::vector<Value> values(data.data.size() / sizeof(Value));
        std::memcpy(values.data(), data.data.data(), values.size() * sizeof(Value));
        return values;
    }
    BuiltMesh build(const MSimpleVector<ProfilePoint> &profile) {
        BuiltMesh built;
        buildRevolutionMesh(built.mesh, scene.device(), profile);
        bool littleEndian = true;
        built.vertices = read<float, GLVertices>(built.mesh.vertices, littleEndian);
        built.normals = read<float, GLNormals>(built.mesh.normals, littleEndian);
        built.indices = read<uint16_t, GLIndices>(built.mesh.indices, littleEndian);
        EXPECT_EQ(littleEndian, scene.device().getCapabilities().hostLittleEndian);
        return built;
    }
    int32_t objectsUnderContext() {
        return scene.store().count(scene.contextReference(), Reference(), true,
                                   constants::matchAllCriterion);
    }

    testsupport::ScopedOpenGLDevice scene;
};

TEST_F(RevolutionMeshTest, CountsOfTheNeedleParts) {
    const struct {
        const char *part;
        const MSimpleVector<ProfilePoint> &profile;
        size_t vertices;
        int32_t indices;
    } cases[] = {
        // Four collapsed triangles at the tip stay: 600 + 12.
        {"head", head, 160, 612},
        // No point on the axis: exactly 6 × 40 × (n − 1).
        {"shaft", shaft, 80, 240},
        {"tail", tail, 120, 372},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        const int32_t before = objectsUnderContext();
        const BuiltMesh built = build(c.profile);
        EXPECT_EQ(built.vertices.size(), 3 * c.vertices);
        EXPECT_EQ(built.normals.size(), 3 * c.vertices);
        EXPECT_EQ(built.indices.size(), size_t(c.indices));
        EXPECT_EQ(built.mesh.count, c.indices);
        EXPECT_EQ(built.mesh.primitiveType, 4);
        EXPECT_EQ(built.mesh.cullFace, 2);
        // The three data objects were put in order; the mesh itself was not.
        EXPECT_EQ(objectsUnderContext(), before + 3);
        EXPECT_EQ(built.mesh.getInstanceId(), 0u);
        EXPECT_TRUE(built.mesh.getPartOf().isNone());
    }
}

TEST_F(RevolutionMeshTest, TheShaftsTrianglesRunRingByRingAndCloseOnTheFirstRing) {
    const BuiltMesh built = build(shaft);
    using Triangle = std::array<uint16_t, 3>;
    EXPECT_EQ(built.triangle(0), (Triangle{0, 1, 2}));
    EXPECT_EQ(built.triangle(1), (Triangle{2, 1, 3}));
    EXPECT_EQ(built.triangle(2), (Triangle{2, 3, 4}));
    EXPECT_EQ(built.triangle(3), (Triangle{4, 3, 5}));
    EXPECT_EQ(built.triangle(78), (Triangle{78, 79, 0}));
    EXPECT_EQ(built.triangle(79), (Triangle{0, 79, 1}));
}

// Normals are radial on the shaft; the head's tip carries its one segment's normal, (0.4, −0.2)
// normalised, turned into each ring's plane.
TEST_F(RevolutionMeshTest, NormalsStandOnTheOutlineTurnedIntoEachRing) {
    const BuiltMesh shaftMesh = build(shaft);
    const BuiltMesh headMesh = build(head);
    const double tipR = 0.4 / std::sqrt(0.2), tipY = -0.2 / std::sqrt(0.2);
    for (uint32_t ring = 0; ring < 40; ++ring) {
        SCOPED_TRACE(ring);
        const double theta = ring * 2.0 * std::numbers::pi / 40;
        const double cs = std::cos(theta), sn = std::sin(theta);
        for (uint32_t k = 0; k < 2; ++k) {
            const Vector n = shaftMesh.normal(ring * 2 + k);
            EXPECT_NEAR(n[0], cs, 1e-6);
            EXPECT_EQ(n[1], 0.0);
            EXPECT_NEAR(n[2], sn, 1e-6);
        }
        const Vector tip = headMesh.normal(ring * 4);
        EXPECT_NEAR(tip[0], cs * tipR, 1e-6);
        EXPECT_NEAR(tip[1], tipY, 1e-6);
        EXPECT_NEAR(tip[2], sn * tipR, 1e-6);
        // Vertices: the profile point turned, y copied.
        const Vector shoulder = headMesh.vertex(ring * 4 + 1);
        EXPECT_NEAR(shoulder[0], cs * 0.2, 1e-6);
        EXPECT_EQ(float(shoulder[1]), -0.4f);
        EXPECT_NEAR(shoulder[2], sn * 0.2, 1e-6);
    }
}

// Every triangle of non-zero area runs counter-clockwise seen from the side its normals face, on
// all three parts; the collapsed ones have no area and no direction.
TEST_F(RevolutionMeshTest, EveryRealTriangleRunsCounterClockwiseSeenFromItsNormals) {
    for (const MSimpleVector<ProfilePoint> *profile : {&head, &shaft, &tail}) {
        const BuiltMesh built = build(*profile);
        int collapsed = 0;
        for (size_t t = 0; t < built.indices.size() / 3; ++t) {
            const auto [a, b, c] = built.triangle(t);
            const Vector area = cross(difference(built.vertex(b), built.vertex(a)),
                                      difference(built.vertex(c), built.vertex(a)));
            if (dot(area, area) < 1e-14) {
                ++collapsed;
                continue;
            }
            const Vector n0 = built.normal(a), n1 = built.normal(b), n2 = built.normal(c);
            const Vector normal{n0[0] + n1[0] + n2[0], n0[1] + n1[1] + n2[1],
                                n0[2] + n1[2] + n2[2]};
            EXPECT_GT(dot(area, normal), 0.0) << "triangle " << t;
        }
        // Where the tip or the tail's end touches the axis, four collapsed triangles stay.
        EXPECT_EQ(collapsed, profile == &shaft ? 0 : 4);
    }
}

// What has no surface, or does not fit 16-bit indices, is refused before anything is stored.
TEST_F(RevolutionMeshTest, ProfilesWithoutASurfaceAreRefused) {
    MSimpleVector<ProfilePoint> tooLong;
    MSimpleVector<ProfilePoint> longest;
    for (uint32_t k = 0; k < maximumProfilePoints + 1; ++k) {
        tooLong.append({0.1f, float(k)});
        if (k < maximumProfilePoints) {
            longest.append({0.1f, float(k)});
        }
    }
    const struct {
        const char *name;
        MSimpleVector<ProfilePoint> profile;
    } refused[] = {
        {"no point", {}},
        {"one point", {{0.1f, 0.0f}}},
        {"a zero-length segment", {{0.1f, 0.0f}, {0.2f, 0.5f}, {0.2f, 0.5f}}},
        {"more points than 16-bit indices reach", tooLong},
    };
    const int32_t before = objectsUnderContext();
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        GLDrawElements mesh;
        try {
            buildRevolutionMesh(mesh, scene.device(), c.profile);
            ADD_FAILURE() << "not refused";
        } catch (const MetaStoreException &error) {
            EXPECT_EQ(error.code(), MetaStoreException::notFoundOrMalformed);
        }
        EXPECT_EQ(objectsUnderContext(), before);
    }

    // The longest profile that fits reaches the last 16-bit vertex number exactly.
    const BuiltMesh built = build(longest);
    EXPECT_EQ(*std::max_element(built.indices.begin(), built.indices.end()),
              40 * maximumProfilePoints - 1);
}

} // namespace
