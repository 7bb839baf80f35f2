#include "readpage8_2.h"
#include "registertime.h"

#include "archivetext.h"
#include "settingskeys.h"
#include "tarchivereadadapter.h"
#include "tfindbydate.h"
#include "tprintarchivedocumentfn.h"
#include "treadarchivedocumentfn.h"
#include "tsettings.h"
#include "tsettingssaver.h"
#include "tsmovie.h"
#include "ui_readpage8_2.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLoggingCategory>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QVariant>

#include <utility>

Q_LOGGING_CATEGORY(lcArchive, "nakopa.archive", QtCriticalMsg)

namespace
{
int& noAnswerInterval()
{
    static int ms = ReadPage8_2::NoAnswerMs;
    return ms;
}

QString filterKey(int row)
{
    return QStringLiteral("f") + QString::number(row);
}

// Document types of the archive.
enum Kind : quint8
{
    KindRegistration = 1,
    KindOpenShift = 2,
    KindReceipt = 3,
    KindBSO = 4,
    KindCloseShift = 5,
    KindCloseFN = 6,
    KindReRegistration = 11,
    KindCalculation = 21,
    KindCorrectionReceipt = 31,
    KindCorrectionBSO = 41
};

// Filter rows.
constexpr int RowReceipts = 0;
constexpr int RowCorrections = 5;
constexpr int RowBSO = 8;
constexpr int RowCorrectionBSO = 13;
constexpr int RowRegistration = 16;
constexpr int RowReRegistration = 17;
constexpr int RowOpenShift = 18;
constexpr int RowCloseShift = 19;
constexpr int RowCalculation = 20;
constexpr int RowCloseFN = 21;

struct Group
{
    int row;
    int first;
    int last;
};
constexpr Group Groups[] = {
    {RowReceipts, 1, 4}, {RowCorrections, 6, 7}, {RowBSO, 9, 12}, {RowCorrectionBSO, 14, 15}};

const Group* groupOf(int row)
{
    for (const Group& group : Groups)
        if (group.row == row)
            return &group;
    return nullptr;
}

bool isSubRow(int row)
{
    for (const Group& group : Groups)
        if (row >= group.first && row <= group.last)
            return true;
    return false;
}

// The wait animation's pace, in % of the movie's own.
constexpr int WaitAnimationSpeed = 50;
} // namespace

ReadPage8_2::ReadPage8_2(QWidget* parent) : QWizardPage(parent), ui(new Ui::ReadPage8_2)
{
    ui->setupUi(this);
    // Two documents of the page's own, shown in turn by showText(); the view would delete its
    // own one when given another.
    ui->labelDocuments->setDocument(newDocument());
    pSpareDocument = newDocument();
    // The wait animation at half its own pace (some six frames a second): it tells the read goes
    // on as well, and each frame is a paint of the view on the window's thread between documents.
    if (TsMovie* movie = ui->labelDocuments->movie())
        movie->setSpeed(WaitAnimationSpeed);
    objNoAnswer.setInterval(noAnswerInterval());
    connect(&objNoAnswer, &TAnswerWait::timeout, this, &ReadPage8_2::slotNoAnswer);
    // The next piece once the window has taken its input and paints.
    objShowStep.setSingleShot(true);
    objShowStep.setInterval(0);
    connect(&objShowStep, &QTimer::timeout, this, &ReadPage8_2::showNextPiece);
    objEmptyStep.setSingleShot(true);
    objEmptyStep.setInterval(0);
    connect(&objEmptyStep, &QTimer::timeout, this, &ReadPage8_2::emptyNextPiece);

    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget->setTabKeyNavigation(false);
    ui->tableWidget->horizontalHeader()->setVisible(true);
    ui->tableWidget->horizontalHeader()->setSectionsClickable(false);
    const bool sum = true;
    addRow(QStringLiteral("Кассовый чек"), true, !sum);
    addRow(QStringLiteral("Приход"), false, sum);
    addRow(QStringLiteral("Возврат прихода"), false, sum);
    addRow(QStringLiteral("Расход"), false, sum);
    addRow(QStringLiteral("Возврат расхода"), false, sum);
    addRow(QStringLiteral("Чек коррекции"), true, !sum);
    addRow(QStringLiteral("Приход"), false, sum);
    addRow(QStringLiteral("Расход"), false, sum);
    addRow(QStringLiteral("БСО"), true, !sum);
    addRow(QStringLiteral("Приход"), false, sum);
    addRow(QStringLiteral("Возврат прихода"), false, sum);
    addRow(QStringLiteral("Расход"), false, sum);
    addRow(QStringLiteral("Возврат расхода"), false, sum);
    addRow(QStringLiteral("БСО коррекции"), true, !sum);
    addRow(QStringLiteral("Приход"), false, sum);
    addRow(QStringLiteral("Расход"), false, sum);
    addRow(QStringLiteral("Отчет о рег."), true, !sum);
    addRow(QStringLiteral("Отчет о перерег."), true, !sum);
    addRow(QStringLiteral("Отчет об откр. см."), true, !sum);
    addRow(QStringLiteral("Отч. о закр. см."), true, !sum);
    addRow(QStringLiteral("Отчет о расч."), true, !sum);
    addRow(QStringLiteral("Отч. о закр. ФН"), true, !sum);
    for (int row = 0; row < RowCount; ++row)
        ui->tableWidget->item(row, 0)->setCheckState(
            Qt::CheckState(SettingsKeys::nakopaValue(filterKey(row), int(Qt::Checked)).toUInt()));
    resetCounters();
    showCounters();
    ui->tableWidget->resizeColumnsToContents();

    ui->error->hide();
    ui->errorCR->hide();
    connect(ui->tableWidget, &QTableWidget::cellChanged, this, &ReadPage8_2::slotFiltrSave);
    connect(ui->toolButtonFilter, &QToolButton::clicked, this, &ReadPage8_2::slotFilter);
    connect(ui->toolButtonPrint, &QToolButton::clicked, this, &ReadPage8_2::slotStartPrint);
    connect(ui->errorCR, &ErrorCRWidget::sendSetConfirmation, this, &ReadPage8_2::slotSetConfirmation);
    ui->labelStopped->hide();
    connect(ui->pushButtonStop, &QPushButton::clicked, this, &ReadPage8_2::slotStop);
}

