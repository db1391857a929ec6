// The widgets and row builders of the scene-object pages: every page builds its rows through
// these, so object names, white backgrounds, screen-scaled fonts and read-only mode are decided
// here once.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Ge/KvGePoint3d.h>

#include <QComboBox>
#include <QPushButton>
#include <QStringList>

#include <optional>

class KvLmObject;
class KvLmUIColorComboBox;
class KvLmUIOrreryObjectProperties;
class QCheckBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

/// A push button that carries up to four associated widgets (the line edits its row applies).
class VIEWERPROPERTIES_EXPORT KvLmQPushButton : public QPushButton {
    Q_OBJECT
public:
    KvLmQPushButton(const QString& text, QWidget* first, QWidget* second, QWidget* third,
                    QWidget* fourth, QWidget* parent);
    QWidget* widget(int i) const { return i >= 0 && i < 4 ? m_widgets[i] : nullptr; }

private:
    QWidget* m_widgets[4];
};

/// A combo box that shows one text and cannot change it.
class VIEWERPROPERTIES_EXPORT KvLmUIReadOnlyComboBox : public QComboBox {
    Q_OBJECT
public:
    KvLmUIReadOnlyComboBox(const QString& text, QWidget* parent);
    void wheelEvent(QWheelEvent* event) override;
    void showPopup() override;
};

