/*
 * Registers the service pages and wires them to the page stack and its command objects with Qt
 * connections. addServicePages puts a page's factory, join function and opening slot into one
 * record; the join function casts the QWidget back to the type which that factory made, without a
 * check. Register reads leave a page as signals carrying a session number, and the answers come
 * back as signals of command objects that several pages share. A slot can therefore be called for
 * another page's session and has to tell its own by the number.
 */
#include "servicepages.h"

#include "formabout.h"
#include "formaboutprogramm.h"
#include "formbackup.h"
#include "formcashdrawer.h"
#include "formcustomerdisplay.h"
#include "formcutter.h"
#include "formemail.h"
#include "forminfoandresource.h"
#include "formprogramsettings.h"
#include "formsetaddressofd.h"
#include "formsetcrnumber.h"
#include "formsetdatetime.h"
#include "formsetgraphiccliche.h"
#include "formsetkpp.h"
#include "formsetparameters.h"
#include "formsoftwareupdate.h"
#include "formupdateparameters.h"
#include "tabout.h"
#include "tbasewidget.h"
#include "tcashdrawer.h"
#include "tdocumentrequisites.h"
#include "tfeedandcutreceipt.h"
#include "tgetsettings.h"
#include "tpageregistry.h"
#include "tpagestack.h"
#include "tprotocol.h"
#include "tsettings.h"
#include "ttestcr.h"
#include "twriteticketfromofd.h"

#include <QPointer>

