#ifndef TUNKNOWNDOCUMENTS_H
#define TUNKNOWNDOCUMENTS_H

// The fiscal documents whose fate is not known, as the program keeps them between runs: by the
// document's kind and by the ФН it was sent to, with what the document must have moved and what
// it was (its sum, how it went, when). They live in the settings store that the device profile
// names (nakopa's own for nakopa) and go through the checked saver both ways: a record that could
// not reach the disk still holds for the rest of the run, is written with the next save that
// succeeds, and the failure is told by the caller at once.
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
        // TDocumentOutcome::Kind and ::Part, as numbers.
        int intKind = 0;
        int intPart = 0;
        // How its answer was lost (an error code), 0 when not told.
        quint16 quint16Lost = 0;
        double dSum = 0.0;
        // When it went, the computer's clock as seconds since 1970 (UTC); 0 when not known.
        qint64 qint64SentAt = 0;
        TDocumentMark objBefore;
    };

    // The documents of one kind: its key in the store.
    explicit TUnknownDocuments(const QString& qstrKindKey);

    // Whether one of this kind is kept for any ФН, and the number of a ФН that has one.
    bool any() const;
    QString anyNumberFN() const;
    // The record kept for this ФН; false when none.
    bool take(const QString& qstrNumberFN, Record& record) const;
    // Empty when the store's file holds the change; else the failure in words (the change still
    // holds for this run and is written with the next save that succeeds).
    QString keep(const QString& qstrNumberFN, const Record& record);
    QString forget(const QString& qstrNumberFN);

    // The settings file they are kept in.
    static QString fileName();

private:
    static QJsonObject all();
    static QString write(const QJsonObject& qjsonAll);

    QString qstrKey;
};

#endif // TUNKNOWNDOCUMENTS_H
