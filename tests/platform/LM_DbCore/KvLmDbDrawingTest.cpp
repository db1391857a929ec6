/*
 * Builds a small drawing with one object of each kind and uses it to check the bytes a record
 * takes, what decoding refuses and what validation reports. entity() fills in one object, sample()
 * gathers them behind two layouts, and Bytes writes the expected records by hand, so an encoder
 * and a decoder that share a mistake still fail. The tests share no state, as sample() returns a
 * new drawing on each call. The order of its objects matters, because the validation cases pick
 * them by index.
 */
#include "DbTestObjects.h"

#include <LM_DbCore/KvLmDbDrawing.h>

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace {
using LmDbTest::layout;

// Fills the common fields with fixed values, then just those the kind uses; the rest keep their
// defaults, as a record does not carry them and a round trip could not bring them back. The
// expected bytes repeat these values, so a change here must be made in RecordsKeepTheirLayout too.
KvLmDbObjectData entity(uint64_t h, KvLmDbObjectKind kind) {
    KvLmDbObjectData o;
    o.handle = KvDbHandle(h);
    o.kind = kind;
    o.layout = u"Model";
    o.layer = u"Walls";
    o.red = 10;
    o.green = 20;
    o.blue = 30;
    switch (kind) {
    case KvLmDbObjectKind::kLine:
        o.points = {{0, 0, 0}, {1, 2, 3}};
        break;
    case KvLmDbObjectKind::kPolyline:
        o.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        o.closed = true;
        break;
    case KvLmDbObjectKind::kCircle:
        o.center = {1, 1, 0};
        o.radius = 2;
        break;
    case KvLmDbObjectKind::kArc:
        o.center = {1, 1, 0};
        o.radius = 2;
        o.startAngle = 10;
        o.endAngle = 200;
        break;
    case KvLmDbObjectKind::kText:
        o.center = {3, 4, 0};
        o.height = 2.5;
        o.text = u"Grüße \u00e9";
        break;
    case KvLmDbObjectKind::kMesh:
        o.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        o.faces = {{0, 1, 2}, {0, 1, 3}};
        break;
    case KvLmDbObjectKind::kViewport:
        // A viewport has to lie on a paper layout, so it overrides the model layout set above;
        // validation refuses it there.
        o.layout = u"Sheet";
        o.center = {5, 5, 0};
        o.size = {8, 6, 0};
        o.viewCenter = {1, 1, 0};
        o.viewHeight = 12;
        break;
    case KvLmDbObjectKind::kLayout:
        break;
    }
    return o;
}

// Indices are fixed by this order: 0 and 1 are the layouts, 2 the line, 3 the polyline, 4 the
// circle, 7 the mesh, and the viewport comes last. Handles follow the kind: the line's kind 2
// gives 0x102, clear of the layouts' 1 and 2.
KvLmDbDrawing sample() {
    KvLmDbDrawing d;
    d.objects = {layout(1, u"Model", true, 0), layout(2, u"Sheet", false, 1)};
    for (auto k : {KvLmDbObjectKind::kLine, KvLmDbObjectKind::kPolyline, KvLmDbObjectKind::kCircle,
                   KvLmDbObjectKind::kArc, KvLmDbObjectKind::kText, KvLmDbObjectKind::kMesh,
                   KvLmDbObjectKind::kViewport})
        d.objects.push_back(entity(0x100 + uint64_t(k), k));
    return d;
}
} // namespace

TEST(KvLmDbDrawingTest, EveryKindSurvivesItsRecord) {
    for (const auto& o : sample().objects) {
        SCOPED_TRACE(int(o.kind));
        EXPECT_EQ(kvLmDbDecodeObject(kvLmDbEncodeObject(o)), o);
    }
}

