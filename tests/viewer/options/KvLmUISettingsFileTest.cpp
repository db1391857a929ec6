// What the import forms and the Options pages leave in the settings file and in the parameter
// objects after a fixed script of user actions: every check box clicked, every spin box, slider,
// list and edit given a value, every colour button answered, then OK; a second form or page
// built from that store goes through the script again. The expected texts are the files the
// viewer wrote before its forms and records were driven by tables, kept in
// tests/data/viewer/pass-settings-file-script.txt.
#include "ImportFormsFixture.h"

#include <ViewerOptions/ImportParamsSet.h>
#include <ViewerOptions/KvLmUIAppearanceParamsPage.h>
#include <ViewerOptions/KvLmUIGeneralParamsPage.h>
#include <ViewerOptions/KvLmUIGridParamsPage.h>
#include <ViewerOptions/KvLmUIPerformanceParamsPage.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFile>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// The expected text of each case of the script's record: "=== case" opens a case.
const std::map<QString, QString>& expectedTexts() {
    static const std::map<QString, QString> texts = [] {
        std::map<QString, QString> out;
        QFile file(viewerTestData(QStringLiteral("pass-settings-file-script.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        QString name;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("=== ")))
                name = line.mid(4);
            else if (!name.isEmpty())
                out[name] += line + QLatin1Char('\n');
        // The record ends each case with one line end.
        for (auto& [case_, text] : out)
            while (text.endsWith(QLatin1String("\n\n")))
                text.chop(1);
        return out;
    }();
    return texts;
}

std::string expectedText(const char* name) {
    const auto it = expectedTexts().find(QString::fromLatin1(name));
    return it == expectedTexts().end() ? std::string("<no record>") : it->second.toStdString();
}

QString storeFileText(const ScopedSettingsDir& dir) {
    QFile file(dir.path() + QStringLiteral("/Kestrel Group/Kestrel Viewer.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString kvQText(const KvString& s) {
    return QString::fromStdU16String(std::u16string(s.c_str()));
}

// The options a parameter object holds, in the order they were first set: name, value and how
// often it was set.
QString optionsText(const KvLmBaseImportParams& p) {
    QStringList out;
    for (const KvString& name : p.optionNames()) {
        const std::u16string n(name.c_str());
        QString value;
        switch (p.optionKind(name)) {
        case KvLmBaseImportParams::kBool:
            value = p.paramBool(n.c_str(), false) ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case KvLmBaseImportParams::kInt:
            value = QString::number(p.paramInt(n.c_str(), 0));
            break;
        case KvLmBaseImportParams::kDouble:
            value = QString::number(p.paramDouble(n.c_str(), 0), 'g', 17);
            break;
        case KvLmBaseImportParams::kString:
            value =
                QLatin1Char('"') + kvQText(p.paramString(n.c_str(), KvString())) + QLatin1Char('"');
            break;
        case KvLmBaseImportParams::kInts: {
            QStringList ints;
            for (int32_t v : p.paramInts(n.c_str()))
                ints << QString::number(v);
            value = QLatin1Char('[') + ints.join(QLatin1Char(',')) + QLatin1Char(']');
            break;
        }
        case KvLmBaseImportParams::kMatrix: {
            const KvGeMatrix3d m = p.paramMatrix(n.c_str());
            QStringList cells;
            for (unsigned r = 0; r < 4; ++r)
                for (unsigned c = 0; c < 4; ++c)
                    cells << QString::number(m(r, c), 'g', 17);
            value = QLatin1Char('(') + cells.join(QLatin1Char(',')) + QLatin1Char(')');
            break;
        }
        default:
            value = QStringLiteral("?");
        }
        out << QString::fromStdU16String(n) + QLatin1Char('=') + value + QStringLiteral(" x") +
                   QString::number(p.setCount(n.c_str()));
    }
    return out.join(QLatin1Char(' '));
}

// One round of the script over every control below `root`, in the order the controls were
// made; controls that are disabled at their turn are passed over.
void runUserScript(QWidget* root, RecordingPrompts& prompts, int round) {
    const bool first = round == 1;
    for (QCheckBox* b : root->findChildren<QCheckBox*>())
        if (b->isEnabled())
            b->click();
    for (QRadioButton* b : root->findChildren<QRadioButton*>())
        if (b->isEnabled() && !b->isChecked())
            b->click();
    for (QSpinBox* s : root->findChildren<QSpinBox*>())
        if (s->isEnabled()) {
            s->setValue(first ? s->maximum() - 1 : s->minimum() + 1);
            emit s->editingFinished();
        }
    for (QDoubleSpinBox* s : root->findChildren<QDoubleSpinBox*>())
        if (s->isEnabled()) {
            s->setValue(s->minimum() + (s->maximum() - s->minimum()) / (first ? 4 : 2));
            emit s->editingFinished();
        }
    for (QSlider* s : root->findChildren<QSlider*>())
        if (s->isEnabled())
            s->setValue(first ? s->maximum() : s->minimum());
    for (QComboBox* c : root->findChildren<QComboBox*>())
        if (c->isEnabled())
            QTest::keyClick(c, first ? Qt::Key_End : Qt::Key_Home);
    int n = 0;
    for (QLineEdit* e : root->findChildren<QLineEdit*>()) {
        if (!e->isEnabled() || e->isReadOnly() || qobject_cast<QSpinBox*>(e->parentWidget()) ||
            qobject_cast<QDoubleSpinBox*>(e->parentWidget()) ||
            qobject_cast<QComboBox*>(e->parentWidget()))
            continue;
        ++n;
        QString text;
        if (qobject_cast<const QDoubleValidator*>(e->validator()))
            text = first ? QStringLiteral("0.75") : QStringLiteral("2.5");
        else if (qobject_cast<const QIntValidator*>(e->validator()))
            text = QString::number(first ? 10 + n : 40 + n);
        else
            text = QString::number(first ? 100 * n : 100 * n + 7);
        e->setText(text);
        emit e->editingFinished();
    }
    n = 0;
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        const QString t = b->text();
        if (!b->isEnabled() ||
            !(t.isEmpty() || t == QLatin1String("Background color") || t == QLatin1String("Color")))
            continue;
        ++n;
        prompts.colorAnswers.push_back(first ? QColor(16 * n, 32, 48) : QColor(5, 7 * n, 9));
        b->click();
    }
}

QString titled(const char* title, const QString& text) {
    return QStringLiteral("[[") + QLatin1String(title) + QStringLiteral("]]\n") + text +
           (text.endsWith(QLatin1Char('\n')) || text.isEmpty() ? QString() : QStringLiteral("\n"));
}

struct ScriptedForm {
    const char* name;
    std::function<std::unique_ptr<KvLmUIImportParameters>(ImportParamsSet&)> make;
    std::function<const KvLmBaseImportParams&(ImportParamsSet&)> object;
};

#define FORM(name, Form, member, args)                                                             \
    ScriptedForm {                                                                                 \
        name,                                                                                      \
            [](ImportParamsSet& p) -> std::unique_ptr<KvLmUIImportParameters> {                    \
                return std::make_unique<Form> args;                                                \
            },                                                                                     \
            [](ImportParamsSet& p) -> const KvLmBaseImportParams& { return p.member; }             \
    }

// The NW form reads its mode from the object's file path.
template <bool Nwf>
std::unique_ptr<KvLmUIImportParameters> scriptedNwForm(ImportParamsSet& p, bool hub) {
    p.nw.setFilePath(Nwf ? u"/m/a.nwf" : u"/m/a.nwd");
    return std::make_unique<KvLmUINwImportParameters>(p.nw, hub, nullptr);
}

const ScriptedForm kScriptedForms[] = {
    FORM("STL", KvLmUIStlImportParameters, stl, (p.stl, false, false, nullptr)),
    FORM("OBJ", KvLmUIObjImportParameters, obj, (p.obj, false, false, nullptr)),
    FORM("DWG", KvLmUIDwgImportParameters, dwg, (p.dwg, false, nullptr)),
    FORM("DWG hub", KvLmUIDwgImportParameters, dwg, (p.dwg, true, nullptr)),
    FORM("DWF", KvLmUIDwfImportParameters, dwf, (p.dwf, false, nullptr)),
    FORM("DGN", KvLmUIDgnImportParameters, dgn, (p.dgn, false, nullptr)),
    FORM("DGN hub", KvLmUIDgnImportParameters, dgn, (p.dgn, true, nullptr)),
    FORM("BIM", KvLmUIBimImportParameters, bim, (p.bim, false, nullptr)),
    FORM("BIM hub", KvLmUIBimImportParameters, bim, (p.bim, true, nullptr)),
    {"NWD", [](ImportParamsSet& p) { return scriptedNwForm<false>(p, false); },
     [](ImportParamsSet& p) -> const KvLmBaseImportParams& { return p.nw; }},
    {"NWD hub", [](ImportParamsSet& p) { return scriptedNwForm<false>(p, true); },
     [](ImportParamsSet& p) -> const KvLmBaseImportParams& { return p.nw; }},
    {"NWF", [](ImportParamsSet& p) { return scriptedNwForm<true>(p, false); },
     [](ImportParamsSet& p) -> const KvLmBaseImportParams& { return p.nw; }},
    FORM("IFC", KvLmUIIfcImportParameters, ifc, (p.ifc, false, false, nullptr)),
    FORM("IFC hub", KvLmUIIfcImportParameters, ifc, (p.ifc, true, false, nullptr)),
    FORM("PRC", KvLmUIPrcImportParameters, prc, (p.prc, false, nullptr)),
    FORM("DTK", KvLmUIDatakitImportParameters, datakit, (p.datakit, false, false, nullptr)),
    FORM("DTK hub", KvLmUIDatakitImportParameters, datakit, (p.datakit, true, false, nullptr)),
    FORM("RCS", KvLmUIRcsImportParameters, rcs, (p.rcs, false, nullptr)),
    FORM("PTS", KvLmUIPointCloudImportParameters, pointCloud,
         (p.pointCloud, false, false, nullptr)),
};

class SettingsFileTest : public ::testing::Test {};

TEST_F(SettingsFileTest, FormsWriteWhatTheyAlwaysWrote) {
    for (const ScriptedForm& c : kScriptedForms) {
        SCOPED_TRACE(c.name);
        ScopedSettingsDir dir;
        RecordingPrompts prompts;
        QString out;
        // A form built, run through the user's script of pass `pass` and confirmed.
        const auto scriptedForm = [&](ImportParamsSet& params, const char* built, int pass,
                                      const char* confirmed) {
            auto form = c.make(params);
            out += titled(built, optionsText(c.object(params)));
            runUserScript(form.get(), prompts, pass);
            pressOk(*form);
            out += titled(confirmed, optionsText(c.object(params)));
            return form;
        };
        {
            ImportParamsSet params;
            scriptedForm(params, "built on an empty store", 1, "after the first OK");
        }
        out += titled("settings file", storeFileText(dir));
        {
            ImportParamsSet params;
            auto form = scriptedForm(params, "a second form built", 2, "after its OK");
            out += titled("settings file", storeFileText(dir));
            pressReset(*form);
            out += titled("after Reset", optionsText(c.object(params)));
        }
        QStringList warnings;
        for (const auto& m : prompts.messages)
            warnings << m.title;
        out += titled("warnings", warnings.join(QLatin1Char('\n')));
        EXPECT_EQ(out.toStdString(), expectedText(c.name));
    }
}

struct ScriptedPage {
    const char* name;
    std::function<QString(ScopedSettingsDir&, RecordingPrompts&)> run;
};

// Builds a page from the stored record, drives it, presses OK and stores its record, twice.
template <class Record, class Page>
QString scriptPage(ScopedSettingsDir& dir, RecordingPrompts& prompts,
                   const std::function<void(Record&)>& read,
                   const std::function<void(const Record&)>& write,
                   const std::function<std::unique_ptr<Page>(const Record&)>& make) {
    QString out;
    for (int round = 1; round <= 2; ++round) {
        Record record;
        read(record);
        auto page = make(record);
        runUserScript(page.get(), prompts, round);
        page->okSl();
        write(page->committed());
        out += titled(round == 1 ? "settings file after the first OK"
                                 : "settings file after the second OK",
                      storeFileText(dir));
        page->resetSl();
        page->okSl();
        write(page->committed());
        out += titled("after Reset and OK", storeFileText(dir));
    }
    return out;
}

QString scriptGeneral(ScopedSettingsDir& dir, RecordingPrompts& prompts, bool perFormat) {
    return scriptPage<GeneralParams, KvLmUIGeneralParamsPage>(
        dir, prompts,
        [perFormat](GeneralParams& r) {
            initGeneralParams(r);
            readGeneralSettings(r, QString(), false);
            r.perFormatVectorization = perFormat;
        },
        [](const GeneralParams& r) { writeGeneralSettings(r, QString()); },
        [](const GeneralParams& r) {
            return std::make_unique<KvLmUIGeneralParamsPage>(r, nullptr, nullptr);
        });
}

QString scriptPerformance(ScopedSettingsDir& dir, RecordingPrompts& prompts, bool perFormat) {
    return scriptPage<PerformanceParams, KvLmUIPerformanceParamsPage>(
        dir, prompts,
        [perFormat](PerformanceParams& r) {
            initPerformanceParams(r);
            readPerformanceSettings(r, QString());
            r.perFormatVectorization = perFormat;
        },
        [](const PerformanceParams& r) { writePerformanceSettings(r, QString()); },
        [](const PerformanceParams& r) {
            return std::make_unique<KvLmUIPerformanceParamsPage>(r, nullptr);
        });
}

QString scriptAppearance(ScopedSettingsDir& dir, RecordingPrompts& prompts) {
    return scriptPage<AppearanceParams, KvLmUIAppearanceParamsPage>(
        dir, prompts,
        [](AppearanceParams& r) {
            initAppearanceParams(r);
            readAppearanceSettings(r);
        },
        [](const AppearanceParams& r) { writeAppearanceSettings(r); },
        [](const AppearanceParams& r) {
            return std::make_unique<KvLmUIAppearanceParamsPage>(r, nullptr, nullptr);
        });
}

QString scriptGrid(ScopedSettingsDir& dir, RecordingPrompts& prompts) {
    return scriptPage<GridParams, KvLmUIGridParamsPage>(
        dir, prompts,
        [](GridParams& r) {
            initGridParams(r);
            readGridSettings(r);
        },
        [](const GridParams& r) { writeGridSettings(r); },
        [](const GridParams& r) { return std::make_unique<KvLmUIGridParamsPage>(r, nullptr); });
}

// The per-format copies the Vectorization rows keep.
QString scriptFormatRecords(ScopedSettingsDir& dir, RecordingPrompts&) {
    GeneralParams g;
    initGeneralParams(g);
    g.selectability = QStringLiteral("Faces");
    g.useSceneGraph = true;
    g.enableSoftwareHLR = false;
    g.device = 2;
    writeGeneralSettings(g, QStringLiteral("Dwg"));
    PerformanceParams p;
    initPerformanceParams(p);
    p.maxRegenThreads = -3;
    p.useTTFCache = true;
    writePerformanceSettings(p, QStringLiteral("Dwg"));
    return titled("settings file", storeFileText(dir));
}

TEST_F(SettingsFileTest, OptionsPagesAndRecordsWriteWhatTheyAlwaysWrote) {
    const ScriptedPage cases[] = {
        {"General",
         [](ScopedSettingsDir& d, RecordingPrompts& p) { return scriptGeneral(d, p, false); }},
        {"General per format",
         [](ScopedSettingsDir& d, RecordingPrompts& p) { return scriptGeneral(d, p, true); }},
        {"Performance",
         [](ScopedSettingsDir& d, RecordingPrompts& p) { return scriptPerformance(d, p, false); }},
        {"Performance per format",
         [](ScopedSettingsDir& d, RecordingPrompts& p) { return scriptPerformance(d, p, true); }},
        {"Appearance", scriptAppearance},
        {"Grid", scriptGrid},
        {"per-format records", scriptFormatRecords},
    };
    for (const ScriptedPage& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedSettingsDir dir;
        RecordingPrompts prompts;
        QString out = c.run(dir, prompts);
        QStringList messages;
        for (const auto& m : prompts.messages)
            messages << m.title + QStringLiteral(": ") + m.text;
        out += titled("messages", messages.join(QLatin1Char('\n')));
        EXPECT_EQ(out.toStdString(), expectedText(c.name));
    }
}

} // namespace
