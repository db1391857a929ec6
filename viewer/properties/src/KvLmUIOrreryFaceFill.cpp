// The face fill rows of the shell page: the per-face fill origins and directions, edited in the
// point array dialog and written as a whole when the dialog is accepted, and the fill pattern,
// edited in the panel's copy through the "Face Fill Pattern" dialog and its line dialog and
// written to the shell when the pattern dialog is accepted.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIListDialogs.h"
#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <BK_Root/KvError.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <array>
#include <memory>
#include <optional>

namespace L = KvLmUIListDialogs;
namespace E = KvLmUIPageEdits;
namespace F = KvLmUIPropertyFactory;

namespace {

// The int a button's property holds; none without a button or when the property holds none.
std::optional<int> intProperty(const QObject* button, const char* name) {
    if (!button)
        return std::nullopt;
    bool ok = false;
    const int value = button->property(name).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString patternNumberText(double value) {
    return QStringLiteral("%1").arg(value, 0, 'g');
}

QLineEdit* rowEdit(const KvLmQPushButton* button, int i) {
    return button ? qobject_cast<QLineEdit*>(button->widget(i)) : nullptr;
}

// Keeps the values a row was built with beside their texts: applying a text as shown stores the
// value itself, not its rounded text read back.
void keepLoaded(QObject* button, std::initializer_list<double> values) {
    int i = 0;
    for (double v : values)
        if (QLineEdit* e = rowEdit(qobject_cast<KvLmQPushButton*>(button), i++)) {
            e->setProperty("loadedValue", v);
            e->setProperty("loadedText", e->text());
        }
}

// The first `n` values of a changed row: an edit that shows its loaded text gives the loaded
// value, another its text read as a number. None for an untouched row, and for a text that is not
// a number (the row then shows its texts again).
std::optional<std::array<double, 2>> appliedFields(const KvLmQPushButton* button, int n) {
    if (!button || E::untouched(button))
        return std::nullopt;
    std::array<double, 2> out{0.0, 0.0};
    for (int i = 0; i < n && i < 2; ++i) {
        const QLineEdit* e = rowEdit(button, i);
        if (!e)
            return std::nullopt;
        const QVariant loaded = e->property("loadedValue");
        const std::optional<double> v =
            loaded.isValid() && e->text() == e->property("loadedText").toString()
                ? std::optional<double>(loaded.toDouble())
                : F::parseNumber(e->text());
        if (!v) {
            E::restoreShown(button);
            return std::nullopt;
        }
        out[size_t(i)] = *v;
    }
    E::markShown(button);
    return out;
}

} // namespace

void KvLmUIOrreryObjectProperties::onFaceDetailsClicked() {
    guarded([&] {
        const std::optional<int> id = intProperty(sender(), "propID");
        if (m_geometryId.isNull() || !id)
            return;
        const int propId = *id;
        KvLmShellDataPtr shell = m_geometryId.openAsShell();
        KvLmShellData* s = shell.checked();
        const int32_t faces = std::max(0, s->numFaces());
        m_lists.itemCount = uint32_t(faces);
        if (propId == 0) {
            // A shell without a pattern shows the empty one, not the copy of an earlier shell.
            m_lists.faceFillPattern = KvLmHatchPatternDef();
            s->getFillPattern(m_lists.faceFillPattern);
            shell.release();
            showFaceFillPatternDlg();
            return;
        }
        if (propId != 1 && propId != 2)
            return;
        // The entries shown: the shell's, or (0, 0) for every face when it has none.
        std::vector<KvGePoint2d> list;
        if (propId == 1)
            for (const KvGePoint3d& p : s->getFaceFillOrigins(0, faces))
                list.emplace_back(p.x, p.y);
        else
            for (const KvGeVector3d& v : s->getFaceFillDirections(0, faces))
                list.emplace_back(v.x, v.y);
        if (list.empty())
            list.resize(size_t(faces), KvGePoint2d(0, 0));
        shell.release();
        const L::AtExit empty([&] {
            KvLmUIItemLists::release(m_lists.fillOrigins);
            KvLmUIItemLists::release(m_lists.fillDirections);
        });
        if (propId == 1)
            m_lists.fillOrigins = list;
        else
            for (const KvGePoint2d& p : list)
                m_lists.fillDirections.emplace_back(p.x, p.y);
        const int result =
            showArrayItemsDialog(list, propId == 1 ? QStringLiteral("Face fill origin")
                                                   : QStringLiteral("Face fill directions"));
        // Applied edits are written only when the dialog is accepted.
        if (!applyPendingArrayEdits(list) || result != QDialog::Accepted)
            return;
        KvLmShellDataPtr target = m_geometryId.openAsShell();
        KvLmShellData* d = target.checked();
        std::vector<int32_t> idx;
        for (int32_t i = 0; i < std::max(0, d->numFaces()) && size_t(i) < list.size(); ++i)
            idx.push_back(i);
        int32_t written = 0;
        if (propId == 1) {
            std::vector<KvGePoint3d> values;
            for (int32_t i : idx)
                values.emplace_back(list[size_t(i)].x, list[size_t(i)].y, 0.0);
            written = d->setFaceFillOrigins(idx, values);
        } else {
            std::vector<KvGeVector3d> values;
            for (int32_t i : idx)
                values.emplace_back(list[size_t(i)].x, list[size_t(i)].y, 0.0);
            written = d->setFaceFillDirections(idx, values);
        }
        if (!L::reportRefused(*this, written, tr("Writing the face fill entries")))
            emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::showFaceFillPatternDlg() {
    guarded([&] {
        QTreeWidget* tree = nullptr;
        std::unique_ptr<QDialog> dialog(
            F::createTreeDialog(this, QStringLiteral("Face Fill Pattern"), 260, 260, tree));
        const KvLmHatchPatternDef& pattern = m_lists.faceFillPattern;
        if (QObject* b = E::valueRow(this, tree, nullptr, QStringLiteral("Deviation"),
                                     patternNumberText(pattern.deviation()),
                                     SLOT(onHatchPatternDetailsSubButtonClicked())))
            keepLoaded(b, {pattern.deviation()});
        for (size_t j = 0; j < pattern.patternLines().size(); ++j) {
            QTreeWidgetItem* item = F::createTreeItem(
                this, tree, nullptr, QStringLiteral("PatternLine_%1").arg(j), false, false);
            QPushButton* b = F::createPushButton(this, QStringLiteral("..."));
            b->setProperty("index", L::indexValue(uint32_t(j)));
            KvLmUIPropertyRows::setRowWidget(tree, item, 1, b);
            connect(b, SIGNAL(clicked()), this, SLOT(onHatchPatternDetailsSubButtonClicked()));
        }
        // The whole pattern goes to the shell on acceptance, edited or not; a read-only panel
        // offers no edit and writes nothing.
        if (runDialog(dialog.release()) != QDialog::Accepted || m_geometryId.isNull() || m_readOnly)
            return;
        KvLmShellDataPtr shell = m_geometryId.openAsShell();
        shell.checked()->setFillPattern(m_lists.faceFillPattern);
        shell.release();
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::onHatchPatternDetailsSubButtonClicked() {
    guarded([&] {
        QObject* from = sender();
        if (!from)
            return;
        KvLmHatchPatternDef& pattern = m_lists.faceFillPattern;
        const std::optional<int> index = intProperty(from, "index");
        if (!index) {
            // The "Deviation" row.
            if (const auto v = appliedFields(E::applyButton(from), 1))
                pattern.setDeviation((*v)[0]);
            return;
        }
        const int line = *index;
        if (line < 0 || size_t(line) >= pattern.patternLines().size())
            throw KvError_InvalidIndex();
        const KvLmHatchPatternLineDef l = pattern.patternLines()[size_t(line)];
        QTreeWidget* tree = nullptr;
        std::unique_ptr<QDialog> dialog(
            F::createTreeDialog(this, QStringLiteral("Face Fill Pattern Line"), 260, 260, tree));
        const char* slot = SLOT(onHatchPatternLineDetailsClicked());
        // Every apply button carries the line it edits and its field: -3 the angle, -2 the
        // base point, -1 the pattern offset, 0 ... n - 1 the dashes.
        auto field = [&](QObject* b, int index, std::initializer_list<double> values) {
            if (!b)
                return; // a read-only point row has no apply button
            connect(b, SIGNAL(clicked()), this, slot);
            b->setProperty("ownerIndex", line);
            b->setProperty("index", index);
            keepLoaded(b, values);
        };
        auto number = [&](const QString& caption, double value, int index) {
            field(F::addLineEditRow(this, tree, nullptr, caption, patternNumberText(value), false,
                                    false, false),
                  index, {value});
        };
        auto point = [&](const QString& caption, double x, double y, int index) {
            field(F::addPoint3dRow(this, tree, nullptr, caption, KvGePoint3d(x, y, 0.0), true,
                                   false, true),
                  index, {x, y});
        };
        number(QStringLiteral("Angle"), l.lineAngle(), -3);
        point(QStringLiteral("Base Point"), l.basePoint().x, l.basePoint().y, -2);
        point(QStringLiteral("Pattern Offset"), l.patternOffset().x, l.patternOffset().y, -1);
        for (size_t i = 0; i < l.dashes().size(); ++i)
            number(QStringLiteral("Dash_%1").arg(i), l.dashes()[i], int(i));
        runDialog(dialog.release());
    });
}

void KvLmUIOrreryObjectProperties::onHatchPatternLineDetailsClicked() {
    guarded([&] {
        QObject* from = sender();
        const std::optional<int> owner = intProperty(from, "ownerIndex");
        KvLmHatchPatternDef& pattern = m_lists.faceFillPattern;
        if (!owner || *owner < 0 || size_t(*owner) >= pattern.patternLines().size())
            return;
        const int line = *owner;
        const int index = from->property("index").toInt();
        std::vector<KvLmHatchPatternLineDef> lines = pattern.patternLines();
        KvLmHatchPatternLineDef& l = lines[size_t(line)];
        std::vector<double> dashes = l.dashes();
        if (index >= 0 && size_t(index) >= dashes.size())
            throw KvError_InvalidIndex();
        const auto v = appliedFields(E::applyButton(from), index == -2 || index == -1 ? 2 : 1);
        if (!v)
            return;
        const auto [x, y] = *v;
        if (index == -3) {
            l.setLineAngle(x);
        } else if (index == -2) {
            l.setBasePoint(KvGePoint2d(x, y));
        } else if (index == -1) {
            l.setPatternOffset(KvGeVector2d(x, y));
        } else if (index >= 0) {
            dashes[size_t(index)] = x;
            l.setDashes(dashes);
        } else {
            return;
        }
        pattern.setPatternLines(lines);
    });
}