ReadPage8_2::~ReadPage8_2()
{
    // Their layouts still name the view, which goes first among the page's children.
    delete pSpareDocument;
    qDeleteAll(qlistEmptying);
    delete ui;
}

void ReadPage8_2::setNoAnswerInterval(int ms)
{
    noAnswerInterval() = ms > 0 ? ms : NoAnswerMs;
}

void ReadPage8_2::attach(TSettings& settings, TReadArchiveDocumentFN& reader, TArchiveReadAdapter& adapter,
                         TPrintArchiveDocumentFN& printer, TFindByDate& finder)
{
    connect(this, &ReadPage8_2::signalSettings, &settings, &TSettings::slotSettings);
    connect(&settings, &TSettings::signalSessionCompleted, this, &ReadPage8_2::slotSessionCompleted);
    connect(this, &ReadPage8_2::signalReadArchiveDocumentFN, &reader,
            &TReadArchiveDocumentFN::slotReadArchiveDocumentFN);
    connect(&adapter, &TArchiveReadAdapter::signalRegisrationReport, this,
            &ReadPage8_2::slotRegisrationReport);
    connect(&adapter, &TArchiveReadAdapter::signalReRegisrationReport, this,
            &ReadPage8_2::slotReRegisrationReport);
    connect(&adapter, &TArchiveReadAdapter::signalReceipt, this, &ReadPage8_2::slotReceipt);
    connect(&adapter, &TArchiveReadAdapter::signalBSO, this, &ReadPage8_2::slotBSO);
    connect(&adapter, &TArchiveReadAdapter::signalCorrectionReceipt, this,
            &ReadPage8_2::slotCorrectionReceipt);
    connect(&adapter, &TArchiveReadAdapter::signalCorrectionBSO, this, &ReadPage8_2::slotCorrectionBSO);
    connect(&reader, &TReadArchiveDocumentFN::signalOpenShiftReport, this, &ReadPage8_2::slotOpenShiftReport);
    connect(&reader, &TReadArchiveDocumentFN::signalCloseShiftReport, this,
            &ReadPage8_2::slotCloseShiftReport);
    connect(&reader, &TReadArchiveDocumentFN::signalCloseFNReport, this, &ReadPage8_2::slotCloseFNReport);
    connect(&reader, &TReadArchiveDocumentFN::signalCalculationReport, this,
            &ReadPage8_2::slotCalculationReport);
    connect(&reader, &TReadArchiveDocumentFN::signalConfirmationOperator, this,
            &ReadPage8_2::slotConfirmationOperator);
    connect(&reader, &TReadArchiveDocumentFN::signalCompleted, this, &ReadPage8_2::slotReadCompleted);
    connect(this, &ReadPage8_2::signalPrintArchiveDocumentFN, &printer,
            &TPrintArchiveDocumentFN::slotPrintArchiveDocumentFN);
    connect(&printer, &TPrintArchiveDocumentFN::signalCompleted, this, &ReadPage8_2::slotPrintCompleted);
    connect(this, &ReadPage8_2::signalFindByDate, &finder, &TFindByDate::slotFindByDate);
    connect(&finder, &TFindByDate::signalFindByDate, this, &ReadPage8_2::slotFindByDate);
    pRequestObject[RequestClock] = &settings;
    pRequestObject[RequestFind] = &finder;
    pRequestObject[RequestRead] = &reader;
    pRequestObject[RequestPrint] = &printer;
    // A refusal or a write-off ends a request as its answer does; these come after the wizard
    // has seen the error.
    connect(&finder, qOverload<quint16>(&TProtocol::signalError), this,
            [this] { requestEnded(RequestFind); });
    connect(&reader, qOverload<quint16>(&TProtocol::signalError), this,
            [this] { requestEnded(RequestRead); });
    connect(&printer, qOverload<quint16>(&TProtocol::signalError), this,
            [this] { requestEnded(RequestPrint); });
    // A refused clock write still ends its session, told by slotSessionCompleted; a write-off
    // ends it without.
    connect(&settings, qOverload<quint16>(&TProtocol::signalError), this,
            [this, &settings]
            {
                if (settings.writtenOffSession() == SessionClock)
                    requestEnded(RequestClock);
            });
}

