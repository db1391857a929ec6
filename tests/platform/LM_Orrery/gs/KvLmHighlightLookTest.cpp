// Highlighted items drawn in the look of their style's entries: the top entry over hidden parts,
// the 2D entries in wireframe views, edge transparency and stipple, and the contour draw mode.
#include "../../../support/GsImagePixels.h"
#include "GsFixture.h"

#include <LM_Orrery/KvLmGsSelector.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Light blue: blue half mixed with the white background.
bool isPaleBlue(uint32_t p) {
    const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    return b > 230 && r > 90 && r < 170 && g > 90 && g < 170;
}

} // namespace

class HighlightLookTest : public GsFixture {
protected:
    /// A style of the device, made current: every entry faces and edges plain grey and opaque,
    /// edges hidden, then `edit` changes the entry of each kind.
    template <typename Edit>
    KvLmHighlightStyleId useStyle(bool onTop, Edit edit) {
        KvLmDatabasePtr d = db.openObject(1);
        const QString name = QStringLiteral("S%1").arg(++m_styles);
        KvLmHighlightStyleId id = d->createHighlightStyle(toKv(name), KvLmHighlightStyleId());
        KvLmHighlightStylePtr s = id.openObject(1);
        for (int32_t kind : {1, 2, 4, 8}) {
            KvLmHighlightEntry e;
            e.m_facesColor.setColor(128, 128, 128);
            e.m_edgesColor.setColor(128, 128, 128);
            e.m_edgesVisible = false;
            edit(kind, e);
            s->setEntry(kind, e);
        }
        s->setOnTopOfDepth(onTop);
        device.openObject(1)->setHighlightStyle(id);
        return id;
    }
    /// Looks at the scene along the diagonal of the first octant.
    void lookAlongTheDiagonal() {
        view.openObject(1)->setView(KvGePoint3d(10, 10, 10), KvGePoint3d(0, 0, 0),
                                    KvGeVector3d(-1, -1, 2), 4.0, 4.0, 0);
    }
    void highlightOnly(const KvLmEntityId& e) {
        KvLmGsHighlighter::clear(view);
        KvLmGsHighlighter::highlight(view, e, KvLmSubItemPath(), true);
    }
    /// Under a style drawn on top whose top entry's faces are green and whose hidden entry's are
    /// blue: `hidden` highlighted shows more than `leastHidden` blue pixels and no green ones,
    /// `open` more than `leastOpen` green and no blue; without on top the hidden highlight
    /// leaves the picture `plain` was. Returns the picture of the hidden highlight.
    KvLmGsImage expectOnTopLooks(const KvLmEntityId& hidden, const KvLmEntityId& open,
                                 const KvLmGsImage& plain, int leastHidden, int leastOpen) {
        auto faces = [](int32_t kind, KvLmHighlightEntry& e) {
            if (kind == 4)
                e.m_facesColor.setColor(0, 255, 0);
            if (kind == 8)
                e.m_facesColor.setColor(0, 0, 255);
        };
        useStyle(true, faces);
        highlightOnly(hidden);
        const KvLmGsImage top = render();
        EXPECT_GT(count(top, isBlue), leastHidden)
            << "the hidden item shows through in the top look";
        EXPECT_EQ(count(top, isGreen), 0);

        highlightOnly(open);
        const KvLmGsImage front = render();
        EXPECT_GT(count(front, isGreen), leastOpen) << "an item in the open keeps its own look";
        EXPECT_EQ(count(front, isBlue), 0);

        useStyle(false, faces);
        highlightOnly(hidden);
        EXPECT_TRUE(samePixels(render(), plain)) << "without on-top a hidden item stays hidden";
        return top;
    }

private:
    int m_styles = 0;
};

