#ifndef READPAGE8_2_H
#define READPAGE8_2_H

// Page 20: reads every document of the chosen range from the ФН archive, shows each as a short
// text, counts them by kind in the filter table, and prints those the filter lets through.

#include "sessionnumbers.h"
#include "tanswerwait.h"
#include "tdocumentrow.h"
#include "tworkingpage.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QTimer>
#include <QVector>
#include <QWizardPage>

#include <ctime>

class QTextDocument;
class TArchiveReadAdapter;
class TFindByDate;
class TPrintArchiveDocumentFN;
class TReadArchiveDocumentFN;
class TSettings;

namespace Ui
{
class ReadPage8_2;
}

class ReadPage8_2 : public QWizardPage, public TWorkingPage
{
    Q_OBJECT
public:
    static constexpr quint16 SessionFindByDate = SessionNumbers::FnReadFindByDate;
    static constexpr quint16 SessionClock = SessionNumbers::FnReadClock;
    static constexpr int NoAnswerMs = 7000;
    static constexpr int StateRunning = -1;
    static constexpr int StateIdle = 0;
    static constexpr int RowCount = 22;

    explicit ReadPage8_2(QWidget* parent = nullptr);
    ~ReadPage8_2() override;

    // How long the page waits for any sign of the register (tests shorten it); 0 restores it.
    static void setNoAnswerInterval(int ms);

    // The wizard's wiring of the commands to this page.
    void attach(TSettings& settings, TReadArchiveDocumentFN& reader, TArchiveReadAdapter& adapter,
                TPrintArchiveDocumentFN& printer, TFindByDate& finder);

    void initializePage() override;
    void cleanupPage() override;
    // Finish only once nothing runs.
    bool isComplete() const override;

    // The command object's request is one this page stopped and lets go: what it reports is
    // no error of anyone's.
    bool letsGo(const QObject* command) const;

    void commandIsExecuted() override;
    void viewError(QString text) override;
    void viewErrorExecuted(quint8 status, QString equipment) override;
    bool answersPauses() const override { return true; }

    int state() const { return intState; }
    // The filtered text is all in the document view; it is built aside and shown in one change,
    // and only a very long one's rest goes in piece by piece, the window's thread free between.
    bool textShown() const { return intShowNext >= qvecShown.size(); }
    // Nothing of an earlier run is left to free: its documents and the text they were shown in.
    bool earlierRunFreed() const { return qlistFreeing.isEmpty() && qlistEmptying.isEmpty(); }
    // Characters that go into the view in one step at most.
    static constexpr int PieceChars = 32 * 1024;
    const QList<TDocumentRow>& documents() const { return qlistDocuments; }
    const QList<quint32>& printList() const { return qlistPrint; }
    // The filter row that governs a document, or -1 when none does.
    static int filterRow(quint8 kind, quint8 sign);
    // The register seconds of a date-time whose fields are the register's clock.
    static quint32 registerSeconds(const QDateTime& dateTime);

    void resetCounters();
    void showCounters();
    void showButtons();
    void startReading();
    void dropOutsideInterval();

signals:
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);
    void signalReadArchiveDocumentFN(quint32 quint32Number);
    void signalPrintArchiveDocumentFN(quint32 quint32Number);
    void signalError(quint16 quint16Error);
    void sendSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    void signalFindByDate(quint16 quint16Session, time_t ttStart, time_t ttStop);