void ReadPage8_2::addRow(const QString& name, bool bold, bool withSum)
{
    QTableWidget* table = ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    QFont font = table->font();
    font.setWeight(75);
    QTableWidgetItem* nameItem = new QTableWidgetItem(name);
    nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    QTableWidgetItem* countItem = new QTableWidgetItem;
    countItem->setFlags(Qt::ItemIsEnabled);
    QTableWidgetItem* sumItem = new QTableWidgetItem;
    sumItem->setFlags(withSum ? Qt::ItemIsEnabled : Qt::NoItemFlags);
    if (bold)
    {
        nameItem->setFont(font);
        countItem->setFont(font);
    }
    table->setItem(row, 0, nameItem);
    table->setItem(row, 1, countItem);
    table->setItem(row, 2, sumItem);
}

// ---- the run

quint32 ReadPage8_2::registerSeconds(const QDateTime& dateTime)
{
    return ::registerSeconds(dateTime);
}

void ReadPage8_2::initializePage()
{
    objNoAnswer.setInterval(noAnswerInterval());
    boolClockWrite = false;
    intHeld = RequestNone;
    setState(StateRunning);
    intLoop = LoopReading;
    // Nothing of an earlier run may be printed from this one.
    qlistPrint.clear();
    dropDocuments();
    if (QWizard* w = wizard())
    {
        w->setOption(QWizard::HaveCustomButton1, true);
        w->setOption(QWizard::HaveCustomButton2, true);
        w->setOption(QWizard::NoBackButtonOnLastPage, false);
    }
    applyButtons();
    ui->error->hide();
    ui->errorCR->hide();
    ui->labelStopped->hide();
    showText(QStringLiteral("Выполнение..."));
    startAnimation();
    resetCounters();
    showCounters();
    showButtons();
    if (SettingsKeys::nakopaValue(SettingsKeys::DateSync, true).toBool())
    {
        qqueNumbers.clear();
        qqueValues.clear();
        qqueNumbers.enqueue(11);
        qqueValues.enqueue(registerClockValue(QDateTime::currentDateTime()));
        ask(RequestClock);
    }
    else
    {
        startReading();
    }
}

void ReadPage8_2::cleanupPage()
{
    objNoAnswer.stop();
    objShowStep.stop();
    intLoop = LoopNone;
    boolClockWrite = false;
    intHeld = RequestNone;
    if (QWizard* w = wizard())
    {
        w->setOption(QWizard::HaveCustomButton1, false);
        w->setOption(QWizard::HaveCustomButton2, false);
        w->setOption(QWizard::NoBackButtonOnLastPage, true);
    }
}

bool ReadPage8_2::isComplete() const
{
    return intState == StateIdle;
}

void ReadPage8_2::slotSessionCompleted(quint16 quint16Session)
{
    if (quint16Session != SessionClock)
        return;
    if (intStale == RequestClock)
    {
        requestEnded(RequestClock);
        return;
    }
    // The reading starts whether or not the register took the time.
    if (intState != StateRunning || !boolClockWrite)
        return;
    boolClockWrite = false;
    startReading();
}

void ReadPage8_2::startReading()
{
    intLoop = LoopReading;
    dropDocuments();
    if (field(QStringLiteral("radioButtonByNumber")).toBool())
    {
        const quint32 start = field(QStringLiteral("spinBoxStart")).toUInt();
        const quint32 stop = field(QStringLiteral("spinBoxStop")).toUInt();
        quint32First = qMin(start, stop);
        quint32Last = qMax(start, stop);
        ui->labelDiapazon->setText(QStringLiteral("По номерам ") + QString::number(quint32First) +
                                   QStringLiteral(" - ") + QString::number(quint32Last));
        ui->labelDiapazon->show();
        quint32Current = quint32First;
        askRead();
        return;
    }
    if (field(QStringLiteral("radioButtonByDate")).toBool())
    {
        // The ФН takes an interval only start first; page 19 lets the dates be typed either way.
        QDateTime start = field(QStringLiteral("dateTimeEditStart")).toDateTime();
        QDateTime stop = field(QStringLiteral("dateTimeEditStop")).toDateTime();
        if (registerSeconds(stop) < registerSeconds(start))
            std::swap(start, stop);
        const QString format = QStringLiteral("dd.MM.yy hh:mm");
        ui->labelDiapazon->setText(QStringLiteral("По датам ") + start.toString(format) +
                                   QStringLiteral(" - ") + stop.toString(format));
        ui->labelDiapazon->show();
        quint32FindStart = registerSeconds(start);
        quint32FindStop = registerSeconds(stop);
        ask(RequestFind);
        return;
    }
    // No way of reading chosen: nothing to read.
    endRead();
}

