// The shell toolkit dialog: its analysis rows per shell, the repair and triangulation with their
// write-back on OK, the entity form, the dump into the scene per option set, the property tree's
// "ShellToolkit..." action, and the dump's checks of what a toolkit hands it.
#include "PagesFixture.h"

#include <BK_Root/KvRxObjectImpl.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QDialog>
#include <QMetaObject>
#include <QPushButton>

#include <array>
#include <cmath>
#include <functional>

namespace {

using EdgeRef = KvGiShellToolkit::EdgeRef;

// Vertices 0 to 3 run round the bottom at z = 0, and vertex k + 4 lies straight above vertex k.
// The face lists below rely on this numbering.
const std::array<KvGePoint3d, 8> kBoxVertices = {
    KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(1, 1, 0), KvGePoint3d(0, 1, 0),
    KvGePoint3d(0, 0, 1), KvGePoint3d(1, 0, 1), KvGePoint3d(1, 1, 1), KvGePoint3d(0, 1, 1)};
// The unit cube's quads, each running anticlockwise seen from outside; the top face last.
const std::vector<int32_t> kCubeFaces = {4, 0, 3, 2, 1, 4, 0, 1, 5, 4, 4, 2, 3, 7, 6,
                                         4, 0, 4, 7, 3, 4, 1, 2, 6, 5, 4, 4, 5, 6, 7};

// A quad takes five entries, its count and four indices, so cutting the last five removes exactly
// the run 4, 4, 5, 6, 7 and leaves the top open. This works because the top face is last in the
// list.
std::vector<int32_t> withoutTop() {
    return std::vector<int32_t>(kCubeFaces.begin(), kCubeFaces.end() - 5);
}
// The top run goes back in as 4, 7, 6, 5 instead of 4, 5, 6, 7. It covers the same square, but its
// normal points into the cube. The shell stays closed, so the orientation is the one thing wrong
// with it.
std::vector<int32_t> withTopFlipped() {
    std::vector<int32_t> f = withoutTop();
    f.insert(f.end(), {4, 4, 7, 6, 5});
    return f;
}
// Offset 5 holds the count of the second run and stays 4. Only its indices change, from 0, 1, 5, 4
// to 4, 5, 1, 0, so the runs behind it keep their offsets.
std::vector<int32_t> openBoxFlipped() {
    std::vector<int32_t> f = withoutTop();
    // The front face (offset 5) the other way round.
    f[6] = 4, f[7] = 5, f[8] = 1, f[9] = 0;
    return f;
}
// Splits each quad along the diagonal from its first corner and keeps the winding. The run 4, 0,
// 3, 2, 1 becomes 3, 0, 3, 2 and 3, 0, 2, 1. Six quads give 12 triangles, a list of 48 entries.
std::vector<int32_t> cubeTriangles() {
    std::vector<int32_t> t;
    // The stride of 5 holds because the list has nothing but quads; a face of another size would
    // throw off the runs after it.
    for (size_t at = 0; at < kCubeFaces.size(); at += 5) {
        const int32_t* q = &kCubeFaces[at + 1];
        t.insert(t.end(), {3, q[0], q[1], q[2], 3, q[0], q[2], q[3]});
    }
    return t;
}

// A toolkit that answers from a script, whatever shell it is given: the dump must not trust
// the offsets, edges and indices it hands back.
class ScriptedToolkit : public KvGiShellToolkit {
public:
    // The script is public so that a test can fill it after the toolkit has been handed to the
    // panel.
    std::vector<KvGePoint3d> vertexList;
    std::vector<int32_t> faces;
    // An entry pairs a face's offset in the face list with the number of an edge in that face.
    // Creases come two entries to a bend, one for either face beside it.
    std::vector<EdgeRef> sharp, creases;
    // One list answers both orientation checks, by rays and by consistency: empty means correct,
    // and anything in it means wrong.
    std::vector<uint32_t> wrong;
    // Counts calls to either repair method. A repair changes neither the faces nor the list of
    // wrong ones.
    int repairs = 0;

