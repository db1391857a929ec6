// KvLmUILightSettingsDlg.
#include <ViewerDialogs/KvLmUILightSettingsDlg.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIGuard.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmGs.h>

#include <BK_Root/KvError.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Edits the default lighting of one view. The constructor builds the rows and calls loadValues,
// which fills the widgets from the view and sets which rows are enabled or hidden. Nothing is
// written to the view until onOk, which compares widgets with the view and sends the differences
// through setLighting. That helper writes back the complete lighting value with some fields
// changed and counts the call in gSetterCalls, which all dialogs of the process share.
int gSetterCalls = 0;

// The position in this list is the type number exchanged with the view, and defLightTypeChanges
// compares against the last text, so neither the order nor that spelling can change alone.
const QStringList& lightingTypes() {
    static const QStringList types = {QStringLiteral("OneLight"), QStringLiteral("TwoLights"),
                                      QStringLiteral("BackLight"), QStringLiteral("UserDefined")};
    return types;
}

const QColor kOnCaption(63, 69, 115);
const QColor kOffCaption(140, 146, 192);

// The locale numbers are shown and read in: that of a fresh double validator.
QLocale numberLocale() {
    return QDoubleValidator().locale();
}

// Keeps six significant digits, so 0.70710678 is shown as 0.707107, or with a comma where the
// locale uses one.
QString shown(double v) {
    return numberLocale().toString(v, 'g', 6);
}

// Uses the same locale as shown, so a decimal comma written there is understood here. Text that is
// not a number, an empty field included, reads as 0.
double read(const QLineEdit* edit) {
    bool ok = false;
    const double v = numberLocale().toDouble(edit->text(), &ok);
    return ok ? v : 0.0;
}

// The one lighting setter of the scene view, counted per role.
void setLighting(const KvLmGsViewPtr& view, const std::function<void(KvLmDefaultLighting&)>& edit) {
    // The edit starts from the view's present values, so fields it does not touch, including those
    // set by an earlier call in the same onOk, are kept.
    KvLmDefaultLighting light = view->getDefaultLighting();
    edit(light);
    view->setDefaultLighting(light);
    ++gSetterCalls;
}

} // namespace

int KvLmUILightSettingsDlg::setterCalls() {
    return gSetterCalls;
}

KvLmUILightSettingsDlg::KvLmUILightSettingsDlg(const KvLmGsViewId& view, QWidget* parent)
    : QDialog(parent)
    , m_view(view) {
    if (m_view.isNull())
        throw KvError(u"The default lighting dialog needs a view.");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setWindowTitle(tr("Default lighting parameters"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &KvLmUILightSettingsDlg::onOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    fitTwoColumnTree(m_tree, true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    // Adds a row at the top level or under a parent item and places the control in its second
    // column. Without a control the row is only a caption, and the object name is not used, so it
    // may be null as well.
    auto row = [&](QTreeWidgetItem* parentItem, const QString& caption, QWidget* control,
                   const char* objectName) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        item->setText(0, caption);
        if (control) {
            control->setObjectName(tr(objectName));
            m_tree->setItemWidget(item, 1, control);
        }
        return item;
    };

    // Read before the rows are built, because the two colour boxes take the device and a colour in
    // their constructors. If the view does not open, both keep their default values.
    KvLmGsDeviceId device;
    KvLmDefaultLighting light;
    runGuarded(this, [&] {
        if (KvLmGsViewPtr v = m_view.openObject(0)) {
            device = v->getDevice();
            light = v->getDefaultLighting();
        }
    });
    m_enable = new QCheckBox(m_tree);
    // Has to stay the first row: enableDefLightChanged skips the first item so that the switch
    // itself remains usable.
    row(nullptr, tr("Enable default lighting:"), m_enable, "TreeQCheckBox")
        ->setForeground(0, kOnCaption);
    connect(m_enable, &QCheckBox::stateChanged, this,
            &KvLmUILightSettingsDlg::enableDefLightChanged);
    m_type = new QComboBox(m_tree);
    m_type->setStyleSheet(QStringLiteral("QComboBox{background: white;}"));
    m_type->addItems(lightingTypes());
    row(nullptr, tr("Lighting type:"), m_type, "TreeQComboBox");
    // Connected after addItems, so filling the box does not run the slot.
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { defLightTypeChanges(m_type->itemText(index)); });
    m_directionItem = row(nullptr, tr("Light direction:"), nullptr, nullptr);
    auto numberEdit = [&](double low, double high) {
        auto* edit = new QLineEdit(m_tree);
        // The validator belongs to its edit. It restricts typing but not setText, so loadValues
        // can show more than two decimals.
        auto* validator = new QDoubleValidator(low, high, 2, edit);
        edit->setValidator(validator);
        return edit;
    };
    m_x = numberEdit(-99, 99);
    m_y = numberEdit(-99, 99);
    m_z = numberEdit(-99, 99);
    row(m_directionItem, tr("X:"), m_x, "TreeQLineEdit");
    row(m_directionItem, tr("Y:"), m_y, "TreeQLineEdit");
    row(m_directionItem, tr("Z:"), m_z, "TreeQLineEdit");
    m_intensity = numberEdit(0, 99);
    row(nullptr, tr("Light intensity:"), m_intensity, "TreeQLineEdit");
    m_lightColor = new KvLmUIColorComboBox(device, light.m_color, false, this);
    row(nullptr, tr("Light color:"), m_lightColor, "TreeQComboBox");
    m_ambientColor = new KvLmUIColorComboBox(device, light.m_ambient, false, this);
    row(nullptr, tr("Ambient color:"), m_ambientColor, "TreeQComboBox");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
    // Needs all the rows in place, since it writes to them and walks the whole tree.
    loadValues();
    setMinimumWidth(310);
    // Room for the direction rows and the colour names without a sideways scroll.
    resize(380, 330);
}

KvLmUILightSettingsDlg::~KvLmUILightSettingsDlg() = default;

void KvLmUILightSettingsDlg::loadValues() {
    runGuarded(
        this,
        [&] {
            KvLmGsViewPtr view = m_view.openObject(0);
            if (!view)
                return;
            const KvLmDefaultLighting light = view->getDefaultLighting();
            m_enable->setCheckState(light.m_on ? Qt::Checked : Qt::Unchecked);
            // A new check box is unchecked, and setting the same state again emits no signal.
            // Without this direct call the rows would stay enabled for a light that is off.
            enableDefLightChanged(m_enable->checkState());
            m_type->setCurrentIndex(light.m_type);
            // The box already stands at index 0 after filling, so setting type 0 emits nothing,
            // and the direction rows would stay visible without this call.
            defLightTypeChanges(m_type->currentText());
            m_x->setText(shown(light.m_direction.x));
            m_y->setText(shown(light.m_direction.y));
            m_z->setText(shown(light.m_direction.z));
            m_intensity->setText(shown(light.m_intensity));
        });
}

void KvLmUILightSettingsDlg::enableDefLightChanged(int state) {
    const bool on = state == Qt::Checked;
    bool first = true;
    // The iterator also visits hidden rows, so the direction edits get the right state even while
    // another type is chosen.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (first) {
            first = false;
            continue;
        }
        // The direction caption has no widget in the second column, so itemWidget gives null
        // there.
        if (QWidget* w = m_tree->itemWidget(*it, 1))
            w->setEnabled(on);
        (*it)->setForeground(0, on ? kOnCaption : kOffCaption);
    }
}

