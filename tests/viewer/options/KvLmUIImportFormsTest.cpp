// The import options forms: defaults, what OK writes, the flag bits and setters, Reset, the
// frame's warnings, the Transform dialog, DcRect's stored form and stored values out of range.
#include "ImportFormsFixture.h"

#include <ViewerOptions/ImportParamsSet.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QBuffer>
#include <QComboBox>
#include <QDataStream>
#include <QLineEdit>
#include <QMetaMethod>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Every key of an import form is this prefix, then the group, then the name. importKeys() strips
// the same prefix, so "settings/import_params/stl/flag" appears in the expected lists as
// "stl/flag".
const QString kRoot = QStringLiteral("settings/import_params/");

// One form of each family over the set's object, with the model hub option flag.
struct FormCase {
    // The name that makeForm() looks up and the traces print. It is not always the group in upper
    // case: PTS stores its options under "upc".
    const char* family;
    const char* group;
    // The form writes into the member of the set it is given, so the set must outlive the form.
    // The tests declare the set first, which makes the form go first at the end of the scope.
    std::function<std::unique_ptr<KvLmUIImportParameters>(ImportParamsSet&, bool hub)> make;
};

// The makers for PRC, RCS and PTS ignore the hub argument, so a test that runs both hub values
// builds the same form twice for them. Tests find an entry by family or by group, so both must
// stay unique.
const FormCase kFormCases[] = {
    {"STL", "stl",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIStlImportParameters>(p.stl, hub, false, nullptr);
     }},
    {"OBJ", "obj",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIObjImportParameters>(p.obj, hub, false, nullptr);
     }},
    {"DWG", "dwg",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIDwgImportParameters>(p.dwg, hub, nullptr);
     }},
    {"DWF", "dwf",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIDwfImportParameters>(p.dwf, hub, nullptr);
     }},
    {"DGN", "dgn",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIDgnImportParameters>(p.dgn, hub, nullptr);
     }},
    {"BIM", "bim",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIBimImportParameters>(p.bim, hub, nullptr);
     }},
    {"NW", "nw",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUINwImportParameters>(p.nw, hub, nullptr);
     }},
    {"IFC", "ifc",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIIfcImportParameters>(p.ifc, hub, false, nullptr);
     }},
    {"PRC", "prc",
     [](ImportParamsSet& p, bool) {
         return std::make_unique<KvLmUIPrcImportParameters>(p.prc, false, nullptr);
     }},
    {"DTK", "dtk",
     [](ImportParamsSet& p, bool hub) {
         return std::make_unique<KvLmUIDatakitImportParameters>(p.datakit, hub, false, nullptr);
     }},
    {"RCS", "rcs",
     [](ImportParamsSet& p, bool) {
         return std::make_unique<KvLmUIRcsImportParameters>(p.rcs, false, nullptr);
     }},
    {"PTS", "upc",
     [](ImportParamsSet& p, bool) {
         return std::make_unique<KvLmUIPointCloudImportParameters>(p.pointCloud, false, false,
                                                                   nullptr);
     }},
};

} // namespace

namespace {
// The form of `family` in kFormCases without the model hub option flag; null for none.
std::unique_ptr<KvLmUIImportParameters> makeForm(const char* family, ImportParamsSet& params) {
    // The comparison is exact, case included: "STL" finds a form but "stl" does not. Callers
    // assert on the result because an unknown family gives null.
    for (const FormCase& f : kFormCases)
        if (qstrcmp(f.family, family) == 0)
            return f.make(params, false);
    return nullptr;
}

// The signals and slots a meta-object declares itself, in declaration order.
QStringList ownMethods(const QMetaObject& meta) {
    QStringList out;
    // methodCount() includes the inherited methods and methodOffset() is how many of them there
    // are, so starting at the offset leaves only what the class adds itself.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        out << QString::fromLatin1(meta.method(i).methodSignature());
    return out;
}
} // namespace