namespace
{
// One page uses four command objects: about, getSettings, testCR and settings. Their session ends
// all meet in slotSessionCompleted, which has to go by the session number, while
// slotCommandAccepted hears only testCR and settings.
void joinBackupPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* backupPage = static_cast<FormBackup*>(page);
    // qOverload picks the slotRequest that takes a session number alone; a bare member pointer to
    // an overloaded slot would be ambiguous and would not compile.
    QObject::connect(backupPage, &FormBackup::signalAbout, c.about, qOverload<quint16>(&TAbout::slotRequest));
    QObject::connect(c.about, &TAbout::signalAbout, backupPage, &FormBackup::slotAbout);
    QObject::connect(c.about, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    // The reader's slot also has a form with a third argument, a queue of byte arrays, which the
    // information page uses. This one sends parameter numbers only.
    QObject::connect(backupPage, &FormBackup::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(c.getSettings, &TGetSettings::signalSettingsBackup, backupPage,
                     &FormBackup::slotSettingsBackup);
    QObject::connect(c.getSettings, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    QObject::connect(backupPage, &FormBackup::signalTest, c.testCR, &TTestCR::slotTest);
    QObject::connect(c.testCR, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    QObject::connect(backupPage, &FormBackup::signalSettings, c.settings, &TSettings::slotSettings);
    QObject::connect(c.settings, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    // Whether the reset and the restore were carried out, for the page's outcome message.
    QObject::connect(c.testCR, &TProtocol::signalCompleted, backupPage, &FormBackup::slotCommandAccepted);
    QObject::connect(c.settings, &TProtocol::signalCompleted, backupPage, &FormBackup::slotCommandAccepted);
}

// This page talks to no command object. It passes its inspector mode to the stack and gives the
// documents a set of getters, so a requisite is read from the page at the moment a document asks
// for it and not when the page is joined.
void joinProgramSettingsPage(QWidget* page, TPageStack& s)
{
    auto* settingsPage = static_cast<FormProgramSettings*>(page);
    QObject::connect(settingsPage, &FormProgramSettings::signalInspectorMode, &s,
                     &TPageStack::slotInspectorMode);

    // The documents read the settlement and agent requisites from the page's current fields.
    const QPointer<FormProgramSettings> guarded(settingsPage);
    // Turns a getter of the page into a plain function object. Each closure holds its own copy of
    // the QPointer, which becomes null when the page is deleted, so a later call returns an empty
    // string instead of reaching into a destroyed page.
    auto from = [guarded](QString (FormProgramSettings::*getter)() const) -> TDocumentRequisites::Getter
    { return [guarded, getter]() { return guarded ? (guarded.data()->*getter)() : QString(); }; };
    // Field and getter are paired by name only. The getters all have one signature, so a swapped
    // pair would still compile and put one requisite's text in another's place.
    TDocumentRequisites requisites;
    requisites.getAddressBlock = from(&FormProgramSettings::getAddressBlock);
    requisites.getPlaceText = from(&FormProgramSettings::getPlaceText);
    requisites.getAutomat = from(&FormProgramSettings::getAutomat);
    requisites.getBAPhone = from(&FormProgramSettings::getBAPhone);
    requisites.getBOPhone = from(&FormProgramSettings::getBOPhone);
    requisites.getBOName = from(&FormProgramSettings::getBOName);
    requisites.getBOAddress = from(&FormProgramSettings::getBOAddress);
    requisites.getBOINN = from(&FormProgramSettings::getBOINN);
    requisites.getBSPhone = from(&FormProgramSettings::getBSPhone);
    requisites.getBSOPhone = from(&FormProgramSettings::getBSOPhone);
    requisites.getBSOName = from(&FormProgramSettings::getBSOName);
    requisites.getBSOAddress = from(&FormProgramSettings::getBSOAddress);
    requisites.getBSOINN = from(&FormProgramSettings::getBSOINN);
    requisites.getPPhone = from(&FormProgramSettings::getPPhone);
    requisites.getPOPhone = from(&FormProgramSettings::getPOPhone);
    requisites.getPSPhone = from(&FormProgramSettings::getPSPhone);
    requisites.getPSOPhone = from(&FormProgramSettings::getPSOPhone);
    // Handed over once the last field is filled; a requisite added to the set must be assigned
    // above this line to be part of it.
    setDocumentRequisites(requisites);
}

void joinCustomerDisplayPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    // No other join here connects to writeTicketDisplay, so this one also passes it to
    // joinCommand. The cutter and cash drawer joins do the same with their own objects.
    s.joinCommand(c.writeTicketDisplay);
    auto* display = static_cast<FormCustomerDisplay*>(page);
    QObject::connect(display, &FormCustomerDisplay::signalDisplayText, c.writeTicketDisplay,
                     &TWriteTicketFromOFD::slotWriteDate);
    // That object never emits it; its session completion is what closes the progress dialog.
    QObject::connect(c.writeTicketDisplay, &TProtocol::signalCompleted, display,
                     &TBaseWidget::signalCompleted);
    QObject::connect(c.writeTicketDisplay, &TProtocol::signalSessionCompleted, display,
                     &FormCustomerDisplay::slotSessionCompletedCompleted);
}

void joinInfoAndResourcePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* info = static_cast<FormInfoAndResource*>(page);
    TGetSettings* get = c.getSettings;
    // Signal and slot both come in two forms, with and without a queue of byte arrays, and each
    // form is joined to the one with the same arguments. A request that needs data beside its
    // parameter numbers takes the next connection.
    QObject::connect(info, qOverload<quint16, QQueue<quint16>&>(&FormInfoAndResource::signalGetSettings), get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(
        info,
        qOverload<quint16, QQueue<quint16>&, QQueue<QByteArray>&>(&FormInfoAndResource::signalGetSettings),
        get, qOverload<quint16, QQueue<quint16>&, QQueue<QByteArray>&>(&TGetSettings::slotGetSettings));
    // The slot is named through TProtocol here and through TAbout in the other joins. Keep this in
    // mind when changing either class: a member pointer to a base slot reaches a redeclared one in
    // a derived class only if the slot is virtual.
    QObject::connect(info, &FormInfoAndResource::signalAbout, c.about,
                     qOverload<quint16>(&TProtocol::slotRequest));
    QObject::connect(c.about, &TAbout::signalAbout, info, &FormInfoAndResource::slotAbout);
    QObject::connect(c.about, &TProtocol::signalSessionCompleted, info,
                     &FormInfoAndResource::slotSessionCompleted);
    // Each kind of FN answer has its own signal and slot. None of them tells the page that the
    // whole session is over; that comes by signalSessionCompleted below.
    QObject::connect(get, &TGetSettings::signalGetStatusFN, info, &FormInfoAndResource::slotGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetVersionFN, info, &FormInfoAndResource::slotGetVersionFN);
    QObject::connect(get, &TGetSettings::signalGetCurrentShiftParametersFN, info,
                     &FormInfoAndResource::slotGetCurrentShiftParametersFN);
    QObject::connect(get, &TGetSettings::signalGetValidityFN, info, &FormInfoAndResource::slotGetValidityFN);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, info,
                     &FormInfoAndResource::slotGetFiscalizationResultFN);
    QObject::connect(get, &TGetSettings::signalGetStatusInformationExchangeFN, info,
                     &FormInfoAndResource::slotGetStatusInformationExchangeFN);
    QObject::connect(get, &TGetSettings::signalGetQuantityUnacknowledgedDocumentsFN, info,
                     &FormInfoAndResource::slotGetQuantityUnacknowledgedDocumentsFN);
    // The reads end in the same slot as the about request, so it is called for both kinds of
    // session, and for sessions that other pages started as well.
    QObject::connect(get, &TProtocol::signalSessionCompleted, info,
                     &FormInfoAndResource::slotSessionCompleted);
    // These two states come from the stack's own signals and carry no tie to a request of this
    // page, so their slots cannot rely on a read being under way.
    QObject::connect(&s, &TPageStack::signalECRStatus, info, &FormInfoAndResource::slotECRStatus);
    QObject::connect(&s, &TPageStack::signalPrinterStatus, info, &FormInfoAndResource::slotPrinterStatus);
}

void joinCutterPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.feedAndCutReceipt);
    auto* cutter = static_cast<FormCutter*>(page);
    QObject::connect(cutter, &FormCutter::signalFeedAndCutPaper, c.feedAndCutReceipt,
                     &TFeedAndCutReceipt::slotFeedAndCutPaper);
    // A signal joined to a signal: the page emits its own signalCompleted as soon as the command
    // object does, and needs no slot for it.
    QObject::connect(c.feedAndCutReceipt, &TProtocol::signalCompleted, cutter, &TBaseWidget::signalCompleted);
}

// The same shape as the cutter page: one command object used by no other join here, one request,
// and the outcome passed on. Nothing connects the page to the reader, which fits its record in
// addServicePages, where no opening slot is given.
void joinCashDrawerPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.cashDrawer);
    auto* drawer = static_cast<FormCashDrawer*>(page);
    QObject::connect(drawer, &FormCashDrawer::signalCashDrawer, c.cashDrawer, &TCashDrawer::slotCashDrawer);
    QObject::connect(c.cashDrawer, &TProtocol::signalCompleted, drawer, &TBaseWidget::signalCompleted);
}

