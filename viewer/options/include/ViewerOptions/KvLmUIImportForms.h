// The import options forms of the file families, on the frame KvLmUIImportParameters. Each form's
// stored options are its nested table `Rows` (see KvLmUIFormTable.h).
#pragma once

#include <ViewerOptions/KvLmUIImportParameters.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <QIODevice>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QVector>

// Moves import options between the toolkit's parameter objects, the stored settings and the
// controls of one form per file family. Nine forms forward apply, update and reset to the table
// functions of the shared frame, so their behaviour is changed in Rows and not in the slots. The
// IFC and RCS forms have apply, update and reset steps of their own, and the point-cloud form
// extends the RCS form with a preview of the file's columns. The tabbed dialog at the end gathers
// eight forms and applies them together. Parameter objects are passed by reference and must
// outlive the forms that edit them.
class KvLmBimImportParams;
class KvLmDatakitImportParams;
class KvLmDgnImportParams;
class KvLmDwfImportParams;
class KvLmDwgImportParams;
class KvLmIfcImportParams;
class KvLmNwImportParams;
class KvLmObjImportParams;
class KvLmPointCloudImportParams;
class KvLmPrcImportParams;
class KvLmRcsImportParams;
class KvLmStlImportParams;
class QButtonGroup;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

class VIEWEROPTIONS_EXPORT KvLmUIStlImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    // The two flags are neighbouring bools, so swapping them still compiles; check the order at
    // each call.
    KvLmUIStlImportParameters(KvLmStlImportParams& params, bool modelHubOptions, bool hideExtraRows,
                              QWidget* parent);

public slots:
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }

private:
    // Nested so that it may name the form's private controls; a new stored option needs both a
    // control here and an entry there.
    struct Rows;
    QCheckBox* m_fixNormals;
    QCheckBox* m_unifyVertices;
    QCheckBox* m_normalsAtVertices;
    QVBoxLayout* m_rows;
};

class VIEWEROPTIONS_EXPORT KvLmUIObjImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUIObjImportParameters(KvLmObjImportParams& params, bool modelHubOptions, bool hideExtraRows,
                              QWidget* parent);

public slots:
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }

private:
    struct Rows;
    QCheckBox* m_flipUv;
    QCheckBox* m_brepAsBrep;
    QCheckBox* m_normals;
    QVBoxLayout* m_rows;
};

class VIEWEROPTIONS_EXPORT KvLmUIDwgImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUIDwgImportParameters(KvLmDwgImportParams& params, bool modelHubOptions, QWidget* parent);

public slots:
    // The three slots pass straight to the frame, which works through Rows; the slots below them
    // handle controls that depend on one another.
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }
    // A check box reports a Qt::CheckState as an int: 0 is unchecked, 1 is partly checked and 2 is
    // checked. Test against zero or the enum, since a ticked box sends 2 and a comparison with 1
    // would miss it.
    void multhrChanged(int state);
    void facetResChanged(int state);
    void brepAsBrepChanged(int state);
    // Overrides the frame's virtual, so a call through a KvLmUIImportParameters pointer still
    // opens this family's dialog.
    void showAdvDlg() override;

private:
    /// The remembered tessellation choice takes a loaded value, which enables the facet row.
    void tessLoaded(int state);
    /// The advanced tessellation the form applies.
    bool tessShown() const;
    struct Rows;
    // Holds the remembered choice apart from the m_advancedTess box, so the two can differ;
    // tessShown() gives the value to apply.
    bool m_tessState = false;
    QCheckBox* m_multithreading;
    QLabel* m_threadsLabel;
    QSpinBox* m_threads;
    QCheckBox* m_advancedTess;
    QLabel* m_facetLabel;
    QLineEdit* m_facetRes;
    QCheckBox* m_brepAsBrep;
    QCheckBox* m_indexedToRgb;
};

class VIEWEROPTIONS_EXPORT KvLmUIDwfImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUIDwfImportParameters(KvLmDwfImportParams& params, bool modelHubOptions, QWidget* parent);

public slots:
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }
    void showAdvDlg() override;

private:
    struct Rows;
    QCheckBox* m_indexedToRgb;
};

/// The rectangle rows "X min:", "X max:", "Y min:", "Y max:" in a "DCRect" group.
struct KvLmUIDcRectRows {
    // The pointers are null until build() has made the rows, so build() has to come before show()
    // and read(). The DGN, BIM, PRC and Datakit forms each hold one of these as a plain member,
    // and a change here reaches all four.
    QGroupBox* group = nullptr;
    QLineEdit* minX = nullptr;
    QLineEdit* maxX = nullptr;
    QLineEdit* minY = nullptr;
    QLineEdit* maxY = nullptr;
    void build(QWidget* owner);
    void show(const KvLmDCRect& r);
    KvLmDCRect read() const;
};

