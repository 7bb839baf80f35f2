/*
 * Turns the wizard's fields into summary labels and, in the same pass, into the registration
 * record. initializePage() goes through the fields section by section; sections the modes rule out
 * are hidden, and the address, the place, the ОФД and the authorised person are then emptied in
 * the record too. slotSave() writes that record, not the labels or the fields, so it depends on
 * initializePage() having run for the current answers. Page 5_21 offers its values from the same
 * record, so what is stored here comes back when that page is entered again.
 */
#include "registrationpage5_3.h"

#include "lsrecords.h"
#include "registrationparametersfile.h"
#include "terror.h"
#include "tfiledialogs.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_3.h"

#include <QKeyEvent>
#include <QLoggingCategory>

// By default only critical messages and above pass, so the warning that slotSave() logs on a
// failed save appears only when the logging rules enable this category.
Q_LOGGING_CATEGORY(lcSummary, "nakopa.summary", QtCriticalMsg)

namespace
{
const QString Indent = QStringLiteral("   ");

// Items of a section, each on its own line after three spaces.
void addItem(QString& section, const QString& item)
{
    // The break goes before an item, not after it, so a section ends with its last item and a
    // caller can go on with that line, as the automatic mode does.
    if (!section.isEmpty())
        section += QLatin1Char('\n');
    section += Indent + item;
}

// Ties a tick box to its bit in the record's byte and to its UTF-8 text in the summary. The field
// name has to match the registered one letter for letter, odd spelling included.
struct Bit
{
    const char* field;
    quint8 bit;
    const char* text;
};

// The table in registrationpage5_4.cpp gives these fields the same bits for the report that is
// sent; change both together, or the saved record and the report will differ.
const Bit TaxationBits[] = {
    {"checkBoxBaseTax", 0x01, "ОСН"},
    {"checkBoxSimplifiedTaxIncome", 0x02, "УСН доход"},
    {"checkBoxSimplifiedTaxIncomeMinusExpenses", 0x04, "УСН доход - расход"},
    {"checkBoxSingleTax", 0x08, "ЕНВД"},
    {"checkBoxSingleTaxAgricurtual", 0x10, "ЕСХН"},
    {"checkBoxPatentTax", 0x20, "патент"},
};

// These bits, too, have to agree with the agent table in registrationpage5_4.cpp.
const Bit AgentBits[] = {
    {"checkBoxBankPayAgent", 0x01, "банковский платежный агент"},
    {"checkBoxBankPaySubAgent", 0x02, "банковский платежный субагент"},
    {"checkBoxPayAgent", 0x04, "платежный агент"},
    {"checkBoxPaySubAgent", 0x08, "платежный субагент"},
    {"checkBoxProcurator", 0x10, "поверенный"},
    {"checkBoxCommissionAgent", 0x20, "комиссионер"},
    {"checkBoxAgent", 0x40, "агент"},
};

} // namespace

RegistrationPage5_3::RegistrationPage5_3(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_3), pWizard(wizard)
{
    ui->setupUi(this);
    // The asterisk makes the field mandatory: the wizard holds Next until the box differs from its
    // state at registration. It is not part of the field's name.
    registerField(QStringLiteral("checkBoxCheckIt*"), ui->checkBoxCheckIt);
    connect(ui->pushButtonSave, &QToolButton::clicked, this, &RegistrationPage5_3::slotSave);
}

RegistrationPage5_3::~RegistrationPage5_3()
{
    delete ui;
}

// A name that no page registered gives an invalid QVariant and so reads as false: a misspelt name
// looks like an unticked box.
bool RegistrationPage5_3::flag(const char* name) const
{
    return field(QString::fromLatin1(name)).toBool();
}

QString RegistrationPage5_3::text(const QString& name) const
{
    return field(name).toString();
}

// Only the visibility changes. A hidden label keeps the text of an earlier entry, so a section
// must have been given its text in this pass before it is shown.
void RegistrationPage5_3::showSection(QLabel* title, QLabel* value, bool visible)
{
    title->setVisible(visible);
    value->setVisible(visible);
}

