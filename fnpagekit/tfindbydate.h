#ifndef TFINDBYDATE_H
#define TFINDBYDATE_H

// Asks the ФН for the first and the last fiscal document of an interval of register time:
// the first step of reading the archive by date.

#include "tdocumentfn.h"

#include <ctime>

class TFindByDate : public TDocumentFN
{
    Q_OBJECT
public:
    static constexpr quint16 RequestType = DocumentType::FindByDate;
    static constexpr quint16 AnswerType = 911;
    static constexpr quint16 TagStart = 909;
    static constexpr quint16 TagStop = 910;
    static constexpr quint16 TagFirst = 912;
    static constexpr quint16 TagLast = 913;

    explicit TFindByDate(QObject* parent = nullptr);
    ~TFindByDate() override;

    quint32 firstNumber() const { return quint32First; }
    quint32 lastNumber() const { return quint32Last; }

signals:
    // Both numbers 0 when the answer named no usable interval: nothing to read.
    void signalFindByDate(quint16 quint16Session, quint32 quint32Start, quint32 quint32Stop);

public slots:
    // Both times are register seconds; sent in the order given.
    void slotFindByDate(quint16 quint16Session, time_t ttStart, time_t ttStop);
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;

protected:
    bool acceptsType(quint16 quint16Type) const override;

private:
    // Reads the numbers of one answer; false when it does not name both.
    bool readNumbers(const QByteArray& qbaAnswer);

    quint32 quint32First = 0;
    quint32 quint32Last = 0;
};

#endif // TFINDBYDATE_H
