// The Options dialog and its pages: working and committed records, the device rules, the
// input check and the remembered page.
#include "../support/ViewerTestApp.h"
#include "../support/WidgetLookup.h"
#include "OptionsTestRecords.h"

#include <ViewerOptions/KvLmUICommonParamsDlg.h>
#include <ViewerOptions/KvLmUIOptionsView.h>
#include <ViewerResources/ViewerResources.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace {

// Searches the whole tree below root, not just direct children, and gives null when no object of
// that class bears the name. Callers that use the result at once crash rather than fail when a
// widget is renamed.
template <class W>
W* byName(QWidget* root, const char* name) {
    return root->findChild<W*>(QString::fromLatin1(name));
}
// A null result is meaningful here: tests compare it with nullptr to show that a row was left out
// of a page.
QCheckBox* box(QWidget* root, const char* text) {
    return byText<QCheckBox>(root, QString::fromLatin1(text));
}

// Counts the emissions of a signal.
template <class Object, class Signal>
std::shared_ptr<int> counter(Object* object, Signal signal) {
    // The lambda and the caller share the count, so a signal emitted after the caller's pointer
    // has gone still writes to live memory. The connection has no receiver object and lasts as
    // long as the sender.
    auto count = std::make_shared<int>(0);
    QObject::connect(object, signal, [count] { ++*count; });
    return count;
}

// googletest builds a fresh fixture for each test, so the settings directory and the recorded
// prompts are members that exist before the test body runs and outlive the pages made in it.
class PagesTest : public ::testing::Test {
protected:
    ScopedSettingsDir m_dir;
    RecordingPrompts m_prompts;
};

// A view of a database with highlight styles; the editor answers from `editorAnswer`.
class FakeView : public KvLmUIOptionsView {
public:
    // The library must be initialised before the factory is asked for a database. The test that
    // compares `m_count` with the combo box relies on the order below: existing styles are counted
    // first, then the new ones are added to the sum.
    explicit FakeView(int styles) {
        kvLmInitialize();
        m_db = kvLmGetFactory().createDatabase();
        // Opened with 1 because styles are created through this pointer; the lookup in `style`
        // just reads and opens with 0. The pointer is local, so it is released when the
        // constructor returns.
        KvLmDatabasePtr db = m_db.openObject(1);
        for (KvLmHighlightStyleIterator it = db->getHighlightStylesIterator(); !it.done();
             it.step())
            ++m_count;
        m_count += styles;
        for (int i = 0; i < styles; ++i)
            db->createHighlightStyle(toKvString(QStringLiteral("Style %1").arg(i)),
                                     KvLmHighlightStyleId(), 0);
        // Needs at least two styles: the names start at "Style 0", so FakeView(1) would have no
        // "Style 1" to find.
        m_active = style(QStringLiteral("Style 1"));
    }
    // Undoes the constructor in reverse: the database goes while the library is still initialised.
    ~FakeView() override {
        kvLmGetFactory().removeDatabase(m_db);
        kvLmUninitialize();
    }
    // Looks the name up afresh at each call, so tests can compare ids from the page with ids from
    // the database without keeping their own list.
    KvLmHighlightStyleId style(const QString& name) const {
        KvLmDatabasePtr db = m_db.openObject(0);
        return db->findHighlightStyle(toKvString(name));
    }
    const KvLmDatabaseId& databaseId() const override { return m_db; }
    KvLmHighlightStyleId activeHighlightStyle() const override { return m_active; }
    // Counts calls as well as storing the id, so a test can tell "set to the same style again"
    // from "not set at all".
    void setHighlightStyle(const KvLmHighlightStyleId& s) override {
        m_active = s;
        ++m_sets;
    }
    // Plays the modal editor without a window. A null `m_editorAnswer` stands for Cancel: the call
    // returns false and leaves `chosen` untouched. Otherwise the answer is handed back as the
    // accepted style.
    bool showHighlightStylesDialog(const KvLmHighlightStyleId& s, bool apply,
                                   KvLmHighlightStyleId* chosen) override {
        // Recorded before the cancel test, so the style the editor was opened with can be checked
        // for a cancelled call too.
        m_editedWith = s;
        EXPECT_FALSE(apply);
        if (m_editorAnswer.isNull())
            return false;
        // The out parameter is optional; acceptance is reported by the return value alone.
        if (chosen)
            *chosen = m_editorAnswer;
        return true;
    }
    void scheduleRepaint() override { ++m_repaints; }

    KvLmDatabaseId m_db;
    KvLmHighlightStyleId m_active, m_editedWith, m_editorAnswer;
    int m_sets = 0, m_repaints = 0, m_count = 0;
};