// Whole lists are compared, so an added, removed, renamed or reordered slot fails here. DWG, DWF
// and NW declare showAdvDlg() again, which is why it stands in their lists as well as in the
// frame's.
TEST_F(ImportFormsTest, TheFrameAndEachFormDeclareTheirOwnSlotsInOrder) {
    EXPECT_EQ(ownMethods(KvLmUIImportParameters::staticMetaObject),
              (QStringList{"needUpdateDialog()", "chooseColor()", "showTransform()", "showAdvDlg()",
                           "enableVectMTChanged(int)", "sgOptionChanged(int)",
                           "selectabilityChanged(int)", "enableMhbCacheProperties(int)",
                           "deviationType()"}));
    // The three slots that every listed form declares. They come first in each list except NW's,
    // where chooseDefaultNwColor() is declared before them.
    const QStringList steps{"applyParams()", "updateParams()", "resetImportParams()"};
    struct Case {
        const char* family;
        QStringList more;
    };
    const Case cases[] = {
        {"STL", steps},
        {"OBJ", steps},
        {"DWG", steps + QStringList{"multhrChanged(int)", "facetResChanged(int)",
                                    "brepAsBrepChanged(int)", "showAdvDlg()"}},
        {"DWF", steps + QStringList{"showAdvDlg()"}},
        {"DGN", steps},
        {"BIM", steps + QStringList{"multhrChanged(int)"}},
        {"NW", QStringList{"chooseDefaultNwColor()"} + steps + QStringList{"showAdvDlg()"}},
        {"PRC", steps + QStringList{"brepAsBrepChanged(int)"}},
        {"DTK", steps + QStringList{"brepAsBrepChanged(int)"}},
        {"RCS", steps + QStringList{"onImportAsRcsPointCloudChanged(int)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        ImportParamsSet params;
        const auto form = makeForm(c.family, params);
        ASSERT_TRUE(form);
        // metaObject() is virtual and gives the class of the form actually made, although the
        // pointer is of the frame's type.
        EXPECT_EQ(ownMethods(*form->metaObject()), c.more);
    }
}

// Each form is checked for the caption it has and for the one it must not have. NW is not in the
// table because it carries both colour rows.
TEST_F(ImportFormsTest, TheColourRowTakesTheCaptionOfItsOption) {
    struct Case {
        const char* family;
        const char* shown;
        const char* absent;
    };
    const Case cases[] = {
        {"STL", "Default color:", "Background color:"},
        {"OBJ", "Default color:", "Background color:"},
        {"DWG", "Background color:", "Default color:"},
        {"DWF", "Background color:", "Default color:"},
        {"BIM", "Background color:", "Default color:"},
        {"RCS", "Default color:", "Background color:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        ImportParamsSet params;
        const auto form = makeForm(c.family, params);
        ASSERT_TRUE(form);
        EXPECT_TRUE(byText<QLabel>(form.get(), QString::fromUtf8(c.shown)));
        EXPECT_FALSE(byText<QLabel>(form.get(), QString::fromUtf8(c.absent)));
    }
}

TEST_F(ImportFormsTest, UntouchedFormsWriteOnlyWhatTheyMust) {
    // OK on a form built over an empty store writes no key of its group, except the IFC
    // modeler type and don't-show mark; the Vectorization rows may write their General copies.
    for (bool hub : {false, true})
        for (const FormCase& c : kFormCases) {
            SCOPED_TRACE(std::string(c.family) + (hub ? " hub" : ""));
            // A store for this round alone. Without it the keys that one form writes would be
            // there for the next, and the check for an empty store would fail.
            ScopedSettingsDir dir;
            ImportParamsSet params;
            auto form = c.make(params, hub);
            // Taken after the form is built and before OK, so it proves that building writes
            // nothing and is also the baseline for what OK writes.
            const StoreSnapshot before = storeSnapshot();
            EXPECT_TRUE(before.isEmpty()) << "building writes nothing";
            pressOk(*form);
            const QStringList keys = changedKeys(before, storeSnapshot());
            // changedKeys() returns its list sorted, so the two IFC keys have to be given in
            // alphabetical order.
            const QStringList expected = QString::fromLatin1(c.group) == "ifc"
                                             ? QStringList{"ifc/dontshow", "ifc/modeler_type"}
                                             : QStringList{};
            EXPECT_EQ(importKeys(keys), expected);
            // importKeys() has already dropped everything outside the import groups, so the full
            // list is walked again here to make sure that nothing but general settings was written
            // beside them.
            for (const QString& k : keys)
                EXPECT_TRUE(k.startsWith(kRoot) || k.startsWith("settings/general/"))
                    << k.toStdString();
            EXPECT_TRUE(m_prompts.messages.empty());
        }
}

TEST_F(ImportFormsTest, AnEmptyStoreShowsTheFreshDefaults) {
    ImportParamsSet params;
    // The expected values come from a fresh parameter object rather than from literals, so the
    // test follows the class if its defaults change.
    const KvLmStlImportParams stl;
    KvLmUIStlImportParameters stlForm(params.stl, true, false, nullptr);
    EXPECT_EQ(checkBox(&stlForm, "Fix normals")->isChecked(), stl.getFixNormals());
    EXPECT_EQ(checkBox(&stlForm, "Unify duplicated vertices")->isChecked(),
              stl.getUnifyDuplicatedVertices());
    EXPECT_EQ(checkBox(&stlForm, "Calculate normals at vertices")->isChecked(),
              stl.getCalcNormalsAtVertices());
    EXPECT_EQ(stlForm.colourValue(), stl.getDefaultColor());
    EXPECT_FALSE(stlForm.dontShowBox()->isChecked());

    KvLmUIObjImportParameters objForm(params.obj, true, false, nullptr);
    for (const char* text :
         {"Flip UV coordinate system", "Import Brep As Brep", "Calculate normals at vertices"})
        EXPECT_FALSE(checkBox(&objForm, text)->isChecked()) << text;

    // DWG: the Vectorization rows with import defaults.
    KvLmUIDwgImportParameters dwg(params.dwg, true, nullptr);
    // Each "Support ... in Scene Graph" box is enabled only along with its cache box: the block
    // cache starts on and its box is enabled, the TTF cache starts off and its box is disabled.
    EXPECT_TRUE(checkBox(&dwg, "Use Scene Graph")->isChecked());
    EXPECT_TRUE(checkBox(&dwg, "Block Cache")->isChecked());
    EXPECT_FALSE(checkBox(&dwg, "Use TTF Cache")->isChecked());
    EXPECT_TRUE(checkBox(&dwg, "Support Block Cache in Scene Graph")->isEnabled());
    EXPECT_FALSE(checkBox(&dwg, "Support TTF Cache in Scene Graph")->isEnabled());
    EXPECT_EQ(checkBox(&dwg, "Store source"), nullptr) << "the model hub form has no store source";
    // Building the form is enough to set these two on the parameter object; OK has not been
    // pressed. With the hub flag the source is stored even though there is no box for it.
    EXPECT_TRUE(params.dwg.getStoreSourceObjects());
    EXPECT_TRUE(params.dwg.getNeedMHBTree());

    // RCS and point clouds.
    KvLmUIRcsImportParameters rcs(params.rcs, false, nullptr);
    // The same pair of boxes starts in opposite states in the two forms: on for RCS, which
    // disables the spatial tree box, and off for point clouds, which leaves it enabled.
    EXPECT_TRUE(checkBox(&rcs, "Import as RCS point cloud")->isChecked());
    EXPECT_FALSE(checkBox(&rcs, "Use spatial tree for selection")->isEnabled());
    KvLmUIPointCloudImportParameters pts(params.pointCloud, false, false, nullptr);
    EXPECT_FALSE(checkBox(&pts, "Import as RCS point cloud")->isChecked());
    EXPECT_TRUE(checkBox(&pts, "Use spatial tree for selection")->isEnabled());
    // isHidden() asks whether the box itself was hidden. isVisible() would prove nothing here, as
    // it is false for every widget of a form that was never shown.
    EXPECT_TRUE(pts.dontShowBox()->isHidden());
    EXPECT_EQ(pts.windowTitle(), QStringLiteral("PTS import parameters"));
}

namespace {
// One check box toggled alone: the flag bit it owns and the setter it calls.
struct BitCase {
    // Holds the store group in lower case, such as "stl", not the upper-case family of FormCase;
    // the lookup in the test compares it with the group.
    const char* family;
    const char* box;
    int bit;
    const char16_t* option; ///< nullptr: a mark with no setter
};
} // namespace

// Per row, one box is toggled and OK pressed; then the flag bit, the setter calls and a form built
// anew from the store are checked. Bit numbers belong to a form: the don't-show mark is bit 3 for
// STL, 0 for OBJ, 2 for DWG and 5 for NW.
TEST_F(ImportFormsTest, EachFlagBoxChangesItsBitAndCallsItsSetter) {
    // Captions are matched as written, and they differ between forms: OBJ has "Import Brep As
    // Brep", the others "Import Brep as Brep".
    const BitCase cases[] = {
        {"stl", "Fix normals", 0, u"FixNormals"},
        {"stl", "Unify duplicated vertices", 1, u"UnifyDuplicatedVertices"},
        {"stl", "Calculate normals at vertices", 2, u"CalcNormalsAtVertices"},
        {"stl", "Don't show this dialog again", 3, nullptr},
        {"obj", "Don't show this dialog again", 0, nullptr},
        {"obj", "Flip UV coordinate system", 1, u"BrepFlipUVCoordinates"},
        {"obj", "Import Brep As Brep", 2, u"ImportBrepAsBrep"},
        {"obj", "Calculate normals at vertices", 3, u"CalculateNormals"},
        {"dwg", "Object naming", 0, u"ObjectNaming"},
        {"dwg", "Store source", 1, u"StoreSourceObjects"},
        {"dwg", "Don't show this dialog again", 2, nullptr},
        {"dwg", "Clear empty objects", 3, u"ClearEmptyObjects"},
        {"dwg", "Enable multithreading", 4, u"Multithreading"},
        {"dwg", "Use advanced tess", 5, u"UseAdvancedTess"},
        {"dwg", "Import Brep as Brep", 6, u"ImportBrepAsBrep"},
        {"dwg", "Indexed to RGB", 7, u"ConvertIndexedToRGB"},
        {"dwf", "Object naming", 0, u"ObjectNaming"},
        {"dwf", "Store source", 1, u"StoreSourceObjects"},
        {"dwf", "Clear empty objects", 3, u"ClearEmptyObjects"},
        {"dwf", "Indexed to RGB", 5, u"ConvertIndexedToRGB"},
        {"dgn", "Object naming", 0, u"ObjectNaming"},
        {"dgn", "Store source", 1, u"StoreSourceObjects"},
        {"dgn", "Don't show this dialog again", 2, nullptr},
        {"dgn", "Clear empty objects", 3, u"ClearEmptyObjects"},
        {"dgn", "Use isolines for 3D objects", 4, u"UseIsolinesFor3DObjects"},
        {"bim", "Object naming", 0, u"ObjectNaming"},
        {"bim", "Use thin lines", 3, u"ThinLines"},
        {"bim", "Clear empty objects", 4, u"ClearEmptyObjects"},
        {"bim", "Ignore edge's colors", 6, u"IgnoreEdgesColors"},
        {"bim", "Use silhouettes", 7, u"UseSilhouettes"},
        {"nw", "Import cutting planes", 3, u"ImportCuttingPlanes"},
        {"nw", "Store source", 2, u"StoreSourceObjects"},
        {"nw", "Don't show this dialog again", 5, nullptr},
        {"prc", "Object naming", 0, u"ObjectNaming"},
        {"prc", "Store source", 1, u"StoreSourceObjects"},
        {"prc", "Clear empty objects", 3, u"ClearEmptyObjects"},
        {"prc", "Rearrange objects", 4, u"RearrangeObjects"},
        {"prc", "Import Brep as Brep", 5, u"ImportBrepAsBrep"},
        {"dtk", "Import Brep as Brep", 5, u"ImportBrepAsBrep"},
        {"dtk", "Don't show this dialog again", 2, nullptr},
        {"rcs", "Import as RCS point cloud", 1, u"ImportAsRcsPointCloud"},
        {"rcs", "Don't show this dialog again", 0, nullptr},
    };
    // The setters whose calls are counted. An option named in the cases must also stand here, or
    // no entry would be the expected one and its setter would go unchecked.
    const char16_t* const allOptions[] = {u"FixNormals",
                                          u"UnifyDuplicatedVertices",
                                          u"CalcNormalsAtVertices",
                                          u"BrepFlipUVCoordinates",
                                          u"ImportBrepAsBrep",
                                          u"CalculateNormals",
                                          u"ObjectNaming",
                                          u"StoreSourceObjects",
                                          u"ClearEmptyObjects",
                                          u"Multithreading",
                                          u"UseAdvancedTess",
                                          u"ConvertIndexedToRGB",
                                          u"UseIsolinesFor3DObjects",
                                          u"ThinLines",
                                          u"IgnoreEdgesColors",
                                          u"UseSilhouettes",
                                          u"ImportCuttingPlanes",
                                          u"RearrangeObjects",
                                          u"ImportAsRcsPointCloud",
                                          u"UseSpatialTreeForSelection",
                                          u"DefaultColor",
                                          u"Background",
                                          u"DCRect"};
    for (const BitCase& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " / " + c.box);
        ScopedSettingsDir dir;
        ImportParamsSet params;
        std::unique_ptr<KvLmUIImportParameters> form;
        for (const FormCase& f : kFormCases)
            if (QString::fromLatin1(f.group) == QLatin1String(c.family))
                form = f.make(params, false);
        ASSERT_TRUE(form);
        KvLmBaseImportParams* object = form->parameterObject();
        const QString flagKey = kRoot + c.family + "/flag";
        // Building the form may already have called setters, so the counts are taken now and only
        // the difference up to the end of OK is judged.
        int counts[std::size(allOptions)];
        for (size_t i = 0; i < std::size(allOptions); ++i)
            counts[i] = object->setCount(allOptions[i]);
        QCheckBox* b = checkBox(form.get(), c.box);
        ASSERT_NE(b, nullptr);
        // The box is flipped from whatever state it starts in, so one table serves boxes that are
        // on by default as well as those that are off.
        const bool was = b->isChecked();
        b->setChecked(!was);
        const StoreSnapshot snap = storeSnapshot();
        pressOk(*form);
        const QStringList keys = importKeys(changedKeys(snap, storeSnapshot()));
        // Fatal, because without a written flag the value read next would be 0 and a box that was
        // switched off would seem to have been stored correctly.
        ASSERT_TRUE(keys.contains(QString::fromLatin1(c.family) + "/flag"))
            << keys.join(',').toStdString();
        const uint32_t flag = stored(flagKey).toUInt();
        // For a box at bit 5 that was off, the flag now contains 32, and 32 >> 5 leaves 1.
        EXPECT_EQ((flag >> c.bit) & 1u, was ? 0u : 1u);
        // Only that bit differs from what a fresh form of an empty store writes back.
        for (size_t i = 0; i < std::size(allOptions); ++i) {
            const int delta = object->setCount(allOptions[i]) - counts[i];
            // The names are compared as strings because comparing the pointers would compare
            // addresses. The null test has to come first: a mark without a setter has no name to
            // compare, and then every count must stay the same.
            const bool mine = c.option && std::u16string(allOptions[i]) == c.option;
            EXPECT_EQ(delta, mine ? 1 : 0)
                << QString::fromStdU16String(allOptions[i]).toStdString();
        }
        // Building the form again shows the new state.
        ImportParamsSet again;
        // The second form works on a fresh parameter set, so the new state of the box can have
        // come only from the store.
        for (const FormCase& f : kFormCases)
            if (QString::fromLatin1(f.group) == QLatin1String(c.family)) {
                auto second = f.make(again, false);
                EXPECT_EQ(checkBox(second.get(), c.box)->isChecked(), !was);
            }
    }
}

TEST_F(ImportFormsTest, OnlyTheToggledBitOfAStoredFlagChanges) {
    // Bits the form does not own survive, and exactly one bit flips.
    store(kRoot + "stl/flag", 0xF0 | 0x2);
    ImportParamsSet params;
    KvLmUIStlImportParameters form(params.stl, false, false, nullptr);
    checkBox(&form, "Fix normals")->setChecked(true);
    pressOk(form);
    EXPECT_EQ(stored(kRoot + "stl/flag").toUInt(), 0xF3u);
}

TEST_F(ImportFormsTest, ModelHubFlagKeepsStoreSourceOn) {
    // With the model hub option flag store source is always set and bit 1 never written; the
    // MHB cache box drives its own bit.
    struct Case {
        const char* group;
        int mhbBit;
        int storeBit;
    };
    // Bits as group, MHB cache, store source. For DWG the flag must end with bit 10 (1024) set and
    // bit 1 (2) clear; NW places the same two at 0 and 2.
    const Case cases[] = {{"dwg", 10, 1}, {"dgn", 5, 1}, {"bim", 5, 1}, {"nw", 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        ScopedSettingsDir dir;
        // An explicit 0 makes every bit start clear, so a bit found set later was set by this
        // form.
        store(kRoot + c.group + "/flag", 0);
        ImportParamsSet params;
        std::unique_ptr<KvLmUIImportParameters> form;
        for (const FormCase& f : kFormCases)
            if (QString::fromLatin1(f.group) == QLatin1String(c.group))
                form = f.make(params, true);
        KvLmBaseImportParams* object = form->parameterObject();
        // The fallback is false, so an option that was never set fails here instead of passing by
        // default.
        EXPECT_TRUE(object->paramBool(u"StoreSourceObjects", false));
        EXPECT_TRUE(object->getNeedMHBTree());
        QCheckBox* mhb = checkBox(form.get(), "MHB: cache properties");
        ASSERT_NE(mhb, nullptr);
        EXPECT_TRUE(m_prompts.messages.empty());
        mhb->setChecked(true);
        // Fatal, since the next check reads the first message. That there is just one also shows
        // that building the form gave no warning.
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("MHB cache properties"));
        mhb->setChecked(false);
        mhb->setChecked(true);
        EXPECT_EQ(m_prompts.messages.size(), 2u) << "every check warns, no uncheck does";
        // Cleared so that the last check of the round covers both OK and the second construction:
        // neither may warn.
        m_prompts.messages.clear();
        pressOk(*form);
        const uint32_t flag = stored(kRoot + c.group + "/flag").toUInt();
        EXPECT_EQ((flag >> c.mhbBit) & 1u, 1u);
        // The getter on the parameter object says true while the stored bit stays 0. A form
        // without the hub flag reading the same store therefore does not see the forced value as
        // the user's choice.
        EXPECT_EQ((flag >> c.storeBit) & 1u, 0u) << "the store-source bit is never written";
        EXPECT_TRUE(object->getNeedCollectPropertiesInMHB());
        // A stored true checks the box during construction without a warning.
        ImportParamsSet again;
        // The form is destroyed at once; only its construction matters, where the stored bit
        // checks the MHB box.
        for (const FormCase& f : kFormCases)
            if (QString::fromLatin1(f.group) == QLatin1String(c.group))
                f.make(again, true);
        EXPECT_TRUE(m_prompts.messages.empty());
    }
}

TEST_F(ImportFormsTest, ResetRemovesOnlyItsGroup) {
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.family);
        ScopedSettingsDir dir;
        const QString group = QString::fromLatin1(c.group);
        // The store gets two keys in the form's own group, one in another import group and two
        // outside the import settings. Only the first two may go, and "other" shows that the whole
        // group is removed and not just the flag.
        store(kRoot + group + "/flag", 4);
        store(kRoot + group + "/other", 1);
        store(kRoot + "zzz/flag", 7);
        store(QStringLiteral("settings/general/flag_device/Stl"), 33);
        store(QStringLiteral("settings/performanceflag/Dwg"), 5);
        ImportParamsSet params;
        auto form = c.make(params, false);
        pressReset(*form);
        // Taken between Reset and OK: it shows that Reset works on the store at once, and it is
        // the baseline for what OK writes afterwards.
        const StoreSnapshot after = storeSnapshot();
        for (const QString& k : after.keys())
            EXPECT_FALSE(k.startsWith(kRoot + group + "/")) << k.toStdString();
        EXPECT_TRUE(after.contains(kRoot + "zzz/flag"));
        EXPECT_TRUE(after.contains("settings/general/flag_device/Stl"));
        EXPECT_TRUE(after.contains("settings/performanceflag/Dwg"));
        // The form reloaded: OK right after writes none of its group's keys but the IFC ones.
        pressOk(*form);
        QStringList keys = importKeys(changedKeys(after, storeSnapshot()));
        // The IFC form writes these two on every OK, even when nothing was touched, so they say
        // nothing about whether its widgets were reloaded.
        keys.removeAll("ifc/dontshow");
        keys.removeAll("ifc/modeler_type");
        EXPECT_TRUE(keys.isEmpty()) << keys.join(',').toStdString();
    }
}

