// Tests of the generated host enumerations KvIfc::KvIfcEntityType and KvIfc::KvIfcAttribute.
#include <Trestle/KvIfcAttribute.h>
#include <Trestle/KvIfcEntityType.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

// With a fixed underlying type every 32-bit signed value is a valid value of the enumeration, so
// the casts of 5000 and -1 in the test below are well defined. is_same_v wants the type itself, so
// an unsigned type of the same width stops the build.
static_assert(std::is_same_v<std::underlying_type_t<KvIfc::KvIfcEntityType>, std::int32_t>,
              "entity type ids are 32-bit signed");
static_assert(std::is_same_v<std::underlying_type_t<KvIfc::KvIfcAttribute>, std::int32_t>,
              "attribute ids are 32-bit signed");

static_assert(KvIfc::kIfcActionRequest == 1, "first entity type id");
static_assert(KvIfc::kIfcActor == 3, "2 names no entity");
// Ignoring case, "e" comes before "s", so IfcBeam has the lower id. In byte order the capital S of
// IfcBSplineCurve would come first.
static_assert(KvIfc::kIfcBeam == 74 && KvIfc::kIfcBSplineCurve == 100, "case-insensitive order");
static_assert(KvIfc::kIfcCartesianPoint == 133 && KvIfc::kIfcDirection == 276, "cited ids");
static_assert(KvIfc::kIfcRoot == 823 && KvIfc::kIfcWall == 1056, "cited ids");
static_assert(KvIfc::kIfcZone == 1076 && KvIfc::kIfcZShapeProfileDef == 1077,
              "last entity type ids");

// Attribute ids begin at 0 and entity type ids at 1, so 0 is a real attribute here and cannot
// stand for "none".
static_assert(KvIfc::kAccessState == 0 && KvIfc::kZLength == 1669, "attribute id range");
static_assert(KvIfc::kModelOrDraughting == 829 && KvIfc::kModelorDraughting == 830,
              "names that differ only in case have two ids");
static_assert(KvIfc::kName == 859 && KvIfc::kPredefinedType == 992, "cited ids");
static_assert(KvIfc::kHasExternalReference == 528 && KvIfc::kStyledByItem == 1373,
              "inverse attributes have ids");
static_assert(KvIfc::kGlobalId == 508 && KvIfc::kEdgeStart == 374, "cited ids");

struct Case {
    const char* name;
    std::int32_t actual;
    std::int32_t expected;
};

TEST(KvIfcHostEnumsTest, IdsPassAsPlain32BitValues) {
    // The late-bound access takes ids as 32-bit integers, including values that name nothing.
    const Case cases[] = {
        {"entity id through int", static_cast<std::int32_t>(KvIfc::kIfcWallStandardCase), 1058},
        {"attribute id through int", static_cast<std::int32_t>(KvIfc::kVoidsElements), 1617},
        {"unnamed value round trip",
         static_cast<std::int32_t>(static_cast<KvIfc::KvIfcAttribute>(5000)), 5000},
        {"negative value round trip",
         static_cast<std::int32_t>(static_cast<KvIfc::KvIfcEntityType>(-1)), -1},
    };
    // The trace puts the row's name into a failure, which would otherwise not tell which row it
    // came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

} // namespace