// Reading and writing have separate completion slots here, where the backup page has one for all.
// Both command objects are shared, so each slot is still called for the reads or writes of other
// pages.
void joinSetGraphicClichePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* logo = static_cast<FormSetGraphicCliche*>(page);
    QObject::connect(logo, &FormSetGraphicCliche::signalGetLogo, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // The argument list chooses the form of slotGetLogo that receives the answer; the same name is
    // also given to openBy as the page's opening slot. The record comes as a non-const reference,
    // which Qt cannot queue, so the connection has to stay a direct one.
    QObject::connect(c.getSettings, &TGetSettings::signalLogo, logo,
                     qOverload<quint16, LS::TLogo&>(&FormSetGraphicCliche::slotGetLogo));
    QObject::connect(c.getSettings, &TProtocol::signalSessionCompleted, logo,
                     &FormSetGraphicCliche::slotSessionCompletedGetLogo);
    QObject::connect(logo, &FormSetGraphicCliche::signalSetLogo, c.settings, &TSettings::slotSettings);
    QObject::connect(c.settings, &TProtocol::signalSessionCompleted, logo,
                     &FormSetGraphicCliche::slotSessionCompletedSetLogo);
}

// The longest join, because the reader answers different parameters by different signals. A
// parameter added to the page needs its connection here, or the answer never reaches its field,
// and neither the compiler nor Qt reports a connection that was not written.
void joinSetParametersPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* parameters = static_cast<FormSetParameters*>(page);
    TGetSettings* get = c.getSettings;
    QObject::connect(parameters, &FormSetParameters::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // The interface type is asked of the stack and not through a command object. The answer is a
    // signal of the stack that the about page is joined to as well, so a question from one page
    // also calls the other's slot.
    QObject::connect(parameters, &FormSetParameters::signalGetTypeInterface, &s,
                     &TPageStack::slotGetTypeInterface);
    QObject::connect(&s, &TPageStack::signalGetTypeInterface, parameters,
                     &FormSetParameters::slotGetTypeInterface);
    QObject::connect(get, &TGetSettings::signalBaudRateCOM1, parameters,
                     &FormSetParameters::slotBaudRateCOM1);
    // The rate of COM2 lands in the slot for the display port: on this page the two names stand
    // for one setting.
    QObject::connect(get, &TGetSettings::signalBaudRateCOM2, parameters,
                     &FormSetParameters::slotGetBaudDisplayPort);
    QObject::connect(get, &TGetSettings::signalGetReceiptWidth, parameters,
                     &FormSetParameters::slotPaperWidth);
    QObject::connect(get, &TGetSettings::signalGetContrast, parameters, &FormSetParameters::slotGetContrast);
    QObject::connect(get, &TGetSettings::signalGetDelayPrinterReady, parameters,
                     &FormSetParameters::slotGetDelayPrinterReady);
    QObject::connect(get, &TGetSettings::signalGetDelayDisplayReady, parameters,
                     &FormSetParameters::slotGetDelayDisplayReady);
    QObject::connect(get, &TGetSettings::signalModeCutter, parameters, &FormSetParameters::slotGetCutterMode);
    QObject::connect(get, &TGetSettings::signalGetAutocutDocument, parameters,
                     &FormSetParameters::slotGetAutomaticSegment);
    QObject::connect(get, &TGetSettings::signalProtocol, parameters, &FormSetParameters::slotProtocol);
    QObject::connect(get, &TGetSettings::signalGetDatePeriodCRFM, parameters,
                     &FormSetParameters::slotGetDatePeriodCRFM);
    QObject::connect(get, &TGetSettings::signalModelCutter, parameters,
                     &FormSetParameters::slotGetCutterModel);
    QObject::connect(get, &TGetSettings::signalShiftReportSettings, parameters,
                     &FormSetParameters::slotGetShiftReportSettings);
    QObject::connect(get, &TGetSettings::signalModePrintCancelDocument, parameters,
                     &FormSetParameters::slotGetPrintCancelDocumentSettings);
    QObject::connect(get, &TGetSettings::signalModePrinter, parameters,
                     &FormSetParameters::slotGetModePrinter);
    QObject::connect(get, &TGetSettings::signalModePrintLogo, parameters,
                     &FormSetParameters::slotGetLogoSettings);
    QObject::connect(get, &TGetSettings::signalStatusClearCash, parameters,
                     &FormSetParameters::slotStatusClearCash);
    QObject::connect(get, &TGetSettings::signalPrintProductFlag, parameters,
                     &FormSetParameters::slotGetPrintProductFlagSettings);
    // The slots above each take one answer, while this one hears that the reader's session has
    // ended. Only here can the page tell that no further answers of that session will come.
    QObject::connect(get, &TProtocol::signalSessionCompleted, parameters,
                     &FormSetParameters::slotReadSessionCompleted);
    QObject::connect(parameters, &FormSetParameters::signalSettings, c.settings, &TSettings::slotSettings);
    // A write is reported by two signals of the same object: signalSessionCompleted ends in
    // slotWriteSessionCompleted, and signalCompleted in slotWriteAccepted. Both are also raised by
    // writes that other pages sent, so neither call alone proves that this page wrote something.
    QObject::connect(c.settings, &TProtocol::signalSessionCompleted, parameters,
                     &FormSetParameters::slotWriteSessionCompleted);
    QObject::connect(c.settings, &TProtocol::signalCompleted, parameters,
                     &FormSetParameters::slotWriteAccepted);
    // This tells the stack about a new rate and is separate from signalSettings, which is what
    // carries parameter values to c.settings.
    QObject::connect(parameters, &FormSetParameters::signalSetNewBaudRate, &s,
                     &TPageStack::slotSetNewBaudRate);
}