class VIEWEROPTIONS_EXPORT KvLmUIDgnImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUIDgnImportParameters(KvLmDgnImportParams& params, bool modelHubOptions, QWidget* parent);

public slots:
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }

private:
    struct Rows;
    KvLmUIDcRectRows m_rect;
    QCheckBox* m_isolines;
};

class VIEWEROPTIONS_EXPORT KvLmUIBimImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUIBimImportParameters(KvLmBimImportParams& params, bool modelHubOptions, QWidget* parent);

public slots:
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }
    void multhrChanged(int state);

private:
    struct Rows;
    KvLmUIDcRectRows m_rect;
    QCheckBox* m_thinLines;
    QCheckBox* m_ignoreEdgeColours;
    QCheckBox* m_silhouettes;
    QCheckBox* m_viewsMtBox;
    QLabel* m_threadsLabel;
    QSpinBox* m_threads;
};

class VIEWEROPTIONS_EXPORT KvLmUINwImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUINwImportParameters(KvLmNwImportParams& params, bool modelHubOptions, QWidget* parent);
    bool isNwf() const { return m_nwf; }

public slots:
    void chooseDefaultNwColor();
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }
    void showAdvDlg() override;

private:
    struct Rows;
    void setNwColour(uint32_t value);
    // The colour is kept here because a push button stores no colour value; change it through
    // setNwColour() so that there is a single place for updates.
    uint32_t m_nwColour = 0;
    bool m_nwf = false;
    QCheckBox* m_cuttingPlanes;
    // Starts as null, unlike the two controls around it, so test it before use.
    QCheckBox* m_replaceByNwc = nullptr;
    QPushButton* m_nwColourButton;
};

class VIEWEROPTIONS_EXPORT KvLmUIPrcImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUIPrcImportParameters(KvLmPrcImportParams& params, bool hideDontShow, QWidget* parent);

public slots:
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }
    void brepAsBrepChanged(int state);

private:
    struct Rows;
    KvLmUIDcRectRows m_rect;
    QCheckBox* m_rearrange;
    QLabel* m_facetLabel;
    QLineEdit* m_facetRes;
    QCheckBox* m_brepAsBrep;
};

class VIEWEROPTIONS_EXPORT KvLmUIDatakitImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    // Takes both flags, while the PRC form takes only hideDontShow; both are bools, so a swapped
    // pair compiles without a warning.
    KvLmUIDatakitImportParameters(KvLmDatakitImportParams& params, bool modelHubOptions,
                                  bool hideDontShow, QWidget* parent);

public slots:
    void applyParams() { runTableApply(); }
    void updateParams() { runTableUpdate(); }
    void resetImportParams() { runTableReset(); }
    void brepAsBrepChanged(int state);

private:
    struct Rows;
    KvLmUIDcRectRows m_rect;
    QLabel* m_facetLabel;
    QLineEdit* m_facetRes;
    QCheckBox* m_brepAsBrep;
};

/// A page of the IFC form's modeler choice.
class VIEWEROPTIONS_EXPORT KvLmUIIfcParameters : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The three virtuals have bodies of their own and are not pure, so a plain page can be created
    // for a modeler without extra fields. The form can then treat its pages alike through this
    // type.
    virtual void getParams(KvLmIfcImportParams& params);
    virtual void applyParams(KvLmIfcImportParams& params, KvViewerSettingsStore& settings);
    /// Shows the object's values (the facet page's edits); nothing on the other pages.
    virtual void showParams(const KvLmIfcImportParams& params);
};

class VIEWEROPTIONS_EXPORT KvLmUIIfcFMParameters : public KvLmUIIfcParameters {
    Q_OBJECT
public:
    explicit KvLmUIIfcFMParameters(QWidget* parent);
    void getParams(KvLmIfcImportParams& params) override;
    void applyParams(KvLmIfcImportParams& params, KvViewerSettingsStore& settings) override;
    void showParams(const KvLmIfcImportParams& params) override;

private:
    // Text in the edits and the held numbers below are separate states; this is the step between
    // them.
    void takeEdits();
    QLineEdit* m_max;
    QLineEdit* m_min;
    QLineEdit* m_deviation;
    double m_heldDeviation = 0.5;
    // Sixteen bits hold at most 65535, and a plain conversion of 65536 would give 0, so range
    // matters when text is turned into these two values.
    uint16_t m_heldMin = 8;
    uint16_t m_heldMax = 128;
};

