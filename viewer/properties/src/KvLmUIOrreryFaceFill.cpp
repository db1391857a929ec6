// The face fill rows of the shell page: the per-face fill origins and directions, edited in the
// point array dialog and written as a whole when the dialog is accepted.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include "KvLmUIListDialogs.h"

#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>

namespace L = KvLmUIListDialogs;

void KvLmUIOrreryObjectProperties::onFaceDetailsClicked() {
    guarded([&] {
        if (m_geometryId.isNull() || !sender())
            return;
        bool ok = false;
        const int propId = sender()->property("propID").toInt(&ok);
        if (!ok)
            return;
        KvLmShellDataPtr shell = m_geometryId.openAsShell();
        KvLmShellData* s = shell.checked();
        const int32_t faces = std::max(0, s->numFaces());
        m_lists.itemCount = uint32_t(faces);
        if (propId == 0) {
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
            m_lists.fillOrigins.clear();
            m_lists.fillDirections.clear();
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
