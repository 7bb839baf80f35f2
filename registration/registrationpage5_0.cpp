/*
 * Lets the user pick where the registration parameters come from and fills the wizard's shared
 * record when the page is left forwards. initializePage offers the ФН only from the Fiscal phase
 * on; validatePage then acts on the checked button, importing from the ФН, blanking the record or
 * loading a file through loadFile, and a false result keeps the wizard here. nextId branches on
 * the operation chosen on an earlier page, so only re-registration passes the reasons page.
 */
#include "registrationpage5_0.h"

#include "lsrecords.h"
#include "registrationparametersfile.h"
#include "terror.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_0.h"

#include <QDir>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcImport, "nakopa.import", QtCriticalMsg)

namespace
{
void showFileBox(QWidget* owner, const QString& title, const QString& text)
{
    // Plain text because the message can carry a file path, whose characters might otherwise be
    // read as markup.
    TError::Box box;
    box.icon = TError::BoxIcon::Information;
    box.title = title;
    box.text = text;
    box.owner = owner;
    box.plainText = true;
    TError::present(box);
}
} // namespace

RegistrationPage5_0::RegistrationPage5_0(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_0), pWizard(wizard)
{
    ui->setupUi(this);
    // The object name from the form doubles as the field name, so renaming a widget there also
    // renames the field that other pages ask for.
    registerField(ui->radioButtonImportFN->objectName(), ui->radioButtonImportFN);
    registerField(ui->radioButtonImportFile->objectName(), ui->radioButtonImportFile);
    registerField(ui->radioButtonImportNone->objectName(), ui->radioButtonImportNone);
}

RegistrationPage5_0::~RegistrationPage5_0()
{
    delete ui;
}

void RegistrationPage5_0::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
    // Compared by order, so this relies on the phases from Fiscal on having the higher values.
    const bool fromFN = pWizard->phaseFN() >= LS::PhaseFN::Fiscal;
    // A ФН source chosen for an earlier ФН would import this one's empty values: the choice
    // falls back to a fresh start.
    if (!fromFN && ui->radioButtonImportFN->isChecked())
        ui->radioButtonImportNone->setChecked(true);
    // Hiding does not uncheck a button, and validatePage looks at the check alone; hence the
    // fallback above comes first.
    ui->radioButtonImportFN->setVisible(fromFN);
}

// The base method is not called on purpose: it would put the page's fields back to their initial
// values.
void RegistrationPage5_0::cleanupPage()
{
    // Back on the operation page, which reads again on "Обновить". The choice here stays.
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, true);
}

bool RegistrationPage5_0::validatePage()
{
    // A reference to the wizard's own record, so each setter below takes effect at once.
    TRegistrationParameters& record = pWizard->registrationParameters();
    if (ui->radioButtonImportFN->isChecked())
    {
        pWizard->importFromFN();
        return true;
    }
    if (ui->radioButtonImportNone->isChecked())
    {
        // The file's format version and the two choices the ФН does not hold stay as they were.
        record.setSerialNumber(pWizard->serialNumber());
        // Emptied one by one so that nothing from an earlier import survives when the user comes
        // back and picks a fresh start. A field added to the record needs its own line here.
        record.setRN(QString());
        record.setINN(QString());
        record.setSiteFNS(QString());
        record.setINNOFD(QString());
        record.setNameOFD(QString());
        record.setEmail(QString());
        record.setUser1(QString());
        record.setUser2(QString());
        record.setUser3(QString());
        record.setUser4(QString());
        record.setUser5(QString());
        record.setUser6(QString());
        record.setAddress1(QString());
        record.setAddress2(QString());
        record.setAddress3(QString());
        record.setAddress4(QString());
        record.setAddress5(QString());
        record.setAddress6(QString());
        record.setPlace1(QString());
        record.setPlace2(QString());
        record.setPlace3(QString());
        record.setPlace4(QString());
        record.setPlace5(QString());
        record.setPlace6(QString());
        record.setOperator1(QString());
        record.setOperator2(QString());
        record.setOperator3(QString());
        record.setOperator4(QString());
        record.setOperatorINN(QString());
        record.setAutomatNumber(QString());
        // With no taxation bit set, the taxation page opens with nothing ticked and holds the user
        // until a system is chosen.
        record.setTaxation(0);
        record.setMode(0);
        record.setAgent(0);
        record.setSaleOfExcisableGoods(false);
        record.setFlagOfGambling(false);
        record.setFlagOfLottery(false);
        return true;
    }
    if (ui->radioButtonImportFile->isChecked())
        return loadFile();
    // Reached only when none of the three buttons is checked.
    return false;
}

bool RegistrationPage5_0::loadFile()
{
    QString path;
    QString description;
    const FnpFileResult result =
        chooseAndLoadRegistrationParameters(this, pWizard->registrationParameters(), &path, &description);
    switch (result)
    {
    case FnpFileResult::Done:
        return true;
    case FnpFileResult::Cancelled:
        return false;
    case FnpFileResult::OpenFailed:
        // The description comes from the loading call, while the damaged case below builds its own
        // text from the path.
        showFileBox(this, fnpOpenFailedTitle(), description);
        return false;
    case FnpFileResult::Damaged:
    case FnpFileResult::WriteFailed:
        break;
    }
    // Taking nothing from a damaged file would have emptied every field without a word.
    qCWarning(lcImport) << "not loaded:" << path;
    showFileBox(this, fnpDamagedTitle(),
                QStringLiteral("Файл\n%1\nповреждён или не является файлом параметров регистрации ККТ.")
                    .arg(QDir::toNativeSeparators(path)));
    return false;
}

int RegistrationPage5_0::nextId() const
{
    // field() returns an invalid value for an unknown name and toBool() makes that false, so a
    // misspelt name would quietly skip the reasons page.
    const bool reRegistration =
        field(QStringLiteral("radioButtonChangeParametrsWithReplacementFN")).toBool() ||
        field(QStringLiteral("radioButtonChangeParametrsWithoutReplacementFN")).toBool();
    return reRegistration ? PageReasons : PageWorkModes;
}
