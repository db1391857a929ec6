// KvLmUIItemPanel: the strip of tool pages under the main toolbar, one page per navigation-bar
// category, and the navigation handler that receives all their buttons.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShell/KvLmUINavigationHandler.h>
#include <ViewerShell/KvLmUISlidingStackedWidget.h>
#include <ViewerShellBase/KvLmBaseUIElement.h>

#include <QSize>
#include <QString>

#include <initializer_list>
#include <memory>

class QBoxLayout;
class QToolButton;

/// Pages, in this order (the navigation bar's item indexes): 0 navigation, 1 views, 2
/// projection, 3 render modes, 4 markups, 5 regeneration, 6 sectioning, 7 tools, 8 view
/// settings, 9 panels. Starts on page 9, sliding with OutCubic in 400 ms. Every button's name
/// is its tooltip and its key in the button map.
class VIEWERSHELL_EXPORT KvLmUIItemPanel : public KvLmBaseUIElement<KvLmUISlidingStackedWidget> {
public:
    enum Page {
        kNavigationPage = 0,
        kViewsPage,
        kProjectionPage,
        kRenderModePage,
        kMarkupPage,
        kRegenPage,
        kSectioningPage,
        kToolsPage,
        kViewSettingsPage,
        kPanelsPage,
        kPageCount
    };

    explicit KvLmUIItemPanel(QWidget* parent);
    ~KvLmUIItemPanel() override;

    KvLmUINavigationHandler* handler() const { return m_handler.get(); }
    KvLmUISlidingStackedWidget* stack() const { return widget(); }
    QWidget* sectioningPage() const { return m_sectioningPage; }
    QWidget* visualStylePage() const { return m_visualStylePage; }
    const QSize& iconSize() const { return m_iconSize; }
    void setVisible(bool visible);

    /// A flat tool button showing the picture at the scaled 32 x 32, registered under `name`
    /// (also its tooltip), followed by a scaled gap of 10.
    QToolButton* addToolButton(const QString& name, const QString& picture, const QSize& size,
                               QBoxLayout* layout);
    void addSeparator(QBoxLayout* layout);
    /// Appends "X-ray", "Sketchy" and "Conceptual" to the render-mode page (once).
    void addVisualStyleButtons();

    /// The as-built style of every tool button.
    static const QString& toolButtonStyle();

private:
    struct Button {
        const char* name;
        const char* picture;
        void (KvLmUINavigationHandler::*slot)();
    };
    QWidget* newPage(int spacing, QBoxLayout*& layout);
    /// A scaled gap of 20 and the button for each, then their connections.
    void addButtons(QBoxLayout* layout, std::initializer_list<Button> buttons);
    /// Connects the clicked() of the button registered under `name` to a handler slot.
    void connectButton(const char* name, void (KvLmUINavigationHandler::*slot)());
    QWidget* buildNavigationPage();
    QWidget* buildViewsPage();
    QWidget* buildProjectionPage();
    QWidget* buildRenderModePage();
    QWidget* buildMarkupPage();
    QWidget* buildRegenPage();
    QWidget* buildSectioningPage();
    QWidget* buildToolsPage();
    QWidget* buildViewSettingsPage();
    QWidget* buildPanelsPage();

    std::unique_ptr<KvLmUINavigationHandler> m_handler;
    QSize m_iconSize{128, 128};
    QWidget* m_sectioningPage = nullptr;
    QWidget* m_visualStylePage = nullptr;
    bool m_visualStylesAdded = false;
};
