/*
 * Keeps the program's settings and document requisites in the settings store and shows them on one
 * page. Getters and setters open the store on every call, while the requisite getters at the end
 * read the page's own edits. The constructor loads the texts first and connects the signals
 * afterwards; from then on each change of a connected widget, by hand or by code, runs a slot that
 * writes its key. slotProgramSettings repairs odd stored values, has updatePage copy the store
 * into the widgets and then goes to the page. The supplier dialog and the folder chooser come from
 * two replaceable functions shared by all pages.
 */
#include "formprogramsettings.h"
#include "ui_formprogramsettings.h"

#include "settingskeys.h"
#include "tsettingssaver.h"
#include "tuserfile.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QVariant>

namespace
{

// These strings are the store keys themselves, so changing one would cut the program off from
// values already saved under it.
const QString kInvoice = QStringLiteral("Invoice");
const QString kSalesSlip = QStringLiteral("SalesSlip");
const QString kPrinter = QStringLiteral("Printer");
const QString kOperator = QStringLiteral("Operator");

// Width of one line of the settlement address block: the register's print line.
constexpr int kAddressLineWidth = 40;

// Every access opens the store afresh, so a change made here is what the next reader
// elsewhere sees, and nothing is cached behind the widgets.
// A value still waiting to be saved (the disk was full) counts: reloading a widget must not undo it.
QVariant read(const QString& key, const QVariant& defaultValue)
{
    return SettingsKeys::value(key, defaultValue);
}

// A missing key and a text that is not a number both give 0, so a caller cannot tell either from a
// stored 0.
int readInt(const QString& key)
{
    return read(key, 0).toInt();
}

QString readText(const QString& key, const QString& defaultValue = QString())
{
    return read(key, defaultValue).toString();
}

// A value that cannot be saved is told (once, while the disk stays full) and waits: the widget
// still shows it and the next save of any setting takes it along. An invalid value removes the key.
void writeValue(const QString& key, const QVariant& value, QObject* owner = nullptr)
{
    // The setters below pass no owner, while the page's slots pass the page itself.
    TSettingsSaver::saveOrTell(key, value, owner);
}

QString defaultDataFolder()
{
    // Trailing slashes go because the folder's readers append their own. "/home/u/data//" becomes
    // "/home/u/data"; the size test leaves a lone "/" as it is, and an empty location stays empty.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// A stored value other than 0 or 2 must not turn a two-state box into a three-state one.
// The box shows what the key's readers make of the value.
Qt::CheckState checkStateWhenTwo(int value)
{
    // Qt::Checked is 2 and Qt::PartiallyChecked is 1, so a stored 1 shows as off here.
    return value == Qt::Checked ? Qt::Checked : Qt::Unchecked;
}

// Here a stored 1 shows as on, unlike in checkStateWhenTwo; updatePage uses this one for the
// Report key.
Qt::CheckState checkStateWhenNonZero(int value)
{
    return value != 0 ? Qt::Checked : Qt::Unchecked;
}

// The function-local static is built on the first call, so a factory may be set before any page
// exists and whatever the order of static initialisation. It is returned by reference because the
// setter assigns through it. It starts empty, and callers test it before use.
FormProgramSettings::ProvidersDialogFactory& providersDialogFactory()
{
    static FormProgramSettings::ProvidersDialogFactory factory;
    return factory;
}

// Works like providersDialogFactory; while it is empty, slotSelectPath uses Qt's own folder
// dialog.
FormProgramSettings::DirectoryChooser& directoryChooser()
{
    static FormProgramSettings::DirectoryChooser chooser;
    return chooser;
}

// The text keys in the order in which the page loads them, with their edits and save slots.
struct TextKey
{
    // The edit and the slot are pointers to members, not objects, so one constant table serves
    // every page: they are applied to a given ui and page with ->* or through connect.
    const char* key;
    QLineEdit* Ui::FormProgramSettings::*edit;
    void (FormProgramSettings::*save)(QString);
};

// loadTexts and connectWidgets both walk this table. The key in a row must be the same as the
// literal inside its save slot, otherwise a text would be loaded from one key and saved under
// another. A new field needs its row here as well as its slot; without the row it is neither
// loaded nor saved.
const TextKey kTextKeys[] = {
    {"Address1", &Ui::FormProgramSettings::lineEditAddress1, &FormProgramSettings::slotSaveAddress1},
    {"Address2", &Ui::FormProgramSettings::lineEditAddress2, &FormProgramSettings::slotSaveAddress2},
    {"Address3", &Ui::FormProgramSettings::lineEditAddress3, &FormProgramSettings::slotSaveAddress3},
    {"Address4", &Ui::FormProgramSettings::lineEditAddress4, &FormProgramSettings::slotSaveAddress4},
    {"Address5", &Ui::FormProgramSettings::lineEditAddress5, &FormProgramSettings::slotSaveAddress5},
    {"Address6", &Ui::FormProgramSettings::lineEditAddress6, &FormProgramSettings::slotSaveAddress6},
    {"Place1", &Ui::FormProgramSettings::lineEditPlace1, &FormProgramSettings::slotSavePlace1},
    {"Place2", &Ui::FormProgramSettings::lineEditPlace2, &FormProgramSettings::slotSavePlace2},
    {"Place3", &Ui::FormProgramSettings::lineEditPlace3, &FormProgramSettings::slotSavePlace3},
    {"Place4", &Ui::FormProgramSettings::lineEditPlace4, &FormProgramSettings::slotSavePlace4},
    {"Place5", &Ui::FormProgramSettings::lineEditPlace5, &FormProgramSettings::slotSavePlace5},
    {"Place6", &Ui::FormProgramSettings::lineEditPlace6, &FormProgramSettings::slotSavePlace6},
    {"Automat", &Ui::FormProgramSettings::lineEditAutomatNumber, &FormProgramSettings::slotSaveAutomat},
    {"BAPhone", &Ui::FormProgramSettings::lineEditAgentPhone, &FormProgramSettings::slotSaveBankAgentPhone},
    {"BOPhone", &Ui::FormProgramSettings::lineEditOperatorPhone,
     &FormProgramSettings::slotSaveBankOperatorPhone},
    {"BOName", &Ui::FormProgramSettings::lineEditOperatorName,
     &FormProgramSettings::slotSaveBankOperatorName},
    {"BOINN", &Ui::FormProgramSettings::lineEditOperatorINN, &FormProgramSettings::slotSaveBankOperatorINN},
    {"BOAddress", &Ui::FormProgramSettings::lineEditOperatorAddress,
     &FormProgramSettings::slotSaveBankOperatorAddress},
    {"BSPhone", &Ui::FormProgramSettings::lineEditAgentPhone1,
     &FormProgramSettings::slotSaveBankSubAgentPhone},
    {"BSOPhone", &Ui::FormProgramSettings::lineEditOperatorPhone1,
     &FormProgramSettings::slotSaveBankSubOperatorPhone},
    {"BSOName", &Ui::FormProgramSettings::lineEditOperatorName1,
     &FormProgramSettings::slotSaveBankSubOperatorName},
    {"BSOINN", &Ui::FormProgramSettings::lineEditOperatorINN1,
     &FormProgramSettings::slotSaveBankSubOperatorINN},
    {"BSOAddress", &Ui::FormProgramSettings::lineEditOperatorAddress1,
     &FormProgramSettings::slotSaveBankSubOperatorAddress},
    {"PPhone", &Ui::FormProgramSettings::lineEditPayAgentPhone, &FormProgramSettings::slotSavePayAgentPhone},
    {"POPhone", &Ui::FormProgramSettings::lineEditPayOperatorPhone,
     &FormProgramSettings::slotSavePayOperatorPhone},
    {"PSPhone", &Ui::FormProgramSettings::lineEditPayAgentPhone1,
     &FormProgramSettings::slotSavePaySubAgentPhone},
    {"PSOPhone", &Ui::FormProgramSettings::lineEditPayOperatorPhone1,
     &FormProgramSettings::slotSavePaySubOperatorPhone},
};

} // namespace

// Only the texts are loaded here. The check boxes, the update mode and the path get their stored
// values in updatePage, when the page is opened.
FormProgramSettings::FormProgramSettings(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormProgramSettings)
{
    ui->setupUi(this);

    // Allows up to 38 digits and plus signs in any order, and also an empty field. The validator
    // restricts typing only: setText is not held back by it, so a stored phone with other
    // characters still appears as it was saved. Each validator belongs to its edit and goes with
    // it.
    const QRegularExpression phonePattern(QStringLiteral("[0-9+]{0,38}"));
    for (QLineEdit* edit :
         {ui->lineEditAgentPhone, ui->lineEditOperatorPhone, ui->lineEditAgentPhone1,
          ui->lineEditOperatorPhone1, ui->lineEditPayAgentPhone, ui->lineEditPayOperatorPhone,
          ui->lineEditPayAgentPhone1, ui->lineEditPayOperatorPhone1})
        edit->setValidator(new QRegularExpressionValidator(phonePattern, edit));

    // The downloads and backups expect the folder to exist from start-up on.
    getDataFolder();

    // The folder widgets are hidden but stay in use: updatePage and slotSelectPath still put the
    // current folder into the path edit, and its textChanged still saves.
    ui->groupBoxFolder->hide();
    ui->labelPath->hide();
    ui->lineEditPath->hide();
    ui->toolButtonPath->hide();

    loadTexts();
    // Only now, so that loading stores nothing.
    connectWidgets();

    // The factory may also be set after the page is built, so slotProgramSettings repeats this
    // test at every opening.
    ui->pushButtonProviders->setEnabled(bool(providersDialogFactory()));
    alignRowLabels();
}

FormProgramSettings::~FormProgramSettings()
{
    // This frees only the structure of pointers; the widgets are children of the page and are
    // deleted by QWidget.
    delete ui;
}

// The four agent groups each have their own form layout; one label width for all of them
// (and for the automat row, one group frame further out) lines their fields up in one column.
void FormProgramSettings::alignRowLabels()
{
    // Two passes are needed, because the widest label must be known before any label is given its
    // width. Hints of 120, 180 and 95 give all three a minimum of 180.
    QList<QLabel*> labels;
    for (QGroupBox* group :
         {ui->groupBoxBankAgent, ui->groupBoxBankSubAgent, ui->groupBoxPayAgent, ui->groupBoxPaySubAgent})
    {
        auto* form = qobject_cast<QFormLayout*>(group->layout());
        // A group without a layout, or with one of another kind, is left out of the alignment.
        if (!form)
            continue;
        for (int row = 0; row < form->rowCount(); ++row)
        {
            // A row whose widget spans both columns has no item in the label role, and an item may
            // hold something other than a QLabel; both are passed over.
            if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            {
                if (auto* label = qobject_cast<QLabel*>(item->widget()))
                    labels << label;
            }
        }
    }
    int width = 0;
    for (QLabel* label : labels)
        width = qMax(width, label->sizeHint().width());
    for (QLabel* label : labels)
        label->setMinimumWidth(width);

    // A style can change the margins when it polishes the widget, so this must come before they
    // are read.
    ui->groupBoxBankAgent->ensurePolished();
    const int inset = ui->groupBoxBankAgent->contentsMargins().left() +
                      ui->groupBoxBankAgent->layout()->contentsMargins().left();
    // The automat label starts further left than the group labels by the group's margin plus its
    // layout's margin. With a width of 180 and margins of 9 and 11 it gets 200, so its field
    // begins in the same column. The bank agent group's margins stand for those of all four.
    ui->labelAutomatNumber->setMinimumWidth(width + inset);
}

// The constructor is the only caller in this file, and updatePage does not reload these edits, so
// afterwards they hold what was typed even if a key is changed elsewhere.
void FormProgramSettings::loadTexts()
{
    // Requisites default to empty: an unset requisite must not reach a fiscal document as
    // an invented address, place or automat number.
    for (const TextKey& entry : kTextKeys)
        (ui->*entry.edit)->setText(readText(QString::fromLatin1(entry.key)));
}

// stateChanged, textChanged and currentIndexChanged also fire when code changes a widget, but not
// when the new value equals the old. updatePage and slotInspectorModeChanged depend on both halves
// of that rule.
void FormProgramSettings::connectWidgets()
{
    connect(ui->checkBoxInspectorMode, &QCheckBox::stateChanged, this,
            &FormProgramSettings::slotInspectorModeChanged);
    connect(ui->checkBoxPortionPrintSales, &QCheckBox::stateChanged, this,
            &FormProgramSettings::slotPortionPrintSalesChanged);
    connect(ui->checkBoxLastDocumentEGAIS, &QCheckBox::stateChanged, this,
            &FormProgramSettings::slotLastDocumentEGAISChanged);
    connect(ui->toolButtonPath, &QToolButton::clicked, this, &FormProgramSettings::slotSelectPath);
    connect(ui->lineEditPath, &QLineEdit::textChanged, this, &FormProgramSettings::slotSaveSettings);
    // currentIndexChanged has a second overload in Qt 5, so the int version has to be named.
    connect(ui->comboBoxUpdate, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &FormProgramSettings::slotUpdateModeChanged);
    connect(ui->pushButtonProviders, &QPushButton::clicked, this, &FormProgramSettings::slotProviders);
    for (const TextKey& entry : kTextKeys)
        connect(ui->*entry.edit, &QLineEdit::textChanged, this, entry.save);
}

// ---- store accessors ----

int FormProgramSettings::getInspectorMode()
{
    return readInt(SettingsKeys::InspectorMode);
}
int FormProgramSettings::getPortionPrintSales()
{
    return readInt(SettingsKeys::PortionPrintSales);
}
// Returns the stored number as it is; the page takes any value other than 0 as on.
int FormProgramSettings::getLastDocumentEGAIS()
{
    return readInt(SettingsKeys::Report);
}
int FormProgramSettings::getInvoice()
{
    return readInt(kInvoice);
}
int FormProgramSettings::getSalesSlip()
{
    return readInt(kSalesSlip);
}
int FormProgramSettings::getPrinter()
{
    return readInt(kPrinter);
}
// Keeps the two lowest bits, so the result is 0 to 3 whatever is stored: a stored 5 gives 1.
int FormProgramSettings::getOperator()
{
    return readInt(kOperator) & 3;
}
// Keeps the lowest bit, so the result is 0 or 1 and fits the two modes: a stored 2 gives 0 and a
// stored 3 gives 1.
int FormProgramSettings::getUpdateMode()
{
    return readInt(SettingsKeys::Update) & 1;
}

// More than a read: each call also tries to create the folder. The path is returned whether or not
// that succeeded.
QString FormProgramSettings::getDataFolder()
{
    // An empty folder would make the readers, who append "/", write into the file system root.
    QString folder = readText(SettingsKeys::DataFolder);
    // A missing key and a stored empty text both end in the default folder.
    if (folder.isEmpty())
        folder = defaultDataFolder();
    // A folder that cannot be made shows up later as a failed download, with its own message.
    if (!folder.isEmpty())
        TUserFile::makeFolder(folder);
    return folder;
}

// Changes the store only. It neither rearranges the page nor emits signalInspectorMode;
// slotInspectorModeChanged does both.
void FormProgramSettings::setInspectorMode(int intState)
{
    writeValue(SettingsKeys::InspectorMode, intState);
}
void FormProgramSettings::setPortionPrintSales(int intState)
{
    writeValue(SettingsKeys::PortionPrintSales, intState);
}
void FormProgramSettings::setLastDocumentEGAIS(int intState)
{
    writeValue(SettingsKeys::Report, intState);
}
void FormProgramSettings::setInvoice(int intState)
{
    writeValue(kInvoice, intState);
}
void FormProgramSettings::setSalesSlip(int intState)
{
    writeValue(kSalesSlip, intState);
}
void FormProgramSettings::setPrinter(int intState)
{
    writeValue(kPrinter, intState);
}
void FormProgramSettings::setUpdateMode(int intMode)
{
    // Masked as in getUpdateMode, so what is stored and what is read back agree.
    writeValue(SettingsKeys::Update, intMode & 1);
}
void FormProgramSettings::setDataFolder(QString qstrFolder)
{
    // Readers elsewhere take the store as it is; without the key they all fall back to the default.
    writeValue(SettingsKeys::DataFolder, qstrFolder.isEmpty() ? QVariant() : QVariant(qstrFolder));
}

// Replaces the factory for all pages at once. A page already showing keeps its button state until
// slotProgramSettings runs again.
void FormProgramSettings::setProvidersDialogFactory(ProvidersDialogFactory factory)
{
    providersDialogFactory() = std::move(factory);
}

// Passing an empty chooser brings Qt's own folder dialog back.
void FormProgramSettings::setDirectoryChooser(DirectoryChooser chooser)
{
    directoryChooser() = std::move(chooser);
}

// ---- page ----

void FormProgramSettings::updatePage(int intState)
{
    // Ordinary setters on purpose: a widget that changes stores the value it was given.
    ui->checkBoxInspectorMode->setCheckState(checkStateWhenTwo(getInspectorMode()));
    // A box already in the wanted state emits nothing, so an odd value such as 1 shown as off
    // could stay in the store. This is why slotProgramSettings resets this key before calling
    // here.
    ui->checkBoxPortionPrintSales->setCheckState(checkStateWhenTwo(getPortionPrintSales()));
    // If 1 is stored and the box was off, it turns on and its slot then stores 2.
    ui->checkBoxLastDocumentEGAIS->setCheckState(checkStateWhenNonZero(readInt(SettingsKeys::Report)));
    ui->comboBoxUpdate->setCurrentIndex(readInt(SettingsKeys::Update) & 1);
    // If the text differs from what the edit held, slotSaveSettings stores it. A default folder
    // can thus become an explicitly stored one.
    ui->lineEditPath->setText(getDataFolder());

    // The state comes from the caller. Only 2 hides the sections below; 0, 1 and any other value
    // show them.
    const bool visible = intState != Qt::Checked;
    // The casts give the list a single element type, which a braced list of different widget
    // classes would not have.
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->labelSparator1), static_cast<QWidget*>(ui->groupBoxRegistration),
          static_cast<QWidget*>(ui->checkBoxPortionPrintSales),
          static_cast<QWidget*>(ui->checkBoxLastDocumentEGAIS), static_cast<QWidget*>(ui->groupBoxBankAgent),
          static_cast<QWidget*>(ui->groupBoxBankSubAgent), static_cast<QWidget*>(ui->groupBoxPayAgent),
          static_cast<QWidget*>(ui->groupBoxPaySubAgent), static_cast<QWidget*>(ui->pushButtonProviders)})
        widget->setVisible(visible);
}