// The exchange form has its own group "dtk" but reads its rectangle from "prc/dcrect". Its Reset
// must leave that key alone, because it belongs to the PRC form as well.
TEST_F(ImportFormsTest, ExchangeResetKeepsTheSharedRectangle) {
    ImportParamsSet params;
    store(kRoot + "prc/dcrect", QVariant::fromValue(DcRect(0, 800, 600, 0)));
    KvLmUIDatakitImportParameters form(params.datakit, false, false, nullptr);
    EXPECT_EQ(params.datakit.getDCRect().m_min_y, 600);
    pressReset(form);
    EXPECT_TRUE(stored(kRoot + "prc/dcrect").isValid());
}

TEST_F(ImportFormsTest, DcRectStreamsFourIntegersInItsOwnOrder) {
    DcRect::metaTypeId();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << DcRect(1, 2, 3, -4);
    }
    // QDataStream writes big-endian by default, so each value takes four bytes with the high one
    // first: 1 is 00000001 and -4 is fffffffc, 16 bytes in all.
    EXPECT_EQ(bytes.toHex(), QByteArray("000000010000000200000003fffffffc"));
    // A short or empty stream reads as four zeros, never as a partial rectangle.
    for (int n : {0, 5, 12, 15}) {
        // Starting from nines makes any field that the reading leaves alone stand out against the
        // expected zeros.
        DcRect r(9, 9, 9, 9);
        QDataStream in(bytes.left(n));
        in >> r;
        EXPECT_EQ(r, DcRect()) << n;
    }
    // The toolkit rectangle holds the four values in the same order: the stored Y max (the
    // device's bottom) is its third field, m_min_y; and back.
    const KvLmDCRect k = DcRect(0, 800, 600, 0).toKvLmDCRect();
    EXPECT_EQ(k.m_max_x, 800);
    EXPECT_EQ(k.m_min_y, 600);
    EXPECT_EQ(k.m_max_y, 0);
    EXPECT_EQ(DcRect(KvLmDCRect{1, 2, 3, -4}), DcRect(1, 2, 3, -4));
    // Here the top is 0 and the bottom 600, and height() still gives a positive 600.
    EXPECT_EQ(DcRect(KvLmDCRect{0, 800, 600, 0}).height(), 600);
    // A corrupt stored value converts to zeros.
    EXPECT_EQ(DcRect::fromVariant(QVariant(QStringLiteral("junk"))), DcRect());
}

