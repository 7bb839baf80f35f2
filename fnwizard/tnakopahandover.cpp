/*
 * Decides from the number of command-line arguments whether a register was handed over, passes it
 * to the wizard and launches the calling program again. hasDevice and problem test the same count,
 * so a list that applyTo ignores is empty, holds the caller alone or is explained to the person.
 * startCaller looks only at the first argument, so it needs no device.
 */
#include "tnakopahandover.h"

#include "nakopawizard.h"
#include "tprocesslauncher.h"
#include "tprogramstart.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHandOver, "nakopa.handover", QtCriticalMsg)

namespace
{
const char* const Companion = "kassadesk";
constexpr int HandOverArguments = 4;
} // namespace

TNakopaHandOver::TNakopaHandOver(const QStringList& arguments) : qslArguments(arguments) {}

bool TNakopaHandOver::hasDevice() const
{
    return qslArguments.size() == HandOverArguments;
}

QString TNakopaHandOver::problem() const
{
    const int count = qslArguments.size();
    // Counts 0, 1 and 4 give no text; 2, 3 or 5 do.
    if (count <= 1 || count == HandOverArguments)
        return QString();
    return QStringLiteral("nakopa запущена с %1 параметрами командной строки, а ожидается один (имя "
                          "вызвавшей программы) или четыре (программа, порт, имя оборудования и "
                          "идентификатор ККТ).\nККТ не передана: работа начинается с первой страницы.")
        .arg(count);
}

void TNakopaHandOver::applyTo(nakopaWizard& wizard) const
{
    // The exact count of four guarantees that indexes 1 to 3 exist; index 0 is the caller's name.
    if (hasDevice())
        wizard.startWithDevice(qslArguments.at(1), qslArguments.at(2), qslArguments.at(3));
}

bool TNakopaHandOver::namesCompanion(const QString& argument)
{
    const QString name = QString::fromLatin1(Companion);
    return argument.compare(name, Qt::CaseInsensitive) == 0 ||
           argument.compare(name + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0;
}

TProgramStart* TNakopaHandOver::startCaller(QObject* parent) const
{
    if (qslArguments.isEmpty())
        return nullptr;
    // The first argument only says who called; it is never run as given.
    if (!namesCompanion(qslArguments.first()))
    {
        qCWarning(lcHandOver) << "not starting" << qslArguments.first();
        return nullptr;
    }
    auto* start = new TProgramStart(QString::fromLatin1(Companion), parent);
    // Connected before start(), so that a failure signalled from within that call is logged too.
    QObject::connect(start, &TProgramStart::signalFailed, start,
                     [](const QString& reason) { qCWarning(lcHandOver).noquote() << reason; });
    start->start(TProcessLauncher::programPath(QString::fromLatin1(Companion)), QStringList());
    return start;
}
