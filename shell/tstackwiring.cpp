#include "tstackwiring.h"

#include "formprogramsettings.h"
#include "mainstackedwidget.h"
#include "tbasewidget.h"
#include "tdialogserialnumber.h"
#include "tdocumentrequisites.h"

#include <QPointer>

#include <initializer_list>
#include <vector>

namespace
{
using Function = void (TStackWiring::*)();
using PageJoins = void (TStackWiring::*)(QWidget*);

struct Row
{
    // A row of its own.
    Row(Function function) : function(function) {}
    // The common pattern: the command triples, the page's own joins, its common joins.
    Row(int page, std::initializer_list<TProtocol*> commands = {}, PageJoins joins = nullptr)
        : page(page), commands(commands), joins(joins)
    {
    }

    Function function = nullptr;
    int page = -1;
    std::vector<TProtocol*> commands;
    PageJoins joins = nullptr;
};
} // namespace

void TStackWiring::wire()
{
    using P = MainStackedWidget;
    const Row rows[] = {
        &TStackWiring::connectStatusSignals,
        &TStackWiring::buildTaskPanel,
        {P::AboutPage, {&s.objAbout}},
        {P::OpenShiftPage, {&s.objOpenShift}},
        {P::CloseShiftPage, {&s.objCloseShift}},
        &TStackWiring::connectShiftReport,
        {P::CountersPage},
        {P::ReceiptPage, {&s.objDocumentReceipt}, &TStackWiring::joinCompletedTwice},
        {P::MultiAgentsPage, {&s.objDocumentMultiAgents}},
        {P::AgentPage, {&s.objDocumentAgent}},
        {P::ShortCorrectionPage, {&s.objShortCorrection}},
        {P::ExtCorrectionPage, {&s.objDocumentCorrection}},
        {P::InputCashPage, {&s.objInputCash}, &TStackWiring::joinCompletedTwice},
        {P::OutputCashPage, {&s.objOutputCash}, &TStackWiring::joinCompletedTwice},
        {P::SetDateTimePage},
        {P::EmailPage},
        {P::PrintFilePage, {&s.objWriteTicketPrintFile}},
        {P::CustomerDisplayPage, {&s.objWriteTicketDisplay}},
        {P::InfoAndResourcePage},
        {P::SetCRNumberPage},
        {P::SetParametersPage},
        &TStackWiring::connectTestCR,
        {P::CutterPage, {&s.objFeedAndCutReceipt}},
        {P::CashDrawerPage, {&s.objCashDrawer}},
        {P::PrintArchiveRegistrationPage, {&s.objPrintArchiveRegistration}},
        &TStackWiring::connectCalculationReport,
        {P::PrintShiftEKLZPage, {&s.objPrintArchiveDocumentFN}},
        {P::PrintBufferDocumentFNPage, {&s.objPrintBufferDocumentFN}},
        {P::ReadArchiveDocumentPage, {&s.objReadArchiveDocumentFN}},
        &TStackWiring::connectInitFN,
        &TStackWiring::connectReadMessageForOFD,
        {P::ProgramSettingsPage, {}, &TStackWiring::joinProgramSettingsPage},
        {P::PrintBarCodePageEAN13, {&s.objPrintBarQRCode}},
        {P::PrintBarCodePageEAN8},
        {P::PrintBarCodePageUPCA},
        {P::PrintBarCode39Page},
        {P::PrintQRCodePage},
        &TStackWiring::connectPrintLogo,
        {P::SetKPPPage},
        {P::ReportEGAISPage, {&s.objReportEGAIS, &s.objLastReportEGAIS}},
        {P::SetAddressOFDPage},
        {P::SetGraphicClichePage},
        {P::SoftwareUpdatePage},
        {P::UpdateParametersPage},
        {P::BackupPage},
        {P::AboutProgrammPage},
        {P::MultiAgentsCorrectionPage, {&s.objDocumentMultiAgentsCorrection}},
        {P::AgentCorrectionPage, {&s.objDocumentAgentCorrection}},
    };
    for (const Row& row : rows)
    {
        if (row.function)
        {
            (this->*row.function)();
            continue;
        }
        for (TProtocol* command : row.commands)
            s.joinCommand(command);
        QWidget* page = s.page(row.page);
        if (row.joins)
            (this->*row.joins)(page);
        s.connectPageSignals(page);
    }
}

