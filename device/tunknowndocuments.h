#ifndef TUNKNOWNDOCUMENTS_H
#define TUNKNOWNDOCUMENTS_H

// The fiscal documents whose fate is not known, as the program keeps them between runs: by the
// document's kind and by the ФН it was sent to, with what the document must have moved and what
// it was (its sum, how it went, when). They live in the settings store that the device profile
// names (nakopa's own for nakopa) and go through the checked saver both ways: a record that could
// not reach the disk still holds for the rest of the run, is written with the next save that
// succeeds, and the failure is told by the caller at once.
//
// A record is written before its document goes (under way), so that a program that ends before
// the answer (a crash, a kill, a power cut) finds it at the next start. While the outcome that
// wrote it lives, the record is its own and not an unknown fate: `claim` and `release` say so.
//
// GUI thread only.

#include "tdocumentmark.h"

#include <QJsonObject>
#include <QString>

class TUnknownDocuments
{
public:
    struct Record
    {
        // FiscalDocument::Kind and ::Part, as numbers.
        int intKind = 0;
        int intPart = 0;
        // How its answer was lost (an error code), 0 when not told.
        quint16 quint16Lost = 0;
        // Written before the document went and never settled: the program ended before its answer.
        bool boolUnderWay = false;
        double dSum = 0.0;
        // When it went, the computer's clock as seconds since 1970 (UTC); 0 when not known.
        qint64 qint64SentAt = 0;
        TDocumentMark objBefore;
    };

    // The documents of one kind: its key in the store.
    explicit TUnknownDocuments(const QString& qstrKindKey);

    // Whether one of this kind whose fate is unknown is kept for any ФН (a record claimed by a
    // living outcome is not).
    bool any() const;
    // The unknown fate kept for this ФН, unless claimed; false when none.
    bool find(const QString& qstrNumberFN, Record& record) const;
    // The one unknown fate of this kind when the ФН's number could not be read; false when there
    // is none, or more than one (which of them the question was about is not known).
    bool findOnly(Record& record) const;
    // Empty when the store's file holds the change; else the failure in words (the change still
    // holds for this run and is written with the next save that succeeds).
    QString keep(const QString& qstrNumberFN, const Record& record);
    QString forget(const QString& qstrNumberFN);

    // The record of this ФН is the running outcome's own (its document is under way), until
    // released: when its fate turns unknown, or the outcome goes with the program.
    void claim(const QString& qstrNumberFN);
    void release(const QString& qstrNumberFN);

private:
    static QJsonObject all();
    static QString write(const QJsonObject& qjsonAll);

    QString qstrKey;
};

#endif // TUNKNOWNDOCUMENTS_H