TEST_F(PagesTest, GeneralOkEmitsOnlyForAStoredChange) {
    GeneralParams given = general();
    KvLmUIGeneralParamsPage page(given, nullptr, nullptr);
    auto spy = counter(&page, &KvLmUIGeneralParamsPage::okBtnSg);
    page.okSl();
    EXPECT_EQ(*spy, 0) << "no change";
    QCheckBox* grid = box(&page, "Enable Grid");
    ASSERT_NE(grid, nullptr);
    // Switching on and off again leaves the working record equal to the committed one. A page that
    // merely remembered "something was touched" would emit here.
    grid->setChecked(true);
    grid->setChecked(false);
    page.okSl();
    EXPECT_EQ(*spy, 0) << "a change undone";
    grid->setChecked(true);
    // The first call commits the change and emits; the second finds working and committed records
    // equal and stays silent, which keeps the count at 1.
    page.okSl();
    page.okSl();
    EXPECT_EQ(*spy, 1) << "once per change";
    EXPECT_TRUE(page.committed().enableGrid);
    // Changed directly in the working record, as the flag is to be ignored when the page decides
    // whether a stored field differs.
    page.params().perFormatVectorization = !page.params().perFormatVectorization;
    page.okSl();
    EXPECT_EQ(*spy, 1) << "the flag is not a stored field";

    // The zoom step reaches the record when editing finishes.
    auto* zoom = page.findChild<QDoubleSpinBox*>();
    EXPECT_EQ(zoom->minimum(), 1.0);
    EXPECT_EQ(zoom->maximum(), 99.0);
    // setValue from code does not emit editingFinished, so the record still holds 2.0 on the next
    // line. The signal is then emitted by hand, as leaving the field or pressing Enter would do,
    // and 5.0 arrives.
    zoom->setValue(5.0);
    EXPECT_EQ(page.params().zoomStep, 2.0);
    emit zoom->editingFinished();
    EXPECT_EQ(page.params().zoomStep, 5.0);
}

TEST_F(PagesTest, GeneralResetKeepsThePerFormatFlag) {
    GeneralParams given = general();
    given.perFormatVectorization = true;
    given.enableGrid = true;
    KvLmUIGeneralParamsPage page(given, nullptr, nullptr);
    // With the per-format flag set, these two rows are not built at all, so the lookups give null
    // instead of a disabled widget.
    EXPECT_EQ(box(&page, "Use Internal Scene Graph"), nullptr);
    EXPECT_EQ(byText<QComboBox>(&page, QStringLiteral("Geometries")), nullptr);
    EXPECT_FALSE(byText<QPushButton>(&page, QStringLiteral("..."))->isEnabled());
    auto spy = counter(&page, &KvLmUIGeneralParamsPage::okBtnSg);
    // Reset changes the working record and the controls but commits nothing. The committed record
    // still has the grid on, so the following okSl sees a difference and emits once.
    page.resetSl();
    EXPECT_FALSE(box(&page, "Enable Grid")->isChecked());
    page.okSl();
    ASSERT_EQ(*spy, 1);
    EXPECT_FALSE(page.params().enableGrid);
    EXPECT_TRUE(page.params().perFormatVectorization)
        << "the next dialog still hides the per-format rows";
}

TEST_F(PagesTest, DeviceRulesGreyRowsAndKeepTheirFields) {
    GeneralParams g = general();
    PerformanceParams p = performance();
    // Set so that the greyed box later shows a value unlike its field: the box goes off while
    // `discardBackFaces` stays true.
    p.discardBackFaces = true;
    KvLmUICommonParamsDlg dialog(p, grid(), appearance(), g, nullptr, nullptr, nullptr);
    KvLmUIGeneralParamsPage* page = dialog.generalPage();
    // Found by the device name it shows at the start, so the test depends on the General record
    // beginning with OpenGLES2.
    auto* device = byText<QComboBox>(page, QStringLiteral("OpenGLES2"));
    ASSERT_NE(device, nullptr);
    // setCurrentText moves the combo box but does not emit textActivated, which Qt keeps for a
    // user's choice. The lambda emits it so that the device rules run as they would after a click.
    auto pick = [&](const char* name) {
        device->setCurrentText(QString::fromLatin1(name));
        emit device->textActivated(device->currentText());
    };
    QCheckBox* hlr = box(page, "Software HLR");
    QCheckBox* cull = box(dialog.performancePage(), "Back-face culling");
    QCheckBox* shaders = box(dialog.performancePage(), "Use Geometry Shaders");
    auto* blending = byName<QComboBox>(dialog.appearancePage(), "blendingMode");
    // A greyed row shows the value in force, not the stored one: under OpenGLES2 the box is off
    // and disabled while `enableSoftwareHLR` remains true in the record.
    EXPECT_FALSE(hlr->isEnabled());
    EXPECT_FALSE(hlr->isChecked());
    EXPECT_TRUE(page->params().enableSoftwareHLR);
    EXPECT_TRUE(blending->isEnabled());
    EXPECT_EQ(blending->currentText(), QStringLiteral("Single-pass OIT"));

    // The choice is made on the General page, yet rows on the performance and appearance pages
    // change too, so the dialog must pass the device on to them.
    pick("GDI");
    EXPECT_EQ(page->params().device, 4);
    EXPECT_TRUE(hlr->isEnabled() && hlr->isChecked()) << "the field was kept";
    EXPECT_FALSE(cull->isEnabled());
    EXPECT_FALSE(cull->isChecked());
    EXPECT_TRUE(dialog.performancePage()->params().discardBackFaces);
    EXPECT_FALSE(shaders->isEnabled());
    EXPECT_TRUE(dialog.performancePage()->params().geometryShaderUsage);
    EXPECT_FALSE(blending->isEnabled());
    EXPECT_EQ(blending->count(), 1);
    // Activating the one remaining entry must not write it to the record: `transparencyMode` stays
    // 3, ready for a device that supports blending.
    emit blending->textActivated(blending->itemText(0));
    EXPECT_EQ(dialog.appearancePage()->params().transparencyMode, 3) << "not with GDI";

    // Going back restores the boxes from the kept fields. Had the greying written false into the
    // record, both would now be off and the user's settings lost.
    pick("OpenGLES2");
    EXPECT_TRUE(cull->isChecked());
    EXPECT_TRUE(shaders->isChecked());
    EXPECT_EQ(blending->count(), 4);
    pick("DirectX");
    EXPECT_EQ(page->params().device, 3);
    EXPECT_TRUE(page->params().useOverlayBuffers);
}