void ReadPage8_2::slotFindByDate(quint16 quint16Session, quint32 quint32Start, quint32 quint32Stop)
{
    if (quint16Session != SessionFindByDate)
        return;
    if (intStale == RequestFind)
    {
        requestEnded(RequestFind);
        return;
    }
    if (intLoop != LoopReading)
        return;
    intInFlight = RequestNone;
    if (quint32Start == 0 || quint32Start > quint32Stop)
    {
        // The interval holds no document.
        objNoAnswer.stop();
        dropDocuments();
        endRead();
        return;
    }
    quint32First = quint32Start;
    quint32Last = quint32Stop;
    quint32Current = quint32First;
    dropDocuments();
    askRead();
}

void ReadPage8_2::askRead()
{
    ask(RequestRead);
}

void ReadPage8_2::askPrint()
{
    ask(RequestPrint);
}

void ReadPage8_2::ask(Request request)
{
    if (intStale != RequestNone)
    {
        // The wait runs for the held request too: it gives up the stopped one when that is late.
        objNoAnswer.start();
        intHeld = request;
        return;
    }
    send(request);
}

void ReadPage8_2::send(Request request)
{
    objNoAnswer.start();
    switch (request)
    {
    case RequestClock:
        boolClockWrite = true;
        emit signalSettings(SessionClock, qqueNumbers, qqueValues);
        break;
    case RequestFind:
        intInFlight = RequestFind;
        emit signalFindByDate(SessionFindByDate, time_t(quint32FindStart), time_t(quint32FindStop));
        break;
    case RequestRead:
        intInFlight = RequestRead;
        emit signalReadArchiveDocumentFN(quint32Current);
        break;
    case RequestPrint:
        intInFlight = RequestPrint;
        emit signalPrintArchiveDocumentFN(qlistPrint.at(int(quint32PrintPosition)));
        break;
    case RequestNone:
        break;
    }
}

bool ReadPage8_2::letsGo(const QObject* command) const
{
    return command && intStale != RequestNone && command == pRequestObject[intStale];
}

void ReadPage8_2::requestEnded(Request request)
{
    if (request != intStale)
        return;
    intStale = RequestNone;
    if (intHeld == RequestNone)
        return;
    // Once the command object has done with the stopped request's end: asked from inside it,
    // it would take the new request for the old one.
    QMetaObject::invokeMethod(
        this,
        [this]()
        {
            const Request held = intHeld;
            intHeld = RequestNone;
            if (held != RequestNone && intStale == RequestNone && intState == StateRunning &&
                intLoop != LoopNone)
                send(held);
        },
        Qt::QueuedConnection);
}

void ReadPage8_2::slotReadCompleted()
{
    if (intStale == RequestRead)
    {
        requestEnded(RequestRead);
        return;
    }
    // The next request starts the wait again; the end of the read stops it.
    objNoAnswer.answered();
    if (intLoop != LoopReading)
    {
        objNoAnswer.stop();
        return;
    }
    intInFlight = RequestNone;
    // Compared before counting on, so that the last number a ФН can hold ends the read too.
    if (quint32Current < quint32Last)
    {
        ++quint32Current;
        askRead();
        return;
    }
    endRead();
}

void ReadPage8_2::endRead()
{
    dropOutsideInterval();
    finishRead();
}

void ReadPage8_2::finishRead()
{
    objNoAnswer.stop();
    intLoop = LoopNone;
    intState = StateIdle;
    slotFilter();
    showCounters();
    ui->error->hide();
    ui->errorCR->hide();
    stopAnimation();
    // What was read is shown, also after an error panel had hidden the views.
    ui->labelDocuments->setVisible(true);
    ui->tableWidget->setVisible(true);
    showButtons();
    setState(StateIdle);
    qCInfo(lcArchive) << "read ended with" << qlistDocuments.size() << "documents";
}

void ReadPage8_2::dropOutsideInterval()
{
    if (!field(QStringLiteral("radioButtonByDate")).toBool() || qlistDocuments.size() != 1)
        return;
    quint32 start = registerSeconds(field(QStringLiteral("dateTimeEditStart")).toDateTime());
    quint32 stop = registerSeconds(field(QStringLiteral("dateTimeEditStop")).toDateTime());
    if (stop < start)
        std::swap(start, stop);
    const quint32 time = quint32(quint64(qlistDocuments.first().time));
    if (time < start || time > stop)
    {
        dropDocuments();
        resetCounters();
    }
}

void ReadPage8_2::slotStartPrint()
{
    if (intState != StateIdle || qlistPrint.isEmpty())
        return;
    setState(StateRunning);
    intLoop = LoopPrinting;
    ui->labelStopped->hide();
    showButtons();
    startAnimation();
    quint32PrintPosition = 0;
    askPrint();
}