public slots:
    void slotRegisrationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                               QString& qstrINN, QString& qstrRN, quint8 quint8TaxSystem, quint8 quint8Mode);
    void slotReRegisrationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                 QString& qstrINN, QString& qstrRN, quint8 quint8TaxSystem, quint8 quint8Mode,
                                 quint8 quint8Reason);
    void slotReceipt(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                     quint8 uint8IndicationCalculation, double dblSum);
    void slotBSO(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                 quint8 uint8IndicationCalculation, double dblSum);
    void slotCorrectionReceipt(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                               quint8 uint8IndicationCalculation, double dblSum);
    void slotCorrectionBSO(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                           quint8 uint8IndicationCalculation, double dblSum);
    void slotOpenShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                             quint32 quint32NumberShift);
    void slotCloseShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                              quint32 quint32NumberShift);
    void slotCloseFNReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP, QString& qstrINN,
                           QString& qstrRN);
    void slotCalculationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                               quint32 quint32QuantityNotTransmitted, time_t ttDateTimeNotTransmitted);
    void slotConfirmationOperator(time_t ttDocumentDateTimeOFD, QString& qstrFPO, quint32 quint32NFDOFD);
    void slotFindByDate(quint16 quint16Session, quint32 quint32Start, quint32 quint32Stop);
    void slotReadCompleted();
    void slotPrintCompleted();
    void slotSessionCompleted(quint16 quint16Session);
    void slotFiltrSave(int row, int column);
    void slotFilter();
    void slotNoAnswer();
    void slotStartPrint();
    void slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    // «Остановить»: the read or the print run ends where it stands; nothing more is asked for,
    // and what was read stays shown, filtered and counted.
    void slotStop();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addRow(const QString& name, bool bold, bool withSum);
    // Keeps a document read while a read runs; false when none runs (a late answer).
    bool keepDocument(quint8 kind, time_t time, quint32 number, quint8 sign, const QString& text);
    void countSum(int row, double sum);
    // Receipts, BSO and their corrections: kept, and counted by calculation sign.
    void keepSale(quint8 kind, const QString& title, time_t time, quint32 number, quint32 fiscalSign,
                  quint8 sign, double sum);
    // The next document of the range, the next of the print list, with the wait for the answer.
    void askRead();
    void askPrint();
    void endRead();
    // The documents read shown, filtered and counted; nothing runs any more.
    void finishRead();
    // What the stop left behind, in words.
    QString stoppedText(int stopped) const;
    // Shows the text in the document view at once, ending a piecewise showing.
    void showText(const QString& text);
    // The spare document, its text built, takes the view's place in one change; the one shown
    // before becomes the spare, emptied.
    void putSpareInView();
    // The next piece of the filtered documents into the view; the step is timed again while
    // documents are left.
    void showNextPiece();
    // A document of the page's own for the view, plain text, without undo.
    QTextDocument* newDocument();
    // The next piece off the end of the documents of an earlier run, then of a document no
    // longer shown; emptied, it goes.
    void emptyNextPiece();
    // The documents read forgotten; many are freed piece by piece.
    void dropDocuments();
    void hideResults();
    void showResults();
    void startAnimation();
    void stopAnimation();
    // The wizard's buttons as the state wants them; Qt's own update runs first.
    void applyButtons();
    void setState(int state);
    void endAfterError();

    Ui::ReadPage8_2* ui;
    int intState = StateIdle;
    // Which loop runs and takes answers; none after an error, so a late answer starts nothing.
    enum Loop
    {
        LoopNone,
        LoopReading,
        LoopPrinting
    };
    Loop intLoop = LoopNone;
    // The loop's request that waits for its answer; after a stop, the one still on its way
    // (the clock write too), let go until it ends, by an answer, a refusal or a write-off.
    // Nothing of a new run is sent before that end, so every end seen meanwhile is its own.
    enum Request
    {
        RequestNone,
        RequestClock,
        RequestFind,
        RequestRead,
        RequestPrint
    };
    Request intInFlight = RequestNone;
    Request intStale = RequestNone;
    // The first request of a run started while the stopped one is still on its way: it goes
    // once that one has ended, however it ends, so that no end of the stopped request can be
    // taken for the new run's, nor a write-off of the stopped one take the new one with it.
    Request intHeld = RequestNone;
    // The held run's wait ran out and the stopped request is being given up for it.
    bool boolGivingUp = false;
    // The command object of each kind of request, for telling their reports apart.
    const QObject* pRequestObject[RequestPrint + 1] = {};
    quint32 quint32FindStart = 0;
    quint32 quint32FindStop = 0;
    // Sends the request, or holds it while the stopped one is still on its way.
    void ask(Request request);
    void send(Request request);
    // The request of kind `request` has ended (answer, refusal, write-off): when it is the
    // stopped one, the held request goes.
    void requestEnded(Request request);
    // The clock write of this run has been sent and its session has not ended.
    bool boolClockWrite = false;
    quint32 quint32First = 0;
    quint32 quint32Last = 0;
    quint32 quint32Current = 0;
    quint32 quint32PrintPosition = 0;
    QList<TDocumentRow> qlistDocuments;
    // Beside each document read, in the same order, what the filter asks of it, packed: the
    // filter of a whole archive reads none of the documents themselves.
    struct Listing
    {
        quint32 number;
        qint8 row;
    };
    QVector<Listing> qvecListing;
    QList<quint32> qlistPrint;
    // By filter row; the group rows show their sub-rows' sum.
    quint32 quint32Count[RowCount] = {};
    double dblSum[RowCount] = {};
    QQueue<quint16> qqueNumbers;
    QQueue<QByteArray> qqueValues;
    TAnswerWait objNoAnswer;
    // The page's document that the view does not show; the page owns both.
    QTextDocument* pSpareDocument = nullptr;
    // The documents read that the filter let through, by index, and the next of them to show.
    QVector<int> qvecShown;
    int intShowNext = 0;
    // The pieces still go into the spare document, which the view takes once it is whole or
    // holds AsideChars.
    bool boolAside = false;
    static constexpr int AsideChars = 8 * PieceChars;
    QTimer objShowStep;
    // Documents once shown that are emptied piece by piece before they go.
    QList<QTextDocument*> qlistEmptying;
    // Documents read by an earlier run, freed piece by piece before those texts.
    QList<QList<TDocumentRow>> qlistFreeing;
    static constexpr int FreeRows = 10000;
    QTimer objEmptyStep;
};

#endif // READPAGE8_2_H