TEST_F(ImportFormsTest, DcRectSurvivesTheStore) {
    ImportParamsSet params;
    store(kRoot + "dgn/dcrect", QVariant::fromValue(DcRect(0, 800, 600, 0)));
    KvLmUIDgnImportParameters form(params.dgn, false, nullptr);
    // The second edit of the form holds the X max. Finding the edit by its text and by its
    // position must lead to the same widget, which fixes both the value and the place where it is
    // shown.
    EXPECT_EQ(byText<QLineEdit>(&form, "800"), form.findChildren<QLineEdit*>().value(1));
    EXPECT_EQ(params.dgn.getDCRect().m_min_y, 600);
    const StoreSnapshot before = storeSnapshot();
    pressOk(form);
    // The rectangle was read and shown but not changed, so OK must not write it again.
    EXPECT_FALSE(importKeys(changedKeys(before, storeSnapshot())).contains("dgn/dcrect"));
}

TEST_F(ImportFormsTest, SelectabilityDefaultWarnsGeometriesDoesNot) {
    ImportParamsSet params;
    KvLmUIStlImportParameters form(params.stl, false, false, nullptr);
    QComboBox* list = nullptr;
    // The list is recognised by an entry that it contains, so the test does not depend on an
    // object name or on the order of the lists.
    for (QComboBox* c : form.findChildren<QComboBox*>())
        if (c->findText("Geometries") >= 0)
            list = c;
    ASSERT_NE(list, nullptr);
    for (int round = 0; round < 2; ++round) {
        // activated() is sent by hand because a combo box emits it only for a user's choice, not
        // for a change made in code. Four activations must give two messages, so only one of the
        // two entries warns, and it does so every time.
        emit list->activated(1);
        emit list->activated(0);
    }
    ASSERT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("Entities selectability"));
}

