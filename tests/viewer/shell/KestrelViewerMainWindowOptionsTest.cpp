// The Options command end to end: the dialog's pages, the main window's apply slots, the
// settings store and the active view's device.
#include "ShellTestEnvironment.h"

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerOptions/KvLmUICommonParamsDlg.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <functional>

namespace {
// Walks every descendant of type W and returns the first whose text equals `text` exactly, or null
// when none does. The callers use the result at once, so a caption must be spelled as the dialog
// spells it.
template <class W>
W* byText(QWidget* root, const char* text) {
    for (W* w : root->findChildren<W*>())
        if (w->text() == QString::fromLatin1(text))
            return w;
    return nullptr;
}

// The keys of the records' groups and their values.
QMap<QString, QVariant> recordKeys() {
    // Sorted by key, so two snapshots compare with ==. The prefixes have no trailing slash and
    // therefore also take in "settings/performanceflag" and "settings/performancefps". The
    // dialog's last page lies under "settings/common_params" and stays out, so turning pages does
    // not count as a change.
    QMap<QString, QVariant> out;
    const auto s = openViewerSettings();
    for (const QString& k : s->allKeys())
        if (k.startsWith(QLatin1String("settings/general")) ||
            k.startsWith(QLatin1String("settings/performance")) ||
            k.startsWith(QLatin1String("settings/appearance")) ||
            k.startsWith(QLatin1String("settings/grid")))
            out.insert(k, s->valueAtPath(k));
    return out;
}

class OptionsFixture : public ShellFixture {
protected:
    // Runs the Options command; `edit` works the dialog as the user would.
    void runOptions(const std::function<void(KvLmUICommonParamsDlg&)>& edit) {
        // The hook has to be in place before the clicks, because the dialog runs inside the click
        // on the row. A failed ASSERT in it leaves just the hook; the test goes on after the
        // dialog.
        m_prompts->onDialog = [&](QDialog& d) {
            auto* options = qobject_cast<KvLmUICommonParamsDlg*>(&d);
            ASSERT_NE(options, nullptr);
            edit(*options);
        };
        window().menuToolbar()->menuButton()->click();
        window().sliderMenu()->rowButton(QStringLiteral("Options"))->click();
        // The hook refers to `edit` by reference, which is gone once this function returns, so it
        // must not outlive the call.
        m_prompts->onDialog = nullptr;
    }
    KvLmGsDevicePtr device(KvLmUIBaseView* view) { return view->deviceId().openObject(0); }
};

TEST_F(OptionsFixture, AppliedBackgroundReachesTheDeviceAndTheStore) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    runOptions([&](KvLmUICommonParamsDlg& d) {
        d.pageList()->setCurrentRow(1);
        // The colour answer is queued before the button is clicked, since the click itself asks
        // for the colour.
        m_prompts->colorAnswers.push_back(QColor(20, 30, 60));
        byText<QPushButton>(d.appearancePage(), "Background color")->click();
        d.applyButton()->click();
        // Red is the low byte, then green, then blue: 20 + 30 * 256 + 60 * 65536 = 3939860. The
        // same number is expected in the device, in the window's record and in the store.
        EXPECT_EQ(device(view)->getBackgroundColor(), 20u | 30u << 8 | 60u << 16)
            << "at once, before the dialog closes";
        d.closeButton()->click();
    });
    EXPECT_EQ(window().appearanceParams()->backgroundColor, 20u | 30u << 8 | 60u << 16);
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/appearance/bgcolor").toULongLong(),
              20ull | 30ull << 8 | 60ull << 16);
    // Row 1 was the page shown when the dialog closed, and that is what the next dialog can start
    // from.
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/common_params/lastpage").toInt(), 1);
}