TEST_F(PagesTest, PartialOpenGreysMtOpen) {
    GeneralParams g = general();
    // With partial open off, the MT row starts enabled, so the toggle below shows both directions
    // of the rule.
    g.partialOpen = false;
    g.mtOpen = true;
    KvLmUIGeneralParamsPage page(g, nullptr, nullptr);
    QCheckBox* partial = box(&page, "Partial open");
    QCheckBox* mt = box(&page, "MT Open");
    EXPECT_TRUE(mt->isEnabled() && mt->isChecked());
    // The dependent box is cleared on screen while `mtOpen` stays true in the record, which is why
    // switching partial open off again brings the tick back.
    partial->setChecked(true);
    EXPECT_FALSE(mt->isEnabled());
    EXPECT_FALSE(mt->isChecked());
    EXPECT_TRUE(page.params().mtOpen);
    partial->setChecked(false);
    EXPECT_TRUE(mt->isEnabled() && mt->isChecked());
}

TEST_F(PagesTest, PerformanceRows) {
    PerformanceParams p = performance();
    p.maxRegenThreads = 7;
    p.enableMultithread = true;
    // Lies below the slider's minimum of 1. A slider clamps what it is given, so the page has to
    // keep that clamped value from flowing back into the record.
    p.fps = 0.0;
    KvLmUIPerformanceParamsPage page(p, nullptr);
    auto* threads = page.findChild<QSpinBox*>();
    auto* slider = page.findChild<QSlider*>();
    EXPECT_EQ(threads->value(), 7);
    EXPECT_EQ(slider->value(), 1) << "a stored 0 shows at the slider's minimum";
    EXPECT_EQ(page.params().fps, 0.0) << "and stays until the slider moves";
    // Disabling the row blanks the spin box, but the field keeps 7. Without that separation, the
    // blank state would be written as the thread count and the 7 could not return.
    box(&page, "Enable Multithread")->setChecked(false);
    EXPECT_FALSE(threads->isEnabled());
    EXPECT_EQ(threads->text(), QStringLiteral(" "));
    EXPECT_EQ(page.params().maxRegenThreads, 7);
    box(&page, "Enable Multithread")->setChecked(true);
    EXPECT_EQ(threads->value(), 7);
    slider->setValue(45);
    EXPECT_EQ(page.params().fps, 45.0);
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("fpsText"))->text(), QStringLiteral("45"));
    // QSlider clamps to its range, so asking for 99 leaves the rate at 45 instead of storing a
    // number the slider cannot show.
    slider->setValue(99);
    EXPECT_EQ(page.params().fps, 45.0);

    // Connected after the edits: the single emission covers the rate moving from the committed 0
    // to 45, as threads and multithreading are back at their starting values.
    auto spy = counter(&page, &KvLmUIPerformanceParamsPage::okBtnDownSg);
    page.okSl();
    EXPECT_EQ(*spy, 1);
    PerformanceParams defaults = performance();
    defaults.perFormatVectorization = true;
    KvLmUIPerformanceParamsPage hidden(defaults, nullptr);
    EXPECT_EQ(box(&hidden, "Blocks Cache"), nullptr);
    EXPECT_EQ(box(&hidden, "Use TTF Cache"), nullptr);
    auto hiddenSpy = counter(&hidden, &KvLmUIPerformanceParamsPage::okBtnDownSg);
    // Reset on a page already at its defaults produces an equal record, so okSl has nothing to
    // commit, and the per-format flag survives the reset.
    hidden.resetSl();
    hidden.okSl();
    EXPECT_EQ(*hiddenSpy, 0) << "the defaults equal the committed record";
    EXPECT_TRUE(hidden.params().perFormatVectorization);
}