    Tolerance& tolerance() override { return m_tolerance; }
    // The data is dropped on purpose: the panel loads the shell on show, and the scripted lists
    // must survive that.
    void setShellData(int32_t, const KvGePoint3d*, int32_t, const int32_t*, bool) override {}
    // Counts the entries as scripted, unusable ones included, so the dialog's caption can show
    // more edges than the dump draws.
    uint32_t numSharpEdges(bool) const override { return uint32_t(sharp.size()); }
    uint32_t numSingularEdges(bool) const override { return 0; }
    void getSharpEdges(std::vector<EdgeRef>& edges, bool) const override { edges = sharp; }
    bool isOrientationCorrect() const override { return wrong.empty(); }
    void getWrongOrientedFacesByRays(std::vector<uint32_t>& f, bool) const override { f = wrong; }
    void repairOrientationByRays(bool) override { ++repairs; }
    bool isOrientationConsistent(const KvGiShellFaceOrientationCallback&) const override {
        return wrong.empty();
    }
    void getWrongOrientedFaces(const KvGiShellFaceOrientationCallback&, std::vector<uint32_t>& f,
                               bool) const override {
        f = wrong;
    }
    void makeOrientationConsistent(const KvGiShellFaceOrientationCallback&, bool) override {
        ++repairs;
    }
    // The angle is ignored; the scripted creases come back for any value.
    void getCreaseEdges(std::vector<EdgeRef>& edges, double) const override { edges = creases; }
    uint32_t numFacesToTriangulate() const override { return 0; }
    void triangulate() override {}
    int32_t numVertices() const override { return int32_t(vertexList.size()); }
    // The pointer leads into the vector itself, so it holds until the script's list is next
    // resized or replaced.
    const KvGePoint3d* vertices() const override { return vertexList.data(); }
    int32_t faceListSize() const override { return int32_t(faces.size()); }
    const int32_t* faceList() const override { return faces.data(); }

private:
    Tolerance m_tolerance;
};

// One sub-entity of a dump: its name, its line segments and its faces.
struct DumpPart {
    // Parts are told apart by this name, and comparisons of whole lists also fix their order.
    QString name;
    // Counts segments, not polylines: a polyline of n points adds n - 1.
    int lines = 0;
    int faces = 0;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of parts.
    friend bool operator==(const DumpPart&, const DumpPart&) = default;
};
// GoogleTest finds this operator through the type's namespace and prints a part as, say,
// "SharpEdges 4 0" when a comparison fails.
std::ostream& operator<<(std::ostream& os, const DumpPart& p) {
    return os << p.name.toStdString() << " " << p.lines << " " << p.faces;
}

// Builds a model with shells of known defects, opens the toolkit dialog through the panel's slots,
// and reads back what the dialog showed and what was written. The dialog exists only while its
// slot runs, so a test looks at its widgets inside the callback given to runToolkit and carries
// plain values out.
class ShellToolkitDialogTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        KvLmModelPtr model = m_model.openObject(1);
        m_solids = model->appendEntity(u"Solids");
        KvLmEntityPtr e = m_solids.openObject(1);
        // The five shells share the same eight vertices and differ in their face lists alone.
        auto shell = [&](const std::vector<int32_t>& f) {
            return e->appendShell(8, kBoxVertices.data(), int32_t(f.size()), f.data());
        };
        m_cube = shell(kCubeFaces);
        m_flippedCube = shell(withTopFlipped());
        m_openBox = shell(withoutTop());
        m_flippedBox = shell(openBoxFlipped());
        m_triangleCube = shell(cubeTriangles());
        m_polyline = e->appendPolyline(2, kBoxVertices.data());
        // Holds a polyline and no shell, for the cases where there is nothing to analyse.
        m_bare = model->appendEntity(u"Bare");
        m_bare.openObject(1)->appendPolyline(2, kBoxVertices.data());
        m_twoShells = model->appendEntity(u"Two shells");
        KvLmEntityPtr two = m_twoShells.openObject(1);
        two->appendShell(8, kBoxVertices.data(), int32_t(kCubeFaces.size()), kCubeFaces.data());
        // The open box beside the cube, so that the two share no edge.
        std::array<KvGePoint3d, 8> beside = kBoxVertices;
        // Moves the box to x from 5 to 6, while the cube keeps x from 0 to 1.
        for (KvGePoint3d& p : beside)
            p.x += 5;
        const std::vector<int32_t> open = withoutTop();
        two->appendShell(8, beside.data(), int32_t(open.size()), open.data());
    }

    // Takes any geometry id; the context menu test passes a polyline to see that no action is
    // offered for it.
    void showShell(const KvLmGeometryDataId& id) {
        m_panel->setKvLmObject(id, KvBrowserItem::kGeometry);
    }
    /// Runs the dialog slot answered with `answer`; `act` sees the dialog's tree first.
    void runToolkit(const char* slot, int answer, std::function<void(QTreeWidget&)> act = {}) {
        // Cleared first, so that a dialog which never opens leaves no rows from an earlier run to
        // be compared.
        m_rows.clear();
        answerDialog(answer, [this, act](QTreeWidget& t) {
            m_dialogTree = &t;
            // The rows are read before `act` runs, so m_rows holds the dialog as it opened and not
            // what a press changed later.
            for (int i = 0; i < t.topLevelItemCount(); ++i)
                m_rows << KvLmUIPageText::rowText(m_panel.get(), &t, t.topLevelItem(i));
            if (act)
                act(t);
        });
        // The slot is called by name through the meta-object. An ASSERT that fails here leaves
        // this helper but not the calling test.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), slot));
        m_prompts.onDialog = nullptr;
        m_dialogTree = nullptr;
    }
    /// The column-1 widget of the dialog row with this caption.
    template <class W>
    static W* toolkitRow(QTreeWidget& t, const QString& caption) {
        // Looks at top-level rows and needs the exact caption: "Crease angle" is the check box and
        // "Crease angle:" the edit beside it. A row whose widget has another type gives null, as a
        // missing one does.
        for (int i = 0; i < t.topLevelItemCount(); ++i)
            if (t.topLevelItem(i)->text(0) == caption)
                return qobject_cast<W*>(t.itemWidget(t.topLevelItem(i), 1));
        return nullptr;
    }
    // A click on a disabled button does nothing in Qt, so a test that needs the action to run
    // should check its effect.
    static void press(QTreeWidget& t, const QString& caption) {
        auto* b = toolkitRow<QPushButton>(t, caption);
        ASSERT_NE(b, nullptr) << caption.toStdString();
        b->click();
    }
    // Sets the state instead of clicking, so the result does not depend on how the box started.
    static void tick(QTreeWidget& t, const QString& caption, bool on) {
        auto* b = toolkitRow<QCheckBox>(t, caption);
        ASSERT_NE(b, nullptr) << caption.toStdString();
        b->setChecked(on);
    }
    std::vector<int32_t> facesOf(const KvLmGeometryDataId& id) const {
        return id.openAsShell()->getFaceList();
    }
    /// The "ShellToolkitDump" entities of the model, in order.
    std::vector<KvLmEntityId> dumps() const {
        // Dumps from earlier runs in the same test stay in the model, so callers take back() for
        // the latest or compare the count.
        std::vector<KvLmEntityId> out;
        KvLmModelPtr model = m_model.openObject(0);
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step())
            if (toQString(it.current().openObject(0)->getName()) == u"ShellToolkitDump")
                out.push_back(it.current());
        return out;
    }
    static std::vector<DumpPart> partsOf(const KvLmEntityId& dump) {
        std::vector<DumpPart> out;
        KvLmEntityPtr e = dump.openObject(0);
        for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step()) {
            KvLmEntityPtr sub = it.current().openAsSubEntity(0);
            // The counts start at zero and the part is kept whatever it holds, so an empty part
            // shows as a name with 0 0 and differs from a part that was not made.
            DumpPart p{toQString(sub->getName())};
            for (KvLmGeometryIterator g = sub->getGeometriesIterator(); !g.done(); g.step())
                if (g.current().getType() == KvLmGeometryType::kPolyline)
                    p.lines += g.current().openAsPolyline()->numPoints() - 1;
                else if (g.current().getType() == KvLmGeometryType::kShell)
                    p.faces += g.current().openAsShell()->numFaces();
            out.push_back(p);
        }
        return out;
    }
    // Returns the owning reference and passes out a plain pointer to the same object for
    // scripting. That pointer is good only while somebody holds a reference.
    KvSmartPtr<KvGiShellToolkit> scripted(ScriptedToolkit*& script) {
        KvSmartPtr<KvGiShellToolkit> t =
            KvRxObjectImpl<ScriptedToolkit, KvGiShellToolkit>::newObject();
        script = static_cast<ScriptedToolkit*>(t.get());
        return t;
    }

    KvLmEntityId m_solids, m_bare, m_twoShells;
    KvLmGeometryDataId m_cube, m_flippedCube, m_openBox, m_flippedBox, m_triangleCube, m_polyline;
    // The dialog's top-level rows as they were on its last opening, in the tab-separated form
    // toolkitRowText builds.
    QStringList m_rows;
    QTreeWidget* m_dialogTree = nullptr;
};

