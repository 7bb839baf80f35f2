#ifndef SIGNALCOUNT_H
#define SIGNALCOUNT_H

// How many receivers each signal of an object has, read from QObject::dumpObjectInfo(), the
// one public view of an object's outgoing connections.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace SignalCount
{

inline QStringList& capturedLines()
{
    static QStringList lines;
    return lines;
}

inline void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedLines() << message.split(QLatin1Char('\n'));
}

// The dump spells Qt's integer typedefs by their plain names; keys use one spelling.
inline QString normalized(QString signature)
{
    signature.remove(QLatin1Char(' '));
    signature.replace(QLatin1String("quint8"), QLatin1String("uchar"));
    signature.replace(QLatin1String("quint16"), QLatin1String("ushort"));
    signature.replace(QLatin1String("quint32"), QLatin1String("uint"));
    return signature;
}

// Keyed by signature without names: "signalError(quint16)" and "signalError(ushort)" alike.
inline QMap<QString, int> receivers(const QObject* object)
{
    capturedLines().clear();
    QtMessageHandler previous = qInstallMessageHandler(&SignalCount::capture);
    const_cast<QObject*>(object)->dumpObjectInfo();
    qInstallMessageHandler(previous);
    QMap<QString, int> counts;
    bool out = false;
    QString current;
    for (const QString& raw : capturedLines())
    {
        const QString line = raw.trimmed();
        if (line == QLatin1String("SIGNALS OUT"))
        {
            out = true;
            continue;
        }
        if (line == QLatin1String("SIGNALS IN"))
            break;
        if (!out)
            continue;
        if (line.startsWith(QLatin1String("signal: ")))
        {
            current = normalized(line.mid(8));
            counts[current] = 0;
        }
        else if (!current.isEmpty() && line != QLatin1String("<None>"))
        {
            ++counts[current];
        }
    }
    return counts;
}

inline int receivers(const QObject* object, const char* signature)
{
    return receivers(object).value(normalized(QString::fromLatin1(signature)));
}

} // namespace SignalCount

#endif // SIGNALCOUNT_H
