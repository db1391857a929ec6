// kvpages FILE collide: the collision panel's own runs on a loaded file, offscreen, with the
// results title and table printed as text (or, with --show, the panel beside a view).
#include "KvPages.h"

#include "LmToolCommands.h"

#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>
#include <ViewerCollisionPanel/KvLmUISelectionTree.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>
#include <memory>

namespace KvPages {

namespace {

void collideUsage(std::FILE* err) {
    std::fprintf(err, "usage: kvpages FILE collide [--model N] [--level 0|1] [--type 0|1]\n"
                      "         [--tolerance T] [--distance] [--side-a ITEMS --side-b ITEMS]"
                      " [--show]\n"
                      "  ITEMS: entity names separated by ','\n");
}

struct CollideArgs {
    std::string file;
    int model = 0;
    int level = 0;
    int type = 0;
    QString tolerance = QStringLiteral("0");
    bool distance = false;
    bool show = false;
    QStringList sideA, sideB;
    bool sides = false;
};

bool parseInt(const std::string& text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high)
        return false;
    out = int(v);
    return true;
}

bool parse(const std::vector<std::string>& args, CollideArgs& a) {
    if (args.size() < 2 || args[1] != "collide" || args[0].empty() || args[0][0] == '-')
        return false;
    a.file = args[0];
    bool hasA = false, hasB = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& o = args[i];
        const bool hasValue = i + 1 < args.size();
        if (o == "--distance") {
            a.distance = true;
        } else if (o == "--show") {
            a.show = true;
        } else if (o == "--model" && hasValue) {
            if (!parseInt(args[++i], 0, 1 << 20, a.model))
                return false;
        } else if (o == "--level" && hasValue) {
            if (!parseInt(args[++i], 0, 1, a.level))
                return false;
        } else if (o == "--type" && hasValue) {
            if (!parseInt(args[++i], 0, 1, a.type))
                return false;
        } else if (o == "--tolerance" && hasValue) {
            a.tolerance = QString::fromStdString(args[++i]);
        } else if (o == "--side-a" && hasValue) {
            a.sideA = QString::fromStdString(args[++i]).split(QLatin1Char(','));
            hasA = true;
        } else if (o == "--side-b" && hasValue) {
            a.sideB = QString::fromStdString(args[++i]).split(QLatin1Char(','));
            hasB = true;
        } else {
            return false;
        }
    }
    if (hasA != hasB)
        return false;
    a.sides = hasA;
    return !a.file.empty();
}

std::string cellText(const QTableWidgetItem* item) {
    QString text = item ? item->text() : QString();
    text.replace(QStringLiteral("\nwith\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.toUtf8().toStdString();
}

// Marks in a side tree every entity row named in the list ("Entity<NAME>" or "Insert<NAME>"),
// anywhere under the models; returns the names that matched nothing.
QStringList markNamed(KvLmUISelectionTree* tree, const QStringList& names) {
    QStringList missing = names;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        const QString text = item->text(0);
        for (const QString& name : names)
            if (text == QStringLiteral("Entity<%1>").arg(name) ||
                text == QStringLiteral("Insert<%1>").arg(name)) {
                tree->markItem(item);
                missing.removeAll(name);
            }
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        tree->topLevelItem(i)->setExpanded(true); // the entity rows are made on expanding
        walk(tree->topLevelItem(i));
    }
    return missing;
}

} // namespace