// Builds an expected row of five fields: caption, widget kind, text, rw or ro, and a dash. Other
// tests pick out field 0 for the caption and field 2 for the text.
QString toolkitRowText(const char* caption, const char* kind, const QString& text, bool rw) {
    return QStringList{QString::fromLatin1(caption), QString::fromLatin1(kind), text,
                       rw ? QStringLiteral("rw") : QStringLiteral("ro"), QStringLiteral("-")}
        .join(QLatin1Char('\t'));
}

// A closed shell is judged "Correct" or "Incorrect", while a shell with sharp edges can only be
// judged for agreement between its faces, "Same orientation" or "Different orientation". The open
// box has four sharp edges, the rim where the top is missing.
TEST_F(ShellToolkitDialogTest, AnalysisRowsPerShell) {
    struct Case {
        const char* name;
        KvLmGeometryDataId shell;
        int sharp, singular;
        const char* orientation;
        const char* fix;
        int toTriangulate;
    };
    const Case cases[] = {
        {"closed cube", m_cube, 0, 0, "Correct", "Not required", 6},
        {"cube with its top flipped", m_flippedCube, 0, 0, "Incorrect", "Repair", 6},
        {"open box", m_openBox, 4, 0, "Same orientation", "Not required", 5},
        {"open box with a face flipped", m_flippedBox, 4, 0, "Different orientation", "Repair", 5},
        {"cube of triangles", m_triangleCube, 0, 0, "Correct", "Not required", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showShell(c.shell);
        bool fixEnabled = false, triangulateEnabled = false;
        runToolkit("showShellToolkit", QDialog::Rejected, [&](QTreeWidget& t) {
            // Copied out inside the callback, because the buttons are gone once the slot has
            // returned.
            fixEnabled = toolkitRow<QPushButton>(t, "Fix faces orientation:")->isEnabled();
            triangulateEnabled = toolkitRow<QPushButton>(t, "Triangulate faces:")->isEnabled();
            EXPECT_TRUE(m_panel->shellToolkitOpen());
            EXPECT_TRUE(m_panel->shellToolkit());
        });
        EXPECT_EQ(m_title, "ShellToolkit");
        EXPECT_EQ(m_minimum, QSize(300, 260));
        // The order matters beyond this test: others address rows by position, 0 for the sharp
        // edge count, 2 for the orientation, 3 for the repair and 4 for the triangulation.
        const QStringList expected = {
            toolkitRowText("Sharp edges: %1", "none", "", false).arg(c.sharp),
            toolkitRowText("Singular edges: %1", "none", "", false).arg(c.singular),
            toolkitRowText("Faces orientation:", "edit", c.orientation, false),
            toolkitRowText("Fix faces orientation:", "button", c.fix, true),
            toolkitRowText("Triangulate faces:", "button",
                           QStringLiteral("Triangulate( %1 )").arg(c.toTriangulate), true),
            toolkitRowText("Bad only", "check", "unchecked", true),
            toolkitRowText("Sharp faces", "check", "checked", true),
            toolkitRowText("Sharp edges", "check", "checked", true),
            toolkitRowText("Incorrect oriented faces", "check", "checked", true),
            toolkitRowText("Crease angle", "check", "unchecked", true),
            toolkitRowText("Crease angle:", "edit", "89", true),
            toolkitRowText("Dump", "button", "Dump", true),
        };
        EXPECT_EQ(m_rows, expected);
        EXPECT_EQ(fixEnabled, QString::fromLatin1(c.fix) == "Repair");
        // The cube of triangles shows "Triangulate( 0 )" on a disabled button.
        EXPECT_EQ(triangulateEnabled, c.toTriangulate != 0);
        // The toolkit goes with the dialog.
        EXPECT_FALSE(m_panel->shellToolkit());
        EXPECT_FALSE(m_panel->shellToolkitOpen());
        EXPECT_FALSE(m_panel->shellToolkitModified());
    }
}

// The repair works on the dialog's toolkit. The shell itself changes when the dialog ends with OK,
// so the same steps run once with Cancel and once with OK.
TEST_F(ShellToolkitDialogTest, RepairIsWrittenOnlyWhenAccepted) {
    showShell(m_flippedCube);
    const std::vector<int32_t> before = facesOf(m_flippedCube);
    // After a repair the earlier analysis no longer holds, so the row turns to "Unknown" and the
    // button is disabled against a second repair.
    auto repair = [&](QTreeWidget& t) {
        press(t, "Fix faces orientation:");
        EXPECT_EQ(toolkitRow<QLineEdit>(t, "Faces orientation:")->text(), "Unknown");
        auto* fix = toolkitRow<QPushButton>(t, "Fix faces orientation:");
        EXPECT_EQ(fix->text(), "Unavailable");
        EXPECT_FALSE(fix->isEnabled());
        EXPECT_TRUE(m_panel->shellToolkitModified());
    };
    resetSignals();
    runToolkit("showShellToolkit", QDialog::Rejected, repair);
    // Cancel must leave both the face list and the write counter as they were.
    EXPECT_EQ(facesOf(m_flippedCube), before);
    EXPECT_EQ(KvLmWriteCounters::count(m_flippedCube, "setVerticesAndFaces"), 0);
    EXPECT_EQ(m_updates->count(), 1); // the repair's own repaint request

    resetSignals();
    runToolkit("showShellToolkit", QDialog::Accepted, repair);
    EXPECT_EQ(KvLmWriteCounters::count(m_flippedCube, "setVerticesAndFaces"), 1);
    EXPECT_EQ(m_updates->count(), 2); // the repair, then the write-back
    EXPECT_NE(facesOf(m_flippedCube), before);
    // A fresh opening loads the shell as written and analyses it anew, which shows that the stored
    // faces are right and not merely different.
    runToolkit("showShellToolkit", QDialog::Rejected);
    EXPECT_EQ(m_rows.value(2).section(QLatin1Char('\t'), 2, 2), "Correct");

    // Accepting without a repair or triangulation writes nothing.
    resetSignals();
    runToolkit("showShellToolkit", QDialog::Accepted);
    EXPECT_EQ(KvLmWriteCounters::count(m_flippedCube, "setVerticesAndFaces"), 0);
    EXPECT_EQ(m_updates->count(), 0);
}

TEST_F(ShellToolkitDialogTest, TriangulationAndIndependentToolkits) {
    showShell(m_cube);
    // The first toolkit is held here, so the second cannot take its place in memory.
    KvGiShellToolkitPtr first;
    runToolkit("showShellToolkit", QDialog::Accepted, [&](QTreeWidget& t) {
        first = m_panel->shellToolkit();
        press(t, "Triangulate faces:");
        EXPECT_FALSE(toolkitRow<QPushButton>(t, "Triangulate faces:")->isEnabled());
        EXPECT_TRUE(m_panel->shellToolkitModified());
        // The toolkit's own count drops to zero at once, before anything is written to the shell.
        EXPECT_EQ(m_panel->shellToolkit()->numFacesToTriangulate(), 0u);
    });
    // Six quads, two triangles from each, arrive in the shell through OK.
    EXPECT_EQ(m_cube.openAsShell()->numFaces(), 12);
    // A second opening starts from a toolkit of its own holding only the shell it loads.
    showShell(m_triangleCube);
    runToolkit("showShellToolkit", QDialog::Accepted, [&](QTreeWidget&) {
        EXPECT_NE(m_panel->shellToolkit().get(), first.get());
        // Twelve triangles of four entries make 48. A toolkit still holding the first shell's
        // faces as well would report more.
        EXPECT_EQ(m_panel->shellToolkit()->faceListSize(), int32_t(cubeTriangles().size()));
        // Nothing to triangulate: the slot does nothing, also when invoked by name.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), "triangulateFaces"));
        EXPECT_FALSE(m_panel->shellToolkitModified());
    });
    EXPECT_EQ(KvLmWriteCounters::count(m_triangleCube, "setVerticesAndFaces"), 0);
    // Outside a dialog the actions do nothing.
    resetSignals();
    // The slots can be invoked by name at any time, so they have to cope with there being no open
    // dialog: no repaint, no entity made.
    for (const char* slot : {"triangulateFaces", "fixFaceOrientation", "dumpToolkitData"})
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), slot));
    EXPECT_EQ(m_updates->count(), 0);
    EXPECT_TRUE(dumps().empty());
}