class VIEWEROPTIONS_EXPORT KvLmUIIfcImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    KvLmUIIfcImportParameters(KvLmIfcImportParams& params, bool modelHubOptions, bool hideExtraRows,
                              QWidget* parent);
    // Overrides the frame's list, so code that knows only the frame type gets the IFC form's own
    // options.
    QVector<KvLmUIFormOption> options() const override;

public slots:
    void applyParams();
    void updateParams();
    void resetImportParams();

private slots:
    void changeColor();
    void getParamsFromDialog();
    void setFMWidget();
    void setBrepWidget();
    void setSpaWidget();
    void enableBgColor();
    void chooseBGColor();
    void updateDialogSize();
    void enableMultithreading();
    // Receives the position in the m_threads combo and not a number of threads. Qt sends -1 when
    // the combo has no current entry, so check the index before using it.
    void threadsCountChanged(int selectedIndex);
    void enableLogging();

private:
    struct Rows;
    void customBackground(bool on);
    void paintBackground(const QColor& c);
    void setBackgroundColour(uint32_t value);
    // The page index and the modeler type are separate arguments because the order of the stack
    // need not match the toolkit's numbers.
    void showPage(int page, uint8_t type);
    // Held by reference, so the object has to live as long as the form.
    KvLmIfcImportParams& m_params;
    QFrame* m_topSeparator;
    QVBoxLayout* m_top;
    QStackedWidget* m_pages;
    QLabel* m_bgLabel;
    QPushButton* m_bgButton;
    QCheckBox* m_useCustomBg;
    QCheckBox* m_multithreading;
    // A combo box here, while the DWG and BIM forms use a spin box under the same name; code for
    // one does not fit the other.
    QComboBox* m_threads;
    QScrollArea* m_scroll;
    QCheckBox* m_logging;
    QRadioButton* m_facet;
    QRadioButton* m_spatial;
    QRadioButton* m_brep;
    uint32_t m_bgColour = 0;
    uint8_t m_modelerType = 0;
};

class VIEWEROPTIONS_EXPORT KvLmUIRcsImportParameters : public KvLmUIImportParameters {
    Q_OBJECT
public:
    // Outside callers get this three-argument form; the protected one adds pointCloud for the
    // derived class.
    KvLmUIRcsImportParameters(KvLmRcsImportParams& params, bool hide, QWidget* parent);
    QVector<KvLmUIFormOption> options() const override;

public slots:
    void applyParams();
    void updateParams();
    void resetImportParams();
    void onImportAsRcsPointCloudChanged(int state);

protected:
    struct Rows;
    /// Shared by the point-cloud form: `pointCloud` picks the upc group and its defaults.
    KvLmUIRcsImportParameters(KvLmRcsImportParams& params, bool pointCloud, bool hide,
                              QWidget* parent);
    void buildRows();
    QString generalName() const;
    /// What the spatial-tree option gets for the box's state.
    bool spatialTreeGiven(bool shown) const;

    KvLmRcsImportParams& m_params;
    bool m_pointCloud;
    bool m_hide;
    QVBoxLayout* m_rows = nullptr;
    // These controls start as null, so a control left out of the rows can be told from one that
    // exists.
    QComboBox* m_pointSize = nullptr;
    QCheckBox* m_asRcs = nullptr;
    QCheckBox* m_spatialTree = nullptr;
};

/// One scan of an XYZ file's first lines: the fields of the shown lines and the column marks.
struct VIEWEROPTIONS_EXPORT KvXyzPreviewScan {
    // The marks are separate bits that can be combined: a column with all three holds 1 + 2 + 4 =
    // 7. Test them with &, because == fails as soon as a second bit is set.
    enum Mark : uint8_t { kNumeric = 1, kInteger = 2, kByte = 4 };
    bool opened = false;
    /// The first skipped non-empty line, tidied.
    QString header;
    /// Fields (at most 7) of the shown data lines (at most 20).
    QVector<QStringList> rows;
    /// Fields that are no number, per shown line.
    QVector<QVector<bool>> bad;
    /// Widest shown line, in fields.
    int width = 0;
    QVector<uint8_t> marks;
    int64_t dataLines = 0;
    int64_t characters = 0;
    int64_t fileSize = 0;

    /// Reads at most the skipped lines and 200 data lines, at most 64 KiB of a line and 64 MiB
    /// in all.
    static KvXyzPreviewScan scan(QIODevice& device, QChar separator, bool decimalComma,
                                 int skipLines);
    // Static like scan(), so a line can be split, such as a header, without reading a file first.
    static QStringList split(const QString& line, QChar separator);
    /// The estimated number of points, or -1 without data lines.
    int64_t estimate() const;
};

