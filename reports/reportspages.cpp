#include "reportspages.h"

#include "formcloseshift.h"
#include "formcounters.h"
#include "forminputcash.h"
#include "formopenshift.h"
#include "formoutputcash.h"
#include "formprintarchivedocumentfn.h"
#include "formprintarchiveregistration.h"
#include "formprintbarcode39.h"
#include "formprintbarcodeean13.h"
#include "formprintbarcodeean8.h"
#include "formprintbarcodeupca.h"
#include "formprintbufferdocumentfn.h"
#include "formprintfile.h"
#include "formprintqrcode.h"
#include "formreadarchivedocument.h"
#include "formreportegais.h"
#include "tbasewidget.h"
#include "tcloseshift.h"
#include "tdocumentoutcome.h"
#include "tgetsettings.h"
#include "tinputcash.h"
#include "tlastreportegais.h"
#include "topenshift.h"
#include "toutputcash.h"
#include "tpageregistry.h"
#include "tpagestack.h"
#include "tprintarchivedocumentfn.h"
#include "tprintarchiveregistration.h"
#include "tprintbarqrcode.h"
#include "tprintbufferdocumentfn.h"
#include "tprotocol.h"
#include "treadarchivedocumentfn.h"
#include "treportegais.h"
#include "twriteticketfromofd.h"

namespace
{
void joinOpenShiftPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.openShift);
    auto* shift = static_cast<FormOpenShift*>(page);
    using F = FormOpenShift;
    QObject::connect(shift, &F::signalOperatorRegistration, c.openShift,
                     &TOpenShift::slotOperatorRegistration);
    // The page reads the ФН before it tells what became of the document.
    QObject::connect(c.openShift, &TProtocol::signalCompleted, shift->outcome(),
                     &TDocumentOutcome::slotCompleted);
    QObject::connect(c.openShift, qOverload<quint16>(&TProtocol::signalError), shift->outcome(),
                     &TDocumentOutcome::slotRefused);
    QObject::connect(shift, &F::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(c.getSettings, &TGetSettings::signalGetStatusFN, shift->outcome(),
                     &TDocumentOutcome::slotGetStatusFN);
    QObject::connect(c.getSettings, &TGetSettings::signalGetCurrentShiftParametersFN, shift->outcome(),
                     &TDocumentOutcome::slotGetCurrentShiftParametersFN);
    QObject::connect(c.getSettings, &TProtocol::signalSessionCompleted, shift->outcome(),
                     &TDocumentOutcome::slotSessionCompleted);
    QObject::connect(shift, &F::signalOSD, &s, &TPageStack::slotOSD);
}

void joinCloseShiftPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.closeShift);
    auto* shift = static_cast<FormCloseShift*>(page);
    using F = FormCloseShift;
    QObject::connect(shift, &F::signalZReport, c.closeShift, &TCloseShift::slotCloseShift);
    QObject::connect(c.closeShift, &TProtocol::signalCompleted, shift->outcome(),
                     &TDocumentOutcome::slotCompleted);
    QObject::connect(c.closeShift, qOverload<quint16>(&TProtocol::signalError), shift->outcome(),
                     &TDocumentOutcome::slotRefused);
    QObject::connect(shift, &F::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(c.getSettings, &TGetSettings::signalGetStatusFN, shift->outcome(),
                     &TDocumentOutcome::slotGetStatusFN);
    QObject::connect(c.getSettings, &TGetSettings::signalGetCurrentShiftParametersFN, shift->outcome(),
                     &TDocumentOutcome::slotGetCurrentShiftParametersFN);
    QObject::connect(c.getSettings, &TProtocol::signalSessionCompleted, shift->outcome(),
                     &TDocumentOutcome::slotSessionCompleted);
    QObject::connect(shift, &F::signalOSD, &s, &TPageStack::slotOSD);
}

void joinCountersPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* counters = static_cast<FormCounters*>(page);
    TGetSettings* get = c.getSettings;
    QObject::connect(counters, &FormCounters::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalSumCounter, counters, &FormCounters::slotSumCounter);
    QObject::connect(get, &TGetSettings::signalOperationCounter, counters,
                     &FormCounters::slotOperationCounter);
    QObject::connect(get, &TGetSettings::signalVersionFFDCR, counters, &FormCounters::slotVersionFFDCR);
    QObject::connect(get, &TGetSettings::signalTotalCountersFN, counters, &FormCounters::slotTotalCountersFN);
    QObject::connect(get, &TGetSettings::signalUncommitedCountersFN, counters,
                     &FormCounters::slotUncommitedCountersFN);
    QObject::connect(get, &TGetSettings::signalShiftCountersFN, counters, &FormCounters::slotShiftCountersFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, counters, &FormCounters::slotSessionCompleted);
    QObject::connect(get, &TProtocol::signalCompleted, counters, &TBaseWidget::signalCompleted);
}