// Little-endian fields as a record lays them out, for the expected bytes.
struct Bytes {
    std::string out;
    Bytes& u8(uint8_t v) {
        out.push_back(char(v));
        return *this;
    }
    Bytes& u32(uint32_t v) {
        // Lowest byte first, whatever the byte order of the machine: 0x102 becomes 02 01 00 00.
        for (int i = 0; i < 32; i += 8)
            u8(uint8_t(v >> i));
        return *this;
    }
    Bytes& u64(uint64_t v) {
        for (int i = 0; i < 64; i += 8)
            u8(uint8_t(v >> i));
        return *this;
    }
    Bytes& f64(double v) {
        uint64_t bits;
        // The bit pattern is copied, not converted, so the comparison is exact to the last bit.
        std::memcpy(&bits, &v, 8);
        return u64(bits);
    }
    Bytes& point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    // A count of UTF-16 units, not bytes, comes first, then two bytes for each unit: "Model" takes
    // 4 + 10 = 14 bytes.
    Bytes& text(std::u16string_view s) {
        u32(uint32_t(s.size()));
        for (char16_t c : s)
            u8(uint8_t(c)).u8(uint8_t(c >> 8));
        return *this;
    }
};

// The bytes of each kind's record: version 1, kind, handle, then the kind's fields.
TEST(KvLmDbDrawingTest, RecordsKeepTheirLayout) {
    // Returned by value: the chain ends in a reference to a temporary, which the lambda's deduced
    // return type copies before the temporary goes.
    auto head = [](uint8_t kind, uint64_t handle) { return Bytes().u8(1).u8(kind).u64(handle); };
    // The start shared by the drawn kinds: layout, layer and colour, with the values entity()
    // sets.
    auto drawn = [&](uint8_t kind, uint64_t handle) {
        return head(kind, handle).text(u"Model").text(u"Walls").u8(10).u8(20).u8(30);
    };
    struct Case {
        const char* name;
        KvLmDbObjectData object;
        std::string bytes;
    } cases[] = {
        {"layout", layout(2, u"Sheet", false, 1), head(1, 2).text(u"Sheet").u8(0).u32(1).out},
        {"line", entity(0x102, KvLmDbObjectKind::kLine),
         drawn(2, 0x102).u32(2).point(0, 0, 0).point(1, 2, 3).u8(0).out},
        {"polyline", entity(0x103, KvLmDbObjectKind::kPolyline),
         drawn(3, 0x103).u32(3).point(0, 0, 0).point(1, 0, 0).point(1, 1, 0).u8(1).out},
        {"arc", entity(0x105, KvLmDbObjectKind::kArc),
         drawn(5, 0x105).point(1, 1, 0).f64(2).f64(10).f64(200).out},
        {"text", entity(0x106, KvLmDbObjectKind::kText),
         drawn(6, 0x106).point(3, 4, 0).f64(2.5).text(u"Grüße \u00e9").out},
        {"mesh", entity(0x107, KvLmDbObjectKind::kMesh),
         drawn(7, 0x107)
             .u32(4)
             .point(0, 0, 0)
             .point(1, 0, 0)
             .point(0, 1, 0)
             .point(0, 0, 1)
             .u32(2)
             .u32(3)
             .u32(0)
             .u32(1)
             .u32(2)
             .u32(3)
             .u32(0)
             .u32(1)
             .u32(3)
             .out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kvLmDbEncodeObject(c.object), c.bytes);
        EXPECT_EQ(kvLmDbDecodeObject(c.bytes), c.object);
    }
    // Checked apart from the table because drawn() writes the layout "Model" while this record
    // holds "Sheet".
    KvLmDbObjectData viewport = entity(0x108, KvLmDbObjectKind::kViewport);
    EXPECT_EQ(kvLmDbEncodeObject(viewport), head(8, 0x108)
                                                .text(u"Sheet")
                                                .text(u"Walls")
                                                .u8(10)
                                                .u8(20)
                                                .u8(30)
                                                .point(5, 5, 0)
                                                .point(8, 6, 0)
                                                .point(1, 1, 0)
                                                .f64(12)
                                                .out);
}

