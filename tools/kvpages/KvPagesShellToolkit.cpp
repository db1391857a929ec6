// kvpages' kind "shelltoolkit".
#include "KvPagesShellToolkit.h"

#include <ViewerProperties/BrowserItemType.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPageText.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <set>

namespace KvPagesShellToolkit {

bool isKind(const std::string& kind) {
    return kind == "shelltoolkit";
}

int takeOption(const std::vector<std::string>& args, size_t i, Options& options, std::FILE* err) {
    const std::string& a = args[i];
    if (a == "--repair")
        options.repair = true;
    else if (a == "--triangulate")
        options.triangulate = true;
    else if (a == "--dump")
        options.dump = true;
    else if (a == "--bad-only")
        options.badOnly = true;
    else if (a == "--accept")
        options.accept = true;
    else if (a != "--crease" && a != "--save")
        return 0;
    else if (i + 1 >= args.size()) {
        std::fprintf(err, "kvpages: %s needs a value\n", a.c_str());
        return -1;
    } else if (a == "--crease") {
        options.crease = true;
        options.creaseText = args[i + 1];
        return 2;
    } else {
        options.save = args[i + 1];
        return 2;
    }
    return 1;
}

namespace {

using Panel = KvLmUIOrreryObjectProperties;

std::string utf8Text(const QString& s) {
    return s.toUtf8().toStdString();
}

QTreeWidgetItem* rowOf(QTreeWidget& tree, const char* caption) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == QLatin1String(caption))
            return tree.topLevelItem(i);
    return nullptr;
}

template <class W>
W* widgetOf(QTreeWidget& tree, const char* caption) {
    QTreeWidgetItem* item = rowOf(tree, caption);
    return item ? qobject_cast<W*>(KvLmUIPropertyRows::rowWidget(&tree, item)) : nullptr;
}

void printRows(const Panel& panel, QTreeWidget& tree, std::FILE* out) {
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        QString line =
            QString(depth * 2, QLatin1Char(' ')) + KvLmUIPageText::rowText(&panel, &tree, item);
        if (const QWidget* w = KvLmUIPropertyRows::rowWidget(&tree, item); w && !w->isEnabled())
            line += QStringLiteral("\tdisabled");
        std::fprintf(out, "%s\n", utf8Text(line).c_str());
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
}

// The serials of the "ShellToolkitDump" entities of every model.
std::vector<uint64_t> dumpEntities(const KvLmDatabaseId& dbId) {
    std::vector<uint64_t> out;
    KvLmDatabasePtr db = dbId.openObject(0);
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        KvLmModelPtr model = m.current().openObject(0);
        if (!model)
            continue;
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step())
            if (KvLmEntityPtr e = it.current().openObject(0);
                e && toQString(e->getName()) == QLatin1String("ShellToolkitDump"))
                out.push_back(it.current().serial());
    }
    return out;
}

void printDump(const KvLmDatabaseId& dbId, const std::vector<uint64_t>& before, std::FILE* out) {
    const std::set<uint64_t> old(before.begin(), before.end());
    KvLmDatabasePtr db = dbId.openObject(0);
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        KvLmModelPtr model = m.current().openObject(0);
        if (!model)
            continue;
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
            KvLmEntityPtr e = it.current().openObject(0);
            if (!e || old.count(it.current().serial()) ||
                toQString(e->getName()) != QLatin1String("ShellToolkitDump"))
                continue;
            for (KvLmGeometryIterator g = e->getGeometriesIterator(); !g.done(); g.step()) {
                KvLmEntityPtr part = g.current().openAsSubEntity(0);
                if (!part)
                    continue;
                long long lines = 0, faces = 0;
                for (KvLmGeometryIterator p = part->getGeometriesIterator(); !p.done(); p.step())
                    if (p.current().getType() == KvLmGeometryType::kPolyline)
                        lines += std::max(p.current().openAsPolyline()->numPoints() - 1, 0);
                    else if (p.current().getType() == KvLmGeometryType::kShell)
                        faces += p.current().openAsShell()->numFaces();
                std::fprintf(out, "dump\t%s\t%lld\t%lld\n",
                             utf8Text(toQString(part->getName())).c_str(), lines, faces);
            }
        }
    }
}