void TStackWiring::buildTaskPanel()
{
    s.buildTaskPanel();
}

void TStackWiring::connectStatusSignals()
{
    // Status words of every good answer, for the resources page.
    QObject::connect(&s.objProtocolLayer, &TCommonProtocolLayer::sendECRStatus, &s,
                     &MainStackedWidget::signalECRStatus);
    QObject::connect(&s.objProtocolLayer, &TCommonProtocolLayer::sendPrinterStatus, &s,
                     &MainStackedWidget::signalPrinterStatus);
}

void TStackWiring::connectShiftReport()
{
    s.joinCommand(&s.objShiftReportFN);
    QObject::connect(&s.objTargetShiftReport, &TargetShiftReport::signalShiftReport, &s.objShiftReportFN,
                     &TShiftReportFN::slotSiftReport);
    QObject::connect(&s.objShiftReportFN, &TProtocol::signalCompleted, &s.objTargetShiftReport,
                     &TargetShiftReport::signalCompleted);
    QObject::connect(&s.objTargetShiftReport, &TargetShiftReport::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectTestCR()
{
    s.joinCommand(&s.objTestCR);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalTest, &s.objTestCR, &TTestCR::slotTest);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalExTest, &s.objTestCR, &TTestCR::slotExTest);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objTestCR, &TTestCR::signalSessionCompleted, &s.objTargetTestCR,
                     &TargetTestCR::slotSessionCompleted);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, &s.objTargetTestCR,
                     &TargetTestCR::slotGetStatusFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalSessionCompleted, &s.objTargetTestCR,
                     &TargetTestCR::slotSessionCompleted);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
    // Identification of a ФН not yet in fiscal mode asks the user for the factory number.
    TargetTestCR::setSerialNumberAsker(
        [](QString* qstrNumber)
        {
            TDialogSerialNumber dialog(nullptr);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            *qstrNumber = dialog.getSerialNumber();
            return true;
        });
}