// The entity form puts the faces of both shells into one toolkit: 0 + 4 sharp edges and 6 + 5
// quads to triangulate. With several shells behind one toolkit there is no single shell to write
// back to, and even OK must write nothing.
TEST_F(ShellToolkitDialogTest, EntityFormAnalysesEveryShellAndWritesNothing) {
    m_panel->setKvLmObject(m_twoShells, KvBrowserItem::kEntity);
    // These start as true, so the checks for false fail if the callback never runs.
    bool fixEnabled = true, triangulateEnabled = true;
    runToolkit("showShellToolkitEntity", QDialog::Accepted, [&](QTreeWidget& t) {
        fixEnabled = toolkitRow<QPushButton>(t, "Fix faces orientation:")->isEnabled();
        triangulateEnabled = toolkitRow<QPushButton>(t, "Triangulate faces:")->isEnabled();
        // Invoked by name anyway, the changes stay in the toolkit.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), "triangulateFaces"));
        press(t, "Dump");
    });
    EXPECT_EQ(m_rows.value(0).section(QLatin1Char('\t'), 0, 0), "Sharp edges: 4");
    EXPECT_EQ(m_rows.value(2).section(QLatin1Char('\t'), 2, 2), "Same orientation");
    EXPECT_EQ(m_rows.value(4).section(QLatin1Char('\t'), 2, 2), "Triangulate( 11 )");
    EXPECT_FALSE(fixEnabled);
    EXPECT_FALSE(triangulateEnabled);
    KvLmEntityPtr e = m_twoShells.openObject(0);
    // Goes through the entity's own geometries, so both shells are checked and not just the first.
    for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
        EXPECT_EQ(KvLmWriteCounters::count(it.current(), "setVerticesAndFaces"), 0);
    // The dump still goes to the entity's model.
    EXPECT_EQ(dumps().size(), 1u);

    // An entity without shells gives a toolkit without data.
    m_panel->setKvLmObject(m_bare, KvBrowserItem::kEntity);
    // The dialog still opens for an entity without shells, with its counts at zero.
    runToolkit("showShellToolkitEntity", QDialog::Accepted);
    EXPECT_EQ(m_rows.value(0).section(QLatin1Char('\t'), 0, 0), "Sharp edges: 0");
    // Nothing shown: no dialog.
    m_panel->setKvLmObject(KvLmDatabaseId(), KvBrowserItem::kDatabase);
    // On the database page both calls succeed as calls, since the slots exist, but the number of
    // dialogs must not rise.
    const int dialogs = m_prompts.dialogCount;
    for (const char* slot : {"showShellToolkit", "showShellToolkitEntity"})
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), slot));
    EXPECT_EQ(m_prompts.dialogCount, dialogs);
}