// The page reads and writes through the two shared objects but has no slot for the end of a
// session. A read shows itself by signalDateTime, and the outcome of a write leaves as the page's
// own signalCompleted.
void joinSetDateTimePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* clock = static_cast<FormSetDateTime*>(page);
    QObject::connect(clock, &FormSetDateTime::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(c.getSettings, &TGetSettings::signalDateTime, clock, &FormSetDateTime::slotDateTime);
    QObject::connect(clock, &FormSetDateTime::signalSettings, c.settings, &TSettings::slotSettings);
    // c.settings is shared, so each joined page with this connection emits signalCompleted for any
    // write, also for one that another page sent. Whoever listens to the pages has to expect
    // several emissions for a single write.
    QObject::connect(c.settings, &TProtocol::signalCompleted, clock, &TBaseWidget::signalCompleted);
}

void joinSetAddressOFDPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* ofd = static_cast<FormSetAddressOFD*>(page);
    TGetSettings* get = c.getSettings;
    QObject::connect(ofd, &FormSetAddressOFD::signalSettings, c.settings, &TSettings::slotSettings);
    QObject::connect(c.settings, &TProtocol::signalSessionCompleted, ofd,
                     &FormSetAddressOFD::slotSessionCompleted);
    // The outcome of a write is passed on unchanged beside the page's own handling of the session
    // end above; removing one of the two connections does not replace the other.
    QObject::connect(c.settings, &TProtocol::signalCompleted, ofd, &TBaseWidget::signalCompleted);
    // Signal to signal towards the stack: the stack emits its own signalUpdateSettingsOFD when the
    // page does, so a listener can connect to the stack without knowing this page.
    QObject::connect(ofd, &FormSetAddressOFD::signalUpdateSettingsOFD, &s,
                     &TPageStack::signalUpdateSettingsOFD);
    QObject::connect(ofd, &FormSetAddressOFD::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // This pair and the next differ by one word in their names. Each signal must keep its own
    // slot, or one address would be shown as the other.
    QObject::connect(get, &TGetSettings::signalIPReceiptOFD, ofd, &FormSetAddressOFD::slotIPReceiptOFD);
    QObject::connect(get, &TGetSettings::signalIPOFD, ofd, &FormSetAddressOFD::slotIPOFD);
    QObject::connect(get, &TGetSettings::signalPortOFD, ofd, &FormSetAddressOFD::slotPortOFD);
    QObject::connect(get, &TGetSettings::signalTimerFN, ofd, &FormSetAddressOFD::slotTimerFN);
    QObject::connect(get, &TGetSettings::signalTimerServer, ofd, &FormSetAddressOFD::slotTimerServer);
}

void joinEmailPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* email = static_cast<FormEmail*>(page);
    TGetSettings* get = c.getSettings;
    QObject::connect(email, &FormEmail::signalSettings, c.settings, &TSettings::slotSettings);
    QObject::connect(c.settings, &TProtocol::signalSessionCompleted, email, &FormEmail::slotSessionCompleted);
    QObject::connect(c.settings, &TProtocol::signalCompleted, email, &TBaseWidget::signalCompleted);
    // Where the OFD page makes the stack emit a signal, this page calls a slot of the stack, so
    // the stack itself acts on the changed email settings.
    QObject::connect(email, &FormEmail::signalUpdateSettingsEmail, &s, &TPageStack::slotUpdateSettingsEmail);
    QObject::connect(email, &FormEmail::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalIPSMTP, email, &FormEmail::slotIPSMTP);
    QObject::connect(get, &TGetSettings::signalPortSMTP, email, &FormEmail::slotPortSMTP);
    QObject::connect(get, &TGetSettings::signalSSLSMTP, email, &FormEmail::slotSSLSMTP);
    QObject::connect(get, &TGetSettings::signalUserSMTP, email, &FormEmail::slotUserSMTP);
    QObject::connect(get, &TGetSettings::signalPasswordSMTP, email, &FormEmail::slotPasswordSMTP);
    QObject::connect(get, &TGetSettings::signalAddressEmail, email, &FormEmail::slotAddressEmail);
    QObject::connect(get, &TGetSettings::signalSubjectEmail, email, &FormEmail::slotSubjectEmail);
    // The date, number, KPP and OFD pages pass on only the writer's signalCompleted. This page
    // passes on the reader's too, so it also emits the signal for reads, including those of other
    // pages.
    QObject::connect(get, &TProtocol::signalCompleted, email, &TBaseWidget::signalCompleted);
    QObject::connect(email, &FormEmail::signalOSD, &s, &TPageStack::slotOSD);
}

void joinSetCRNumberPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* number = static_cast<FormSetCRNumber*>(page);
    QObject::connect(number, &FormSetCRNumber::signalSettings, c.settings, &TSettings::slotSettings);
    QObject::connect(c.settings, &TProtocol::signalCompleted, number, &TBaseWidget::signalCompleted);
    QObject::connect(number, &FormSetCRNumber::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // As with the logo, this form of the slot takes the answer, and the same name is given to
    // openBy as the page's opening slot.
    QObject::connect(c.getSettings, &TGetSettings::signalGetCRNumber, number,
                     qOverload<quint16, QString&>(&FormSetCRNumber::slotGetCRNumber));
}

// The wiring is that of the number page with KPP in place of the number; a change to how such
// single-value pages are joined has to be made in both.
void joinSetKPPPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* kpp = static_cast<FormSetKPP*>(page);
    QObject::connect(kpp, &FormSetKPP::signalSettings, c.settings, &TSettings::slotSettings);
    QObject::connect(c.settings, &TProtocol::signalCompleted, kpp, &TBaseWidget::signalCompleted);
    QObject::connect(kpp, &FormSetKPP::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(c.getSettings, &TGetSettings::signalGetKPP, kpp,
                     qOverload<quint16, QString&>(&FormSetKPP::slotGetKPP));
}

// No command object is involved, as the page deals with the program and not with the register. Its
// two notifications go to the stack, and the stack's signalFindAppUpdate calls slotAutoFind, so a
// search can be started from outside the page.
void joinAboutProgrammPage(QWidget* page, TPageStack& s)
{
    auto* about = static_cast<FormAboutProgramm*>(page);
    QObject::connect(about, &FormAboutProgramm::signalNotificationUpdateApp, &s,
                     &TPageStack::slotNotificationUpdateApp);
    QObject::connect(about, &FormAboutProgramm::signalNotificationNotUpdateApp, &s,
                     &TPageStack::slotNotificationNotUpdateApp);
    QObject::connect(&s, &TPageStack::signalFindAppUpdate, about, &FormAboutProgramm::slotAutoFind);
}

void joinUpdateParametersPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* update = static_cast<FormUpdateParameters*>(page);
    TGetSettings* get = c.getSettings;
    QObject::connect(update, &FormUpdateParameters::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // The software update page is joined to these three signals as well and asks under a session
    // number of its own. FormUpdateParameters drops answers whose session is not SessionRead;
    // without that test a firmware check would overwrite fields the user is editing.
    QObject::connect(get, &TGetSettings::signalUpdateServer, update, &FormUpdateParameters::slotUpdateServer);
    QObject::connect(get, &TGetSettings::signalUpdatePort, update, &FormUpdateParameters::slotUpdatePort);
    QObject::connect(get, &TGetSettings::signalUpdateMode, update, &FormUpdateParameters::slotUpdateMode);
    QObject::connect(update, &FormUpdateParameters::signalSettings, c.settings, &TSettings::slotSettings);
    // Only the writer's outcome is passed on. The page has no slot for the end of a read and goes
    // by the answer to parameter 82 instead.
    QObject::connect(c.settings, &TProtocol::signalCompleted, update, &TBaseWidget::signalCompleted);
}

void joinAboutPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    // The backup, information and software update pages use c.about too, but among these joins
    // only this one passes it to joinCommand. Dropping the about page would therefore take that
    // call away from the other three.
    s.joinCommand(c.about);
    auto* about = static_cast<FormAbout*>(page);
    QObject::connect(about, &FormAbout::signalAbout, c.about, qOverload<quint16>(&TAbout::slotRequest));
    // The long argument list selects the slotAbout that receives a session number and five texts;
    // openBy is given the same name for the opening slot.
    QObject::connect(
        c.about, &TAbout::signalAbout, about,
        qOverload<quint16, QString&, QString&, QString&, QString&, QString&>(&FormAbout::slotAbout));
    QObject::connect(about, &FormAbout::signalGetTypeInterface, &s, &TPageStack::slotGetTypeInterface);
    QObject::connect(&s, &TPageStack::signalGetTypeInterface, about, &FormAbout::slotGetTypeInterface);
    QObject::connect(about, &FormAbout::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(c.getSettings, &TGetSettings::signalBootloaderVersion, about,
                     &FormAbout::slotBootloaderVersion);
    // Only the reader's session end is joined. The end of the about request is not, so the call of
    // slotAbout is the page's one sign that this request was answered.
    QObject::connect(c.getSettings, &TProtocol::signalSessionCompleted, about,
                     &FormAbout::slotReadSessionCompleted);
}

