#ifndef FORMCOUNTERS_H
#define FORMCOUNTERS_H

// The register's cash counters and, for ФФД 1.1 (version byte 3), the ФН's counters of the
// shift, of its whole life and of the documents not yet passed to the ОФД, as rows of a table.
// The page reads them when asked and comes to the front once the last answer is rendered.

#include "fncounters.h"
#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QByteArray>
#include <QQueue>

namespace Ui
{
class FormCounters;
}

class FormCounters : public TBaseWidget
{
    Q_OBJECT

public:
    enum Session : quint16
    {
        SessionCash = SessionNumbers::CountersCash,
        SessionCountersFN = SessionNumbers::CountersFN
    };

    explicit FormCounters(QWidget* parent = nullptr);
    ~FormCounters() override;

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotGetCounters();
    void slotOperationCounter(quint16 quint16Session, quint16 quint16Counter, quint32 quint32Value);
    void slotSumCounter(quint16 quint16Session, quint16 quint16Counter, double dblValue);
    void slotVersionFFDCR(quint16 quint16Session, quint8 quint8Version);
    void slotSessionCompleted(quint16 quint16Session);
    void slotTotalCountersFN(quint16 quint16Session, QByteArray& qbaAnswer);
    void slotUncommitedCountersFN(quint16 quint16Session, QByteArray& qbaAnswer);
    void slotShiftCountersFN(quint16 quint16Session, QByteArray& qbaAnswer);

private:
    struct Counters
    {
        quint32 quint32CashInCount = 0;
        double dblCashInSum = 0;
        quint32 quint32CashOutCount = 0;
        double dblCashOutSum = 0;
        double dblCashAtShiftStart = 0;
        double dblCashInTill = 0;
        FnCounters::TCounterSet objTotal;
        FnCounters::TCounterSet objShift;
        FnCounters::TCorrectionCounters objUnsent;
    };

    void renderCash();
    void renderCountersFN();
    void renderCounterSet(const FnCounters::TCounterSet& set, const QString& qstrCaption,
                          const QString& qstrFirstLabel);
    void renderOperations(const FnCounters::TOperationCounters& set, const QString& qstrSign);
    void renderCorrections(const FnCounters::TCorrectionCounters& counters, const QFont& font,
                           const QString& qstrCaption, const QString& qstrFirstLabel);

    void addHeadingRow(const QString& qstrText);
    void addCaptionRow(const QString& qstrText, const QFont& font);
    void addSignRow(const QString& qstrText);
    void addValueRow(const QString& qstrLabel, const QString& qstrValue);
    void addCountRow(const QString& qstrLabel, quint32 quint32Value);
    void addAmountRow(const QString& qstrLabel, double dblValue);
    int appendRow();
    void finish();

    QFont headingFont() const;
    QFont subHeadingFont() const;

    Ui::FormCounters* ui;
    Counters objCounters;
    // Kept across refreshes: only an answer changes it.
    quint8 quint8VersionFFD = 1;
};

#endif // FORMCOUNTERS_H