TEST_F(OptionsFixture, GridSwitchedOnBuildsTheGridEntity) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    runOptions([&](KvLmUICommonParamsDlg& d) {
        // The switch sits on the general page and the style on the grid page, so one Ok has to
        // carry both records to the view.
        byText<QCheckBox>(d.generalPage(), "Enable Grid")->setChecked(true);
        d.pageList()->setCurrentRow(3);
        byText<QRadioButton>(d.gridPage(), "Crosses")->setChecked(true);
        d.okButton()->click();
    });
    // The grid is a real entity in a model of its own, so the test walks from model to entity to
    // geometry and not just through the view's parameters.
    KvLmModelPtr model = view->gridModelId().openObject(0);
    ASSERT_TRUE(model);
    KvLmEntityPtr grid = model->getFirstEntity().openObject(0);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getName(), KvString(u"GRID"));
    KvLmGridDataPtr data = grid->getGeometriesIterator().current().openAsGrid();
    ASSERT_TRUE(data);
    // "Crosses" is stored as style 1, and the same number comes back from the settings below.
    EXPECT_EQ(data->getGridStyle(), 1);
    EXPECT_GT(data->getStep(), 0.0) << "automatic: the toolkit chose a step";
    EXPECT_GT(view->gridParams().gridStep, 0.0);
    // Bit 5 of the general flag (value 32) is the grid switch; the mask keeps the other bits out
    // of the comparison.
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/general/flag").toUInt() & (1u << 5),
              1u << 5);

    // The next window reads both back.
    m_window.reset();
    // With the old window destroyed, these values can come from nowhere but the store.
    EXPECT_TRUE(window().generalParams().enableGrid);
    EXPECT_EQ(window().gridParams().gridStyle, 1);
}

TEST_F(OptionsFixture, OkWithoutAChangeWritesAndAppliesNothing) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    // Both snapshots are taken after the load, so what opening a file writes or sets on the device
    // is not blamed on the dialog.
    const QMap<QString, QVariant> before = recordKeys();
    const KvLmGsDeviceCounters start = device(view)->getCounters();
    runOptions([&](KvLmUICommonParamsDlg& d) {
        // Turning to a page may fill or read its controls, and that alone must not mark its record
        // as changed. Row 3 is visited twice to cover coming back to a page.
        for (int row : {1, 2, 3, 0, 3})
            d.pageList()->setCurrentRow(row);
        d.applyButton()->click();
        d.okButton()->click();
    });
    EXPECT_EQ(recordKeys(), before);
    const KvLmGsDeviceCounters end = device(view)->getCounters();
    // Equal counters show that no option was set on the device, no setup ran and no full
    // regeneration was asked for, even with the same values.
    EXPECT_EQ(end.m_optionSets, start.m_optionSets);
    EXPECT_EQ(end.m_setups, start.m_setups);
    EXPECT_EQ(end.m_regenAll, start.m_regenAll);
}

TEST_F(OptionsFixture, ApplySlotsAnswerOnlyTheirPages) {
    KestrelViewerMainWindow& w = window();
    const QMap<QString, QVariant> before = recordKeys();
    // Called directly, the slots have no signal sender, so they cannot tell which page asks and
    // must leave the records alone.
    w.setGeneral();
    w.setPerformance();
    w.setGrid();
    w.setAppearance();
    EXPECT_EQ(recordKeys(), before) << "no sender: nothing written";

    // Without a view each slot still stores its record.
    runOptions([&](KvLmUICommonParamsDlg& d) {
        byText<QCheckBox>(d.generalPage(), "Enable FPS")->setChecked(false);
        d.pageList()->setCurrentRow(2);
        byText<QCheckBox>(d.performancePage(), "Fixed frame rate")->setChecked(true);
        d.okButton()->click();
    });
    EXPECT_FALSE(w.generalParams().enableFps);
    EXPECT_TRUE(w.performanceParams().fixedFrameRate);
    // Bit 6 (64) is the fixed frame rate, added to the flag's other bits: 0x40021 | 0x40 =
    // 0x40061, or 262241.
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/performanceflag").toLongLong(),
              0x40021 | 1 << 6);
    // The appearance page was not touched, so Ok must not write its record, not even with default
    // values.
    EXPECT_FALSE(openViewerSettings()->containsPath("settings/appearance/bgcolor"));
}

TEST_F(OptionsFixture, GdiDeviceFallsBackWithoutACrash) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    runOptions([&](KvLmUICommonParamsDlg& d) {
        // The device list is taken to be the first combo box on the general page; a new one placed
        // before it would break this test.
        auto* device = d.generalPage()->findChildren<QComboBox*>().first();
        device->setCurrentText(QStringLiteral("GDI"));
        // Setting the text from code does not emit textActivated, which Qt keeps for a choice by
        // the user, so the test emits it by hand.
        emit device->textActivated(QStringLiteral("GDI"));
        d.okButton()->click();
    });
    // The record keeps the chosen device, number 4, although the view had to fall back to another
    // one.
    EXPECT_EQ(window().generalParams().device, 4);
    EXPECT_FALSE(messageTexts().isEmpty()) << "the device fall-back asks";
}