TEST_F(ShellToolkitDialogTest, DumpPerOptionSet) {
    struct Case {
        const char* name;
        bool badOnly, sharpFaces, sharpEdges, incorrect, crease;
        const char* angle;
        std::vector<DumpPart> parts;
    };
    // The open box: four side faces with one sharp edge each, eight bends of 90 degrees; its
    // parts as every option finds them.
    const DumpPart sharpEdges{"SharpEdges", 4, 0}, grayEdges{"GrayEdges", 12, 0},
        sharpFaces{"SharpFaces", 0, 4}, incorrect{"IncorrectOrientedFaces", 0, 0},
        correct{"CorrectOrientedFaces", 0, 5}, crease{"CreaseEdges", 8, 0},
        grayCrease{"GrayCreaseEdges", 48, 0};
    // The gray counts are the remaining edges of the faces concerned. Four sharp edges, each in a
    // quad with three others, give 4 * 3 = 12. Eight bends, each with two quads of three other
    // edges, give 8 * 2 * 3 = 48. An option that is ticked but finds nothing still gives its part,
    // with zero counts.
    const Case cases[] = {
        {"defaults",
         false,
         true,
         true,
         true,
         false,
         "89",
         {sharpEdges, grayEdges, sharpFaces, incorrect, correct}},
        {"everything",
         false,
         true,
         true,
         true,
         true,
         "89",
         {sharpEdges, grayEdges, sharpFaces, incorrect, correct, crease, grayCrease}},
        // Bad only: the gray parts are empty and the correct faces left out.
        {"bad only",
         true,
         true,
         true,
         true,
         true,
         "89",
         {sharpEdges,
          {"GrayEdges", 0, 0},
          sharpFaces,
          incorrect,
          crease,
          {"GrayCreaseEdges", 0, 0}}},
        // A real angle is read as one: 45.5 degrees still finds the bends.
        {"crease only, 45.5 degrees",
         false,
         false,
         false,
         false,
         true,
         " 45.5 ",
         {crease, grayCrease}},
        {"crease above the bends",
         false,
         false,
         false,
         false,
         true,
         "90.5",
         {{"CreaseEdges", 0, 0}, {"GrayCreaseEdges", 0, 0}}},
        {"nothing", false, false, false, false, false, "89", {}},
    };
    showShell(m_openBox);
    // Counts the dumps so far. They pile up in the model from case to case, and exactly one more
    // is expected each time.
    size_t made = 0;
    // Each dump is announced, so the explorer can list it.
    std::vector<KvLmEntityId> announced;
    QObject::connect(m_panel.get(), &KvLmUIOrreryObjectProperties::entityAddedSg,
                     [&](const KvLmEntityId& id) { announced.push_back(id); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cancel is the answer throughout: a dump goes into the scene when its button is pressed
        // and stays, however the dialog ends.
        runToolkit("showShellToolkit", QDialog::Rejected, [&](QTreeWidget& t) {
            // Every option is set, ticked or not, so a case does not depend on the dialog's
            // defaults.
            tick(t, "Bad only", c.badOnly);
            tick(t, "Sharp faces", c.sharpFaces);
            tick(t, "Sharp edges", c.sharpEdges);
            tick(t, "Incorrect oriented faces", c.incorrect);
            tick(t, "Crease angle", c.crease);
            toolkitRow<QLineEdit>(t, "Crease angle:")->setText(QString::fromLatin1(c.angle));
            // Reset right before the press, so the one repaint counted below belongs to the dump.
            resetSignals();
            press(t, "Dump");
            EXPECT_EQ(m_updates->count(), 1);
        });
        const std::vector<KvLmEntityId> d = dumps();
        ASSERT_EQ(d.size(), ++made);
        EXPECT_EQ(partsOf(d.back()), c.parts);
        ASSERT_EQ(announced.size(), made);
        EXPECT_EQ(announced.back(), d.back());
    }
    // Colours and lineweights of the parts.
    const std::vector<KvLmEntityId> d = dumps();
    // Index 1 is the case "everything", the one with all seven parts, so the list lines up with
    // the seven expected pairs.
    KvLmEntityPtr e = d[1].openObject(0);
    std::vector<std::pair<KvLmColorDef, KvLmLineWeightDef>> attributes;
    for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr sub = it.current().openAsSubEntity(0);
        attributes.emplace_back(sub->getColor(KvLm::kAll), sub->getLineWeight(KvLm::kAll));
    }
    const KvLmColorDef red(255, 0, 0), grey(127, 127, 127), green(0, 255, 0);
    const KvLmLineWeightDef none, three(3);
    const std::vector<std::pair<KvLmColorDef, KvLmLineWeightDef>> expected = {
        {red, three},  {grey, none}, {red, none}, {red, none},
        {green, none}, {red, three}, {grey, none}};
    // Findings are red and their surroundings grey, with correct faces green. The sharp and crease
    // lines alone carry the weight 3; the other parts keep the default.
    EXPECT_EQ(attributes, expected);
    // The flipped box: the flipped face is the odd one out.
    showShell(m_flippedBox);
    runToolkit("showShellToolkit", QDialog::Rejected, [&](QTreeWidget& t) { press(t, "Dump"); });
    const std::vector<DumpPart> flipped = partsOf(dumps().back());
    // The dialog opens with the crease option unticked, which leaves five parts. The count is
    // asserted before parts 3 and 4 are indexed.
    ASSERT_EQ(flipped.size(), 5u);
    // The five faces of the box split into one flipped and four agreeing.
    EXPECT_EQ(flipped[3], (DumpPart{"IncorrectOrientedFaces", 0, 1}));
    EXPECT_EQ(flipped[4], (DumpPart{"CorrectOrientedFaces", 0, 4}));
}

