// KvLmUIMenuToolbar: the top strip of the main window: the menu button, the navigation bar and
// the message label.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShell/KvLmUINavigationBar.h>
#include <ViewerShellBase/KvLmBaseUIElement.h>

#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;

/// "MainToolPanel": the "Menu" button, the navigation bar and the "indicator" label.
class VIEWERSHELL_EXPORT KvLmUIMenuToolbar : public KvLmBaseUIElement<QWidget> {
public:
    explicit KvLmUIMenuToolbar(QWidget* parent);
    ~KvLmUIMenuToolbar() override;

    KvLmUINavigationBar* navigationBar() const { return m_bar.get(); }
    QPushButton* menuButton() const;
    QLabel* indicator() const;
    void disableNavigation();
    /// Enables the categories; the first call also activates the bar and clicks "Navigation".
    void enableNavigation();

private:
    QHBoxLayout* m_layout;
    std::unique_ptr<KvLmUINavigationBar> m_bar;
};