void ReadPage8_2::slotPrintCompleted()
{
    if (intStale == RequestPrint)
    {
        requestEnded(RequestPrint);
        return;
    }
    objNoAnswer.answered();
    if (intLoop != LoopPrinting)
    {
        objNoAnswer.stop();
        return;
    }
    intInFlight = RequestNone;
    ++quint32PrintPosition;
    ui->error->hide();
    ui->errorCR->hide();
    showResults();
    if (quint32PrintPosition < quint32(qlistPrint.size()))
    {
        askPrint();
        return;
    }
    objNoAnswer.stop();
    stopAnimation();
    intLoop = LoopNone;
    setState(StateIdle);
    showButtons();
}

void ReadPage8_2::slotNoAnswer()
{
    // A run held behind the stopped request: on this code the wizard gives up a command the
    // register is late with, and that end lets the run go. Only when the stopped request is
    // still not over is the wait this run's failure.
    boolGivingUp = intHeld != RequestNone;
    emit signalError(0x1011);
    boolGivingUp = false;
}

void ReadPage8_2::slotStop()
{
    if (intState != StateRunning || intLoop == LoopNone)
        return;
    const Loop stopped = intLoop;
    objNoAnswer.stop();
    intLoop = LoopNone;
    ui->labelStopped->setText(stoppedText(stopped));
    ui->labelStopped->show();
    // A run still held behind an earlier stopped request sent nothing: that one stays the
    // request on its way. A clock write's end is told by its session and, let go, starts nothing.
    if (intHeld != RequestNone)
        intHeld = RequestNone;
    else
        intStale = boolClockWrite ? RequestClock : intInFlight;
    boolClockWrite = false;
    intInFlight = RequestNone;
    qCInfo(lcArchive).noquote() << "stopped by the user:" << ui->labelStopped->text();
    if (stopped == LoopReading)
    {
        finishRead();
        return;
    }
    stopAnimation();
    setState(StateIdle);
    showButtons();
}

QString ReadPage8_2::stoppedText(int stopped) const
{
    if (stopped == LoopPrinting)
        return QStringLiteral("Печать остановлена на документе %1; до него напечатано документов: %2 из %3.")
            .arg(qlistPrint.at(int(quint32PrintPosition)))
            .arg(quint32PrintPosition)
            .arg(qlistPrint.size());
    const QString again = QStringLiteral(" Прочитать диапазон снова можно кнопкой «Обновить».");
    if (intInFlight != RequestRead)
        return QStringLiteral("Чтение остановлено до первого документа.") + again;
    return QStringLiteral("Чтение остановлено на документе %1 (диапазон %2 - %3); прочитано документов: %4, "
                          "они показаны ниже.")
               .arg(quint32Current)
               .arg(quint32First)
               .arg(quint32Last)
               .arg(qlistDocuments.size()) +
           again;
}

// ---- the register's progress, errors and pauses

void ReadPage8_2::hideResults()
{
    ui->labelDiapazon->hide();
    stopAnimation();
    ui->labelDocuments->setVisible(false);
    ui->tableWidget->setVisible(false);
    ui->toolButtonFilter->hide();
    ui->toolButtonPrint->hide();
    ui->pushButtonStop->hide();
}

void ReadPage8_2::showResults()
{
    ui->labelDocuments->setVisible(true);
    ui->tableWidget->setVisible(true);
    showButtons();
}

void ReadPage8_2::commandIsExecuted()
{
    // A request let go by a stop still works on the register: nothing of this page waits.
    if (intInFlight == RequestNone && !boolClockWrite && intHeld == RequestNone)
        return;
    ui->error->hide();
    ui->errorCR->hide();
    showResults();
    objNoAnswer.start();
}

void ReadPage8_2::viewError(QString text)
{
    if (boolGivingUp && intStale == RequestNone)
    {
        // The stopped request was given up for the run held behind it, which goes now.
        return;
    }
    if (intStale != RequestNone && !boolGivingUp)
    {
        // The end of the request that the person stopped (a later run sends nothing before it):
        // what it says no longer matters. Its command object's own report ends the wait.
        qCInfo(lcArchive).noquote() << "a stopped request ended with:" << text;
        return;
    }
    intInFlight = RequestNone;
    intHeld = RequestNone;
    objNoAnswer.stop();
    // The loop ends where it stands; a late answer must not start it again.
    intLoop = LoopNone;
    hideResults();
    ui->error->viewError(text);
    if (boolClockWrite)
    {
        // A refused clock write ends its session at once and the read goes on; only a write
        // that never ends leaves the run stopped.
        QMetaObject::invokeMethod(
            this,
            [this]()
            {
                if (boolClockWrite && intState == StateRunning)
                    endAfterError();
            },
            Qt::QueuedConnection);
        return;
    }
    endAfterError();
}

void ReadPage8_2::endAfterError()
{
    boolClockWrite = false;
    // Nothing runs any more: «Обновить» repeats the run, «Назад» and «В начало» change the
    // choice, and the page may be finished.
    setState(StateIdle);
}

void ReadPage8_2::viewErrorExecuted(quint8 status, QString equipment)
{
    if (ui->errorCR->isVisible())
        return;
    objNoAnswer.stop();
    hideResults();
    ui->errorCR->viewStatus(status, equipment);
}