void KvLmUILightSettingsDlg::defLightTypeChanges(const QString& text) {
    if (!m_directionItem)
        return;
    const bool user = text == QLatin1String("UserDefined");
    // Hiding the parent hides X, Y and Z with it. Their texts remain, and onOk compares them with
    // the view whatever the type.
    m_directionItem->setHidden(!user);
    m_directionItem->setExpanded(user);
}

void KvLmUILightSettingsDlg::onOk() {
    const bool done = runGuarded(this, [&] {
        KvLmGsViewPtr view = m_view.openObject(1);
        if (!view)
            return;
        const bool on = m_enable->isChecked();
        const int32_t type = m_type->currentIndex();
        // The switch goes first and takes the type along, so turning the light on with a new type
        // costs one call and the type test below finds no difference.
        if (view->getDefaultLighting().m_on != on)
            setLighting(view, [&](KvLmDefaultLighting& l) {
                l.m_on = on;
                l.m_type = type;
            });
        // With the light off the work ends here, and direction, intensity and colours stay as the
        // view had them.
        if (!view->getDefaultLighting().m_on)
            return;
        if (view->getDefaultLighting().m_type != type)
            setLighting(view, [&](KvLmDefaultLighting& l) {
                l.m_on = on;
                l.m_type = type;
            });
        const KvGeVector3d direction(read(m_x), read(m_y), read(m_z));
        // Like the other tests, this asks the view again instead of keeping a copy, so it sees
        // what the earlier setters left. An equal value makes no call and does not raise the
        // count.
        if (!(direction == view->getDefaultLighting().m_direction))
            setLighting(view, [&](KvLmDefaultLighting& l) { l.m_direction = direction; });
        const double intensity = read(m_intensity);
        if (!(intensity == view->getDefaultLighting().m_intensity))
            setLighting(view, [&](KvLmDefaultLighting& l) { l.m_intensity = intensity; });
        if (!(m_lightColor->colorDef() == view->getDefaultLighting().m_color))
            setLighting(view,
                        [&](KvLmDefaultLighting& l) { l.m_color = m_lightColor->colorDef(); });
        if (!(m_ambientColor->colorDef() == view->getDefaultLighting().m_ambient))
            setLighting(view,
                        [&](KvLmDefaultLighting& l) { l.m_ambient = m_ambientColor->colorDef(); });
    });
    // A toolkit error leaves the dialog open with the view as the setters left it.
    if (done)
        accept();
}
