// KvLmUIHighlightStylesDlg: chooses one of a database's highlight styles.
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <LM_Orrery/KvLmIds.h>

#include <QDialog>

#include <vector>

class QListWidget;

/// The database's highlight styles in a list with the given style chosen; "OK" accepts the
/// chosen style, "Cancel" rejects.
class VIEWERDIALOGS_EXPORT KvLmUIHighlightStylesDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUIHighlightStylesDlg(const KvLmDatabaseId& database, const KvLmHighlightStyleId& style,
                             QWidget* parent);
    ~KvLmUIHighlightStylesDlg() override;

    /// The style of the current row (null when the database has none).
    KvLmHighlightStyleId chosenStyle() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list;
    std::vector<KvLmHighlightStyleId> m_styles;
};
