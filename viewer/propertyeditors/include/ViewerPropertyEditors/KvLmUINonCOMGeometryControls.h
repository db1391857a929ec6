// The geometry value controls: three coordinate fields of a point or vector, a matrix as
// "Identity" with a "..." button to its 4 x 4 table, extents as six coordinate rows, an entity's
// point, scale and vector as three child rows, and a list of points with its table.
#pragma once

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeScale3d.h>
#include <BK_Ge/KvGeVector3d.h>

class QLineEdit;
class QPushButton;

/// Three read-only centred fields in one row.
class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyPointVectorControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUINonCOMPropertyPointVectorControl(double x, double y, double z,
                                           const KvString& displayName, const QString& typeText,
                                           KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyPointVectorControl() override;
    void initPointVectorEditor(double x, double y, double z);
    QLineEdit* field(int i) const { return i >= 0 && i < 3 ? m_fields[i] : nullptr; }

private:
    QLineEdit* m_fields[3] = {nullptr, nullptr, nullptr};
};

/// A matrix: "Identity" for the identity and always a "..." button whose "matrix" property
/// points at the button's own copy of the sixteen entries (row by row).
class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyGeMatrix3dControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    /// Runtime member form: read-only whatever the caller asks, with sub-controls.
    KvLmUINonCOMPropertyGeMatrix3dControl(const KvLmUINonCOMPropertyInfo& info,
                                          const NativePropertyAccessorPtr& accessor,
                                          const KvString& displayName,
                                          KvLmUINonCOMPropertyControl* parentControl);
    /// Plain form.
    KvLmUINonCOMPropertyGeMatrix3dControl(const KvString& displayName, const QString& typeText,
                                          KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyGeMatrix3dControl() override;
    void initMatrixEditor(const KvGeMatrix3d& matrix);
    QPushButton* editor() const { return m_editor; }
    QLineEdit* identityField() const { return m_identity; }
    QWidget* valueWidget() const override;

    /// The entries a "matrix" button carries; null when the object carries none.
    static const double* matrixOf(const QObject* button);
    /// A "..." button carrying its own copy of the matrix (deleted with the button).
    static QPushButton* createMatrixButton(const KvGeMatrix3d& matrix);
    /// Runs the modal "Matrix" dialog of the entries under `parent` (deleted when it closes).
    static void runMatrixDialog(QWidget* parent, const double* entries);

public slots:
    /// The "Matrix" dialog of the sending button; nothing when the sender carries no matrix.
    void showMatrix();

protected:
    void showValue() override;

private:
    QPushButton* m_editor = nullptr;
    QLineEdit* m_identity = nullptr;
};

/// Extents: six read-only child rows "Min point/X" .. "Max point/Z".
class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyGeExtents3dControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUINonCOMPropertyGeExtents3dControl(const KvLmUINonCOMPropertyInfo& info,
                                           const NativePropertyAccessorPtr& accessor,
                                           const KvString& displayName,
                                           KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyGeExtents3dControl() override;
    void initExtentsEditor(const KvGeExtents3d& extents);
};

/// An entity's 3D point: child rows named by the display name and "/X", "/Y", "/Z".
class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyPoint3dControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyPoint3dControl(const KvLmEntityId& entity, const KvGePoint3d& point,
                                 const KvString& displayName,
                                 KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUIPropertyPoint3dControl() override;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyScaleControl : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyScaleControl(const KvLmEntityId& entity, const KvGeScale3d& scale,
                               const KvString& displayName,
                               KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUIPropertyScaleControl() override;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyVector3dControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyVector3dControl(const KvLmEntityId& entity, const KvGeVector3d& vector,
                                  const KvString& displayName,
                                  KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUIPropertyVector3dControl() override;
};

/// A list of points: its count and a "Show" button to the table of all points.
class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPointsArrayControl : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPointsArrayControl(const std::vector<KvGePoint3d>& points, const KvString& displayName,
                             KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUIPointsArrayControl() override;
    const std::vector<KvGePoint3d>& points() const { return m_points; }

public slots:
    void onShowPointsBtnClick();

private:
    std::vector<KvGePoint3d> m_points;
};

/// Appends the three read-only "/X", "/Y", "/Z" line-edit rows of a triple to `control`.
VIEWERPROPERTYEDITORS_EXPORT void appendCoordinateControls(KvLmUINonCOMPropertyControl* control,
                                                           const KvString& displayName, double x,
                                                           double y, double z);
