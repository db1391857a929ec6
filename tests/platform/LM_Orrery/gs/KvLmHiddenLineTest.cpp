// Edges hidden by another solid: two boxes, touching or apart, seen from the south-east in
// parallel projection in the hidden-line and shaded-with-edges modes. Each edge's visibility is
// traced in the test (a ray from the edge towards the eye through both boxes), and a sample
// hidden behind the other box must not be drawn, in the view's frame nor on the PDF page.
#include "GsFixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Box {
    KvGePoint3d lo, hi;
};

// Whether the ray p + t d (t > 0) passes through the inside of the box over some length.
bool rayEnters(const KvGePoint3d& p, const KvGeVector3d& d, const Box& b) {
    const double pp[3] = {p.x, p.y, p.z}, dd[3] = {d.x, d.y, d.z};
    const double lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
    double t0 = 0, t1 = 1e300;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(dd[k]) < 1e-12) {
            if (pp[k] <= lo[k] || pp[k] >= hi[k])
                return false;
            continue;
        }
        double a = (lo[k] - pp[k]) / dd[k], c = (hi[k] - pp[k]) / dd[k];
        if (a > c)
            std::swap(a, c);
        t0 = std::max(t0, a), t1 = std::min(t1, c);
    }
    return t1 > t0 + 1e-6;
}

// The twelve edges of a box.
std::vector<std::pair<KvGePoint3d, KvGePoint3d>> edgesOf(const Box& b) {
    std::vector<std::pair<KvGePoint3d, KvGePoint3d>> out;
    auto corner = [&](int i) {
        return KvGePoint3d((i & 1) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y,
                           (i & 4) ? b.hi.z : b.lo.z);
    };
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                out.emplace_back(corner(i), corner(i | bit));
    return out;
}

} // namespace

class HiddenLineTest : public GsFixture {
protected:
    void SetUp() override {
        GsFixture::SetUp();
        device.openObject(1)->setOptionBool(28, false);
    }
};

TEST_F(HiddenLineTest, EdgesBehindAnotherSolidAreNotDrawn) {
    const KvGeVector3d toEye = KvGeVector3d(1, -1, 1).normal();
    const Box a{{0, 0, 0}, {1, 1, 1}};
    // The second box: taller, beside the first (sharing its face x = 1), or moved 4 units
    // towards the eye (the same place on the screen), or a plate 0.02 in front of the first
    // box's front face (nearer than the depth a face is pushed back by for its own edges).
    const KvGeVector3d shift = toEye * 4.0;
    struct Layout {
        const char* name;
        Box b;
    };
    const Layout layouts[] = {
        {"touching", {{1, 0, 0}, {2, 1, 1.5}}},
        {"apart", {KvGePoint3d(1, 0, 0) + shift, KvGePoint3d(2, 1, 1.5) + shift}},
        {"a plate close in front", {{-0.5, -0.02, 0.2}, {1.5, -0.005, 0.8}}},
    };
    struct Mode {
        int32_t mode;
        const char* name;
    };
    const Mode modes[] = {{2, "hidden line"}, {5, "shaded with edges"}};
    for (const Layout& layout : layouts) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(layout.name) + ", " + mode.name);
            TearDown();
            SetUp();
            const Box& b = layout.b;
            addBox(0.5, 0.5, 0.5, 1, 1, 1, 0, 200, 0); // green
            const KvGePoint3d mid = b.lo + (b.hi - b.lo) * 0.5;
            addBox(mid.x, mid.y, mid.z, b.hi.x - b.lo.x, b.hi.y - b.lo.y, b.hi.z - b.lo.z, 0, 0,
                   220); // blue
            const KvGePoint3d centre(1, 0.5, 0.75);
            KvLmGsViewPtr v = view.openObject(1);
            v->setView(centre + toEye * 20.0, centre, KvGeVector3d(0, 0, 1), 3.4, 3.4, 0);
            v->setRenderMode(mode.mode);
            const KvLmGsImage img = render();
            QTemporaryDir dir;
            QImage page;
            const bool paged = pageOfDevice(db, dir.path(), false, kSize, page);

            // Samples half a pixel apart along every edge, visible or hidden by the other box.
            struct Sample {
                int x, y;
                int own; // 0 the green box's edge, 1 the blue one's
            };
            std::vector<Sample> hidden;
            std::set<std::pair<int, int>> seen;
            const Box boxes[2] = {a, b};
            for (int own = 0; own < 2; ++own) {
                for (const auto& [p, q] : edgesOf(boxes[own])) {
                    for (int i = 0; i <= 200; ++i) {
                        const KvGePoint3d s = p + (q - p) * (i / 200.0);
                        double x = 0, y = 0, depth = 0;
                        ASSERT_TRUE(KvLmGsRenderer::worldToDevice(view, s, x, y, depth));
                        const int px = int(std::floor(x)), py = int(std::floor(y));
                        const bool byOwn = rayEnters(s, toEye, boxes[own]);
                        const bool byOther = rayEnters(s, toEye, boxes[1 - own]);
                        if (!byOwn && !byOther)
                            seen.insert({px, py});
                        else if (byOther)
                            hidden.push_back({px, py, own});
                    }
                }
            }
            // A hidden sample away from every visible one shows what hides it: the white
            // background (hidden-line mode) or the other box's face, not its own colour.
            auto nearSeen = [&](int x, int y) {
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (seen.count({x + dx, y + dy}))
                            return true;
                return false;
            };
            struct Picture {
                const char* name;
                std::function<uint32_t(int, int)> rgb; // 0xBBGGRR
            };
            std::vector<Picture> pictures = {
                {"frame", [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }}};
            if (paged)
                pictures.push_back({"page", [&](int x, int y) {
                                        const QRgb c = page.pixel(x, y);
                                        return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 |
                                               uint32_t(qBlue(c)) << 16;
                                    }});
            for (const Picture& picture : pictures) {
                SCOPED_TRACE(picture.name);
                int tested = 0, drawn = 0;
                for (const Sample& s : hidden) {
                    if (nearSeen(s.x, s.y))
                        continue;
                    ++tested;
                    const uint32_t p = picture.rgb(s.x, s.y);
                    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF),
                              bl = int((p >> 16) & 0xFF);
                    const bool edge = mode.mode == 2 ? std::min({r, g, bl}) < 200
                                                     : (s.own == 0 ? g > bl + 30 : bl > g + 30);
                    drawn += edge;
                }
                EXPECT_GE(tested, 100);
                EXPECT_EQ(drawn, 0) << "of " << tested << " samples hidden by the other box";
            }
        }
    }
}
