// KvLmUIGridParamsPage: the Grid page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUIRecordCopies.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

/// Edits a working copy of the Grid record; okSl() checks the input and, when it passes and a
/// field changed, commits and emits okBtnSg().
class VIEWEROPTIONS_EXPORT KvLmUIGridParamsPage : public QWidget,
                                                  public KvLmUIRecordCopies<GridParams> {
    Q_OBJECT
public:
    KvLmUIGridParamsPage(const GridParams& params, QWidget* parent);
    ~KvLmUIGridParamsPage() override;

    /// Checks the controls; shows the first failing rule's message and returns false.
    bool validateInput();
    /// False when the last okSl() stopped at the input check.
    bool lastCheckPassed() const { return m_lastCheckPassed; }

signals:
    void okBtnSg();

public slots:
    void okSl();
    void resetSl();
    void onOffOptions();
    void minorOptOnOffSl();
    void majorClrSl();
    void minorClrSl();
    void cntCheckSl();
    void originSl();
    void fPointSl();
    void sPointSl();
    void minCellAreaSlot();
    void wrAutoRegenSl();
    void wrTypeSl();
    void wrStyleSl();
    void wrCrossSize(int value);
    void wrMinorGrid();
    void wrMinorXDiv(int value);
    void wrMinorYDiv(int value);

private:
    void buildCommonGroup(QVBoxLayout* layout);
    void buildTypeAndStyleGroups(QVBoxLayout* layout);
    void buildStepGroup(QVBoxLayout* layout);
    void buildCountGroup(QVBoxLayout* layout);
    void buildMinorGroup(QVBoxLayout* layout);
    void buildColourGroup(QVBoxLayout* layout);
    void connectControls();
    void updateControls();
    void autoRegenRule();

    bool m_lastCheckPassed = true;

    QCheckBox* m_autoRegen;
    QLabel* m_minAreaLabel;
    QDoubleSpinBox* m_minArea;
    QDoubleSpinBox* m_origin[3];
    QRadioButton* m_quadratic;
    QRadioButton* m_radial;
    QRadioButton* m_lines;
    QRadioButton* m_crosses;
    QSpinBox* m_crossSize;
    QLabel* m_sizeLabel;
    QDoubleSpinBox* m_firstPoint[3];
    QDoubleSpinBox* m_secondPoint[3];
    QSpinBox* m_firstCount;
    QSpinBox* m_secondCount;
    QCheckBox* m_minorGrid;
    QLabel* m_xDivideLabel;
    QSpinBox* m_xDivide;
    QLabel* m_yDivideLabel;
    QSpinBox* m_yDivide;
    QPushButton* m_major;
    QPushButton* m_minor;
};