// The cash pages: the page's request to its command, then the document's outcome through the
// page's outcome object, which reads the register's counter before it tells.
template <class Page, class Command>
void joinCashPage(QWidget* page, TPageStack& s, Command* command, void (Page::*request)(QString&, double),
                  void (Command::*send)(QString&, double))
{
    TStackCommands& c = s.commands();
    s.joinCommand(command);
    auto* cash = static_cast<Page*>(page);
    QObject::connect(cash, request, command, send);
    QObject::connect(command, &TProtocol::signalCompleted, cash->outcome(), &TDocumentOutcome::slotCompleted);
    QObject::connect(command, qOverload<quint16>(&TProtocol::signalError), cash->outcome(),
                     &TDocumentOutcome::slotRefused);
    QObject::connect(cash, &Page::signalGetSettings, c.getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(c.getSettings, &TGetSettings::signalOperationCounter, cash->outcome(),
                     &TDocumentOutcome::slotOperationCounter);
    QObject::connect(c.getSettings, &TProtocol::signalSessionCompleted, cash->outcome(),
                     &TDocumentOutcome::slotSessionCompleted);
    QObject::connect(cash, &Page::signalOSD, &s, &TPageStack::slotOSD);
    s.joinCompletedTwice(page);
}

void joinInputCashPage(QWidget* page, TPageStack& s)
{
    joinCashPage<FormInputCash>(page, s, s.commands().inputCash, &FormInputCash::signalInputCash,
                                &TInputCash::slotInputCash);
}

void joinOutputCashPage(QWidget* page, TPageStack& s)
{
    joinCashPage<FormOutputCash>(page, s, s.commands().outputCash, &FormOutputCash::signalOutputCash,
                                 &TOutputCash::slotOutputCash);
}

void joinReadArchiveDocumentPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.readArchiveDocumentFN);
    auto* archive = static_cast<FormReadArchiveDocument*>(page);
    TReadArchiveDocumentFN* read = c.readArchiveDocumentFN;
    using F = FormReadArchiveDocument;
    using R = TReadArchiveDocumentFN;
    QObject::connect(archive, &F::signalReadArchiveDocumentFN, read, &R::slotReadArchiveDocumentFN);
    // The record goes by reference: these stay direct.
    QObject::connect(read, &R::signalRegisrationReport, archive, &F::slotRegisrationReport);
    QObject::connect(read, &R::signalReRegisrationReport, archive, &F::slotReRegisrationReport);
    QObject::connect(read, &R::signalReceipt, archive, &F::slotReceipt);
    QObject::connect(read, &R::signalBSO, archive, &F::slotBSO);
    QObject::connect(read, &R::signalCorrectionReceipt, archive, &F::slotCorrectionReceipt);
    QObject::connect(read, &R::signalCorrectionBSO, archive, &F::slotCorrectionBSO);
    QObject::connect(read, &R::signalOpenShiftReport, archive, &F::slotOpenShiftReport);
    QObject::connect(read, &R::signalCloseShiftReport, archive, &F::slotCloseShiftReport);
    QObject::connect(read, &R::signalCloseFNReport, archive, &F::slotCloseFNReport);
    QObject::connect(read, &R::signalCalculationReport, archive, &F::slotCalculationReport);
    QObject::connect(read, &R::signalConfirmationOperator, archive, &F::slotConfirmationOperator);
    QObject::connect(read, &TProtocol::signalCompleted, archive, &TBaseWidget::signalCompleted);
}

void joinPrintCodePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.printBarQRCode);
    // One command object for the five code pages: its completion reaches all of them.
    TPrintBarQRCode* print = c.printBarQRCode;
    if (auto* bar = qobject_cast<FormPrintBarCode*>(page))
        QObject::connect(bar, &FormPrintBarCode::signalPrintBarCode, print,
                         &TPrintBarQRCode::slotPrintBarQRCode);
    else if (auto* qr = qobject_cast<FormPrintQRCode*>(page))
        QObject::connect(qr, &FormPrintQRCode::signalPrintQRCode, print,
                         &TPrintBarQRCode::slotPrintBarQRCode);
    QObject::connect(print, &TProtocol::signalCompleted, static_cast<TBaseWidget*>(page),
                     &TBaseWidget::signalCompleted);
}

// A page with one request of one command, whose completion ends the page's wait.
template <class Page, class Command, class Request, class Send>
void joinRequest(QWidget* page, TPageStack& s, Command* command, Request request, Send send)
{
    s.joinCommand(command);
    auto* asking = static_cast<Page*>(page);
    QObject::connect(asking, request, command, send);
    QObject::connect(command, &TProtocol::signalCompleted, asking, &TBaseWidget::signalCompleted);
}