void TStackWiring::connectCalculationReport()
{
    s.joinCommand(&s.objCalculationReport);
    QObject::connect(&s.objTargetCalculationReport, &TargetCalculationReport::signalPrintCalculationReport,
                     &s.objCalculationReport, &TCalculationReport::slotPrintTCalculationReport);
    QObject::connect(&s.objCalculationReport, &TProtocol::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectInitFN()
{
    s.joinCommand(&s.objInitFN);
    QObject::connect(&s.objTargetInitFN, &TargetInitFN::signalInitFN, &s.objInitFN,
                     qOverload<>(&TInitFN::slotRequest));
    QObject::connect(&s.objInitFN, &TProtocol::signalCompleted, &s.objTargetInitFN,
                     &TargetInitFN::signalCompleted);
    QObject::connect(&s.objTargetInitFN, &TargetInitFN::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectReadMessageForOFD()
{
    TargetReadMessageForOFD* task = &s.objTargetReadMessageForOFD;
    // Errors of the background reading are not shown: they only close the progress dialog.
    s.objReadMessageForOFD.attachTo(&s.objProtocolLayer);
    QObject::connect(&s.objReadMessageForOFD, qOverload<quint16>(&TProtocol::signalError), &s,
                     qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    s.qlistCommands.append(&s.objReadMessageForOFD);
    // A background ticket's refusal goes to the task, which tells it once in the popup; a modal
    // box at every poll would stack up while nobody is at the desk.
    s.objWriteTicketOFD.attachTo(&s.objProtocolLayer);
    QObject::connect(&s.objWriteTicketOFD, qOverload<quint16>(&TProtocol::signalError), &s,
                     qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    s.qlistCommands.append(&s.objWriteTicketOFD);
    QObject::connect(&s.objWriteTicketOFD, qOverload<quint16, QByteArray&>(&TProtocol::signalError), task,
                     &TargetReadMessageForOFD::slotTicketRefused);
    QObject::connect(task, &TargetReadMessageForOFD::signalTicketRefused, &s,
                     &MainStackedWidget::slotTicketRefused);

    QObject::connect(task, &TargetReadMessageForOFD::signalReadMessageForOFD, &s.objReadMessageForOFD,
                     &TReadMessageForOFD::slotReadMessageForOFD);
    QObject::connect(task, &TargetReadMessageForOFD::signalWriteTicketFromOFD, &s.objWriteTicketOFD,
                     &TWriteTicketFromOFD::slotWriteDateOFD);
    QObject::connect(task, &TargetReadMessageForOFD::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));

    QObject::connect(&s.objReadMessageForOFD, &TReadMessageForOFD::signalMessageForOFD, task,
                     &TargetReadMessageForOFD::slotMessageForOFD);
    QObject::connect(&s.objReadMessageForOFD, &TProtocol::signalCompleted, task,
                     &TargetReadMessageForOFD::signalCompleted);
    QObject::connect(&s.objWriteTicketOFD, &TProtocol::signalSessionCompleted, task,
                     &TargetReadMessageForOFD::slotWriteTicketCompleted);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalTimerFN, task,
                     &TargetReadMessageForOFD::slotTimerFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalTimerServer, task,
                     &TargetReadMessageForOFD::slotTimerServer);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalIPOFD, task,
                     &TargetReadMessageForOFD::slotIPOFD);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalPortOFD, task,
                     &TargetReadMessageForOFD::slotPortOFD);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, task,
                     &TargetReadMessageForOFD::slotGetGetStatusFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetFiscalizationResultFN, task,
                     &TargetReadMessageForOFD::slotGetFiscalizationResultFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalSessionCompleted, task,
                     &TargetReadMessageForOFD::slotSessionCompleted);
    QObject::connect(&s.objGetSettings, &TProtocol::signalCompleted, task,
                     &TargetReadMessageForOFD::signalCompleted);

    QObject::connect(task, &TargetReadMessageForOFD::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
    QObject::connect(&s, &MainStackedWidget::signalConnectFR, task, &TargetReadMessageForOFD::slotConnectFR);
    QObject::connect(&s, &MainStackedWidget::signalUpdateSettingsOFD, task,
                     &TargetReadMessageForOFD::slotConnectFR);
    QObject::connect(&s, &MainStackedWidget::signalDisconnectFR, task,
                     &TargetReadMessageForOFD::slotDisconnectFR);
    QObject::connect(task, &TargetReadMessageForOFD::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::connectPrintLogo()
{
    QObject::connect(&s.objTargetPrintLogo, &TargetPrintLogo::signalPrintLogo, &s.objPrintBarQRCode,
                     &TPrintBarQRCode::slotPrintLogo);
    QObject::connect(&s.objPrintBarQRCode, &TProtocol::signalCompleted, &s.objTargetPrintLogo,
                     &TargetPrintLogo::signalCompleted);
    QObject::connect(&s.objTargetPrintLogo, &TargetPrintLogo::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::joinCompletedTwice(QWidget* page)
{
    // These pages close the progress dialog once more on their completion, besides the common join.
    if (auto* base = qobject_cast<TBaseWidget*>(page))
        QObject::connect(base, &TBaseWidget::signalCompleted, &s,
                         qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::joinProgramSettingsPage(QWidget* page)
{
    auto* settingsPage = static_cast<FormProgramSettings*>(page);
    QObject::connect(settingsPage, &FormProgramSettings::signalInspectorMode, &s,
                     &MainStackedWidget::slotInspectorMode);

    // The documents read the settlement and agent requisites from the page's current fields.
    const QPointer<FormProgramSettings> guarded(settingsPage);
    auto from = [guarded](QString (FormProgramSettings::*getter)() const) -> TDocumentRequisites::Getter
    { return [guarded, getter]() { return guarded ? (guarded.data()->*getter)() : QString(); }; };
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
    setDocumentRequisites(requisites);
}
