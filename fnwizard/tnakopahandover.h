#ifndef TNAKOPAHANDOVER_H
#define TNAKOPAHANDOVER_H

// nakopa's command line. kassadesk starts it with its own program name and, when it was
// connected over RS-232 or USB, the register's port, equipment name and identifier; nakopa
// then opens at the operation page for that register and starts kassadesk again at its end.

#include <QLoggingCategory>
#include <QStringList>

// The hand-over back to kassadesk ("nakopa.handover").
Q_DECLARE_LOGGING_CATEGORY(lcHandOver)

class nakopaWizard;
class QObject;
class TProgramStart;

class TNakopaHandOver
{
public:
    // The arguments after the program's own name.
    explicit TNakopaHandOver(const QStringList& arguments);

    // All four arguments: a register was handed over.
    bool hasDevice() const;
    // What the person is told when the arguments are neither none, the caller alone, nor all
    // four: nothing is handed over, and why; empty otherwise.
    QString problem() const;
    void applyTo(nakopaWizard& wizard) const;
    // Starts kassadesk from nakopa's own folder when argument 1 names it, without a shell; any
    // other first argument starts nothing (null). The start, owned by parent, tells whether
    // kassadesk came up or why not.
    TProgramStart* startCaller(QObject* parent) const;

    // "kassadesk" or "kassadesk.exe", in any case.
    static bool namesCompanion(const QString& argument);

private:
    QStringList qslArguments;
};

#endif // TNAKOPAHANDOVER_H
