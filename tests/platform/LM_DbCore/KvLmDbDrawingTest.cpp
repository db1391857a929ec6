#include <LM_DbCore/KvLmDbDrawing.h>

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
KvLmDbObjectData layout(uint64_t h, const char16_t* name, bool model, int32_t tab) {
    KvLmDbObjectData o;
    o.handle = KvDbHandle(h);
    o.kind = KvLmDbObjectKind::kLayout;
    o.name = name;
    o.model = model;
    o.tabOrder = tab;
    return o;
}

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

TEST(KvLmDbDrawingTest, DamagedRecordsAreRefusedNotMisread) {
    for (const auto& o : sample().objects) {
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
    huge[countAt + 3] = char(0x7f);
    EXPECT_THROW(kvLmDbDecodeObject(huge), KvError);
    // A flag other than 0 or 1 would give a second record (and hash) for the same object.
    std::string badFlag = kvLmDbEncodeObject(entity(5, KvLmDbObjectKind::kPolyline));
    badFlag.back() = 2;
    EXPECT_THROW(kvLmDbDecodeObject(badFlag), KvError);
    std::string badKind = kvLmDbEncodeObject(entity(5, KvLmDbObjectKind::kLine));
    badKind[1] = 99;
    EXPECT_THROW(kvLmDbDecodeObject(badKind), KvError);
}

TEST(KvLmDbDrawingTest, ValidationNamesTheFirstProblem) {
    EXPECT_NO_THROW(sample().validate());
    struct Case {
        const char* name;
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