// Covers text that is no number, empty text, a value beyond the range of double and a value that
// is not finite. Each is refused with one message, and the whole dump is dropped, including the
// parts that do not need the angle.
TEST_F(ShellToolkitDialogTest, CreaseAngleThatIsNoNumberRefusesTheDump) {
    showShell(m_openBox);
    for (const char* text : {"abc", "", "1e999", "nan"}) {
        SCOPED_TRACE(text);
        m_prompts.messages.clear();
        runToolkit("showShellToolkit", QDialog::Rejected, [&](QTreeWidget& t) {
            tick(t, "Crease angle", true);
            toolkitRow<QLineEdit>(t, "Crease angle:")->setText(QString::fromLatin1(text));
            press(t, "Dump");
            // Said at once, over the dialog whose Dump it refuses.
            ASSERT_EQ(m_prompts.messages.size(), 1u);
            EXPECT_EQ(m_prompts.messages[0].parent, t.window());
        });
        // Checked again after the dialog has closed: closing it must not add a second message.
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        EXPECT_TRUE(m_prompts.messages[0].text.contains("not a number of degrees"));
        EXPECT_TRUE(dumps().empty());
    }
    // Unticked, the text is not read.
    runToolkit("showShellToolkit", QDialog::Rejected, [&](QTreeWidget& t) {
        // The crease box starts unticked in a new dialog, so the bad text is in place but plays no
        // part.
        toolkitRow<QLineEdit>(t, "Crease angle:")->setText("abc");
        press(t, "Dump");
    });
    // This is the model's first dump, since the four refused ones left nothing behind.
    EXPECT_EQ(dumps().size(), 1u);
}