TEST(KvLmDbDrawingTest, DamagedRecordsAreRefusedNotMisread) {
    for (const auto& o : sample().objects) {
        // Cutting at each length puts the end inside every field in turn, so each read has to
        // check what is left; the extra byte shows that a record must be used up completely.
        const std::string record = kvLmDbEncodeObject(o);
        SCOPED_TRACE(int(o.kind));
        // Every shorter prefix and one extra byte.
        for (size_t n = 0; n < record.size(); ++n)
            EXPECT_THROW(kvLmDbDecodeObject(record.substr(0, n)), KvError) << n;
        EXPECT_THROW(kvLmDbDecodeObject(record + "x"), KvError);
    }
    std::string huge = kvLmDbEncodeObject(entity(5, KvLmDbObjectKind::kPolyline));
    // The point count (after version, kind, handle and two texts and the colour) set huge.
    const size_t countAt = 1 + 1 + 8 + (4 + 2 * 5) + (4 + 2 * 5) + 3;
    // This is the count's highest byte, as the offset is 41 and the count is little-endian: 3
    // becomes 0x7f000003, over two billion points. It has to end in a KvError, not in a failed
    // allocation.
    huge[countAt + 3] = char(0x7f);
    EXPECT_THROW(kvLmDbDecodeObject(huge), KvError);
    // A flag other than 0 or 1 would give a second record (and hash) for the same object.
    std::string badFlag = kvLmDbEncodeObject(entity(5, KvLmDbObjectKind::kPolyline));
    // The closed flag is the last byte of a polyline's record.
    badFlag.back() = 2;
    EXPECT_THROW(kvLmDbDecodeObject(badFlag), KvError);
    std::string badKind = kvLmDbEncodeObject(entity(5, KvLmDbObjectKind::kLine));
    // Byte 0 is the version and byte 1 the kind.
    badKind[1] = 99;
    EXPECT_THROW(kvLmDbDecodeObject(badKind), KvError);
}

TEST(KvLmDbDrawingTest, ValidationNamesTheFirstProblem) {
    EXPECT_NO_THROW(sample().validate());
    struct Case {
        const char* name;
        // Applied to a new sample for each case, so no damage carries over to the next.
        std::function<void(KvLmDbDrawing&)> change;
        const char* expected;
    } cases[] = {
        {"null handle", [](KvLmDbDrawing& d) { d.objects[3].handle = KvDbHandle(); }, "null"},
        {"reserved handle",
         [](KvLmDbDrawing& d) { d.objects[3].handle = KvDbHandle(kKvLmDbReservedHandles + 5); },
         "reserved"},
        {"handle twice", [](KvLmDbDrawing& d) { d.objects[3].handle = d.objects[2].handle; },
         "used twice"},
        {"no model layout", [](KvLmDbDrawing& d) { d.objects[0].model = false; },
         "exactly one model"},
        {"two model layouts", [](KvLmDbDrawing& d) { d.objects[1].model = true; },
         "exactly one model"},
        {"negative tab order", [](KvLmDbDrawing& d) { d.objects[1].tabOrder = -1; },
         "negative tab order"},
        {"missing layout", [](KvLmDbDrawing& d) { d.objects[2].layout = u"Nowhere"; },
         "layout does not exist"},
        {"viewport in model", [](KvLmDbDrawing& d) { d.objects.back().layout = u"Model"; },
         "paper layout"},
        {"line with three points", [](KvLmDbDrawing& d) { d.objects[2].points.push_back({}); },
         "two points"},
        {"face past the vertices", [](KvLmDbDrawing& d) { d.objects[7].faces[0][1] = 9; },
         "missing vertex"},
        {"not finite", [](KvLmDbDrawing& d) { d.objects[4].radius = NAN; }, "not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmDbDrawing d = sample();
        c.change(d);
        try {
            d.validate();
            ADD_FAILURE() << "accepted";
        } catch (const KvError& e) {
            EXPECT_NE(e.description().toUtf8().find(c.expected), std::string::npos)
                << e.description().toUtf8();
        }
    }
}