void ReadPage8_2::slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation)
{
    startAnimation();
    showResults();
    objNoAnswer.start();
    emit sendSetConfirmation(quint8Confirmation, intSizeConfirmation);
}

void ReadPage8_2::startAnimation()
{
    ui->labelDocuments->start();
    ui->labelDocuments->TsBackgroundAnimation::show();
}

void ReadPage8_2::stopAnimation()
{
    ui->labelDocuments->TsBackgroundAnimation::hide();
    ui->labelDocuments->stop();
}

// ---- buttons

void ReadPage8_2::showButtons()
{
    ui->toolButtonFilter->show();
    ui->toolButtonPrint->show();
    // While a loop runs neither may start another one.
    ui->toolButtonFilter->setEnabled(intState == StateIdle);
    ui->toolButtonPrint->setEnabled(intState == StateIdle && !qlistPrint.isEmpty());
    // A read of a long range takes minutes; a print run of a long list too.
    ui->pushButtonStop->setVisible(intState == StateRunning && intLoop != LoopNone);
}

void ReadPage8_2::setState(int state)
{
    intState = state;
    emit completeChanged();
    applyButtons();
}

void ReadPage8_2::showEvent(QShowEvent* event)
{
    QWizardPage::showEvent(event);
    // The wizard sets its buttons after it has shown the page; ours come after that.
    QMetaObject::invokeMethod(this, &ReadPage8_2::applyButtons, Qt::QueuedConnection);
}

void ReadPage8_2::applyButtons()
{
    QWizard* w = wizard();
    if (!w || w->currentPage() != this)
        return;
    const bool idle = intState == StateIdle;
    for (QWizard::WizardButton which : {QWizard::CustomButton1, QWizard::CustomButton2, QWizard::BackButton})
        if (QAbstractButton* button = w->button(which))
            button->setEnabled(idle);
    w->button(QWizard::BackButton)->setVisible(true);
}

// ---- the documents

bool ReadPage8_2::keepDocument(quint8 kind, time_t time, quint32 number, quint8 sign, const QString& text)
{
    if (intStale == RequestRead)
        return false;
    // The document's completion follows at once and asks for the next one or ends the read.
    objNoAnswer.answered();
    if (intLoop != LoopReading)
        return false;
    TDocumentRow row;
    row.kind = kind;
    row.number = number;
    row.time = time;
    row.sign = sign;
    row.text = text;
    qlistDocuments.append(row);
    qvecListing.append(Listing{number, qint8(filterRow(kind, sign))});
    return true;
}

void ReadPage8_2::countSum(int row, double sum)
{
    if (row < 0 || !isSubRow(row))
        return;
    ++quint32Count[row];
    dblSum[row] += sum;
}

int ReadPage8_2::filterRow(quint8 kind, quint8 sign)
{
    switch (kind)
    {
    case KindRegistration:
        return RowRegistration;
    case KindReRegistration:
        return RowReRegistration;
    case KindOpenShift:
        return RowOpenShift;
    case KindCloseShift:
        return RowCloseShift;
    case KindCalculation:
        return RowCalculation;
    case KindCloseFN:
        return RowCloseFN;
    case KindReceipt:
        return sign <= 4 ? RowReceipts + sign : -1;
    case KindBSO:
        return sign <= 4 ? RowBSO + sign : -1;
    case KindCorrectionReceipt:
        return sign == 1 ? 6 : sign == 3 ? 7 : -1;
    case KindCorrectionBSO:
        return sign == 1 ? 14 : sign == 3 ? 15 : -1;
    default:
        return -1;
    }
}

void ReadPage8_2::slotRegisrationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                        QString& qstrINN, QString& qstrRN, quint8 quint8TaxSystem,
                                        quint8 quint8Mode)
{
    if (keepDocument(KindRegistration, ttDocumentDateTime, quint32NFD, 0,
                     ArchiveText::registration(ttDocumentDateTime, quint32NFD, quint32FP, qstrINN, qstrRN,
                                               quint8TaxSystem, quint8Mode)))
        ++quint32Count[RowRegistration];
}

void ReadPage8_2::slotReRegisrationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                          QString& qstrINN, QString& qstrRN, quint8 quint8TaxSystem,
                                          quint8 quint8Mode, quint8 quint8Reason)
{
    if (keepDocument(KindReRegistration, ttDocumentDateTime, quint32NFD, 0,
                     ArchiveText::reRegistration(ttDocumentDateTime, quint32NFD, quint32FP, qstrINN, qstrRN,
                                                 quint8TaxSystem, quint8Mode, quint8Reason)))
        ++quint32Count[RowReRegistration];
}

void ReadPage8_2::keepSale(quint8 kind, const QString& title, time_t time, quint32 number, quint32 fiscalSign,
                           quint8 sign, double sum)
{
    const bool correction = kind == KindCorrectionReceipt || kind == KindCorrectionBSO;
    if (keepDocument(kind, time, number, sign,
                     ArchiveText::receipt(title, correction, time, number, fiscalSign, sign, sum)))
        countSum(filterRow(kind, sign), sum);
}