TEST_F(HighlightLookTest, OnTopDrawsHiddenPartsInTheTopEntryAndTheRestInItsOwn) {
    // A small box under a big red one, seen from above, and a second one beside it in the open.
    addBox(0, 0, 2, 2.4, 2.4, 0.5, 255, 0, 0);
    KvLmEntityId hidden = addBox(0, 0, 0, 1, 1, 1, 128, 128, 128);
    KvLmEntityId open = addBox(1.6, 1.6, 0, 0.6, 0.6, 0.6, 128, 128, 128);
    const KvLmGsImage plain = render();
    const KvLmGsImage top = expectOnTopLooks(hidden, open, plain, 400, 100);
    EXPECT_TRUE(isBlue(top.pixel(kSize / 2, kSize / 2)));
}

TEST_F(HighlightLookTest, OnTopShowsHiddenPointsTextAndImagesInTheTopEntry) {
    // Under a big red box, and in the open below it: a square of points, a text, an image
    // (each starting at the left of the box).
    addBox(0, 0, 2, 2.4, 2.4, 0.5, 255, 0, 0);
    KvLmDatabasePtr d = db.openObject(1);
    KvLmRasterImageId picture = d->createRasterImage(u"Grey");
    {
        KvLmRasterImagePtr img = picture.openObject(1);
        img->setStorageType(1);
        img->setPixelFormat(0);
        img->setSize(KvGeVector2d(2, 2));
        img->setPixelData(std::vector<uint8_t>(16, 128)); // two rows of 2 RGB pixels, padded
    }
    using Make = void (*)(const KvLmEntityPtr&, double, double, const KvLmRasterImageId&);
    struct Kind {
        const char* name;
        Make make;
    };
    const Kind kinds[] = {
        {"points",
         [](const KvLmEntityPtr& e, double x, double y, const KvLmRasterImageId&) {
             std::vector<KvGePoint3d> pts;
             for (int i = 0; i <= 20; ++i)
                 for (int j = 0; j <= 20; ++j)
                     pts.emplace_back(x + 0.03 * i, y + 0.03 * j, 0);
             e->appendPointCloud(int32_t(pts.size()), pts.data());
         }},
        {"text",
         [](const KvLmEntityPtr& e, double x, double y, const KvLmRasterImageId&) {
             e->appendText(KvGePoint3d(x, y, 0), u"MMMM", 0.4, KvLmTextStyleId());
         }},
        {"image",
         [](const KvLmEntityPtr& e, double x, double y, const KvLmRasterImageId& img) {
             e->appendRasterImage(img, KvGePoint3d(x, y, 0), KvGeVector3d(0.6, 0, 0),
                                  KvGeVector3d(0, 0.6, 0));
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        KvLmModelPtr m = model.openObject(1);
        KvLmEntityId hidden = m->appendEntity(u"Hidden");
        KvLmEntityId open = m->appendEntity(u"Open");
        k.make(hidden.openObject(1), -1.1, -0.3, picture);
        k.make(open.openObject(1), -1.5, -1.9, picture);
        KvLmGsHighlighter::clear(view);
        const KvLmGsImage plain = render();

        expectOnTopLooks(hidden, open, plain, 20, 20);
        m->removeEntity(hidden);
        m->removeEntity(open);
    }
}

TEST_F(HighlightLookTest, PartHighlightsTakeTheEntrysEdgesAndOnTop) {
    // A box under a big red one and a box in the open, seen from above; the highlight names
    // all faces or all edges of one of them (a part of its geometry, not the item).
    addBox(0, 0, 2, 2.4, 2.4, 0.5, 255, 0, 0);
    struct Box {
        KvLmEntityId entity;
        KvLmGeometryDataId geometry;
    };
    auto box = [&](double x, double y, double side) {
        KvLmEntityId e = model.openObject(1)->appendEntity(u"Box");
        KvLmEntityPtr ent = e.openObject(1);
        KvLmGeometryDataId g = ent->appendBox(KvGePoint3d(x, y, 0), side, side, side,
                                              KvGeVector3d(0, 0, 1), KvGeVector3d(1, 0, 0));
        ent->setColor(KvLmColorDef(128, 128, 128));
        return Box{e, g};
    };
    const Box hidden = box(0, 0, 1), open = box(1.6, 1.6, 0.6);
    device.openObject(1)->setOptionBool(7, true); // parts drawn as parts
    const KvLmGsImage plain = render();
    auto highlightPart = [&](const Box& b, int32_t kind, int32_t count) {
        std::vector<int32_t> indices;
        for (int32_t i = 0; i < count; ++i)
            indices.push_back(i);
        KvLmGsHighlighter::clear(view);
        KvLmGsHighlighter::highlight(
            view, b.entity,
            KvLmSubItemPath({b.entity}, {b.geometry}, KvLmSubGeometryId(kind, indices)), true);
    };
    auto style = [&](bool onTop) {
        useStyle(onTop, [](int32_t kind, KvLmHighlightEntry& e) {
            e.m_edgesVisible = true;
            e.m_edgesLineWeight = 3;
            if (kind == 4) {
                e.m_facesColor.setColor(0, 255, 0);
                e.m_edgesColor.setColor(0, 0, 255);
            }
            if (kind == 8) {
                e.m_facesColor.setColor(0, 0, 255);
                e.m_edgesColor.setColor(0, 0, 255);
            }
        });
    };
    const int32_t kFaces = KvLmSubGeometryId::kFaces, kEdges = KvLmSubGeometryId::kEdges;
    style(true);
    struct Case {
        const char* what;
        const Box& box;
        int32_t kind, count;
        int minGreen, maxGreen, minBlue, maxBlue;
    };
    for (const Case& c : {
             Case{"faces in the open: the faces colour inside the edges colour", open, kFaces, 6,
                  100, kSize * kSize, 40, kSize * kSize},
             Case{"edges in the open: the edges colour only", open, kEdges, 12, 0, 0, 40,
                  kSize * kSize},
             Case{"hidden faces on top: the top entry through the red box", hidden, kFaces, 6, 0, 0,
                  400, kSize * kSize},
             Case{"hidden edges on top: the top entry's edges only", hidden, kEdges, 12, 0, 0, 40,
                  400},
         }) {
        SCOPED_TRACE(c.what);
        highlightPart(c.box, c.kind, c.count);
        const KvLmGsImage img = render();
        EXPECT_GE(count(img, isGreen), c.minGreen);
        EXPECT_LE(count(img, isGreen), c.maxGreen);
        EXPECT_GE(count(img, isBlue), c.minBlue);
        EXPECT_LE(count(img, isBlue), c.maxBlue);
    }
    style(false);
    for (int32_t kind : {kFaces, kEdges}) {
        SCOPED_TRACE(kind);
        highlightPart(hidden, kind, kind == kFaces ? 6 : 12);
        EXPECT_TRUE(samePixels(render(), plain)) << "without on-top a hidden part stays hidden";
    }
}

TEST_F(HighlightLookTest, VertexPartsOfShellsDrawAsPointsInTheEntrysLook) {
    // A red box over a grey square shell (x, y 0.2..0.8) and a second square in the open (x, y
    // -1.9..-1.3), seen from above; the highlight names vertices 0 and 2 of one of them.
    addBox(0, 0, 2, 2.4, 2.4, 0.5, 255, 0, 0);
    auto square = [&](double x0, double side) {
        KvLmEntityId e = model.openObject(1)->appendEntity(u"Square");
        KvLmEntityPtr ent = e.openObject(1);
        const KvGePoint3d v[4] = {
            {x0, x0, 0}, {x0 + side, x0, 0}, {x0 + side, x0 + side, 0}, {x0, x0 + side, 0}};
        const int32_t faces[5] = {4, 0, 1, 2, 3};
        KvLmGeometryDataId g = ent->appendShell(4, v, 5, faces);
        ent->setColor(KvLmColorDef(128, 128, 128));
        return std::make_tuple(e, g, x0, side);
    };
    const auto hidden = square(0.2, 0.6), open = square(-1.9, 0.6);
    device.openObject(1)->setOptionBool(7, true); // parts drawn as parts
    const KvLmGsImage plain = render();
    useStyle(true, [](int32_t kind, KvLmHighlightEntry& e) {
        if (kind == 4)
            e.m_facesColor.setColor(0, 255, 0);
        if (kind == 8)
            e.m_facesColor.setColor(0, 0, 255);
    });
    // The pixels of a colour within three pixels of each corner of a square.
    auto near = [](const KvLmGsImage& img, double x0, double side, bool (*is)(uint32_t)) {
        std::vector<int> out;
        for (const auto& [wx, wy] : std::vector<std::pair<double, double>>{
                 {x0, x0}, {x0 + side, x0}, {x0 + side, x0 + side}, {x0, x0 + side}}) {
            const int cx = int(50 + 25 * wx), cy = int(50 - 25 * wy);
            int n = 0;
            for (int y = cy - 3; y <= cy + 3; ++y)
                for (int x = cx - 3; x <= cx + 3; ++x)
                    n += is(img.pixel(x, y)) ? 1 : 0;
            out.push_back(n);
        }
        return out;
    };
    auto highlightVertices = [&](const auto& sq) {
        KvLmGsHighlighter::clear(view);
        KvLmGsHighlighter::highlight(
            view, std::get<0>(sq),
            KvLmSubItemPath({std::get<0>(sq)}, {std::get<1>(sq)},
                            KvLmSubGeometryId(KvLmSubGeometryId::kVertices, {0, 2})),
            true);
    };
    struct Case {
        const char* what;
        const decltype(open)& square;
        bool (*shown)(uint32_t);
    };
    for (const Case& c : {Case{"in the open: the faces colour", open, isGreen},
                          Case{"hidden, on top: the top entry through the box", hidden, isBlue}}) {
        SCOPED_TRACE(c.what);
        highlightVertices(c.square);
        const KvLmGsImage img = render();
        const std::vector<int> at =
            near(img, std::get<2>(c.square), std::get<3>(c.square), c.shown);
        EXPECT_GE(at[0], 12);
        EXPECT_EQ(at[1], 0);
        EXPECT_GE(at[2], 12);
        EXPECT_EQ(at[3], 0);
        EXPECT_EQ(count(img, c.shown), at[0] + at[2]) << "nothing else in that colour";
    }
    useStyle(false, [](int32_t kind, KvLmHighlightEntry& e) {
        if (kind == 8)
            e.m_facesColor.setColor(0, 0, 255);
    });
    highlightVertices(hidden);
    EXPECT_TRUE(samePixels(render(), plain)) << "without on-top hidden vertices stay hidden";
}

TEST_F(HighlightLookTest, WireframeViewsTakeThe2DEntriesAndShadedViewsThe3DOnes) {
    KvLmEntityId box = addBox(0, 0, 0, 2, 2, 2, 128, 128, 128);
    useStyle(false, [](int32_t kind, KvLmHighlightEntry& e) {
        e.m_edgesVisible = true;
        e.m_edgesLineWeight = 3;
        if (kind == 1)
            e.m_edgesColor.setColor(0, 255, 0);
        if (kind == 4)
            e.m_edgesColor.setColor(0, 0, 255);
    });
    highlightOnly(box);
    struct Case {
        int32_t mode;
        bool (*drawn)(uint32_t);
        bool (*notDrawn)(uint32_t);
    };
    for (const Case& c : {Case{KvLmRenderMode::k2DWireframe, isGreen, isBlue},
                          Case{KvLmRenderMode::kWireframe, isGreen, isBlue},
                          Case{KvLmRenderMode::kGouraudShaded, isBlue, isGreen}}) {
        SCOPED_TRACE(c.mode);
        view.openObject(1)->setRenderMode(c.mode);
        const KvLmGsImage img = render();
        EXPECT_GT(count(img, c.drawn), 200);
        EXPECT_EQ(count(img, c.notDrawn), 0);
    }
}

TEST_F(HighlightLookTest, EdgesTakeTheirTransparencyAndStipple) {
    // Seen along the diagonal, so that no two edges fall on one another.
    KvLmEntityId box = addBox(0, 0, 0, 2, 2, 2, 128, 128, 128);
    lookAlongTheDiagonal();
    view.openObject(1)->setRenderMode(KvLmRenderMode::kWireframe);
    highlightOnly(box);
    auto edges = [&](uint8_t transparency, bool stipple) {
        useStyle(false, [&](int32_t, KvLmHighlightEntry& e) {
            e.m_edgesVisible = true;
            e.m_edgesLineWeight = 3;
            e.m_edgesColor.setColor(0, 0, 255);
            e.m_edgesTransparency = transparency;
            e.m_edgesStipple = stipple;
        });
        return render();
    };
    const KvLmGsImage solid = edges(0, false);
    const int solidBlue = count(solid, isBlue);
    ASSERT_GT(solidBlue, 200);
    EXPECT_EQ(count(solid, isPaleBlue), 0);

    const KvLmGsImage half = edges(128, false);
    EXPECT_LT(count(half, isBlue), solidBlue / 5) << "only where edges meet";
    EXPECT_GT(count(half, isPaleBlue), solidBlue * 9 / 10) << "blended over the background";

    const KvLmGsImage clear = edges(255, false);
    EXPECT_EQ(count(clear, isBlue) + count(clear, isPaleBlue), 0);

    const int stippled = count(edges(0, true), isBlue);
    EXPECT_GT(stippled, solidBlue * 3 / 10);
    EXPECT_LT(stippled, solidBlue * 7 / 10) << "every other pixel";
}

TEST_F(HighlightLookTest, ContourDrawModeDrawsTheOutlineOnly) {
    // A cube seen along its diagonal: its near corner sits in the middle of the picture, with
    // three of its own edges running out of it; its outline is a hexagon around them.
    KvLmEntityId box = addBox(0, 0, 0, 2, 2, 2, 128, 128, 128);
    lookAlongTheDiagonal();
    highlightOnly(box);
    auto drawn = [&](int32_t mode) {
        useStyle(false, [&](int32_t, KvLmHighlightEntry& e) {
            e.m_facesVisible = false;
            e.m_edgesVisible = true;
            e.m_edgesLineWeight = 2;
            e.m_edgesColor.setColor(0, 0, 255);
            e.m_edgesDrawMode = mode;
        });
        return render();
    };
    auto nearCentre = [](const KvLmGsImage& img) {
        int n = 0;
        for (int y = kSize / 2 - 12; y <= kSize / 2 + 12; ++y)
            for (int x = kSize / 2 - 12; x <= kSize / 2 + 12; ++x)
                n += isBlue(img.pixel(x, y));
        return n;
    };
    const KvLmGsImage exist = drawn(0), contour = drawn(2);
    EXPECT_GT(nearCentre(exist), 30) << "its own edges meet at the near corner";
    EXPECT_EQ(nearCentre(contour), 0);
    EXPECT_GT(count(contour, isBlue), 150) << "the outline";
    EXPECT_GT(count(exist, isBlue), count(contour, isBlue));
}

TEST_F(HighlightLookTest, OutlineEdgesStayInFrontOfTheFacesTheyBound) {
    // A cube seen along its diagonal: the faces beside its outline are seen at a glancing
    // angle, their depth changing fast from pixel to pixel. Every outline edge must show along
    // its whole length, in hidden-line mode (own edges) and over shaded faces (highlighted).
    KvLmEntityId box = addBox(0, 0, 0, 2, 2, 2, 0, 0, 255);
    lookAlongTheDiagonal();
    // The hexagon of the outline: every corner but the nearest and the farthest.
    const KvGePoint3d corners[6] = {{-1, -1, 1}, {1, -1, 1},  {1, -1, -1},
                                    {1, 1, -1},  {-1, 1, -1}, {-1, 1, 1}};
    struct Case {
        int32_t mode;
        bool highlighted;
        uint8_t lineWeight;
    };
    for (const Case& c : {Case{KvLmRenderMode::kHiddenLine, false, 1},
                          Case{KvLmRenderMode::kGouraudShaded, true, 1},
                          Case{KvLmRenderMode::kGouraudShadedWithWireframe, true, 3}}) {
        SCOPED_TRACE(c.mode);
        view.openObject(1)->setRenderMode(c.mode);
        useStyle(false, [&](int32_t, KvLmHighlightEntry& e) {
            e.m_facesVisible = false;
            e.m_edgesVisible = true;
            e.m_edgesLineWeight = c.lineWeight;
            e.m_edgesColor.setColor(0, 0, 255);
        });
        KvLmGsHighlighter::clear(view);
        if (c.highlighted)
            highlightOnly(box);
        const KvLmGsImage img = render();
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            double x0, y0, x1, y1, depth;
            KvLmGsRenderer::worldToDevice(view, corners[k], x0, y0, depth);
            KvLmGsRenderer::worldToDevice(view, corners[(k + 1) % 6], x1, y1, depth);
            // Every column (row) along the edge's longer axis, its ends left out, has a blue
            // pixel within a pixel of the line.
            const bool alongX = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
            const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
            int shown = 0, tried = 0;
            for (int i = 3; i <= steps - 3; ++i, ++tried) {
                const double t = double(i) / steps;
                const int x = int(std::lround(x0 + (x1 - x0) * t));
                const int y = int(std::lround(y0 + (y1 - y0) * t));
                bool blue = false;
                for (int d = -1; d <= 1; ++d)
                    blue = blue || isBlue(alongX ? img.pixel(x, y + d) : img.pixel(x + d, y));
                shown += blue;
            }
            ASSERT_GT(tried, 10);
            EXPECT_EQ(shown, tried);
        }
    }
}

TEST_F(HighlightLookTest, IsolinesDrawTheParameterLinesOfSurfacesAndOwnEdgesElse) {
    // A sphere keeps its meridians and parallels; a box has no surface parameters.
    KvLmEntityId ball = model.openObject(1)->appendEntity(u"Ball");
    {
        KvLmEntityPtr e = ball.openObject(1);
        e->appendSphere(KvGePoint3d(0, 0, 0), 1.6, KvGeVector3d(0, 0, 1), KvGeVector3d(1, 0, 0));
        e->setColor(KvLmColorDef(128, 128, 128));
    }
    KvLmEntityId box = addBox(0, 0, 0, 2, 2, 2, 128, 128, 128);
    lookAlongTheDiagonal();
    auto drawn = [&](const KvLmEntityId& item, int32_t mode) {
        highlightOnly(item);
        useStyle(false, [&](int32_t, KvLmHighlightEntry& e) {
            e.m_facesVisible = false;
            e.m_edgesVisible = true;
            e.m_edgesColor.setColor(0, 0, 255);
            e.m_edgesDrawMode = mode;
        });
        return render();
    };
    // Only the ball shown, then only the box.
    box.openObject(1)->setVisibility(KvLmVisibilityDef(false));
    const int exist = count(drawn(ball, 0), isBlue), iso = count(drawn(ball, 1), isBlue);
    EXPECT_GT(iso, 100) << "four meridians and three parallels";
    EXPECT_LT(iso, exist / 2) << "far fewer lines than the tessellation's grid";
    box.openObject(1)->setVisibility(KvLmVisibilityDef(true));
    ball.openObject(1)->setVisibility(KvLmVisibilityDef(false));
    EXPECT_TRUE(samePixels(drawn(box, 1), drawn(box, 0))) << "a box draws its own edges";
}