// Three command objects serve the page: about identifies the register, getSettings brings the
// address, port, mode and file of the firmware, and testCR sends the test that goes before an
// installation. All their session ends meet in slotSessionCompleted, where SessionAbout,
// SessionParameters and SessionTest tell them apart.
void joinSoftwareUpdatePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* update = static_cast<FormSoftwareUpdate*>(page);
    using F = FormSoftwareUpdate;
    TGetSettings* get = c.getSettings;
    QObject::connect(update, &F::signalAbout, c.about, qOverload<quint16>(&TAbout::slotRequest));
    QObject::connect(c.about, &TAbout::signalAbout, update,
                     qOverload<quint16, QString&, QString&, QString&, QString&, QString&>(&F::slotAbout));
    QObject::connect(c.about, &TProtocol::signalSessionCompleted, update, &F::slotSessionCompleted);
    QObject::connect(update, &F::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TProtocol::signalSessionCompleted, update, &F::slotSessionCompleted);
    // Of the three objects only the reader has its signalCompleted passed on; this join does not
    // forward the outcome of the about request or of the test.
    QObject::connect(get, &TProtocol::signalCompleted, update, &TBaseWidget::signalCompleted);
    QObject::connect(get, &TGetSettings::signalUpdateServer, update, &F::slotUpdateServer);
    QObject::connect(get, &TGetSettings::signalUpdatePort, update, &F::slotUpdatePort);
    QObject::connect(get, &TGetSettings::signalUpdateMode, update, &F::slotUpdateMode);
    // Only this page takes the file name: the update parameters page asks for 80, 81 and 82 and
    // not for 83.
    QObject::connect(get, &TGetSettings::signalUpdateFile, update, &F::slotUpdateFile);
    QObject::connect(update, &F::signalTest, c.testCR, &TTestCR::slotTest);
    QObject::connect(c.testCR, &TProtocol::signalSessionCompleted, update, &F::slotSessionCompleted);
    QObject::connect(update, &F::signalNotificationUpdate, &s, &TPageStack::slotNotificationUpdate);
    QObject::connect(update, &F::signalNotificationNotUpdate, &s, &TPageStack::slotNotificationNotUpdate);
    // The register leaves the bus for its boot loader meanwhile: no reconnection may claim it.
    QObject::connect(update, &F::signalUpdateInProgress, &s, &TPageStack::slotHoldUSBReconnection);
}
} // namespace