void ReadPage8_2::slotReceipt(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                              quint8 uint8IndicationCalculation, double dblSumValue)
{
    keepSale(KindReceipt, QStringLiteral("КАССОВЫЙ ЧЕК"), ttDocumentDateTime, quint32NFD, quint32FP,
             uint8IndicationCalculation, dblSumValue);
}

void ReadPage8_2::slotBSO(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                          quint8 uint8IndicationCalculation, double dblSumValue)
{
    keepSale(KindBSO, QStringLiteral("БСО"), ttDocumentDateTime, quint32NFD, quint32FP,
             uint8IndicationCalculation, dblSumValue);
}

void ReadPage8_2::slotCorrectionReceipt(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                        quint8 uint8IndicationCalculation, double dblSumValue)
{
    keepSale(KindCorrectionReceipt, QStringLiteral("ЧЕК КОРРЕКЦИИ"), ttDocumentDateTime, quint32NFD,
             quint32FP, uint8IndicationCalculation, dblSumValue);
}

void ReadPage8_2::slotCorrectionBSO(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                    quint8 uint8IndicationCalculation, double dblSumValue)
{
    keepSale(KindCorrectionBSO, QStringLiteral("БСО КОРРЕКЦИИ"), ttDocumentDateTime, quint32NFD, quint32FP,
             uint8IndicationCalculation, dblSumValue);
}

void ReadPage8_2::slotOpenShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                      quint32 quint32NumberShift)
{
    if (keepDocument(KindOpenShift, ttDocumentDateTime, quint32NFD, 0,
                     ArchiveText::shiftReport(QStringLiteral("ОТЧЁТ ОБ ОТКР. СМ."), ttDocumentDateTime,
                                              quint32NFD, quint32FP, quint32NumberShift)))
        ++quint32Count[RowOpenShift];
}

void ReadPage8_2::slotCloseShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                       quint32 quint32NumberShift)
{
    if (keepDocument(KindCloseShift, ttDocumentDateTime, quint32NFD, 0,
                     ArchiveText::shiftReport(QStringLiteral("ОТЧ. О ЗАКР. СМ."), ttDocumentDateTime,
                                              quint32NFD, quint32FP, quint32NumberShift)))
        ++quint32Count[RowCloseShift];
}

void ReadPage8_2::slotCloseFNReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                    QString& qstrINN, QString& qstrRN)
{
    if (keepDocument(KindCloseFN, ttDocumentDateTime, quint32NFD, 0,
                     ArchiveText::closeFNReport(ttDocumentDateTime, quint32NFD, quint32FP, qstrINN, qstrRN)))
        ++quint32Count[RowCloseFN];
}

void ReadPage8_2::slotCalculationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                        quint32 quint32QuantityNotTransmitted,
                                        time_t ttDateTimeNotTransmitted)
{
    if (keepDocument(KindCalculation, ttDocumentDateTime, quint32NFD, 0,
                     ArchiveText::calculationReport(ttDocumentDateTime, quint32NFD, quint32FP,
                                                    quint32QuantityNotTransmitted, ttDateTimeNotTransmitted)))
        ++quint32Count[RowCalculation];
}

void ReadPage8_2::slotConfirmationOperator(time_t ttDocumentDateTimeOFD, QString& qstrFPO,
                                           quint32 quint32NFDOFD)
{
    if (intStale == RequestRead || intLoop != LoopReading || qlistDocuments.isEmpty())
        return;
    qlistDocuments.last().text += ArchiveText::confirmation(ttDocumentDateTimeOFD, qstrFPO, quint32NFDOFD);
}

// ---- filter and counters

void ReadPage8_2::resetCounters()
{
    for (int row = 0; row < RowCount; ++row)
    {
        quint32Count[row] = 0;
        dblSum[row] = 0.0;
    }
}

void ReadPage8_2::showCounters()
{
    QTableWidget* table = ui->tableWidget;
    // The counters' own writes are no filter change.
    const QSignalBlocker quiet(table);
    for (int row = 0; row < RowCount; ++row)
    {
        quint32 count = quint32Count[row];
        if (const Group* group = groupOf(row))
        {
            count = 0;
            for (int sub = group->first; sub <= group->last; ++sub)
                count += quint32Count[sub];
        }
        table->item(row, 1)->setText(QString::number(count));
        if (isSubRow(row))
            table->item(row, 2)->setText(ArchiveText::sumText(dblSum[row]));
    }
    table->viewport()->update();
}

void ReadPage8_2::slotFiltrSave(int row, int column)
{
    if (column != 0 || row < 0 || row >= RowCount)
        return;
    QTableWidget* table = ui->tableWidget;
    if (const Group* group = groupOf(row))
    {
        const Qt::CheckState state =
            table->item(row, 0)->checkState() != Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
        for (int sub = group->first; sub <= group->last; ++sub)
            table->item(sub, 0)->setCheckState(state);
    }
    TSettingsSaver::Values values;
    for (int r = 0; r < RowCount; ++r)
        values.append(qMakePair(filterKey(r), QVariant(int(table->item(r, 0)->checkState()))));
    TSettingsSaver::saveOrTell(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication, values,
                               TSettingsSaver::OnFailure::Wait, this);
}