TEST_F(ImportFormsTest, TransformDialogShowsAndKeepsEntries) {
    ImportParamsSet params;
    KvLmUIStlImportParameters form(params.stl, false, false, nullptr);
    KvGeMatrix3d m = KvGeMatrix3d::kIdentity;
    // Two tiny values on either side of the cut-off: 1e-17 is shown as "0" while -2e-16 is shown
    // as it is.
    m(0, 1) = 1e-17;
    m(0, 2) = -2e-16;
    m(1, 3) = 1234567.5;
    form.setTransform(m);
    QStringList shown;
    // Runs while the dialog is open, so it has to be set before showTransform is invoked. It first
    // reads the shown cells and then edits two of them, as a user would; an ASSERT in it leaves
    // only the lambda.
    m_prompts.onDialog = [&](QDialog& d) {
        auto* table = d.findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        shown << table->item(0, 1)->text() << table->item(0, 2)->text()
              << table->item(1, 3)->text();
        table->item(3, 0)->setText("5");
        table->item(2, 2)->setText("x");
    };
    m_prompts.dialogAnswers = {QDialog::Accepted};
    // The slot is called by its name, as a button's signal would call it. In the same thread the
    // call is direct, so the dialog has been answered and "shown" is filled when it returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(&form, "showTransform"));
    EXPECT_EQ(shown, (QStringList{"0", "-2e-16", "1234567.5"}));
    // The large value must come back from its cell text with all its digits.
    EXPECT_EQ(form.transform()(1, 3), 1234567.5);
    EXPECT_EQ(form.transform()(3, 0), 0.0) << "row 3 stays 0, 0, 0, 1";
    EXPECT_EQ(form.transform()(2, 2), 0.0) << "a cell that is no number gives 0";
    pressOk(form);
    // The dialog changes only the form's transform; after OK it is in the parameter object too.
    EXPECT_EQ(params.stl.getAppendTransform()(1, 3), 1234567.5);
}