/// Column states and roles of the preview.
namespace KvXyzColumn {
// Zero means not numeric, so a state must be compared by name: Unassigned is 2 and would count as
// true in a plain test.
enum State : int32_t { NotNumeric = 0, Numeric = 1, Unassigned = 2, Assigned = 3 };
// Values run on from kNumber: kX is 1, kZ is 3, kRed is 4 and kBlue is 6. A role inserted in the
// middle shifts those after it, and kNone is -1, so it cannot serve as an index.
enum Role : int32_t { kNone = -1, kNumber = 0, kX, kY, kZ, kRed, kGreen, kBlue };
/// Assigns roles to `columns` columns: by the header's fields when it has enough (else the
/// header is cleared), by position otherwise. `roles` holds each column's current choice.
VIEWEROPTIONS_EXPORT void assignRoles(const KvXyzPreviewScan& scan, QChar separator,
                                      QString& header, QVector<int32_t>& states,
                                      QVector<int32_t>& roles);
} // namespace KvXyzColumn

class VIEWEROPTIONS_EXPORT KvLmUIPointCloudImportParameters : public KvLmUIRcsImportParameters {
    Q_OBJECT
public:
    KvLmUIPointCloudImportParameters(KvLmPointCloudImportParams& params, bool preview, bool hide,
                                     QWidget* parent);
    // The table pointer doubles as the flag for the preview, so table() returns null exactly when
    // this is false.
    bool hasPreview() const { return m_table != nullptr; }
    QTableWidget* table() const { return m_table; }
    QChar currentSeparator() const;
    // Returns the member itself, so the contents change when the form updates its columns; copy it
    // to keep a snapshot.
    const QVector<int32_t>& columnStates() const { return m_states; }
    uint32_t columnCount() const { return m_columnCount; }
    const QString& approxText() const { return m_approx; }

public slots:
    // Hides the RCS form's slot of the same name, while updateParams() and resetImportParams() are
    // inherited from it.
    void applyParams();
    void findBestSeparator();
    void fillTable();
    void columnTypeChanged(int index);
    void separatorChanged();
    void skipLinesChanged(int lines);

private:
    void buildPreview();
    void clearTable();
    void buildRoleRow(int columns, int64_t lines, const KvXyzPreviewScan& scan);
    void validate();
    int assignedCount() const;
    QComboBox* roleList(int column) const;

    KvLmPointCloudImportParams& m_cloud;
    QTableWidget* m_table = nullptr;
    QRadioButton* m_whitespace = nullptr;
    QRadioButton* m_comma = nullptr;
    QRadioButton* m_semicolon = nullptr;
    QSpinBox* m_skipLines = nullptr;
    // A comma can be a decimal mark or a separator: "1,5" is one number in the first reading and
    // two fields in the second, so this box and the separator choice affect each other.
    QCheckBox* m_decimalComma = nullptr;
    uint32_t m_columnCount = 0;
    QVector<int32_t> m_states;
    QString m_header;
    QString m_approx;
};

/// A tab bar whose side-mounted tabs are `width` x `height` with horizontal text.
class VIEWEROPTIONS_EXPORT KvLmUICustomTabBar : public QTabBar {
    Q_OBJECT
public:
    KvLmUICustomTabBar(int width, int height, QWidget* parent);
    // Qt draws the text of side tabs rotated, so horizontal text needs both this size and the
    // custom painting below.
    QSize tabSizeHint(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_width;
    int m_height;
};

class VIEWEROPTIONS_EXPORT KvLmUITabControl : public QTabWidget {
    Q_OBJECT
public:
    KvLmUITabControl(int width, int height, QWidget* parent);
    ~KvLmUITabControl() override;
    // Makes QTabWidget's protected setTabBar() public. Qt requires the call before the first tab
    // is added, and the tab widget becomes the bar's parent.
    void useTabBar(QTabBar* bar) { setTabBar(bar); }
    int tabWidth() const { return m_width; }
    int tabHeight() const { return m_height; }

private:
    int m_width;
    int m_height;
};

struct ImportParamsSet;

/// Eight families' forms as West tabs; OK applies all in tab order, Reset clears all eight
/// groups, Cancel applies nothing.
class VIEWEROPTIONS_EXPORT KvLmUIImportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    KvLmUIImportOptionsDialog(ImportParamsSet& params, bool modelHubOptions, QWidget* parent);
    // Static because it needs only the form it is given; inside the dialog the shared button box
    // takes the place of the form's own buttons.
    static void hideFormButtons(KvLmUIImportParameters* form);
    KvLmUITabControl* tabs() const { return m_tabs; }
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    KvLmUITabControl* m_tabs;
    QDialogButtonBox* m_buttons;
};