namespace KvLmUIPropertyFactory {
using Panel = KvLmUIOrreryObjectProperties;

/// A point size grown with the screen: p + p / r at a device pixel ratio r above 1.
VIEWERPROPERTIES_EXPORT int scaledPointSize(int pointSize, qreal ratio);
VIEWERPROPERTIES_EXPORT void scaleFont(QWidget* widget);

VIEWERPROPERTIES_EXPORT QPushButton* createPushButton(Panel* panel, const QString& text);
VIEWERPROPERTIES_EXPORT QCheckBox* createCheckBox(Panel* panel, bool value, bool readOnly);
VIEWERPROPERTIES_EXPORT QLineEdit* createLineEdit(Panel* panel, const QString& text, bool readOnly,
                                                  QWidget* parent);
VIEWERPROPERTIES_EXPORT QComboBox* createComboBox(Panel* panel, const QStringList& texts,
                                                  const QString& current, bool readOnly,
                                                  int dynamicKind);
VIEWERPROPERTIES_EXPORT QComboBox* createIndexComboBox(Panel* panel, const QStringList& texts,
                                                       int index, bool readOnly, int dynamicKind);
VIEWERPROPERTIES_EXPORT KvLmUIColorComboBox*
createColorComboBox(Panel* panel, const KvLmColorDef& color, bool hideInherited);
/// The RGB form of the colour combo, read-only while the panel is.
VIEWERPROPERTIES_EXPORT KvLmUIColorComboBox*
createRgbColorComboBox(Panel* panel, const KvLmRGBColorDef& color, bool hideInherited);
VIEWERPROPERTIES_EXPORT QTreeWidgetItem* createTreeItem(Panel* panel, QTreeWidget* tree,
                                                        QTreeWidgetItem* parent,
                                                        const QString& caption, bool unset,
                                                        bool expanded);
VIEWERPROPERTIES_EXPORT QTreeWidgetItem* createTopLevelItem(Panel* panel, QTreeWidget* tree,
                                                            const QString& caption);
VIEWERPROPERTIES_EXPORT QTreeWidgetItem* createMiscItem(Panel* panel, QTreeWidget* tree,
                                                        QTreeWidgetItem* parent);
VIEWERPROPERTIES_EXPORT QHBoxLayout* createHBoxLayout(QWidget* first, QWidget* second,
                                                      QWidget* third);
VIEWERPROPERTIES_EXPORT void createRowWidget(QTreeWidget* tree, QTreeWidgetItem* item,
                                             QLayout* layout);
VIEWERPROPERTIES_EXPORT QGroupBox* createGroupBox(Panel* panel, const QString& title,
                                                  QWidget* parent);
VIEWERPROPERTIES_EXPORT QLabel* createLabel(Panel* panel, const QString& text, QWidget* parent);
VIEWERPROPERTIES_EXPORT QDialog* createScrollDialog(Panel* panel, const QString& title,
                                                    int minWidth, int minHeight, QLayout* content);
/// A scroll dialog holding one new property tree set up by the panel (`tree` gets it).
VIEWERPROPERTIES_EXPORT QDialog* createTreeDialog(Panel* panel, const QString& title, int minWidth,
                                                  int minHeight, QTreeWidget*& tree);
VIEWERPROPERTIES_EXPORT void adjustComboPopupWidth(QComboBox* combo, int extra);
/// The empty 4 by 4 table of a matrix dialog: no headers, no focus, white, sized to its contents
/// with its rows and columns stretched.
VIEWERPROPERTIES_EXPORT QTableWidget* createMatrixTable(QWidget* parent);

// Row builders: a caption item and its widget in column 1.
VIEWERPROPERTIES_EXPORT QPushButton* addButtonRow(Panel* panel, QTreeWidget* tree,
                                                  QTreeWidgetItem* parent, const QString& caption,
                                                  const QString& buttonText, bool unset);
/// The apply button (null when read-only or noApply: the line edit is then the row's widget,
/// reachable through the item).
VIEWERPROPERTIES_EXPORT QObject* addLineEditRow(Panel* panel, QTreeWidget* tree,
                                                QTreeWidgetItem* parent, const QString& caption,
                                                const QString& text, bool readOnly, bool unset,
                                                bool noApply);
/// The column-1 widgets of `addLineEditRow` for a row made before: the apply button, or null as
/// there.
VIEWERPROPERTIES_EXPORT QObject* addLineEditEditor(Panel* panel, QTreeWidget* tree,
                                                   QTreeWidgetItem* item, const QString& text,
                                                   bool readOnly, bool noApply);
VIEWERPROPERTIES_EXPORT QObject* addPoint3dRow(Panel* panel, QTreeWidget* tree,
                                               QTreeWidgetItem* parent, const QString& caption,
                                               const KvGePoint3d& point, bool expanded,
                                               bool readOnly, bool twoD = false);
/// The X, Y (and Z) rows and the apply button of a point row, under an existing item.
VIEWERPROPERTIES_EXPORT QObject* addPoint3dChildren(Panel* panel, QTreeWidget* tree,
                                                    QTreeWidgetItem* item, const KvGePoint3d& point,
                                                    bool readOnly, bool twoD);
VIEWERPROPERTIES_EXPORT QComboBox* addComboBoxRow(Panel* panel, QTreeWidget* tree,
                                                  QTreeWidgetItem* parent, const QString& caption,
                                                  const QStringList& texts, const QString& current,
                                                  bool readOnly, bool unset, int dynamicKind);
VIEWERPROPERTIES_EXPORT QComboBox* addIndexComboBoxRow(Panel* panel, QTreeWidget* tree,
                                                       QTreeWidgetItem* parent,
                                                       const QString& caption,
                                                       const QStringList& texts, int index,
                                                       bool readOnly, bool unset, int dynamicKind);
VIEWERPROPERTIES_EXPORT QCheckBox* addCheckBoxRow(Panel* panel, QTreeWidget* tree,
                                                  QTreeWidgetItem* parent, const QString& caption,
                                                  bool value, bool readOnly, bool unset);
VIEWERPROPERTIES_EXPORT QPushButton*
addColorButtonRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                  const QString& buttonText, const KvLmRGBColorDef& color, bool unset);
/// The column-1 button of `addColorButtonRow` for a row made before.
VIEWERPROPERTIES_EXPORT QPushButton* addColorButtonEditor(QTreeWidget* tree, QTreeWidgetItem* item,
                                                          const QString& buttonText,
                                                          const KvLmRGBColorDef& color);
VIEWERPROPERTIES_EXPORT KvLmUIColorComboBox* setRowColorCombo(Panel* panel, QTreeWidget* tree,
                                                              QTreeWidgetItem* item,
                                                              const KvLmColorDef& color,
                                                              bool hideInherited, bool readOnly);
/// The preview row of a raster image (none when the image has no decodable picture).
VIEWERPROPERTIES_EXPORT void addRasterImagePreview(Panel* panel, const KvLmRasterImageId& image,
                                                   QTreeWidget* tree, QTreeWidgetItem* parent);

// Readers of an apply button's associated line edits. A text that is not a finite number
// reads as no value, so the slot writes nothing.
VIEWERPROPERTIES_EXPORT QString lineEditText(const QObject* button, int index = 0);
VIEWERPROPERTIES_EXPORT std::optional<double> rowValue(const QObject* button, int index);
VIEWERPROPERTIES_EXPORT std::optional<int> lineEditIntValue(const QObject* button);
/// A number text: finite doubles only (C locale); none otherwise.
VIEWERPROPERTIES_EXPORT std::optional<double> parseNumber(const QString& text);
/// Shows the stored value again in the button's line edit `index`.
VIEWERPROPERTIES_EXPORT void restoreText(const QObject* button, int index, const QString& text);

