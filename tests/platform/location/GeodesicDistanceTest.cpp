// Distances on the WGS-84 ellipsoid against the figures of the ellipsoid itself.
#include "platform/location/GeodesicDistance.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::location::geodesicDistance;

namespace {

// WGS-84: semi-major axis 6378137 m; an arc of the equator of one degree is a·π/180, and the
// meridian quadrant (equator to pole) is 10001965.729 m. A sphere of the mean radius
// (6371008.8 m) would give 111195.08 m and 10007557.2 m: the table tells the two apart.
TEST(GeodesicDistanceTest, MeasuresOnTheEllipsoid) {
    struct Case {
        const char *what;
        double latitude1, longitude1, latitude2, longitude2;
        double metres, tolerance;
    };
    const Case cases[] = {
        {"one degree of the equator", 0, 10, 0, 11, 6378137 * M_PI / 180, 1e-6},
        {"the meridian quadrant", 0, 30, 90, 30, 10001965.729, 1e-3},
        {"across the date line", 0, 179.5, 0, -179.5, 6378137 * M_PI / 180, 1e-6},
        {"the same point", 47.5, 8.25, 47.5, 8.25, 0, 0},
        // One thousandth of a degree north-east of the origin: a·π/180·0.001 east (111.319 m)
        // and a(1 − e²)·π/180·0.001 north (110.574 m) at the equator.
        {"a small diagonal step", 0, 0, 0.001, 0.001, std::hypot(111.319491, 110.574389), 0.01},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(geodesicDistance(c.latitude1, c.longitude1, c.latitude2, c.longitude2),
                    c.metres, c.tolerance)
            << c.what;
    }
}

TEST(GeodesicDistanceTest, APlaceBeyondThePolesHasNoDistance) {
    EXPECT_TRUE(std::isnan(geodesicDistance(90.5, 0, 0, 0)));
    EXPECT_TRUE(std::isnan(geodesicDistance(0, 0, -91, 0)));
    EXPECT_TRUE(std::isnan(geodesicDistance(0, 0, NAN, 0)));
}

} // namespace