void ReadPage8_2::slotFilter()
{
    // No busy animation: the filter ends before the window could paint a frame of it.
    // The check states read once: asking the table for each of a whole archive's documents
    // stood the window still for tens of milliseconds.
    bool listed[RowCount];
    for (int row = 0; row < RowCount; ++row)
        listed[row] = ui->tableWidget->item(row, 0)->checkState() == Qt::Checked;
    qlistPrint.clear();
    qlistPrint.reserve(qvecListing.size());
    QVector<int> shown;
    shown.reserve(qvecListing.size());
    for (int i = 0; i < qvecListing.size(); ++i)
    {
        const Listing& listing = qvecListing.at(i);
        if (listing.row < 0 || !listed[listing.row])
            continue;
        qlistPrint.append(listing.number);
        shown.append(i);
    }
    if (shown.isEmpty())
    {
        showText(QString());
        showButtons();
        return;
    }
    objShowStep.stop();
    // What an earlier showing left half built aside.
    if (!pSpareDocument->isEmpty())
        pSpareDocument->clear();
    qvecShown = shown;
    intShowNext = 0;
    boolAside = true;
    // The first piece at once: a short text is whole when the filter returns.
    showNextPiece();
    showButtons();
}

void ReadPage8_2::showNextPiece()
{
    if (textShown())
        return;
    QString piece;
    while (intShowNext < qvecShown.size() && piece.size() < PieceChars)
        piece += qlistDocuments.at(qvecShown.at(intShowNext++)).text;
    // Appended as the whole text would have been set: the blocks are the same. The text is
    // built in the document not shown and goes into the view in one change: a shown document
    // follows its view at every piece, and the view showed the empty text before it.
    QTextCursor end(boolAside ? pSpareDocument : ui->labelDocuments->document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece);
    // Only what is beyond a screenful many times over follows in the view, a piece a turn:
    // putting a whole archive's text in at once would lay out all its lines there and then.
    if (boolAside && (textShown() || pSpareDocument->characterCount() >= AsideChars))
    {
        boolAside = false;
        putSpareInView();
    }
    if (!textShown())
        objShowStep.start();
}

void ReadPage8_2::showText(const QString& text)
{
    objShowStep.stop();
    qvecShown.clear();
    intShowNext = 0;
    boolAside = false;
    pSpareDocument->setPlainText(text);
    putSpareInView();
}

void ReadPage8_2::putSpareInView()
{
    // The text went into the document not shown, and the two change places: a shown document
    // lays out and follows its view at every change, which for a whole archive costs several
    // times what a detached one takes for the whole text at once.
    QTextDocument* shown = ui->labelDocuments->document();
    ui->labelDocuments->setDocument(pSpareDocument);
    // Emptying a whole archive's text at once stands the window still as long as building it:
    // a long one is emptied piece by piece, and a fresh document is the spare meanwhile.
    if (shown->characterCount() > PieceChars)
    {
        qlistEmptying.append(shown);
        pSpareDocument = newDocument();
        objEmptyStep.start();
        return;
    }
    pSpareDocument = shown;
    pSpareDocument->clear();
}

void ReadPage8_2::dropDocuments()
{
    // Freeing a whole archive's documents at once stands the window still: they go piece by
    // piece with the text they were shown in.
    if (qlistDocuments.size() > FreeRows)
    {
        qlistFreeing.append(QList<TDocumentRow>());
        qlistFreeing.last().swap(qlistDocuments);
        objEmptyStep.start();
    }
    qlistDocuments.clear();
    qvecListing.clear();
}

QTextDocument* ReadPage8_2::newDocument()
{
    auto* document = new QTextDocument(this);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(ui->labelDocuments->font());
    document->setUndoRedoEnabled(false);
    return document;
}

void ReadPage8_2::emptyNextPiece()
{
    if (!qlistFreeing.isEmpty())
    {
        QList<TDocumentRow>& rows = qlistFreeing.first();
        rows.erase(rows.end() - qMin(rows.size(), FreeRows), rows.end());
        if (rows.isEmpty())
            qlistFreeing.removeFirst();
        objEmptyStep.start();
        return;
    }
    if (qlistEmptying.isEmpty())
        return;
    QTextDocument* document = qlistEmptying.first();
    // By position: a move by characters would lay out every block it crosses.
    const int last = document->characterCount() - 1;
    QTextCursor piece(document);
    piece.setPosition(qMax(0, last - PieceChars));
    piece.setPosition(last, QTextCursor::KeepAnchor);
    piece.removeSelectedText();
    if (document->isEmpty())
        delete qlistEmptying.takeFirst();
    if (!qlistEmptying.isEmpty())
        objEmptyStep.start();
}