// Answers the dialog as the options say and prints what it shows; messages are printed.
class ScriptPrompts : public KvLmUIPrompts {
public:
    ScriptPrompts(Panel& panel, const KvLmDatabaseId& db, const Options& options, QString name,
                  std::FILE* out)
        : m_panel(panel)
        , m_db(db)
        , m_options(options)
        , m_name(std::move(name))
        , m_out(out) {}

    QMessageBox::StandardButton showMessage(const Message& message) override {
        QString text = message.text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(m_out, "message\t%s\n", utf8Text(text).c_str());
        return QMessageBox::Ok;
    }

    int execDialog(QDialog& dialog) override {
        QTreeWidget* tree = dialog.findChild<QTreeWidget*>();
        if (!tree || dialog.windowTitle() != QLatin1String("ShellToolkit"))
            return QDialog::Rejected;
        if (auto* box = widgetOf<QCheckBox>(*tree, "Bad only"); box && m_options.badOnly)
            box->setChecked(true);
        if (m_options.crease) {
            if (auto* box = widgetOf<QCheckBox>(*tree, "Crease angle"))
                box->setChecked(true);
            if (auto* edit = widgetOf<QLineEdit>(*tree, "Crease angle:"))
                edit->setText(QString::fromStdString(m_options.creaseText));
        }
        std::fprintf(m_out, "page\tshelltoolkit\t%s\n", utf8Text(m_name).c_str());
        printRows(m_panel, *tree, m_out);
        auto press = [&](const char* caption) {
            std::fprintf(m_out, "press\t%s\n", caption);
            if (auto* b = widgetOf<QPushButton>(*tree, caption))
                b->click(); // a disabled button does nothing
            printRows(m_panel, *tree, m_out);
        };
        if (m_options.repair)
            press("Fix faces orientation:");
        if (m_options.triangulate)
            press("Triangulate faces:");
        if (m_options.dump) {
            const std::vector<uint64_t> before = dumpEntities(m_db);
            std::fprintf(m_out, "press\tDump\n");
            if (auto* b = widgetOf<QPushButton>(*tree, "Dump"))
                b->click();
            printDump(m_db, before, m_out);
        }
        return m_options.accept ? QDialog::Accepted : QDialog::Rejected;
    }

private:
    Panel& m_panel;
    KvLmDatabaseId m_db;
    const Options& m_options;
    QString m_name;
    std::FILE* m_out;
};

} // namespace

int run(Panel& panel, const KvLmDatabaseId& db, const KvPagesEntity::Options& selection,
        const Options& options, std::FILE* out, std::FILE* err) {
    using namespace KvBrowserItem;
    QString name;
    const KvLmEntityId entity = KvPagesEntity::selectedEntity(db, selection.entity, name, err);
    if (entity.isNull())
        return 1;
    const char* slot = "showShellToolkitEntity";
    if (selection.geometry > 0) {
        const KvLmGeometryDataId geometry = KvPagesEntity::nthGeometry(entity, selection.geometry);
        if (geometry.getType() != KvLmGeometryType::kShell) {
            std::fprintf(err, "kvpages: entity %s has no shell as geometry item %d\n",
                         utf8Text(name).c_str(), selection.geometry);
            return 1;
        }
        name += QStringLiteral(":%1").arg(selection.geometry);
        panel.setKvLmObject(geometry, kGeometry);
        slot = "showShellToolkit";
    } else {
        panel.setKvLmObject(entity, kEntity);
    }
    ScriptPrompts prompts(panel, db, options, name, out);
    KvLmUIPrompts* previous = KvLmUIPrompts::install(&prompts);
    QMetaObject::invokeMethod(&panel, slot);
    KvLmUIPrompts::install(previous);
    if (options.save.empty())
        return 0;
    const int32_t written = db.openObject()->writeFile(KvString::fromUtf8(options.save));
    if (written != 0) {
        std::fprintf(err, "kvpages: %s: %s (result %d)\n", options.save.c_str(),
                     kvLmGetResultCodeDescription(written).toUtf8().c_str(), written);
        return 1;
    }
    std::fprintf(out, "saved\t%s\n", options.save.c_str());
    return 0;
}

} // namespace KvPagesShellToolkit