// Adds one record for each page. The page class appears in the factory and in openBy, and the join
// function casts to it, so a new record must use the same class in all three: a wrong join
// function would still compile, since it takes a plain QWidget. The number after the join function
// rises down the list, and no two records here share one.
void addServicePages(TPageRegistry& registry)
{
    using P = TPageStack;
    registry.add({P::AboutPage, "aboutPage", createPage<FormAbout>, joinAboutPage, 20,
                  openBy<FormAbout, &FormAbout::slotAbout>, TaskBox::Info, "О ККТ", 10});
    // The last number differs between the records of one task box and does not follow their order
    // here: in TaskBox::Program this page has 10, the parameters 20, the logo 30, and so on up to
    // 80.
    registry.add({P::SetDateTimePage, "setDateTimePage", createPage<FormSetDateTime>, joinSetDateTimePage,
                  140, openBy<FormSetDateTime, &FormSetDateTime::slotGetDateTime>, TaskBox::Program,
                  "Дата, время", 10});
    registry.add({P::EmailPage, "emailPage", createPage<FormEmail>, joinEmailPage, 150,
                  openBy<FormEmail, &FormEmail::slotGetSettings>, TaskBox::Program, "Email", 70});
    // nullptr stands where other records have openBy: the page names no slot for its opening. The
    // cutter, cash drawer, backup and program pages do the same.
    registry.add({P::CustomerDisplayPage, "customerDisplayPage", createPage<FormCustomerDisplay>,
                  joinCustomerDisplayPage, 180, nullptr, TaskBox::Test, "Дисплей покупателя", 40});
    registry.add({P::InfoAndResourcePage, "infoAndResourcePage", createPage<FormInfoAndResource>,
                  joinInfoAndResourcePage, 190,
                  openBy<FormInfoAndResource, &FormInfoAndResource::slotGetResource>, TaskBox::Info,
                  "О ресурсах и статусе", 20});
    registry.add({P::SetCRNumberPage, "setCRNumberPage", createPage<FormSetCRNumber>, joinSetCRNumberPage,
                  200, openBy<FormSetCRNumber, &FormSetCRNumber::slotGetCRNumber>, TaskBox::Program,
                  "Заводской номер", 40});
    registry.add({P::SetParametersPage, "setParametersPage", createPage<FormSetParameters>,
                  joinSetParametersPage, 210, openBy<FormSetParameters, &FormSetParameters::slotGetSettings>,
                  TaskBox::Program, "Параметры", 20});
    registry.add({P::CutterPage, "cutterPage", createPage<FormCutter>, joinCutterPage, 230, nullptr,
                  TaskBox::Test, "Прогон / отрез чековой ленты", 30});
    registry.add({P::CashDrawerPage, "cashDrawerPage", createPage<FormCashDrawer>, joinCashDrawerPage, 240,
                  nullptr, TaskBox::Test, "Денежный ящик", 50});
    // The record ends after the opening slot, so task box, title and last number keep their
    // defaults; this is the only page here registered without them.
    registry.add({P::ProgramSettingsPage, "programSettingsPage", createPage<FormProgramSettings>,
                  joinProgramSettingsPage, 320,
                  openBy<FormProgramSettings, &FormProgramSettings::slotProgramSettings>});
    registry.add({P::SetKPPPage, "setKPPPage", createPage<FormSetKPP>, joinSetKPPPage, 390,
                  openBy<FormSetKPP, &FormSetKPP::slotGetKPP>, TaskBox::Program, "КПП", 50});
    registry.add({P::SetAddressOFDPage, "setAddressOFDPage", createPage<FormSetAddressOFD>,
                  joinSetAddressOFDPage, 410, openBy<FormSetAddressOFD, &FormSetAddressOFD::slotGetOFD>,
                  TaskBox::Program, "ОФД", 60});
    registry.add({P::SetGraphicClichePage, "setGraphicClichePage", createPage<FormSetGraphicCliche>,
                  joinSetGraphicClichePage, 420,
                  openBy<FormSetGraphicCliche, &FormSetGraphicCliche::slotGetLogo>, TaskBox::Program,
                  "Логотип", 30});
    // The opening slot is slotViewPage, so this record itself starts neither slotGetAbout nor an
    // installation.
    registry.add({P::SoftwareUpdatePage, "softwareUpdatePage", createPage<FormSoftwareUpdate>,
                  joinSoftwareUpdatePage, 430, openBy<FormSoftwareUpdate, &FormSoftwareUpdate::slotViewPage>,
                  TaskBox::Tools, "Обновление ПО ККТ", 20});
    // Opening runs slotGetSettings, which clears the fields and asks for the three parameters.
    // slotGoToPage is called only when 82 is answered, so that call is not made if the register
    // stays silent.
    registry.add({P::UpdateParametersPage, "updateParametersPage", createPage<FormUpdateParameters>,
                  joinUpdateParametersPage, 440,
                  openBy<FormUpdateParameters, &FormUpdateParameters::slotGetSettings>, TaskBox::Program,
                  "Параметры обновления ПО ККТ", 80});
    // No opening slot although the page uses four command objects: its requests begin with its own
    // signals and not with this record.
    registry.add({P::BackupPage, "backupPage", createPage<FormBackup>, joinBackupPage, 450, nullptr,
                  TaskBox::Tools, "Резервное копирование настроек ККТ", 10});
    // Opening starts no search from here; slotAutoFind is reached through the stack's
    // signalFindAppUpdate, connected in the join function.
    registry.add({P::AboutProgrammPage, "aboutProgrammPage", createPage<FormAboutProgramm>,
                  joinAboutProgrammPage, 460, nullptr, TaskBox::Setup, "О программе", 30});
}