// Runs each time the wizard comes forward to this page, over a record that may hold an earlier
// pass. So each value is stored whichever way a choice went; one stored only when ticked would
// leave the old answer behind.
void RegistrationPage5_3::initializePage()
{
    TRegistrationParameters& record = pWizard->registrationParameters();
    const bool keepsFN = flag("radioButtonChangeParametrsWithoutReplacementFN");

    if (flag("radioButtonRegistration"))
        ui->labelReport->setText(QStringLiteral("Отчет о регистрации"));
    else if (flag("radioButtonChangeParametrsWithReplacementFN"))
        ui->labelReport->setText(
            QStringLiteral("Отчет  об  изменении параметров регистрации, в связи с заменой ФН"));
    else if (keepsFN)
        ui->labelReport->setText(QStringLiteral("Отчет  об  изменении параметров регистрации без замены ФН"));
    else
        ui->labelReport->clear();

    // The reasons go to the label alone; the record does not take them here. Page 5_4 reads the
    // same ticks again when it builds the report.
    if (keepsFN)
    {
        QStringList reasons;
        if (flag("checkBoxReplaceFN"))
            reasons << QStringLiteral("замена ФН");
        if (flag("checkBoxReplaceOFD"))
            reasons << QStringLiteral("замена ОФД");
        if (flag("checkBoxChangeUserRecvizit"))
            reasons << QStringLiteral("изменение реквизитов");
        if (flag("checkBoxChangeSetup"))
            reasons << QStringLiteral("изменение настроек ККТ");
        ui->labelReason->setText(Indent + QStringLiteral("Причина изменения параметров  регистрации: ") +
                                 reasons.join(QStringLiteral(", ")));
    }
    ui->labelReason->setVisible(keepsFN);

    // Work modes and flags.
    QString modes;
    // Gathered bit by bit beside the text and stored once by setMode() when all the modes have
    // been read.
    quint8 mode = 0;
    if (flag("checkBoxCryptoMode"))
    {
        addItem(modes, QStringLiteral("шифрование"));
        mode |= LS::WorkMode::Encryption;
    }
    if (flag("checkBoxOfflineMode"))
    {
        addItem(modes, QStringLiteral("автономный режим"));
        mode |= LS::WorkMode::Autonomous;
    }
    if (flag("checkBoxUseServiceSectorMode"))
    {
        addItem(modes, QStringLiteral("применение в сфере услуг"));
        mode |= LS::WorkMode::Services;
    }
    // The absence of БСО is shown as a mode of its own but has no bit. One of the two lines is
    // thus always in the list, so the mobile trading text appended further down always has a line
    // to follow.
    if (flag("checkBoxBSOMode"))
    {
        addItem(modes, QStringLiteral("режим БСО"));
        mode |= LS::WorkMode::BSO;
    }
    else
    {
        addItem(modes, QStringLiteral("режим чеков"));
    }
    if (flag("checkBoxInternetMode"))
    {
        addItem(modes, QStringLiteral("применение в Интернет"));
        mode |= LS::WorkMode::Internet;
    }
    // This flag and the two after it are separate values of the record, not bits of the mode byte.
    // Each is stored first and shown from the record.
    record.setSaleOfExcisableGoods(flag("checkBoxSaleOfExcisableGoods"));
    if (record.saleOfExcisableGoods())
        addItem(modes, QStringLiteral("продажа подакцизного товара"));
    record.setFlagOfGambling(flag("checkBoxFlagOfGambling"));
    if (record.flagOfGambling())
        addItem(modes, QStringLiteral("признак проведения азартных игр"));
    record.setFlagOfLottery(flag("checkBoxFlagOfLottery"));
    if (record.flagOfLottery())
        addItem(modes, QStringLiteral("признак проведения лотереи"));
    const bool automatic = flag("checkBoxAutomatMode");
    const bool several = flag("checkBoxSeveralAutomates");
    // Stays empty unless the register works in a single automatic device, so setAutomatNumber()
    // below also removes a number left from an earlier choice.
    QString machine;
    if (automatic)
    {
        mode |= LS::WorkMode::Automatic;
        // The item ends in a comma on purpose: either branch below finishes the same line with +=,
        // so no other item may be added in between.
        addItem(modes, QStringLiteral("автоматический режим, "));
        if (several)
        {
            modes += QStringLiteral("в составе нескольких автоматических устройств");
        }
        else
        {
            machine = text(QStringLiteral("lineEditAutomatNumber"));
            modes += QStringLiteral("номер автомата: ") + machine;
        }
    }
    record.setAutomatNumber(machine);
    record.setSeveralAutomates(several);
    const bool mobile = flag("checkBoxMobileTraiding");
    if (mobile)
        modes +=
            QStringLiteral(",\n") + Indent + QStringLiteral("развозная, разносная торговля, услуги, работы");
    record.setMobileTraiding(mobile);
    record.setMode(mode);
    ui->labelMode->setText(modes);

    QString taxes;
    quint8 taxation = 0;
    // With ОСН and патент ticked, the label gets two lines and the byte becomes 0x01 | 0x20 =
    // 0x21.
    for (const Bit& bit : TaxationBits)
        if (flag(bit.field))
        {
            addItem(taxes, QString::fromUtf8(bit.text));
            taxation |= bit.bit;
        }
    record.setTaxation(taxation);
    ui->labelTaxation->setText(taxes);

    QString agents;
    quint8 agent = 0;
    // With платежный агент and агент ticked, the byte is 0x04 | 0x40 = 0x44. With none it stays 0,
    // which hides the whole section below.
    for (const Bit& bit : AgentBits)
        if (flag(bit.field))
        {
            addItem(agents, QString::fromUtf8(bit.text));
            agent |= bit.bit;
        }
    record.setAgent(agent);
    ui->labelAgent->setText(agents);
    showSection(ui->labelTitleAgent, ui->labelAgent, agent != 0);

    // Lines of several: only the filled ones are shown; the record takes all six as they are.
    const auto lines = [this](const char* prefix, int count, QStringList& all)
    {
        QString shown;
        for (int i = 1; i <= count; ++i)
        {
            const QString line = text(QLatin1String(prefix) + QString::number(i));
            all << line;
            if (!line.isEmpty())
                addItem(shown, line);
        }
        return shown;
    };
    // The list has to start empty, because lines() appends to it. The setters below count on
    // exactly six entries.
    QStringList user;
    ui->labelUser->setText(lines("lineEditUser", 6, user));
    record.setUser1(user.at(0));
    record.setUser2(user.at(1));
    record.setUser3(user.at(2));
    record.setUser4(user.at(3));
    record.setUser5(user.at(4));
    record.setUser6(user.at(5));

    // The several devices tick counts only together with automatic mode. Page 5_4 applies the same
    // condition when it fills the address and place of the report.
    const bool withAddress = !((automatic && several) || mobile);
    QStringList address;
    QStringList place;
    if (withAddress)
    {
        ui->labelAddress->setText(lines("lineEditAddress", 6, address));
        ui->labelPlace->setText(lines("lineEditPlace", 6, place));
    }
    else
    {
        // Six empty texts, not an empty list: at(0) to at(5) below must stay in range, and the
        // setters then clear an address and place kept from an earlier pass.
        address = place = QStringList{QString(), QString(), QString(), QString(), QString(), QString()};
    }
    record.setAddress1(address.at(0));
    record.setAddress2(address.at(1));
    record.setAddress3(address.at(2));
    record.setAddress4(address.at(3));
    record.setAddress5(address.at(4));
    record.setAddress6(address.at(5));
    record.setPlace1(place.at(0));
    record.setPlace2(place.at(1));
    record.setPlace3(place.at(2));
    record.setPlace4(place.at(3));
    record.setPlace5(place.at(4));
    record.setPlace6(place.at(5));
    showSection(ui->labelTitleAddress, ui->labelAddress, withAddress);
    showSection(ui->labelTitlePlace, ui->labelPlace, withAddress);

    // Without a new ФН the INN and number are not reported, but the record keeps them.
    record.setINN(text(QStringLiteral("lineEditINN")));
    ui->labelINN->setText(Indent + record.inn());
    record.setRN(text(QStringLiteral("lineEditRN")));
    ui->labelRN->setText(Indent + record.rn());
    showSection(ui->labelTitleINN, ui->labelINN, !keepsFN);
    showSection(ui->labelTitleRN, ui->labelRN, !keepsFN);
    record.setSerialNumber(text(QStringLiteral("lineEditNumberCR")));
    ui->labelSN->setText(Indent + record.serialNumber());

    const bool autonomous = flag("checkBoxOfflineMode");
    if (autonomous)
    {
        // Emptied rather than skipped, so that requisites from an earlier pass or the offered
        // record do not go into a save made in autonomous mode.
        record.setSiteFNS(QString());
        record.setNameOFD(QString());
        record.setINNOFD(QString());
        record.setEmail(QString());
    }
    else
    {
        record.setSiteFNS(text(QStringLiteral("lineEditSiteFNS")));
        record.setNameOFD(text(QStringLiteral("lineEditNameOFD")));
        record.setINNOFD(text(QStringLiteral("lineEditINNOFD")));
        record.setEmail(text(QStringLiteral("lineEditEmail")));
        ui->labelSiteFNS->setText(Indent + record.siteFNS());
        ui->labelOFD->setText(Indent + record.nameOFD());
        ui->labelINNOFD->setText(Indent + record.innOFD());
        ui->labelEmail->setText(Indent + record.email());
    }
    showSection(ui->labelTitleSiteFNS, ui->labelSiteFNS, !autonomous);
    showSection(ui->labelTitleOFD, ui->labelOFD, !autonomous);
    showSection(ui->labelTitleINNOFD, ui->labelINNOFD, !autonomous);
    showSection(ui->labelTitleEmail, ui->labelEmail, !autonomous);

    // Page 5_21 fills the person's inputs even when automatic mode hides them, so the fields may
    // hold text here. They are not read, and the record is cleared instead.
    if (automatic)
    {
        record.setOperator1(QString());
        record.setOperator2(QString());
        record.setOperator3(QString());
        record.setOperator4(QString());
        record.setOperatorINN(QString());
    }
    else
    {
        QStringList person;
        // Four lines here, so at(3) is the last valid entry; the count and the setters have to
        // change together.
        ui->labelOperator->setText(lines("lineEditOperator", 4, person));
        record.setOperator1(person.at(0));
        record.setOperator2(person.at(1));
        record.setOperator3(person.at(2));
        record.setOperator4(person.at(3));
        record.setOperatorINN(text(QStringLiteral("lineEditOperatorINN")));
        ui->labelOperatorINN->setText(Indent + record.operatorINN());
    }
    showSection(ui->labelTitleOperator, ui->labelOperator, !automatic);
    showSection(ui->labelTitleOperatorINN, ui->labelOperatorINN, !automatic);
}