void joinPrintArchiveRegistrationPage(QWidget* page, TPageStack& s)
{
    joinRequest<FormPrintArchiveRegistration>(page, s, s.commands().printArchiveRegistration,
                                              &FormPrintArchiveRegistration::signalPrintReport,
                                              &TPrintArchiveRegistration::slotPrintArchiveRegistration);
}

void joinPrintArchiveDocumentPage(QWidget* page, TPageStack& s)
{
    joinRequest<FormPrintArchiveDocumentFN>(page, s, s.commands().printArchiveDocumentFN,
                                            &FormPrintArchiveDocumentFN::signalPrintArchiveDocumentFN,
                                            &TPrintArchiveDocumentFN::slotPrintArchiveDocumentFN);
}

void joinPrintBufferDocumentPage(QWidget* page, TPageStack& s)
{
    joinRequest<FormPrintBufferDocumentFN>(page, s, s.commands().printBufferDocumentFN,
                                           &FormPrintBufferDocumentFN::signalPrintBufferDocumentFN,
                                           &TPrintBufferDocumentFN::slotPrintBufferDocumentFN);
}

void joinPrintFilePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.writeTicketPrintFile);
    auto* file = static_cast<FormPrintFile*>(page);
    QObject::connect(file, &FormPrintFile::signalPrintNotFiscalDocument, c.writeTicketPrintFile,
                     &TWriteTicketFromOFD::slotWriteDate);
    QObject::connect(c.writeTicketPrintFile, &TProtocol::signalSessionCompleted, file,
                     &FormPrintFile::slotSessionCompleted);
}

void joinReportEGAISPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    joinRequest<FormReportEGAIS>(page, s, c.reportEGAIS, &FormReportEGAIS::signalReportEGAIS,
                                 &TReportEGAIS::slotReportEGAIS);
    joinRequest<FormReportEGAIS>(page, s, c.lastReportEGAIS, &FormReportEGAIS::signalLastReportEGAIS,
                                 &TLastReportEGAIS::slotLastReportEGAIS);
}
} // namespace

void addReportsPages(TPageRegistry& registry)
{
    using P = TPageStack;
    registry.add({P::OpenShiftPage, "openShiftPage", createPage<FormOpenShift>, joinOpenShiftPage, 30});
    registry.add({P::CloseShiftPage, "closeShiftPage", createPage<FormCloseShift>, joinCloseShiftPage, 40});
    registry.add({P::CountersPage, "countersPage", createPage<FormCounters>, joinCountersPage, 60,
                  openBy<FormCounters, &FormCounters::slotGetCounters>});
    registry.add({P::InputCashPage, "inputCashPage", createPage<FormInputCash>, joinInputCashPage, 120});
    registry.add({P::OutputCashPage, "outputCashPage", createPage<FormOutputCash>, joinOutputCashPage, 130});
    registry.add({P::PrintFilePage, "printFilePage", createPage<FormPrintFile>, joinPrintFilePage, 170});
    registry.add({P::PrintArchiveRegistrationPage, "printArchiveRegistrationPage",
                  createPage<FormPrintArchiveRegistration>, joinPrintArchiveRegistrationPage, 250});
    registry.add({P::PrintShiftEKLZPage, "printShiftEKLZPage", createPage<FormPrintArchiveDocumentFN>,
                  joinPrintArchiveDocumentPage, 270});
    registry.add({P::PrintBufferDocumentFNPage, "printBufferDocumentFNPage",
                  createPage<FormPrintBufferDocumentFN>, joinPrintBufferDocumentPage, 280});
    registry.add({P::ReadArchiveDocumentPage, "readArchiveDocumentPage", createPage<FormReadArchiveDocument>,
                  joinReadArchiveDocumentPage, 290});
    registry.add({P::PrintBarCodePageEAN13, "printBarCodePageEAN13", createPage<FormPrintBarCodeEAN13>,
                  joinPrintCodePage, 330});
    registry.add({P::PrintBarCodePageEAN8, "printBarCodePageEAN8", createPage<FormPrintBarCodeEAN8>,
                  joinPrintCodePage, 340});
    registry.add({P::PrintBarCodePageUPCA, "printBarCodePageUPCA", createPage<FormPrintBarCodeUPCA>,
                  joinPrintCodePage, 350});
    registry.add({P::PrintBarCode39Page, "printBarCode39Page", createPage<FormPrintBarCode39>,
                  joinPrintCodePage, 360});
    registry.add(
        {P::PrintQRCodePage, "printQRCodePage", createPage<FormPrintQRCode>, joinPrintCodePage, 370});
    registry.add({P::ReportEGAISPage, "reportEGAISPage", createPage<FormReportEGAIS>, joinReportEGAISPage,
                  400, openBy<FormReportEGAIS, &FormReportEGAIS::slotGoToPage>});
}
