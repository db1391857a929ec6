// The renderer's default lighting types: each type changes the picture as it says.
#include "GsFixture.h"

#include <LM_Orrery/KvLmGs.h>

#include <algorithm>
#include <array>

namespace {

class DefaultLightingTest : public GsFixture {
protected:
    void SetUp() override {
        GsFixture::SetUp();
        // A white box seen from the front, above and right: its front, top and right faces.
        addBox(0, 0, 0, 1.6, 1.6, 1.6, 255, 255, 255);
        view.openObject(1)->setView(KvGePoint3d(4, -6, 5), KvGePoint3d(0, 0, 0),
                                    KvGeVector3d(0, 0, 1), 4.0, 4.0, 0);
    }
    /// The brightness (red channel) of the three visible faces: front, top, right.
    struct Faces {
        int front, top, right;
        friend bool operator==(const Faces&, const Faces&) = default;
    };
    Faces faces(int type, bool on = true, const KvGeVector3d& direction = {-1, -1, -1}) {
        KvLmDefaultLighting l = view.openObject(0)->getDefaultLighting();
        l.m_type = type;
        l.m_on = on;
        l.m_direction = direction;
        const KvLmGsImage img = renderLit(l);
        auto at = [&](const KvGePoint3d& p) { return int(pixelOf(img, p) & 0xFF); };
        return Faces{at(KvGePoint3d(0, -0.8, 0)), at(KvGePoint3d(0, 0, 0.8)),
                     at(KvGePoint3d(0.8, 0, 0))};
    }
    KvLmGsImage renderLit(const KvLmDefaultLighting& l) {
        view.openObject(1)->setDefaultLighting(l);
        device.openObject(1)->invalidate();
        return render();
    }
    uint32_t pixelOf(const KvLmGsImage& img, const KvGePoint3d& p) {
        double x = 0, y = 0, depth = 0;
        KvLmGsRenderer::worldToDevice(view, p, x, y, depth);
        return img.pixel(int(x), int(y));
    }
    static int darkest(const Faces& f) { return std::min({f.front, f.top, f.right}); }
};

TEST_F(DefaultLightingTest, EachTypeLightsAsItSays) {
    const Faces one = faces(0);
    const Faces two = faces(1);
    const Faces back = faces(2);
    const Faces user = faces(3, true, KvGeVector3d(0, 0, -1)); // straight down
    const Faces off = faces(0, false);
    // TwoLights: the fill light lifts the darkest face.
    EXPECT_GT(darkest(two), darkest(one));
    // BackLight: the light at the viewer's back lights each face as it faces the viewer (the
    // front face most, then the top, then the right one); not OneLight's picture.
    EXPECT_NE(back, one);
    EXPECT_GT(back.front, back.top);
    EXPECT_GT(back.top, back.right);
    // UserDefined straight down: the top face is the brightest.
    EXPECT_GT(user.top, user.front);
    EXPECT_GT(user.top, user.right);
    EXPECT_NE(user, one);
    // Off: every face at the ambient level alone, darker than any lit one.
    EXPECT_EQ(off.front, off.top);
    EXPECT_EQ(off.top, off.right);
    EXPECT_LT(off.front, darkest(one));
}

TEST_F(DefaultLightingTest, TheLightColourTintsTheDirectPartAndTheAmbientColourTheAmbientOne) {
    const KvGePoint3d front(0, -0.8, 0);
    auto channels = [&](const KvLmDefaultLighting& l) {
        const uint32_t p = pixelOf(renderLit(l), front);
        return std::array<int, 3>{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
    };
    const KvLmDefaultLighting white;
    KvLmDefaultLighting off;
    off.m_on = false;
    const auto lit = channels(white), ambientOnly = channels(off);
    ASSERT_GT(lit[0], ambientOnly[0] + 40) << "the front face is lit";
    ASSERT_GT(ambientOnly[0], 30);

    // A red light: red as in white light, green and blue at the ambient level alone.
    KvLmDefaultLighting red = white;
    red.m_color = KvLmColorDef(255, 0, 0);
    EXPECT_EQ(channels(red), (std::array<int, 3>{lit[0], ambientOnly[1], ambientOnly[2]}));

    // The ambient colour scales the ambient part per channel, (25, 25, 25) leaving it alone.
    struct Case {
        KvLmColorDef ambient;
        std::array<int, 3> expected;
    };
    const int a = ambientOnly[0];
    for (const Case& c :
         {Case{KvLmColorDef(25, 25, 25), {a, a, a}}, Case{KvLmColorDef(0, 0, 0), {0, 0, 0}},
          Case{KvLmColorDef(50, 50, 50), {2 * a, 2 * a, 2 * a}},
          Case{KvLmColorDef(0, 0, 25), {0, 0, a}}}) {
        KvLmDefaultLighting l = off;
        l.m_ambient = c.ambient;
        const auto got = channels(l);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.expected[k], 1) << k;
    }
    // With the light on, a black ambient leaves the direct part alone.
    KvLmDefaultLighting noAmbient = white;
    noAmbient.m_ambient = KvLmColorDef(0, 0, 0);
    EXPECT_NEAR(channels(noAmbient)[0], lit[0] - ambientOnly[0], 1);
}

} // namespace