// Each round stores one value before the form is built, since the form reads and clamps it during
// construction; most checks therefore need no OK.
TEST_F(ImportFormsTest, StoredValuesOutOfRangeAreClamped) {
    struct Case {
        const char* key;
        QVariant value;
        std::function<void(ImportParamsSet&)> check;
    };
    // 70000 does not fit in 16 bits and would be cut to 4464. For "maxpercircle" that would be an
    // ordinary value within range, so the expected 65535 shows that clamping comes before any
    // narrowing.
    const Case cases[] = {
        {"dwg/threads", 70000,
         [](ImportParamsSet& p) {
             KvLmUIDwgImportParameters f(p.dwg, false, nullptr);
             EXPECT_EQ(p.dwg.getCountOfThreads(), 99);
             pressOk(f);
             // The clamped 99 is only in the parameter object. The user changed nothing, so OK
             // leaves the stored 70000 as it is.
             EXPECT_EQ(stored(kRoot + "dwg/threads"), QVariant(70000)) << "nothing to write";
         }},
        {"bim/threads", -5,
         [](ImportParamsSet& p) {
             KvLmUIBimImportParameters f(p.bim, false, nullptr);
             EXPECT_EQ(p.bim.getViewsImportThreads(), 0);
         }},
        {"upc/pointsize", 0,
         [](ImportParamsSet& p) {
             KvLmUIPointCloudImportParameters f(p.pointCloud, false, false, nullptr);
             EXPECT_EQ(p.pointCloud.getPointSize(), 1);
         }},
        {"rcs/pointsize", 7,
         [](ImportParamsSet& p) {
             KvLmUIRcsImportParameters f(p.rcs, false, nullptr);
             EXPECT_EQ(p.rcs.getPointSize(), 3);
         }},
        {"ifc/maxpercircle", 70000,
         [](ImportParamsSet& p) {
             KvLmUIIfcImportParameters f(p.ifc, false, false, nullptr);
             EXPECT_EQ(p.ifc.getMaxPerCircle(), 65535);
         }},
        {"ifc/threadscount", 9,
         [](ImportParamsSet& p) {
             KvLmUIIfcImportParameters f(p.ifc, false, false, nullptr);
             pressOk(f);
             EXPECT_EQ(p.ifc.getThreadsCount(), 6);
             // Unlike the DWG thread count, the clamped IFC count is written back by OK: the
             // stored 9 becomes 6.
             EXPECT_EQ(stored(kRoot + "ifc/threadscount").toInt(), 6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ScopedSettingsDir dir;
        store(kRoot + c.key, c.value);
        ImportParamsSet params;
        c.check(params);
    }
}

TEST_F(ImportFormsTest, FacetTextsTheEditRefusesAreNotApplied) {
    // The first two texts are not numbers; the last two are, but the edit refuses them. A
    // validator limits only typing and not setText(), so the form has to check the text itself on
    // OK.
    for (const char* text : {"", "abc", "20", "0.001"}) {
        SCOPED_TRACE(text);
        ScopedSettingsDir dir;
        // The two stored numbers serve to find the right edits by their text below; they must not
        // equal a text shown by another edit of the same form.
        store(kRoot + "dwg/facetres", 2.5);
        store(kRoot + "prc/brepfacetres", 0.5);
        ImportParamsSet params;
        KvLmUIDwgImportParameters dwg(params.dwg, false, nullptr);
        KvLmUIPrcImportParameters prc(params.prc, false, nullptr);
        for (QLineEdit* e : dwg.findChildren<QLineEdit*>())
            if (e->text() == "2.5")
                e->setText(text);
        for (QLineEdit* e : prc.findChildren<QLineEdit*>())
            if (e->text() == "0.5")
                e->setText(text);
        pressOk(dwg);
        pressOk(prc);
        // A refused text leaves both the parameter object and the store at the old value; it is
        // neither clamped nor turned into 0.
        EXPECT_EQ(params.dwg.getFacetRes(), 2.5);
        EXPECT_EQ(stored(kRoot + "dwg/facetres").toDouble(), 2.5);
        EXPECT_EQ(params.prc.getBrepFacetRes(), 0.5);
        EXPECT_EQ(stored(kRoot + "prc/brepfacetres").toDouble(), 0.5);
    }
}

TEST_F(ImportFormsTest, PrcFacetResolutionSurvivesOkUnrounded) {
    // A value with more digits than an edit may show. OK on an untouched edit has to keep the
    // stored number and not take back a rounded text.
    store(kRoot + "prc/brepfacetres", 0.123456789);
    ImportParamsSet params;
    KvLmUIPrcImportParameters form(params.prc, false, nullptr);
    const StoreSnapshot before = storeSnapshot();
    pressOk(form);
    EXPECT_EQ(params.prc.getBrepFacetRes(), 0.123456789);
    // The whole store is compared, not just the prc group, so this OK may not write anything at
    // all.
    EXPECT_TRUE(changedKeys(before, storeSnapshot()).isEmpty());
}

TEST_F(ImportFormsTest, IfcThreadsAndFacetValuesAreKept) {
    store(kRoot + "ifc/deviation", 0.25);
    store(kRoot + "ifc/minpercircle", 12);
    ImportParamsSet params;
    KvLmUIIfcImportParameters form(params.ifc, false, false, nullptr);
    // isVisibleTo() tells whether the box would be visible if the form were shown, so the form
    // need not be opened.
    EXPECT_EQ(form.dontShowBox()->isVisibleTo(&form), false);
    // The facet page shows the stored values.
    QLineEdit* deviation = nullptr;
    QLineEdit* minimum = nullptr;
    // Both edits carry the same object name, so only their accessible names tell them apart.
    for (QLineEdit* e : form.findChildren<QLineEdit*>(QStringLiteral("IfcDeviationLineEdit"))) {
        if (e->accessibleName() == "Deviation:")
            deviation = e;
        if (e->accessibleName() == "Min per circle:")
            minimum = e;
    }
    ASSERT_TRUE(deviation && minimum);
    EXPECT_EQ(deviation->text(), QStringLiteral("0.25"));
    EXPECT_EQ(minimum->text(), QStringLiteral("12"));
    // The threads list: the item's number is the count, at once and after OK.
    QComboBox* threads = nullptr;
    for (QComboBox* c : form.findChildren<QComboBox*>())
        if (c->findText("5") >= 0)
            threads = c;
    ASSERT_NE(threads, nullptr);
    // setCurrentIndex() does not emit activated(), so the signal that the form acts on is sent as
    // well. The row at index 3 reads "5", and 5 is the count that must arrive, not the index.
    threads->setCurrentIndex(3);
    emit threads->activated(3);
    // The count reaches the parameter object at once, before OK, while the store gets it only with
    // OK.
    EXPECT_EQ(params.ifc.getThreadsCount(), 5);
    deviation->setText("0.75");
    minimum->setText("");
    pressOk(form);
    EXPECT_EQ(params.ifc.getDeviation(), 0.75);
    EXPECT_EQ(stored(kRoot + "ifc/deviation").toDouble(), 0.75);
    EXPECT_EQ(params.ifc.getMinPerCircle(), 12) << "an empty edit keeps the value";
    EXPECT_EQ(stored(kRoot + "ifc/minpercircle").toInt(), 12);
    EXPECT_EQ(stored(kRoot + "ifc/threadscount").toInt(), 5);
    EXPECT_FALSE(stored(kRoot + "ifc/dontshow").toBool());
}

TEST_F(ImportFormsTest, DwgBrepAsBrepKeepsTheTessellationChoice) {
    ImportParamsSet params;
    KvLmUIDwgImportParameters form(params.dwg, false, nullptr);
    QCheckBox* tess = checkBox(&form, "Use advanced tess");
    QCheckBox* brep = checkBox(&form, "Import Brep as Brep");
    // The order matters: the tessellation box must be on before the Brep box is, so that there is
    // a choice to remember.
    tess->setChecked(true);
    brep->setChecked(true);
    EXPECT_FALSE(tess->isChecked());
    EXPECT_FALSE(tess->isEnabled());
    pressOk(form);
    // The box now shows off, but the form stores the remembered choice: bit 5 stays set. Reading
    // the visible state here would lose the user's setting as soon as the Brep box is used.
    EXPECT_TRUE(params.dwg.getUseAdvancedTess());
    EXPECT_EQ((stored(kRoot + "dwg/flag").toUInt() >> 5) & 1u, 1u);
    brep->setChecked(false);
    // Unchecking the Brep box brings the remembered choice back, even after OK.
    EXPECT_TRUE(tess->isChecked());
}

TEST_F(ImportFormsTest, DwgCustomRectangleIsStoredWhenItDiffers) {
    ImportParamsSet params;
    KvLmDCRect view;
    view.m_max_x = 640;
    view.m_min_y = 480; // the height, as the main window sets it
    // Must come before the form is built, because with no rectangle in the store the custom size
    // starts from this one.
    params.dwg.setDCRect(view);
    KvLmUIDwgImportParameters form(params.dwg, false, nullptr);
    auto* custom = byText<QRadioButton>(&form, "Custom");
    ASSERT_NE(custom, nullptr);
    custom->setChecked(true);
    // The custom size is the stored one (none yet: the view's).
    QLineEdit* width = nullptr;
    for (QLineEdit* e : form.deviationGroup()->findChildren<QLineEdit*>())
        if (!width)
            width = e;
    width->setText("800");
    pressOk(form);
    EXPECT_EQ(params.dwg.getDCRect().m_max_x, 800);
    // Only the width was edited, so the height stays at the 480 of the view and the stored
    // rectangle is 0, 800, 480, 0.
    EXPECT_EQ(params.dwg.getDCRect().m_min_y, 480);
    EXPECT_EQ(params.dwg.getDCRect().m_max_y, 0);
    EXPECT_EQ(DcRect::fromVariant(stored(kRoot + "dwg/dcrect")), DcRect(0, 800, 480, 0));
    // Bit 8 (256) is the "Custom" choice. It is stored beside the rectangle, which by itself does
    // not say whether it is in use.
    EXPECT_EQ((stored(kRoot + "dwg/flag").toUInt() >> 8) & 1u, 1u);
}

TEST_F(ImportFormsTest, RcsSpatialTreeFollowsTheRcsBox) {
    ImportParamsSet params;
    store(kRoot + "upc/flag", 0);
    KvLmUIPointCloudImportParameters form(params.pointCloud, false, false, nullptr);
    QCheckBox* asRcs = checkBox(&form, "Import as RCS point cloud");
    QCheckBox* tree = checkBox(&form, "Use spatial tree for selection");
    // Checked first, while the box is still enabled; checking the RCS box then disables it but
    // does not clear its mark.
    tree->setChecked(true);
    asRcs->setChecked(true);
    EXPECT_FALSE(tree->isEnabled());
    pressOk(form);
    // 6 is bit 1 (2) for the RCS box plus bit 2 (4) for the spatial tree. The mark is stored
    // although its box is disabled, while the parameter object gets false, as the tree does not
    // apply to RCS clouds.
    EXPECT_EQ(stored(kRoot + "upc/flag").toUInt(), 6u);
    EXPECT_FALSE(params.pointCloud.getUseSpatialTreeForSelection());
    asRcs->setChecked(false);
    EXPECT_TRUE(tree->isEnabled());
}

TEST_F(ImportFormsTest, NwdAndNwfDiffer) {
    ImportParamsSet params;
    // 2 is bit 1, "Replace by Nwc".
    store(kRoot + "nw/flag", 2);
    // The path must be set before the form is built: its extension decides the title and which
    // rows are made.
    params.nw.setFilePath(u"/x/a.nwd");
    KvLmUINwImportParameters nwd(params.nw, false, nullptr);
    EXPECT_EQ(nwd.windowTitle(), QStringLiteral("Nwd import parameters"));
    EXPECT_EQ(checkBox(&nwd, "Replace by Nwc"), nullptr);
    EXPECT_TRUE(params.nw.getReplaceByNwc()) << "the bit reaches every NW file";
    EXPECT_EQ(byText<QLabel>(&nwd, "Advanced:"), nullptr);
    // Mixed case on purpose: the extension has to be recognised whatever its case.
    params.nw.setFilePath(u"/x/a.NwF");
    KvLmUINwImportParameters nwf(params.nw, false, nullptr);
    EXPECT_EQ(nwf.windowTitle(), QStringLiteral("Nwf import parameters"));
    EXPECT_NE(checkBox(&nwf, "Replace by Nwc"), nullptr);
    EXPECT_NE(byText<QLabel>(&nwf, "Advanced:"), nullptr);
    nwf.dontShowBox()->setChecked(true);
    pressOk(nwf);
    // NW keeps the don't-show mark twice, under a key of its own and as bit 5 (32) of the flag,
    // and both must be written.
    EXPECT_TRUE(stored(kRoot + "nw/dontshow").toBool());
    EXPECT_EQ((stored(kRoot + "nw/flag").toUInt() >> 5) & 1u, 1u);
}

TEST_F(ImportFormsTest, ColourChoiceGoesThroughThePrompts) {
    ImportParamsSet params;
    KvLmUIObjImportParameters form(params.obj, false, false, nullptr);
    // An invalid colour is what Qt's colour dialog returns when it is cancelled. The form must
    // keep its old colour and OK must not store one.
    m_prompts.colorAnswers = {QColor()};
    form.colourButton()->click();
    pressOk(form);
    EXPECT_FALSE(stored(kRoot + "obj/default_color").isValid()) << "a cancelled choice";
    m_prompts.colorAnswers = {QColor(1, 2, 3)};
    form.colourButton()->click();
    pressOk(form);
    // Red is in the lowest byte: 1 + (2 << 8) + (3 << 16) gives 0x030201, the reverse of the usual
    // web notation.
    EXPECT_EQ(params.obj.getDefaultColor(), 0x030201u);
    EXPECT_EQ(stored(kRoot + "obj/default_color").toULongLong(), 0x030201u);
    EXPECT_TRUE(stored(kRoot + "obj/flag").isValid()) << "the OBJ form rewrites its flag";
}

TEST_F(ImportFormsTest, ImportOptionsDialogHasEightWestTabs) {
    ImportParamsSet params;
    // 8 is the don't-show mark at bit 3 and 3 is the first two options, so the start value is 11.
    store(kRoot + "stl/flag", 8 | 3);
    store(QStringLiteral("settings/general/selectability/Stl"), QStringLiteral("Default"));
    KvLmUIImportOptionsDialog dialog(params, true, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import parameters"));
    EXPECT_EQ(dialog.tabs()->tabPosition(), QTabWidget::West);
    QStringList titles;
    for (int i = 0; i < dialog.tabs()->count(); ++i) {
        titles << dialog.tabs()->tabText(i);
        // Each tab page is itself an import form. Its own buttons are hidden, because the dialog
        // has one set of buttons for all tabs.
        auto* form = qobject_cast<KvLmUIImportParameters*>(dialog.tabs()->widget(i));
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->buttonBox()->isVisibleTo(form));
        // The IFC form hides its mark even here, while all the others show it.
        EXPECT_EQ(form->dontShowBox()->isVisibleTo(form), titles.last() != "IFC")
            << titles.last().toStdString();
    }
    // The tabs are in the same order as the groups in the next test; "DRW" is the tab of the "dwg"
    // group.
    EXPECT_EQ(titles, (QStringList{"RCS", "STL", "OBJ", "DRW", "DGN", "PRC", "BIM", "IFC"}));
    EXPECT_EQ(static_cast<KvLmUICustomTabBar*>(dialog.tabs()->tabBar())->tabSizeHint(0),
              QSize(50, 25));
    // Unticking the STL mark and OK clears its bit.
    auto* stl = qobject_cast<KvLmUIImportParameters*>(dialog.tabs()->widget(1));
    EXPECT_TRUE(stl->dontShowBox()->isChecked());
    stl->dontShowBox()->setChecked(false);
    dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    // 11 without bit 3 is 3: the two options beside the mark survive an OK that goes through the
    // dialog.
    EXPECT_EQ(stored(kRoot + "stl/flag").toUInt(), 3u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ImportFormsTest, ImportOptionsResetClearsAllEightGroups) {
    // The groups of the dialog's eight tabs. "nw" has no tab, so its flag, stored below, must
    // outlive the Reset.
    const char* groups[] = {"rcs", "stl", "obj", "dwg", "dgn", "prc", "bim", "ifc"};
    for (const char* g : groups)
        store(kRoot + g + "/flag", 4);
    store(kRoot + "nw/flag", 4);
    store(QStringLiteral("settings/general/flag_device/Dwg"), 1);
    ImportParamsSet params;
    KvLmUIImportOptionsDialog dialog(params, true, nullptr);
    // One press on the dialog's button resets every tab, and the store changes without an OK.
    dialog.buttons()->button(QDialogButtonBox::Reset)->click();
    const StoreSnapshot after = storeSnapshot();
    for (const char* g : groups)
        EXPECT_FALSE(after.contains(kRoot + g + "/flag")) << g;
    EXPECT_TRUE(after.contains(kRoot + "nw/flag"));
    EXPECT_TRUE(after.contains("settings/general/flag_device/Dwg"));
    // Cancel applies nothing.
    auto* stl = qobject_cast<KvLmUIImportParameters*>(dialog.tabs()->widget(1));
    stl->dontShowBox()->setChecked(true);
    // Taken after the box is ticked, so the comparison shows both that ticking is not carried over
    // by Cancel and that Cancel writes nothing of its own.
    const StoreSnapshot before = storeSnapshot();
    dialog.buttons()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(changedKeys(before, storeSnapshot()).isEmpty());
}

namespace {
// The stored options of a form as its description lists them, in the order the form loads
// them: the caption of the widget (or group), the bit of "flag" and the key of its own.
struct OptionsCase {
    const char* group;
    bool hub;
    std::vector<KvLmUIFormOption> options;
};

// The default key is empty, for options stored only in the flag. An option can have both: the NW
// don't-show mark has bit 5 and the key "dontshow".
KvLmUIFormOption bit(const char* caption, int b, const char* key = "") {
    return {QString::fromUtf8(caption), b, QString::fromLatin1(key)};
}
// Bit -1 means that the option has no place in the flag and is stored only under its key.
KvLmUIFormOption key(const char* caption, const char* k) {
    return {QString::fromUtf8(caption), -1, QString::fromLatin1(k)};
}

const char* const kDontShow = "Don't show this dialog again";
const char* const kMhb = "MHB: cache properties";
} // namespace

TEST_F(ImportFormsTest, EveryFormStoresTheOptionsItsDescriptionLists) {
    // The lists are in loading order and are compared by position, so an option moved in a form
    // must be moved here too. Some rows use the hub form and some do not, but a description names
    // the boxes of both halves.
    const OptionsCase cases[] = {
        {"stl",
         false,
         {bit("Fix normals", 0), bit("Unify duplicated vertices", 1),
          bit("Calculate normals at vertices", 2), bit(kDontShow, 3),
          key("Default color:", "default_color")}},
        {"obj",
         false,
         {key("Default color:", "default_color"), bit("Flip UV coordinate system", 1),
          bit("Import Brep As Brep", 2), bit("Calculate normals at vertices", 3),
          bit(kDontShow, 0)}},
        {"dwg",
         false,
         {bit("Object naming", 0), bit("Store source", 1), bit("Clear empty objects", 3),
          bit("Enable multithreading", 4), bit("Use advanced tess", 5),
          bit("Import Brep as Brep", 6), bit("Indexed to RGB", 7), bit(kMhb, 10), bit(kDontShow, 2),
          bit("Custom", 8), key("Max. Threads:", "threads"), key("Facet res:", "facetres"),
          key("Background color:", "bg_color"), key("Deviation", "dcrect")}},
        {"dwf",
         false,
         {bit("Object naming", 0), bit("Store source", 1), bit("Clear empty objects", 3),
          bit("Indexed to RGB", 5), bit(kDontShow, 2), bit("Custom", 6),
          key("Background color:", "bg_color"), key("Deviation", "dcrect")}},
        {"dgn",
         false,
         {bit("Object naming", 0), bit("Store source", 1), bit("Clear empty objects", 3),
          bit("Use isolines for 3D objects", 4), bit(kMhb, 5), bit(kDontShow, 2),
          key("DCRect", "dcrect")}},
        {"bim",
         true,
         {bit("Object naming", 0), bit("Store source", 1), bit("Use thin lines", 3),
          bit("Clear empty objects", 4), bit("Ignore edge's colors", 6), bit("Use silhouettes", 7),
          bit("Use MT for views import", -1, "usemtforviewsimport"), bit(kMhb, 5),
          bit(kDontShow, 2), key("Max. Threads:", "threads"), key("Background color:", "bg_color"),
          key("DCRect", "dcrect")}},
        {"nw",
         true,
         {bit(kMhb, 0), bit("Store source", 2), bit("Replace by Nwc", 1),
          bit("Import cutting planes", 3), bit(kDontShow, 5, "dontshow"), bit("Custom", 4),
          key("Background color:", "bg_color"), key("Default color:", "default_nw_color"),
          key("Deviation", "dcrect")}},
        {"prc",
         false,
         {bit("Object naming", 0), bit("Store source", 1), bit("Clear empty objects", 3),
          bit("Rearrange objects", 4), bit("Import Brep as Brep", 5), bit(kDontShow, 2),
          key("Facet res:", "brepfacetres"), key("DCRect", "dcrect")}},
        {"dtk",
         true,
         {bit("Import Brep as Brep", 5), bit(kMhb, 6), bit(kDontShow, 2),
          key("Facet res:", "brepfacetres"), key("DCRect", "dcrect")}},
        {"rcs",
         false,
         {key("Point size:", "pointsize"), bit("Import as RCS point cloud", 1),
          bit("Use spatial tree for selection", 2), bit(kDontShow, 0),
          key("Default color:", "default_color")}},
        {"ifc",
         true,
         {key("Default entity color", "default_color"), key("Choose Modeler", "modeler_type"),
          key("Deviation:", "deviation"), key("Min per circle:", "minpercircle"),
          key("Max per circle:", "maxpercircle"), key("Background color", "bgcolor"),
          key(kDontShow, "dontshow"), key("Use custom background color", "usecustombg"),
          key("Multi-threaded Loading", "usemultithreading"), key("Enable logging", "is_log_on"),
          key("Threads Number:", "threadscount"), key(kMhb, "need_collect_mhb_prop")}},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.group);
        ImportParamsSet params;
        // Only an NWF file gives the NW form its "Replace by Nwc" box. The path is set for every
        // round because it does not matter to the other forms.
        params.nw.setFilePath(u"/m/a.nwf");
        std::unique_ptr<KvLmUIImportParameters> form;
        for (const FormCase& f : kFormCases)
            if (QString::fromLatin1(f.group) == QLatin1String(c.group))
                form = f.make(params, c.hub);
        ASSERT_TRUE(form);
        const QVector<KvLmUIFormOption> got = form->options();
        // Fatal, so that the loop never indexes past the end of a list that is too short.
        ASSERT_EQ(size_t(got.size()), c.options.size());
        for (size_t i = 0; i < c.options.size(); ++i) {
            SCOPED_TRACE(c.options[i].caption.toStdString());
            EXPECT_EQ(got[int(i)].caption, c.options[i].caption);
            EXPECT_EQ(got[int(i)].bit, c.options[i].bit);
            EXPECT_EQ(got[int(i)].key, c.options[i].key);
        }
        // Every caption stands on the form (a box, label, group or choice), but the box of the
        // model hub's other half.
        for (const KvLmUIFormOption& o : got) {
            // An option may be listed without a box: "Store source" has none on a hub form and the
            // MHB cache has none on a plain one. Both are still described because their stored
            // bits keep their places.
            const bool otherHalf = (o.caption == "Store source" && c.hub) ||
                                   (o.caption == QLatin1String(kMhb) && !c.hub);
            if (otherHalf)
                continue;
            bool shown = false;
            for (QObject* w : form->findChildren<QObject*>()) {
                // Boxes and labels have a "text" property, while groups have none and are read
                // through "title". An object with neither gives an empty string, which matches no
                // caption.
                const QString text = w->property("text").isValid()
                                         ? w->property("text").toString()
                                         : w->property("title").toString();
                // Edits and lists show a value rather than their caption, so their accessible name
                // is compared as well. One match among all the children is enough.
                shown = shown || text == o.caption || w->property("accessibleName") == o.caption;
            }
            EXPECT_TRUE(shown) << o.caption.toStdString();
        }
    }
}