TEST_F(ShellToolkitDialogTest, OptionsStayEditableWhileThePanelIsReadOnly) {
    // Without a read-only panel the test would prove nothing, so it stops here if the fixture ever
    // starts out editable.
    ASSERT_TRUE(m_panel->readOnly());
    showShell(m_openBox);
    runToolkit("showShellToolkit", QDialog::Rejected, [&](QTreeWidget& t) {
        // The attribute is checked by itself because click() called from code works even on a
        // widget that lets the mouse through; the click below would not notice it.
        for (const char* caption :
             {"Bad only", "Sharp faces", "Sharp edges", "Incorrect oriented faces", "Crease angle"})
            EXPECT_FALSE(
                toolkitRow<QCheckBox>(t, caption)->testAttribute(Qt::WA_TransparentForMouseEvents))
                << caption;
        EXPECT_FALSE(toolkitRow<QLineEdit>(t, "Crease angle:")->isReadOnly());
        // A click ticks the box as a user's would.
        auto* crease = toolkitRow<QCheckBox>(t, "Crease angle");
        crease->click();
        EXPECT_TRUE(crease->isChecked());
        press(t, "Dump");
    });
    // Five parts from the default options and two from the crease box, so the click really reached
    // the dump.
    EXPECT_EQ(partsOf(dumps().back()).size(), 7u);
}