int runCollide(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (args.size() == 3 && (args[2] == "--help" || args[2] == "-h")) {
        collideUsage(out);
        return 0;
    }
    CollideArgs a;
    if (!parse(args, a)) {
        collideUsage(err);
        return 2;
    }
    kvLmInitialize();
    int rc = 0;
    {
        const KvLmDatabaseId db = LmTool::openScene(a.file, err);
        if (db.isNull()) {
            kvLmUninitialize();
            return 1;
        }
        KvLmUIDatabaseInfo info;
        info.setSourceKind(
            QString::fromStdString(a.file).endsWith(QLatin1String(".lsf"), Qt::CaseInsensitive)
                ? KvViewerLoadKind::kStream
                : KvViewerLoadKind::kImport);
        info.setFileName(KvString::fromUtf8(a.file));
        std::unique_ptr<KvLmUIBaseView> view = openView(db, info, 640, 480);
        if (view) {
            view->setPaintBlocked(false);
            view->repaintNow();
        }
        // Every model of the file is in the view, as the panel's runs expect.
        if (view && !view->activeViewId().isNull()) {
            KvLmGsViewPtr active = view->openActiveView();
            KvLmDatabasePtr d = db.openObject(0);
            for (KvLmModelIterator it = d->getModelsIterator(); !it.done(); it.step()) {
                bool shown = false;
                for (int32_t i = 0; i < active->numModels() && !shown; ++i)
                    shown = active->modelAt(i) == it.current();
                if (!shown)
                    active->addModel(it.current());
            }
        }
        if (!view || view->activeViewId().isNull()) {
            std::fprintf(err, "kvpages: %s has no view to collide in\n", a.file.c_str());
            rc = 1;
        } else {
            auto panel = std::make_unique<KvLmUICollisionDetectionResults>(view.get(), nullptr);
            panel->buildUi();
            const CollisionOptionControls& o = panel->options();
            o.type->setCurrentIndex(a.type);
            // The level combo is disabled for the user (the stored level decides); the tool sets
            // it, but for files with model-tree storages, which stay at entity level.
            bool storages = false;
            if (KvLmDatabasePtr d = db.openObject(0))
                storages = !d->getMHBTreeStoragesIterator().done();
            if (!storages)
                o.level->setCurrentIndex(a.level);
            else if (a.level != 0)
                std::fprintf(err, "kvpages: the file has model-tree storages: entity level only\n");
            o.tolerance->setText(a.tolerance);
            o.distance->setChecked(a.distance);
            if (a.show) {
                QWidget window;
                window.setWindowTitle(
                    QStringLiteral("kvpages collide: %1").arg(QString::fromStdString(a.file)));
                auto* layout = new QHBoxLayout(&window);
                // The panel first: children go in that order, and the panel still needs the view.
                panel->setParent(&window);
                view->setParent(&window);
                layout->addWidget(view.get(), 1);
                layout->addWidget(panel.get());
                window.resize(1200, 800);
                window.show();
                rc = QApplication::exec();
                panel.release();
                view.release(); // owned by the window from here
            } else {
                bool ran = true;
                if (a.sides) {
                    const QStringList missingA = markNamed(panel->treeA(), a.sideA);
                    const QStringList missingB = markNamed(panel->treeB(), a.sideB);
                    for (const QString& name : missingA + missingB)
                        std::fprintf(err, "kvpages: no entity named %s\n",
                                     name.toUtf8().constData());
                    if (!panel->collideSelectionButton()->isEnabled()) {
                        std::fprintf(err, "kvpages: a side marks nothing\n");
                        ran = false;
                        rc = 1;
                    } else {
                        panel->collideSelectionButton()->click();
                    }
                } else if (!panel->collideModel(a.model, o.level->currentIndex())) {
                    std::fprintf(err, "kvpages: no model at position %d\n", a.model);
                    ran = false;
                    rc = 1;
                }
                if (ran) {
                    std::fprintf(out, "title\t%s\n",
                                 panel->resultsGroup()->title().toUtf8().constData());
                    QTableWidget* t = panel->resultsTable();
                    for (int r = 0; r < t->rowCount(); ++r)
                        std::fprintf(out, "row\t%s\t%s\t%s\t%s\n", cellText(t->item(r, 0)).c_str(),
                                     cellText(t->item(r, 1)).c_str(),
                                     cellText(t->item(r, 2)).c_str(),
                                     cellText(t->item(r, 3)).c_str());
                }
            }
        }
        view.reset();
        kvLmGetFactory().removeDatabase(db);
    }
    kvLmUninitialize();
    return rc;
}

} // namespace KvPages
