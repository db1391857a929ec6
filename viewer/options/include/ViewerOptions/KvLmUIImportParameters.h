// KvLmUIImportParameters: the frame every import options form stands on, and DcRect, the stored
// form of a device rectangle.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstdint>

class KvLmBaseImportParams;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDataStream;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVariant;

/// A device rectangle as the settings store keeps it: X min, X max, Y max, Y min. The toolkit's
/// KvLmDCRect holds the same four values in the same order (its third field, m_min_y, is the
/// device's bottom, Y max here); the two convert value by value.
class VIEWEROPTIONS_EXPORT DcRect {
public:
    DcRect() = default;
    DcRect(int32_t minX, int32_t maxX, int32_t maxY, int32_t minY)
        : m_minX(minX)
        , m_maxX(maxX)
        , m_maxY(maxY)
        , m_minY(minY) {}
    explicit DcRect(const KvLmDCRect& r)
        : DcRect(r.m_min_x, r.m_max_x, r.m_min_y, r.m_max_y) {}
    virtual ~DcRect();
    DcRect(const DcRect&) = default;
    DcRect& operator=(const DcRect&) = default;

    KvLmDCRect toKvLmDCRect() const;
    int32_t width() const { return m_maxX - m_minX; }
    int32_t height() const { return m_maxY - m_minY; }
    friend bool operator==(const DcRect& a, const DcRect& b) {
        return a.m_minX == b.m_minX && a.m_maxX == b.m_maxX && a.m_maxY == b.m_maxY &&
               a.m_minY == b.m_minY;
    }

    int32_t m_minX = 0;
    int32_t m_maxX = 0;
    int32_t m_maxY = 0;
    int32_t m_minY = 0;

    /// Registers the "DcRect" meta type with its stream operators (once; later calls only
    /// return the id).
    static int metaTypeId();
    /// A stored value as a rectangle: the value itself, its conversion, or four zeros.
    static DcRect fromVariant(const QVariant& value);
};
Q_DECLARE_METATYPE(DcRect)

/// Four 32-bit integers, X min, X max, Y max, Y min. A short or corrupt stream reads as zeros.
VIEWEROPTIONS_EXPORT QDataStream& operator<<(QDataStream& out, const DcRect& rect);
VIEWEROPTIONS_EXPORT QDataStream& operator>>(QDataStream& in, DcRect& rect);

/// One stored option of an import form as the form's table gives it: the caption of its widget
/// (or of the choice or group it follows), its bit of the family's "flag" key (-1 for none) and
/// its own key (empty for none).
struct VIEWEROPTIONS_EXPORT KvLmUIFormOption {
    QString caption;
    int bit = -1;
    QString key;
    friend bool operator==(const KvLmUIFormOption&, const KvLmUIFormOption&) = default;
};

/// The walks over a form's option table: its update, apply and reset steps.
struct KvLmUIFormWalks;

/// The base dialog of the import options forms: the shared rows, the Deviation group, the
/// Vectorization page, the transform and the removal of a family's stored group. A concrete
/// form builds its rows, runs its update step, then calls addCommonRows. A form given the walks
/// of its option table has its update, apply and reset steps and its options() from them.
class VIEWEROPTIONS_EXPORT KvLmUIImportParameters : public QDialog {
    Q_OBJECT
public:
    explicit KvLmUIImportParameters(QWidget* parent);
    ~KvLmUIImportParameters() override;

    QDialogButtonBox* buttonBox() const { return m_buttonBox; }
    QCheckBox* dontShowBox() const { return m_dontShow; }
    QPushButton* colourButton() const { return m_colourButton; }
    uint32_t colourValue() const { return m_colourValue; }
    const KvGeMatrix3d& transform() const { return m_transform; }
    void setTransform(const KvGeMatrix3d& m) { m_transform = m; }
    bool isConstructed() const { return m_constructed; }
    bool modelHubOptions() const { return m_modelHubOptions; }
    QGroupBox* deviationGroup() const { return m_deviationGroup; }
    /// The parameter object the form edits (not owned).
    KvLmBaseImportParams* parameterObject() const { return m_object; }