TEST_F(PagesTest, AppearanceShowsWhatItCanAndKeepsTheRecord) {
    struct Case {
        const char* name;
        uint32_t quality;
        uint16_t mapSize, softness;
        int slider;
        const char* mapText;
        int softnessIndex;
    };
    // Each row pairs stored values with what the controls can show. Quality above 5 shows as 5.
    // Map size 300 shows as 512, and sizes beyond the list, such as 5000, show as 4096. Softness 9
    // has no entry and gives index -1. The value 0xFFFF is -1 held in 16 bits, read as 65535.
    const Case cases[] = {
        {"defaults", 4, 0, 3, 4, "None", 3},           {"quality 7", 7, 300, 1, 5, "512", 1},
        {"map 5000", 5, 5000, 9, 5, "4096", -1},       {"map 64", 1, 64, 0, 1, "64", 0},
        {"map -1 stored", 9, 0xFFFF, 2, 5, "4096", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppearanceParams a = appearance();
        a.antialiasingQuality = c.quality;
        a.shadowMapSizeOverride = c.mapSize;
        a.shadowSoftnessOverride = c.softness;
        KvLmUIAppearanceParamsPage page(a, nullptr, nullptr);
        EXPECT_EQ(byName<QSlider>(&page, "quality")->value(), c.slider);
        EXPECT_EQ(byName<QLineEdit>(&page, "qualityText")->text(), QString::number(c.slider));
        EXPECT_EQ(byName<QComboBox>(&page, "mapSize")->currentText(),
                  QString::fromLatin1(c.mapText));
        EXPECT_EQ(byName<QComboBox>(&page, "softness")->currentIndex(), c.softnessIndex);
        // The controls now show clamped values, for example 5 for a stored quality of 7. Pressing
        // OK without an edit must not replace the stored number with the displayed one.
        auto spy = counter(&page, &KvLmUIAppearanceParamsPage::okSg);
        page.okSl();
        EXPECT_EQ(*spy, 0) << "showing changed nothing";
        EXPECT_EQ(page.params().antialiasingQuality, c.quality);
        EXPECT_EQ(page.params().shadowMapSizeOverride, c.mapSize);
    }
}

TEST_F(PagesTest, AppearanceColoursThroughThePrompts) {
    KvLmUIAppearanceParamsPage page(appearance(), nullptr, nullptr);
    auto changed = counter(&page, &KvLmUIAppearanceParamsPage::changeApperanceOptions);
    auto ok = counter(&page, &KvLmUIAppearanceParamsPage::okSg);
    auto* bg = byName<QPushButton>(&page, "bgColor");
    EXPECT_EQ(bg->styleSheet(), QStringLiteral("background-color: #ffffff"));
    // No colour answer is queued yet, so this prompt counts as cancelled; it still records the
    // initial colour it was given.
    bg->click();
    EXPECT_EQ(*changed, 0) << "cancelled";
    EXPECT_EQ(m_prompts.colorInitials.back(), QColor(255, 255, 255));
    m_prompts.colorAnswers.push_back(QColor(10, 20, 80));
    bg->click();
    EXPECT_EQ(*changed, 1);
    // Red sits in the lowest byte, then green, then blue: 10 + 20 * 256 + 80 * 65536 = 5248010.
    // The style sheet writes the same colour the other way round, as #0a1450.
    EXPECT_EQ(page.params().backgroundColor, 10u | 20u << 8 | 80u << 16);
    // The dark background adds a white text colour to the button; the white one above had no such
    // part.
    EXPECT_EQ(bg->styleSheet(), QStringLiteral("background-color: #0a1450; color: #ffffff"));
    m_prompts.colorAnswers.push_back(QColor(0, 200, 0));
    byName<QPushButton>(&page, "markupColor")->click();
    EXPECT_EQ(page.params().markupColor, 200u << 8);
    EXPECT_EQ(*changed, 1) << "only the background announces itself";
    // Two colours were changed but one commit covers both, and the second call finds nothing left
    // to commit.
    page.okSl();
    page.okSl();
    EXPECT_EQ(*ok, 1);
    EXPECT_EQ(page.committed().backgroundColor, page.params().backgroundColor);

    // Without a view the style row is disabled and empty.
    auto* styles = byName<QComboBox>(&page, "highlightStyles");
    EXPECT_FALSE(styles->isEnabled());
    EXPECT_EQ(styles->count(), 0);

    // Switching this off greys the dependent controls; the reset below enables the slider again.
    byName<QCheckBox>(&page, "aa3dEnable")->setChecked(false);
    EXPECT_FALSE(box(&page, "Use for 2D")->isEnabled());
    EXPECT_FALSE(byName<QSlider>(&page, "quality")->isEnabled());
    page.resetSl();
    EXPECT_TRUE(byName<QSlider>(&page, "quality")->isEnabled());
    // Compares the entire record, so both colours picked above must be back at their starting
    // values too.
    EXPECT_EQ(page.params(), appearance());
}

TEST_F(PagesTest, HighlightStyleChoiceSurvivesACancelledEditor) {
    // Declared before the page, so it is destroyed after it: the page holds a pointer to this
    // view.
    FakeView view(3);
    KvLmUIAppearanceParamsPage page(appearance(), &view, nullptr);
    auto* styles = byName<QComboBox>(&page, "highlightStyles");
    ASSERT_EQ(styles->count(), view.m_count) << "the database's styles, built-in ones too";
    EXPECT_EQ(styles->currentText(), QStringLiteral("Style 1"));
    page.okSl();
    EXPECT_EQ(view.m_sets, 0) << "the active style is already the view's";

    // Changes the combo box alone. The editor must open with this pending choice, not with "Style
    // 1", which is still active in the view.
    styles->setCurrentText(QStringLiteral("Style 2"));
    byText<QPushButton>(&page, QStringLiteral("Edit"))->click();
    EXPECT_EQ(view.m_editedWith, view.style(QStringLiteral("Style 2")));
    EXPECT_EQ(styles->currentText(), QStringLiteral("Style 2")) << "cancelled: the choice stays";
    EXPECT_EQ(page.chosenHighlightStyle(), view.style(QStringLiteral("Style 2")));

    // A non-null answer makes the next editor call succeed. The combo box follows it at once, but
    // the view gets the style only at okSl.
    view.m_editorAnswer = view.style(QStringLiteral("Style 0"));
    byText<QPushButton>(&page, QStringLiteral("Edit"))->click();
    EXPECT_EQ(styles->currentText(), QStringLiteral("Style 0"));
    auto ok = counter(&page, &KvLmUIAppearanceParamsPage::okSg);
    // The style travels by its own route: it is set on the view and one repaint is scheduled,
    // while `okSg` stays silent because the record itself did not change.
    page.okSl();
    EXPECT_EQ(view.m_active, view.style(QStringLiteral("Style 0")));
    EXPECT_EQ(view.m_repaints, 1);
    EXPECT_EQ(*ok, 0) << "the style is not part of the record";

    // A cancelled editor right after a commit leaves the view's style alone.
    view.m_editorAnswer = KvLmHighlightStyleId();
    byText<QPushButton>(&page, QStringLiteral("Edit"))->click();
    page.okSl();
    // Counts calls over the whole test: one from the commit above, none added by the cancelled
    // editor and the okSl after it.
    EXPECT_EQ(view.m_sets, 1);
}

TEST_F(PagesTest, GridInputCheck) {
    struct Case {
        const char* name;
        bool radial;
        int first, second;
        KvGePoint3d p1, p2;
        const char* message; // null: accepted
    };
    const KvGePoint3d o, a(1, 0, 0), b(0, 1, 0);
    // Quadratic counts pass when both are zero or neither is: 0 with 3 fails, -2 with 5 passes.
    // Radial counts follow another rule: 4 with 0 fails on the second count, and 0 with 4 fails
    // when a point lies at the origin.
    const Case cases[] = {
        {"quadratic 0 0", false, 0, 0, o, o, nullptr},
        {"quadratic 3 4", false, 3, 4, a, b, nullptr},
        {"quadratic -2 5", false, -2, 5, a, b, nullptr},
        {"quadratic 0 3", false, 0, 3, a, b, "Both values must be zero or greater than zero."},
        {"quadratic 3 0", false, 3, 0, a, b, "Both values must be zero or greater than zero."},
        {"radial second 0 at origin", true, 4, 0, o, o, "Second count can't be zero."},
        {"radial point at origin", true, 0, 4, a, o,
         "First and second points can't be equal origin."},
        {"radial 0 4 away", true, 0, 4, a, b, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridParams r = grid();
        r.gridType = c.radial ? 1 : 0;
        r.firstCount = c.first;
        r.secondCount = c.second;
        r.firstPoint = c.p1;
        r.secondPoint = c.p2;
        // Makes the working record differ from the committed one in each case. Without it, an
        // accepted case equal to the defaults, such as counts 0 and 0, would emit nothing and look
        // like a rejection.
        r.autoRegen = !r.autoRegen;
        GridParams committed = grid();
        KvLmUIGridParamsPage page(committed, nullptr);
        page.params() = r;
        // The check reads the controls: show the record.
        page.findChildren<QRadioButton*>()[c.radial ? 1 : 0]->setChecked(true);
        auto counts = page.findChildren<QSpinBox*>();
        QSpinBox* firstCount = nullptr;
        QSpinBox* secondCount = nullptr;
        // The count boxes have no names here, so they are picked by their minimum of -999. The
        // first one found is taken as the first count, the next as the second; this depends on the
        // order in which the page creates them.
        for (QSpinBox* s : counts)
            if (s->minimum() == -999)
                (firstCount ? secondCount : firstCount) = s;
        firstCount->setValue(c.first);
        secondCount->setValue(c.second);
        auto points = page.findChildren<QDoubleSpinBox*>();
        std::vector<QDoubleSpinBox*> step;
        // The range 0 to 9999 singles out the coordinate boxes. They are expected in the order x,
        // y, z of the first point, then of the second, and the size check stops the test if
        // another box shares that range.
        for (QDoubleSpinBox* s : points)
            if (s->minimum() == 0.0 && s->maximum() == 9999.0)
                step.push_back(s);
        ASSERT_EQ(step.size(), 6u);
        const double values[6] = {c.p1.x, c.p1.y, c.p1.z, c.p2.x, c.p2.y, c.p2.z};
        for (int i = 0; i < 6; ++i)
            step[size_t(i)]->setValue(values[i]);
        // The fixture is shared by all cases of the loop, so a message left from a rejected case
        // would upset the count of the next one.
        m_prompts.messages.clear();
        auto spy = counter(&page, &KvLmUIGridParamsPage::okBtnSg);
        page.okSl();
        // A rejected page shows exactly one warning and commits nothing, although its record
        // differs; an accepted one commits silently.
        if (c.message) {
            ASSERT_EQ(m_prompts.messages.size(), 1u);
            EXPECT_EQ(m_prompts.messages[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(m_prompts.messages[0].icon, QMessageBox::Warning);
            EXPECT_EQ(*spy, 0);
            EXPECT_FALSE(page.lastCheckPassed());
        } else {
            EXPECT_TRUE(m_prompts.messages.empty());
            EXPECT_EQ(*spy, 1);
        }
    }
}

TEST_F(PagesTest, AutomaticGridShowsItsStep) {
    GridParams r = grid();
    // An automatic step is displayed as two points, (2.5, 0, 0) and (0, 2.5, 0), while the points
    // in the record stay at zero.
    r.gridStep = 2.5;
    KvLmUIGridParamsPage page(r, nullptr);
    std::vector<double> shown;
    for (QDoubleSpinBox* s : page.findChildren<QDoubleSpinBox*>())
        if (s->minimum() == 0.0 && s->maximum() == 9999.0)
            shown.push_back(s->value());
    EXPECT_EQ(shown, (std::vector<double>{2.5, 0, 0, 0, 2.5, 0}));
    auto spy = counter(&page, &KvLmUIGridParamsPage::okBtnSg);
    // The displayed points differ from the stored ones, so this shows that okSl does not take them
    // for an edit.
    page.okSl();
    EXPECT_EQ(*spy, 0);
    EXPECT_EQ(page.params().firstPoint, KvGePoint3d());
    EXPECT_EQ(page.params().secondPoint, KvGePoint3d());

    box(&page, "Enable minor grid")->setChecked(false);
    EXPECT_FALSE(byText<QPushButton>(&page, QStringLiteral("Minor"))->isEnabled());
    QRadioButton* crosses = byText<QRadioButton>(&page, QStringLiteral("Crosses"));
    crosses->setChecked(true);
    EXPECT_EQ(page.params().gridStyle, 1);
    page.resetSl();
    // The vector is reused, so the six values from before the reset have to go first.
    shown.clear();
    for (QDoubleSpinBox* s : page.findChildren<QDoubleSpinBox*>())
        if (s->minimum() == 0.0 && s->maximum() == 9999.0)
            shown.push_back(s->value());
    EXPECT_EQ(shown, std::vector<double>(6, 0.0));
    EXPECT_EQ(page.params().gridStyle, 0);
    EXPECT_TRUE(page.params().minorGrid);
}

TEST_F(PagesTest, DialogRemembersItsPage) {
    // Called before the dialog is built, because the icon of a list row is checked below.
    initViewerResources();
    {
        KvLmUICommonParamsDlg dialog(performance(), grid(), appearance(), general(), nullptr,
                                     nullptr, nullptr);
        EXPECT_EQ(dialog.pageStack()->currentIndex(), 0);
        EXPECT_EQ(dialog.pageList()->currentRow(), 0);
        EXPECT_EQ(dialog.pageList()->count(), 4);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
        EXPECT_FALSE(dialog.pageList()->item(3)->icon().isNull());
        // Row 3 is the grid page, as the last check of this test confirms.
        dialog.pageList()->setCurrentRow(3);
        dialog.closeButton()->click();
    }
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/common_params/lastpage").toInt(), 3);
    KvLmUICommonParamsDlg next(performance(), grid(), appearance(), general(), nullptr, nullptr,
                               nullptr);
    EXPECT_EQ(next.pageStack()->currentWidget(), next.gridPage());
}

TEST_F(PagesTest, StoredPageOutOfRangeShowsGeneralWired) {
    // One value above the four pages, one below, and one that does not fit in a byte. Each must
    // fall back to row 0.
    for (int stored : {7, -1, 0x105}) {
        SCOPED_TRACE(stored);
        openViewerSettings()->setValueAtPath("settings/common_params/lastpage", stored);
        KvLmUICommonParamsDlg dialog(performance(), grid(), appearance(), general(), nullptr,
                                     nullptr, nullptr);
        // 0x105 keeps its low 8 bits, 5: outside the pages too.
        EXPECT_EQ(dialog.pageStack()->currentIndex(), 0);
        EXPECT_EQ(dialog.pageList()->currentRow(), 0);
        auto spy = counter(dialog.generalPage(), &KvLmUIGeneralParamsPage::okBtnSg);
        // No row is selected in this test, so Apply reaches the edit only if the page opened by
        // the fallback already counts as shown.
        box(dialog.generalPage(), "Enable Grid")->setChecked(true);
        dialog.applyButton()->click();
        EXPECT_EQ(*spy, 1) << "the General edit is not dropped";
    }
}

TEST_F(PagesTest, ButtonsCommitEachShownPageOnce) {
    KvLmUICommonParamsDlg dialog(performance(), grid(), appearance(), general(), nullptr, nullptr,
                                 nullptr);
    auto generalSpy = counter(dialog.generalPage(), &KvLmUIGeneralParamsPage::okBtnSg);
    auto gridSpy = counter(dialog.gridPage(), &KvLmUIGridParamsPage::okBtnSg);
    auto perf = counter(dialog.performancePage(), &KvLmUIPerformanceParamsPage::okBtnDownSg);
    auto accepted = counter(&dialog, &QDialog::accepted);
    // Going back and forth would expose a page that is registered or connected again at each
    // visit: it would then commit, or warn, several times per click.
    for (int i = 0; i < 3; ++i) {
        dialog.pageList()->setCurrentRow(3);
        dialog.pageList()->setCurrentRow(0);
    }
    // Counts of 3 and 0 fail the check: one message per click, and "Ok" keeps the dialog open.
    dialog.gridPage()->params().firstCount = 3;
    // Stops after the first match, so the second count stays 0 and the pair is 3 and 0, which the
    // input check refuses.
    for (QSpinBox* s : dialog.gridPage()->findChildren<QSpinBox*>())
        if (s->minimum() == -999) {
            s->setValue(3);
            break;
        }
    box(dialog.generalPage(), "Enable Grid")->setChecked(true);
    // The General edit is committed although the grid check fails in the same click. The dialog
    // then turns to the failing page and is not accepted.
    dialog.okButton()->click();
    EXPECT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(*accepted, 0);
    EXPECT_EQ(dialog.pageStack()->currentWidget(), dialog.gridPage());
    EXPECT_EQ(*generalSpy, 1) << "committed once";
    // The grid fails again and warns a second time, while the General page has nothing new and its
    // count stays 1.
    dialog.applyButton()->click();
    EXPECT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_EQ(*generalSpy, 1);

    // No break this time: both count boxes go to 0, a pair the check accepts and the committed
    // record already holds.
    for (QSpinBox* s : dialog.gridPage()->findChildren<QSpinBox*>())
        if (s->minimum() == -999)
            s->setValue(0);
    dialog.okButton()->click();
    EXPECT_EQ(*accepted, 1);
    EXPECT_EQ(*gridSpy, 0) << "counts back at 0: nothing changed";
    EXPECT_EQ(*perf, 0) << "never shown";
}

TEST_F(PagesTest, ResetThenCloseChangesNothingOutside) {
    PerformanceParams p = performance();
    // Set unlike the defaults, as is the grid flag below, so the reset has a visible effect on
    // both pages.
    p.enableMultithread = true;
    GeneralParams g = general();
    g.enableGrid = true;
    KvLmUICommonParamsDlg dialog(p, grid(), appearance(), g, nullptr, nullptr, nullptr);
    auto generalSpy = counter(dialog.generalPage(), &KvLmUIGeneralParamsPage::okBtnSg);
    auto perf = counter(dialog.performancePage(), &KvLmUIPerformanceParamsPage::okBtnDownSg);
    // Shows a second page before the reset, which is then expected to reach controls on more than
    // the General page.
    dialog.pageList()->setCurrentRow(2);
    dialog.resetButton()->click();
    EXPECT_FALSE(box(dialog.generalPage(), "Enable Grid")->isChecked());
    EXPECT_FALSE(box(dialog.performancePage(), "Enable Multithread")->isChecked());
    dialog.closeButton()->click();
    // Counts cannot be negative, so a sum of 0 means that neither page emitted.
    EXPECT_EQ(*generalSpy + *perf, 0);
    EXPECT_TRUE(dialog.generalPage()->committed().enableGrid);
    // The settings store is untouched as well: closing after a reset saves none of the General
    // values.
    EXPECT_FALSE(openViewerSettings()->containsPath("settings/general/flag"));
}

TEST_F(PagesTest, ResetGivesEveryPageTheValuesAFirstStartHas) {
    // Every page starts from a record unlike a first start; Reset shows what the main window
    // reads from an empty store, and the General rows show it as a first start does.
    GeneralParams g = general();
    // Partial open on and MT open off is the reverse of a first start, so both the values and the
    // greying of the MT row must change on reset.
    g.partialIndexes = g.partialOpen = true;
    g.mtOpen = false;
    g.selectability = QStringLiteral("Default");
    g.enableGrid = true;
    g.zoomStep = 7.0;
    g.device = 4; // GDI: "Software HLR" shown as it is
    g.enableSoftwareHLR = true;
    PerformanceParams p = performance();
    p.enableMultithread = p.useTTFCache = true;
    p.maxRegenThreads = 9;
    p.fps = 30.0;
    AppearanceParams a = appearance();
    a.backgroundColor = 0x102030;
    a.antialiasing = false;
    GridParams r = grid();
    r.crossSize = 7;
    r.minCellArea = 0.5;
    r.gridStyle = 1;
    KvLmUICommonParamsDlg dialog(p, r, a, g, nullptr, nullptr, nullptr);
    for (int row = 0; row < 4; ++row)
        dialog.pageList()->setCurrentRow(row); // Reset reaches every page shown
    dialog.resetButton()->click();

    // What a first start reads (an empty store), and the values the General rows show then.
    GeneralParams firstGeneral = general();
    readGeneralSettings(firstGeneral, QString(), false);
    PerformanceParams firstPerformance = performance();
    readPerformanceSettings(firstPerformance, QString());
    AppearanceParams firstAppearance = appearance();
    readAppearanceSettings(firstAppearance);
    GridParams firstGrid = grid();
    readGridSettings(firstGrid);
    // The comparison means something only with an empty store; values saved by the dialog would
    // make the readers return those instead.
    ASSERT_FALSE(openViewerSettings()->containsPath("settings/general/flag")) << "an empty store";

    const GeneralParams& gr = dialog.generalPage()->params();
    // Compares the stored fields alone, so the per-format flag plays no part in the result.
    EXPECT_FALSE(generalStoredFieldsDiffer(gr, firstGeneral));
    struct Row {
        const char* caption;
        bool checked;
        bool enabled;
    };
    // Two rows depend on others. "MT Open" is enabled because partial open is off again, and
    // "Software HLR" is greyed and unticked because the device has gone from GDI back to
    // OpenGLES2.
    const Row rows[] = {
        {"Partial indexing", false, true}, {"Partial open", false, true},
        {"MT Open", true, true},           {"Software HLR", false, false},
        {"Enable Grid", false, true},      {"Use Visual Styles", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        QCheckBox* b = box(dialog.generalPage(), row.caption);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isChecked(), row.checked);
        EXPECT_EQ(b->isEnabled(), row.enabled);
    }
    EXPECT_EQ(gr.selectability, QStringLiteral("Geometries"));
    EXPECT_EQ(gr.device, 0) << "OpenGLES2";
    EXPECT_EQ(gr.zoomStep, 2.0);
    EXPECT_TRUE(gr.mtOpen);

    const PerformanceParams& pr = dialog.performancePage()->params();
    EXPECT_FALSE(performanceStoredFieldsDiffer(pr, firstPerformance));
    // The reset brings the thread count from 9 to 4 and the rate from 30 to 15. The literal
    // numbers catch a wrong default that reader and page might share.
    EXPECT_EQ(pr.maxRegenThreads, 4);
    EXPECT_EQ(pr.fps, 15.0);

    const AppearanceParams& ar = dialog.appearancePage()->params();
    // These are the two appearance fields changed at the start of the test; both must match what
    // an empty store gives.
    EXPECT_EQ(ar.backgroundColor, firstAppearance.backgroundColor);
    EXPECT_EQ(ar.antialiasing, firstAppearance.antialiasing);

    const GridParams& rr = dialog.gridPage()->params();
    EXPECT_EQ(rr.crossSize, firstGrid.crossSize);
    EXPECT_EQ(rr.minCellArea, firstGrid.minCellArea);
    EXPECT_EQ(rr.gridStyle, firstGrid.gridStyle);
    EXPECT_EQ(rr.minCellArea, 0.001) << "a first start's, not the record's 0.0001";
    EXPECT_EQ(rr.crossSize, 0) << "a first start's, not the record's 2";
}

} // namespace