void FormProgramSettings::slotProgramSettings()
{
    // Only 0 and 2 mean anything to the readers of these keys.
    for (const QString& key : {QString(SettingsKeys::PortionPrintSales), kSalesSlip, kInvoice})
    {
        // A stored 1, for instance, is replaced by 0, and a missing key reads as 0 and is not
        // written. This runs before updatePage so that the page starts from the repaired values.
        const int value = readInt(key);
        if (value != Qt::Unchecked && value != Qt::Checked)
            writeValue(key, 0, this);
    }
    updatePage(getInspectorMode());
    ui->pushButtonProviders->setEnabled(bool(providersDialogFactory()));
    // Comes last, when the widgets already hold the current values.
    slotGoToPage();
}

void FormProgramSettings::slotInspectorModeChanged(int intState)
{
    // The store must be written before updatePage, which sets this same box from the store: in the
    // other order it would put the box back to its old state. With the new value stored, the box
    // is already right, emits nothing, and the calls end there.
    writeValue(SettingsKeys::InspectorMode, intState, this);
    updatePage(intState);
    // Emitted after saving and rearranging, so a receiver that reads the setting finds the new
    // value.
    emit signalInspectorMode(intState);
}

void FormProgramSettings::slotPortionPrintSalesChanged(int intState)
{
    writeValue(SettingsKeys::PortionPrintSales, intState, this);
}
void FormProgramSettings::slotPrintRequisiteInvoiceChanged(int intState)
{
    writeValue(kInvoice, intState, this);
}
void FormProgramSettings::slotPrintRequisiteSalesSlipChanged(int intState)
{
    writeValue(kSalesSlip, intState, this);
}