// Before the fiscal phase the count is taken as 0, whatever registrationsMade() holds. From that
// phase on it is used as it is: number 123 with 2 registrations made gives 123-2.
QString RegistrationPage5_3::defaultFileName() const
{
    const int made = pWizard->phaseFN() >= LS::PhaseFN::Fiscal ? pWizard->registrationsMade() : 0;
    return pWizard->numberFN() + QLatin1Char('-') + QString::number(made);
}

// Has three endings after a path is chosen: saved with nothing to add, which stays silent; saved
// with a description, shown as information; and failed, shown as critical. The result, not the
// description, decides whether it was saved.
void RegistrationPage5_3::slotSave()
{
    // A name typed without an extension is a parameter file all the same; the dialog adds it
    // before it asks about replacing a file of that name.
    const QString path = TFileDialogs::saveFileName(
        this, QStringLiteral("Сохранение параметров регистрации ККТ"),
        fnpSaveFolder() + QLatin1Char('/') + defaultFileName(), fnpFileFilter(), QStringLiteral("fnp"));
    if (path.isEmpty())
        return;

    QString description;
    const FnpFileResult result =
        saveRegistrationParameters(path, pWizard->registrationParameters(), &description);
    if (result == FnpFileResult::Done && description.isEmpty())
        return;
    TError::Box box;
    if (result == FnpFileResult::Done)
    {
        // Saved, with the damaged file that stood there kept aside: where is told.
        box.icon = TError::BoxIcon::Information;
        box.title = QStringLiteral("Информация");
        box.text = description;
    }
    else
    {
        qCWarning(lcSummary) << "cannot save" << path << description;
        // The old file, if any, is as it was.
        box.icon = TError::BoxIcon::Critical;
        box.title = fnpWriteFailedTitle();
        // A failure without a description still gets a message: the title serves as the text too.
        box.text = description.isEmpty() ? fnpWriteFailedTitle() : description;
    }
    box.owner = this;
    box.plainText = true;
    TError::present(box);
}

// Saves on Ctrl+S with no other modifier, so Ctrl+Shift+S does nothing. The base class is not
// called and the event is accepted, so an Escape or Enter that the focused widget ignores does not
// travel on to the wizard, where the dialog would act on it.
void RegistrationPage5_3::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier)
        slotSave();
    // Every key that reaches the page ends here.
    event->accept();
}