TEST_F(OptionsFixture, PropertiesTypeSwitchesThePanelOnlyForAFileWithATree) {
    auto choose = [&](int type) {
        runOptions([&](KvLmUICommonParamsDlg& d) {
            QComboBox* types = nullptr;
            // The combo boxes carry no caption, so the right one is recognised by an entry that it
            // holds.
            for (QComboBox* c : d.generalPage()->findChildren<QComboBox*>())
                if (c->findText(QStringLiteral("MHB node")) >= 0)
                    types = c;
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(type);
            // As with the device list, setCurrentIndex does not emit activated, so the user's
            // choice is completed by hand.
            emit types->activated(type);
            d.okButton()->click();
        });
    };
    KvLmUIPropertiesHolder* relay = window().dockPanel()->relay();
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    // The steps below depend on starting from type 1: choosing 0 is then a real change, and Ok
    // applies changed records.
    ASSERT_EQ(window().generalParams().propertiesType, 1);
    choose(0);
    EXPECT_EQ(relay->mode(), 0) << "an STL has a tree: the tabs";
    EXPECT_EQ(relay->current(), window().dockPanel()->objectProperties());
    choose(1);
    EXPECT_EQ(relay->mode(), 1);
    EXPECT_EQ(relay->current(), window().dockPanel()->nodeProperties());

    ASSERT_NE(openAndWait(data("pass-cloud.xyz")), nullptr);
    // The stored type is still 1 here; it is the file that puts the panel on the tabs.
    EXPECT_EQ(relay->mode(), 0) << "a point cloud has no tree";
    // Going to 0 and back to 1 makes two real changes; choosing 1 straight away would change
    // nothing and prove nothing.
    choose(0);
    choose(1);
    EXPECT_EQ(relay->mode(), 0) << "the record changes, the panel stays on the tabs";
    EXPECT_EQ(window().generalParams().propertiesType, 1);
}

TEST_F(OptionsFixture, AfterAnObjLoadThePagesShowAndKeepTheStoredValues) {
    // Stored for every file: multithreading and the fixed frame rate on, double buffering
    // off. No "Obj" keys: the OBJ load reads the family's defaults into the window.
    const qint64 flag = (4 << 16) | 1 | 2 | 32 | 64;
    // The flag is 262144 + 1 + 2 + 32 + 64 = 262243. It is written before the file is opened, so
    // the load finds it in the store.
    openViewerSettings()->setValueAtPath("settings/performanceflag", flag);
    // Clearing bit 0 turns 221 into 220, which switches double buffering off and keeps the other
    // bits.
    openViewerSettings()->setValueAtPath("settings/general/flag_device", 221 & ~1);
    KvLmUIBaseView* view = openAndWait(data("pass-quad.obj"));
    ASSERT_NE(view, nullptr);
    // This is the condition the test needs: the window's copy now differs from the store, so a
    // dialog filled from the window would show the wrong boxes.
    ASSERT_FALSE(window().performanceParams().enableMultithread) << "the family's copy";
    const QMap<QString, QVariant> before = recordKeys();

    // Each starts as the opposite of what is expected, so a dialog that never ran fails the checks
    // below.
    bool multithread = false, fixedRate = false, doubleBuffer = true;
    runOptions([&](KvLmUICommonParamsDlg& d) {
        d.pageList()->setCurrentRow(0);
        doubleBuffer = byText<QCheckBox>(d.generalPage(), "Double Buffering")->isChecked();
        d.pageList()->setCurrentRow(2);
        multithread = byText<QCheckBox>(d.performancePage(), "Enable Multithread")->isChecked();
        fixedRate = byText<QCheckBox>(d.performancePage(), "Fixed frame rate")->isChecked();
        d.okButton()->click();
    });
    EXPECT_TRUE(multithread);
    EXPECT_TRUE(fixedRate);
    EXPECT_FALSE(doubleBuffer);
    EXPECT_EQ(recordKeys(), before) << "Ok without a change writes nothing";

    // One change: only it reaches the store; the view gets what the page showed.
    runOptions([&](KvLmUICommonParamsDlg& d) {
        d.pageList()->setCurrentRow(2);
        d.performancePage()->findChild<QSlider*>()->setValue(20);
        d.okButton()->click();
    });
    // The flag must survive a change of the frame rate alone; writing the window's copy here would
    // lose the multithread bit.
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/performanceflag").toLongLong(), flag);
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/performancefps").toDouble(), 20.0);
    EXPECT_EQ(openViewerSettings()->valueAtPath("settings/general/flag_device").toInt(), 221 & ~1);
    EXPECT_TRUE(view->performanceParams().enableMultithread);
    EXPECT_TRUE(view->performanceParams().fixedFrameRate);
    EXPECT_EQ(view->performanceParams().fps, 20.0);
}

} // namespace