TEST_F(ShellToolkitDialogTest, ContextMenuOpensTheDialogForShellsAndEntitiesWithShells) {
    struct Case {
        const char* name;
        // A function and not an id, so the selection is made when the case runs and not while the
        // table is built.
        std::function<void()> show;
        bool offered;
        bool entityForm;
    };
    const Case cases[] = {
        {"shell", [&] { showShell(m_flippedCube); }, true, false},
        {"entity with shells", [&] { m_panel->setKvLmObject(m_solids, KvBrowserItem::kEntity); },
         true, true},
        {"polyline", [&] { showShell(m_polyline); }, false, false},
        {"entity without shells", [&] { m_panel->setKvLmObject(m_bare, KvBrowserItem::kEntity); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        m_prompts.menus.clear();
        m_prompts.menuAnswers = {QStringLiteral("ShellToolkit...")};
        const int dialogs = m_prompts.dialogCount;
        bool fixEnabled = false;
        // Queued before it is known whether a dialog opens. Where none does, it is cleared further
        // down, or it would answer the next case's dialog.
        m_prompts.dialogAnswers.push_back(QDialog::Rejected);
        // Reads the repair button by its position, row 3 of the dialog's tree.
        m_prompts.onDialog = [&](QDialog& d) {
            fixEnabled = d.findChild<QTreeWidget*>()
                             ->itemWidget(d.findChild<QTreeWidget*>()->topLevelItem(3), 1)
                             ->isEnabled();
        };
        // Emitting the tree's signal stands in for a right click.
        emit tree()->customContextMenuRequested(QPoint(5, 5));
        // The callback refers to locals of this loop, so it is removed before they go out of
        // scope.
        m_prompts.onDialog = nullptr;
        if (!c.offered) {
            // With nothing to offer, no menu may come up at all, not even an empty one.
            EXPECT_TRUE(m_prompts.menus.empty());
            EXPECT_EQ(m_prompts.dialogCount, dialogs);
            m_prompts.dialogAnswers.clear();
            continue;
        }
        ASSERT_EQ(m_prompts.menus.size(), 1u);
        EXPECT_EQ(m_prompts.menus[0], QStringList{"ShellToolkit..."});
        EXPECT_EQ(m_prompts.dialogCount, dialogs + 1);
        // The flipped cube offers its repair; the entity form never does.
        EXPECT_EQ(fixEnabled, !c.entityForm);
    }
}

TEST_F(ShellToolkitDialogTest, DumpChecksWhatTheToolkitHandsIt) {
    ScriptedToolkit* script = nullptr;
    // Held here too: the panel releases its reference when the dialog ends.
    const KvGiShellToolkitPtr held = scripted(script);
    // Set before the dialog opens, so the dialog works on this toolkit in place of one it would
    // make.
    m_panel->setShellToolkit(held);
    // One triangle (offset 0), a face with an index past the vertices (offset 4), a hole
    // (offset 8) and a run past the end (offset 12); vertex 3 is not finite and unused.
    script->vertexList = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0),
                          KvGePoint3d(std::nan(""), 0, 0)};
    script->faces = {3, 0, 1, 2, 3, 0, 1, 9, -3, 2, 1, 0, 7, 0, 1};
    // Of the five entries the first alone is usable. The others name a face with the bad index 9,
    // an offset past the list, an eighth edge of a triangle, and an offset inside a run instead of
    // at its start.
    script->sharp = {{0, 1}, {4, 0}, {100, 0}, {0, 7}, {13, 0}};
    // An odd crease list: the unpaired last entry is left.
    script->creases = {{0, 0}, {0, 2}, {0, 1}};
    // Offset 0 is the triangle, 4 the face with the bad index and 100 lies past the list, so one
    // incorrect face is expected.
    script->wrong = {0, 4, 100};
    showShell(m_cube);
    runToolkit("showShellToolkit", QDialog::Accepted, [&](QTreeWidget& t) {
        tick(t, "Crease angle", true);
        press(t, "Dump");
        press(t, "Fix faces orientation:");
    });
    // The caption shows the toolkit's raw count of 5, while the dump below draws one segment.
    EXPECT_EQ(m_rows.value(0).section(QLatin1Char('\t'), 0, 0), "Sharp edges: 5");
    EXPECT_EQ(m_rows.value(2).section(QLatin1Char('\t'), 2, 2), "Different orientation");
    EXPECT_EQ(script->repairs, 1);
    // The triangle's one good sharp edge leaves two gray ones. The crease pair names it twice,
    // with two other edges each time, which gives 4. No face is left as correct, since the
    // triangle is listed as wrong and the remaining runs cannot be drawn.
    const std::vector<DumpPart> expected = {
        {"SharpEdges", 1, 0},           {"GrayEdges", 2, 0},
        {"SharpFaces", 0, 1},           {"IncorrectOrientedFaces", 0, 1},
        {"CorrectOrientedFaces", 0, 0}, {"CreaseEdges", 1, 0},
        {"GrayCreaseEdges", 4, 0}};
    ASSERT_EQ(dumps().size(), 1u);
    EXPECT_EQ(partsOf(dumps()[0]), expected);
    // The repaired shell holds a vertex that is not finite: the write is refused and said so.
    EXPECT_EQ(KvLmWriteCounters::count(m_cube, "setVerticesAndFaces"), 1);
    EXPECT_EQ(facesOf(m_cube), kCubeFaces);
    ASSERT_FALSE(m_prompts.messages.empty());
    EXPECT_TRUE(m_prompts.messages.back().text.contains("was refused (error 5)"));
    // The panel has let go of the toolkit; the reference held by this test is what keeps the
    // script readable up to here.
    EXPECT_FALSE(m_panel->shellToolkit());
}

// Shells with nothing or nothing sensible in them must go through the dump, the repair, the
// triangulation and OK without a message.
TEST_F(ShellToolkitDialogTest, BadShellsAreShownAndDumpedWithoutHarm) {
    KvLmEntityPtr e = m_solids.openObject(1);
    // The runs are a triangle that repeats a vertex, a triangle whose three points lie on one
    // line, and a quad that goes out and back along one edge. None of them has an area, so none
    // has a usable normal.
    const std::vector<int32_t> degenerate = {3, 0, 0, 1, 3, 0, 1, 2, 4, 0, 1, 1, 0};
    const KvGePoint3d line[3] = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(2, 0, 0)};
    struct Case {
        const char* name;
        KvLmGeometryDataId shell;
    };
    const Case cases[] = {
        {"empty", e->appendShell(0, nullptr, 0, nullptr)},
        {"degenerate faces",
         e->appendShell(3, line, int32_t(degenerate.size()), degenerate.data())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.shell.isNull());
        showShell(c.shell);
        m_prompts.messages.clear();
        runToolkit("showShellToolkit", QDialog::Accepted, [&](QTreeWidget& t) {
            tick(t, "Crease angle", true);
            press(t, "Dump");
            // Whether these two buttons are enabled depends on the shell, so they are pressed only
            // where offered. The dump comes first and sees the shell as loaded.
            if (auto* b = toolkitRow<QPushButton>(t, "Fix faces orientation:"); b->isEnabled())
                b->click();
            if (auto* b = toolkitRow<QPushButton>(t, "Triangulate faces:"); b->isEnabled())
                b->click();
        });
        // Even the empty shell gets the full set of twelve rows.
        EXPECT_EQ(m_rows.size(), 12);
        EXPECT_TRUE(m_prompts.messages.empty());
        // The seven parts are made whether or not there is anything to put in them.
        EXPECT_EQ(partsOf(dumps().back()).size(), 7u);
    }
}

} // namespace