// Acts only on being switched on. When two exclusive buttons change over, the one going off
// reports false and is ignored, so a single write remains: 1 from here or 0 from
// slotPrintSlipToggle.
void FormProgramSettings::slotPrintReceiptToggle(bool bln)
{
    if (bln)
        writeValue(kPrinter, 1, this);
}

void FormProgramSettings::slotPrintSlipToggle(bool bln)
{
    if (bln)
        writeValue(kPrinter, 0, this);
}

void FormProgramSettings::slotLastDocumentEGAISChanged(int intState)
{
    writeValue(SettingsKeys::Report, intState, this);
}

void FormProgramSettings::slotSelectPath()
{
    const QString title = QStringLiteral("Обзор папок");
    // getDataFolder also tries to create the folder, so the dialog normally has an existing place
    // to start from.
    const QString start = getDataFolder();
    QString chosen;
    if (directoryChooser())
        chosen = directoryChooser()(this, title, start);
    else
        chosen = QFileDialog::getExistingDirectory(
            this, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty result means the choice was cancelled, and the stored folder stays as it was.
    if (!chosen.isEmpty())
        writeValue(SettingsKeys::DataFolder, chosen, this);
    // Read back from the store rather than taken from the choice, so after a cancel the edit shows
    // the folder still in force. A changed text goes through slotSaveSettings and stores the same
    // path once more.
    ui->lineEditPath->setText(getDataFolder());
}

// Runs at each change of the text, not just at the end of editing. Clearing the edit removes the
// key, and getDataFolder then returns the default.
void FormProgramSettings::slotSaveSettings(QString qstr)
{
    writeValue(SettingsKeys::DataFolder, qstr.isEmpty() ? QVariant() : QVariant(qstr), this);
}

void FormProgramSettings::slotUpdateModeChanged(int intIndex)
{
    writeValue(SettingsKeys::Update, intIndex & 1, this);
}

void FormProgramSettings::slotProviders()
{
    // The button is disabled without a factory, but the slot can also be called directly.
    if (!providersDialogFactory())
        return;
    // The factory hands over ownership: it must return a dialog made with new, or null for none,
    // and must not use the pointer after this slot has deleted it.
    QDialog* dialog = providersDialogFactory()(this);
    if (!dialog)
        return;
    // The dialog loads and saves the supplier list itself; its result means nothing here.
    dialog->exec();
    delete dialog;
}

// This and the following save slots store the whole text at every change. A cleared field is saved
// as an empty text and its key stays, because a QVariant holding an empty string is still valid;
// only the data folder removes its key.
void FormProgramSettings::slotSaveAddress1(QString qstr)
{
    writeValue(QStringLiteral("Address1"), qstr, this);
}
void FormProgramSettings::slotSaveAddress2(QString qstr)
{
    writeValue(QStringLiteral("Address2"), qstr, this);
}
void FormProgramSettings::slotSaveAddress3(QString qstr)
{
    writeValue(QStringLiteral("Address3"), qstr, this);
}
void FormProgramSettings::slotSaveAddress4(QString qstr)
{
    writeValue(QStringLiteral("Address4"), qstr, this);
}
void FormProgramSettings::slotSaveAddress5(QString qstr)
{
    writeValue(QStringLiteral("Address5"), qstr, this);
}
void FormProgramSettings::slotSaveAddress6(QString qstr)
{
    writeValue(QStringLiteral("Address6"), qstr, this);
}
void FormProgramSettings::slotSavePlace1(QString qstr)
{
    writeValue(QStringLiteral("Place1"), qstr, this);
}
void FormProgramSettings::slotSavePlace2(QString qstr)
{
    writeValue(QStringLiteral("Place2"), qstr, this);
}
void FormProgramSettings::slotSavePlace3(QString qstr)
{
    writeValue(QStringLiteral("Place3"), qstr, this);
}
void FormProgramSettings::slotSavePlace4(QString qstr)
{
    writeValue(QStringLiteral("Place4"), qstr, this);
}
void FormProgramSettings::slotSavePlace5(QString qstr)
{
    writeValue(QStringLiteral("Place5"), qstr, this);
}
void FormProgramSettings::slotSavePlace6(QString qstr)
{
    writeValue(QStringLiteral("Place6"), qstr, this);
}
void FormProgramSettings::slotSaveAutomat(QString qstr)
{
    writeValue(QStringLiteral("Automat"), qstr, this);
}
void FormProgramSettings::slotSaveBankAgentPhone(QString qstr)
{
    writeValue(QStringLiteral("BAPhone"), qstr, this);
}
void FormProgramSettings::slotSaveBankOperatorPhone(QString qstr)
{
    writeValue(QStringLiteral("BOPhone"), qstr, this);
}
void FormProgramSettings::slotSaveBankOperatorName(QString qstr)
{
    writeValue(QStringLiteral("BOName"), qstr, this);
}
// Kept as text, so leading zeros survive.
void FormProgramSettings::slotSaveBankOperatorINN(QString qstr)
{
    writeValue(QStringLiteral("BOINN"), qstr, this);
}
void FormProgramSettings::slotSaveBankOperatorAddress(QString qstr)
{
    writeValue(QStringLiteral("BOAddress"), qstr, this);
}
void FormProgramSettings::slotSaveBankSubAgentPhone(QString qstr)
{
    writeValue(QStringLiteral("BSPhone"), qstr, this);
}
void FormProgramSettings::slotSaveBankSubOperatorPhone(QString qstr)
{
    writeValue(QStringLiteral("BSOPhone"), qstr, this);
}
void FormProgramSettings::slotSaveBankSubOperatorName(QString qstr)
{
    writeValue(QStringLiteral("BSOName"), qstr, this);
}
void FormProgramSettings::slotSaveBankSubOperatorINN(QString qstr)
{
    writeValue(QStringLiteral("BSOINN"), qstr, this);
}
void FormProgramSettings::slotSaveBankSubOperatorAddress(QString qstr)
{
    writeValue(QStringLiteral("BSOAddress"), qstr, this);
}
void FormProgramSettings::slotSavePayAgentPhone(QString qstr)
{
    writeValue(QStringLiteral("PPhone"), qstr, this);
}
void FormProgramSettings::slotSavePayOperatorPhone(QString qstr)
{
    writeValue(QStringLiteral("POPhone"), qstr, this);
}
void FormProgramSettings::slotSavePaySubAgentPhone(QString qstr)
{
    writeValue(QStringLiteral("PSPhone"), qstr, this);
}
void FormProgramSettings::slotSavePaySubOperatorPhone(QString qstr)
{
    writeValue(QStringLiteral("PSOPhone"), qstr, this);
}

// ---- requisites for documents ----

QString FormProgramSettings::getAddressBlock() const
{
    // The block has no line breaks: each filled field adds exactly 40 characters, and the reader
    // must split it by that width. Six filled fields give 240 characters and none gives an empty
    // string.
    QString block;
    for (const QLineEdit* edit : {ui->lineEditAddress1, ui->lineEditAddress2, ui->lineEditAddress3,
                                  ui->lineEditAddress4, ui->lineEditAddress5, ui->lineEditAddress6})
    {
        // Not trimmed: leading and trailing spaces are part of the centred text.
        const QString text = edit->text().left(kAddressLineWidth);
        // An empty field is dropped and the next ones move up. A field holding only spaces is not
        // empty and yields a blank line.
        if (text.isEmpty())
            continue;
        QString line(kAddressLineWidth, QLatin1Char(' '));
        // Overwrites as many spaces as the text is long, so the line stays 40 wide. Ten characters
        // start at 20 - 5 = 15 and leave 15 spaces on each side; seven start at 20 - 3 = 17 and
        // leave 17 before and 16 after; forty start at 0.
        line.replace(kAddressLineWidth / 2 - text.size() / 2, text.size(), text);
        block += line;
    }
    return block;
}

// Unlike the address block, the lines are neither cut nor centred, and they are separated by line
// feeds with none at the end. With only the first and fourth fields filled, the result is those
// two texts with one line feed between them.
QString FormProgramSettings::getPlaceText() const
{
    QStringList lines;
    for (const QLineEdit* edit : {ui->lineEditPlace1, ui->lineEditPlace2, ui->lineEditPlace3,
                                  ui->lineEditPlace4, ui->lineEditPlace5, ui->lineEditPlace6})
    {
        if (!edit->text().isEmpty())
            lines << edit->text();
    }
    return lines.join(QLatin1Char('\n'));
}

// This and the getters below return what the edit shows now, which includes a text that is still
// waiting to be saved.
QString FormProgramSettings::getAutomat() const
{
    return ui->lineEditAutomatNumber->text();
}
QString FormProgramSettings::getBAPhone() const
{
    return ui->lineEditAgentPhone->text();
}
QString FormProgramSettings::getBOPhone() const
{
    return ui->lineEditOperatorPhone->text();
}
QString FormProgramSettings::getBOName() const
{
    return ui->lineEditOperatorName->text();
}
QString FormProgramSettings::getBOAddress() const
{
    return ui->lineEditOperatorAddress->text();
}
QString FormProgramSettings::getBOINN() const
{
    return ui->lineEditOperatorINN->text();
}
// The edits whose names end in 1 belong to the keys starting with BS; those without the digit
// belong to BA and BO. Mixing them up would put one agent's requisites in another's place.
QString FormProgramSettings::getBSPhone() const
{
    return ui->lineEditAgentPhone1->text();
}
QString FormProgramSettings::getBSOPhone() const
{
    return ui->lineEditOperatorPhone1->text();
}
QString FormProgramSettings::getBSOName() const
{
    return ui->lineEditOperatorName1->text();
}
QString FormProgramSettings::getBSOAddress() const
{
    return ui->lineEditOperatorAddress1->text();
}
QString FormProgramSettings::getBSOINN() const
{
    return ui->lineEditOperatorINN1->text();
}
QString FormProgramSettings::getPPhone() const
{
    return ui->lineEditPayAgentPhone->text();
}
QString FormProgramSettings::getPOPhone() const
{
    return ui->lineEditPayOperatorPhone->text();
}
// The same naming holds for the pay edits: the final 1 marks those of the PS keys.
QString FormProgramSettings::getPSPhone() const
{
    return ui->lineEditPayAgentPhone1->text();
}
QString FormProgramSettings::getPSOPhone() const
{
    return ui->lineEditPayOperatorPhone1->text();
}