// Name lists.
/// The predefined linetypes' names by code (0 Solid to 8 LongDash2ShortDash).
VIEWERPROPERTIES_EXPORT const QStringList& predefinedLinetypeNames();
VIEWERPROPERTIES_EXPORT QString linetypeDefName(const KvLmLinetypeDef& def);
/// "ByBlock" for an inherited value 1, "ByLayer" for every other (linetypes and materials).
VIEWERPROPERTIES_EXPORT QString inheritedName(int32_t value);
/// The text at a code of a fixed list; the empty text for a code outside it.
VIEWERPROPERTIES_EXPORT QString listText(const QStringList& list, int code);
VIEWERPROPERTIES_EXPORT std::optional<int> tilingFromText(const QString& text);
VIEWERPROPERTIES_EXPORT QStringList visualStyleNames(Panel* panel);
VIEWERPROPERTIES_EXPORT QStringList backgroundNames(Panel* panel);
VIEWERPROPERTIES_EXPORT QString backgroundName(const KvLmGsViewBackgroundId& id);
/// The names of a dynamic list kind (1 materials, 2 linetypes, 3 text styles, 4 layers) of a
/// database, the empty entry first.
VIEWERPROPERTIES_EXPORT QStringList dynamicNames(const KvLmDatabaseId& db, int kind);
/// The source-file handle stored on an object, -1 for none.
VIEWERPROPERTIES_EXPORT int64_t nativeHandle(const KvLmObject* object, const KvLmDatabaseId& db);
/// The first 8 bytes of the object's byte user data under the application as a signed 64-bit
/// handle; -1 when the user data is missing, not bytes or shorter than 8 bytes.
VIEWERPROPERTIES_EXPORT int64_t userDataHandle(const KvLmObject* object, const KvLmRegAppId& app);
/// The byte-size text of the statistics dialogs: "%1 %2", bytes with 0 decimals, else 3.
VIEWERPROPERTIES_EXPORT QString byteSizeText(uint64_t bytes);
/// Seconds of a millisecond time: "%1 s".
VIEWERPROPERTIES_EXPORT QString secondsText(int64_t ms);

/// The fixed text lists of the pages.
VIEWERPROPERTIES_EXPORT const QStringList& deviceNames();
VIEWERPROPERTIES_EXPORT const QStringList& capStyles();
VIEWERPROPERTIES_EXPORT const QStringList& joinStyles();
VIEWERPROPERTIES_EXPORT const QStringList& renderModes();
VIEWERPROPERTIES_EXPORT const QStringList& lineweightModes();
VIEWERPROPERTIES_EXPORT const QStringList& lightTypes();
VIEWERPROPERTIES_EXPORT const QStringList& tilings();
VIEWERPROPERTIES_EXPORT const QStringList& alignmentModes();
VIEWERPROPERTIES_EXPORT const QStringList& selectabilityTexts();
VIEWERPROPERTIES_EXPORT const QStringList& storageTypes();
VIEWERPROPERTIES_EXPORT const QStringList& pixelFormats();
VIEWERPROPERTIES_EXPORT const QStringList& elementTypes();
VIEWERPROPERTIES_EXPORT const QStringList& autoTransforms();
VIEWERPROPERTIES_EXPORT const QStringList& projections();
VIEWERPROPERTIES_EXPORT const QStringList& lightKinds();
VIEWERPROPERTIES_EXPORT const QStringList& attenuationTypes();
VIEWERPROPERTIES_EXPORT const QStringList& shadowMapSizeTexts();
VIEWERPROPERTIES_EXPORT const QStringList& softnessTexts();
VIEWERPROPERTIES_EXPORT const QStringList& cullingModes();
VIEWERPROPERTIES_EXPORT const QStringList& orientations();
VIEWERPROPERTIES_EXPORT const QStringList& autoLodModes();
VIEWERPROPERTIES_EXPORT const QStringList& capsTexts();
VIEWERPROPERTIES_EXPORT const QStringList& gridTypes();
VIEWERPROPERTIES_EXPORT const QStringList& gridStyles();
VIEWERPROPERTIES_EXPORT const QStringList& lineTypes();
VIEWERPROPERTIES_EXPORT const QStringList& decorations();
} // namespace KvLmUIPropertyFactory