    /// Texts a number edit shows: the general format with the shortest exact precision.
    static QString numberText(double value);
    /// The stored options of the form, in the order its update step loads them.
    virtual QVector<KvLmUIFormOption> options() const;

signals:
    void needUpdateDialog();

public slots:
    void chooseColor();
    void showTransform();
    virtual void showAdvDlg();
    void enableVectMTChanged(int state);
    void sgOptionChanged(int state);
    void selectabilityChanged(int index);
    void enableMhbCacheProperties(int state);
    void deviationType();

protected:
    friend struct KvLmUIFormTable;
    template <class Form, class Params>
    friend struct KvLmUIRowTypes;
    /// Keeps the parameter object (not owned) and the model hub option flag and registers
    /// DcRect; `walks` (static, may be null) are the form's option table's, whose row of the
    /// frame's colour names the colour row.
    void keepParams(KvLmBaseImportParams& object, bool modelHubOptions,
                    const KvLmUIFormWalks* walks);
    /// The update step of the form's option table: shows the stored options and hands each to
    /// the parameter object.
    void runTableUpdate();
    /// The apply step of the table: hands each option that differs from the parameter object
    /// to it and stores it.
    void runTableApply();
    /// The reset step of the table: removes the family's stored group.
    void runTableReset();
    void addCommonRows(QBoxLayout* layout, bool noColourRow, bool noDontShow, bool advancedRow);
    void createDeviationGroup();
    /// The end of a table form whose advanced dialog holds the Deviation group: the
    /// Vectorization page (`pageCode`) below `main`, the group made and hidden, the table's
    /// update step, then `main` and the common rows with the Advanced button.
    void endWithAdvancedDeviation(QBoxLayout* main, int pageCode);
    /// The end of a table form with the "DCRect" rows and the Vectorization page: the rows'
    /// group `rect` and the page (`pageCode`) below `outer`'s rows, the common rows without the
    /// "Advanced:" row (and without the colour row when `noColourRow`), the table's update step.
    void endWithRectAndPage(QBoxLayout* outer, QGroupBox* rect, int pageCode, bool noColourRow);
    /// The end of a form of plain rows: `rows` above a stretch and the common rows (without the
    /// don't-show box when `hide`).
    void endWithRows(QBoxLayout* rows, bool hide);
    /// The end of a table form of plain rows with the Vectorization page: the page (`pageCode`)
    /// below `rows` unless `hide`, the table's update step, then endWithRows.
    void endWithPageAndRows(QBoxLayout* rows, int pageCode, bool hide);
    KvLmDCRect loadDcRect(KvSetting key, const KvLmDCRect& application, bool custom);
    /// The Deviation group's rectangle (0, width, height, 0); texts that are no number give 0.
    KvLmDCRect deviationRect() const;
    bool deviationCustom() const;
    void applyTransform(KvLmBaseImportParams& params);
    /// Removes every key of the family whose flag word is `flag`.
    void removeImportSettings(KvSetting flag);
    void setColourValue(uint32_t value);

    /// Vectorization rows of a family (page codes 1 STL, 2 OBJ, 4 DWG, 5 DGN, 7 BIM, 8 NW,
    /// 9 IFC, 11 DWF).
    void addVectorizationPage(QBoxLayout* layout, int pageCode, bool groupBox);
    void loadVectorizationSettings(const QString& suffix);
    void saveVectorizationSettings(const QString& suffix);
    static QBoxLayout* indentedRow(QWidget* widget, int indent);
    void setVectorizationTooltips();

    /// Shared by the forms: a stored colour (unsigned 64-bit) in its low 32 bits.
    static uint32_t readColour(KvSetting key, uint32_t def);

    KvLmBaseImportParams* m_object = nullptr;
    const KvLmUIFormWalks* m_walks = nullptr;
    QDialogButtonBox* m_buttonBox;
    QCheckBox* m_dontShow;
    QFrame* m_separator;
    QLabel* m_colourLabel;
    QPushButton* m_colourButton;
    uint32_t m_colourValue = 0;
    KvGeMatrix3d m_transform;
    int m_buttonWidth = 60;
    int m_spinBoxWidth = 50;
    int m_spacing = 12;
    bool m_constructed = false;
    bool m_modelHubOptions = false;
    /// The family's "flag" word as last read or written (forms that keep one).
    uint32_t m_flag = 0;

    /// Rows that several forms have, null on a form without them.
    QCheckBox* m_objectNaming = nullptr;
    QCheckBox* m_storeSource = nullptr;
    QCheckBox* m_mhbCache = nullptr;
    QCheckBox* m_clearEmpty = nullptr;

    QCheckBox* m_useSceneGraph = nullptr;
    QCheckBox* m_blockCache = nullptr;
    QCheckBox* m_useTtfCache = nullptr;
    QCheckBox* m_blockCacheInSg = nullptr;
    QCheckBox* m_ttfCacheInSg = nullptr;
    QLabel* m_selectabilityLabel = nullptr;
    QComboBox* m_selectability = nullptr;
    QCheckBox* m_vectMultithread = nullptr;
    QLabel* m_maxThreadsLabel = nullptr;
    QSpinBox* m_maxThreads = nullptr;

    QGroupBox* m_deviationGroup = nullptr;
    QLabel* m_widthLabel = nullptr;
    QLineEdit* m_widthEdit = nullptr;
    QLabel* m_heightLabel = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QRadioButton* m_fromApplication = nullptr;
    QRadioButton* m_custom = nullptr;
    int m_customWidth = 0;
    int m_customHeight = 0;
    int m_applicationWidth = 0;
    int m_applicationHeight = 0;
};

/// A line edit's text as a number when its validator accepts it whole.
VIEWEROPTIONS_EXPORT bool kvAcceptedNumber(const QLineEdit* edit, double& value);
