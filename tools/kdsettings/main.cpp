// Writes keys into a program's settings store, in the same native form the programs read.
// The run script uses it to point a demonstration profile at the simulated register.
//   kd-settings ORGANISATION APPLICATION KEY=VALUE...

#include <QCoreApplication>
#include <QPoint>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <QTextStream>

// "@Size(W H)" and "@Point(X Y)" are stored as a size and a point, as the programs read them.
static QVariant typedValue(const QString& text)
{
    const QRegularExpression pair(QStringLiteral("^@(Size|Point)\\((-?\\d+) (-?\\d+)\\)$"));
    const QRegularExpressionMatch m = pair.match(text);
    if (!m.hasMatch())
        return text;
    const int a = m.captured(2).toInt();
    const int b = m.captured(3).toInt();
    return m.captured(1) == QLatin1String("Size") ? QVariant(QSize(a, b)) : QVariant(QPoint(a, b));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() < 3)
    {
        err << "usage: kd-settings ORGANISATION APPLICATION KEY=VALUE...\n";
        return 2;
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, args.at(0), args.at(1));
    for (const QString& pair : args.mid(2))
    {
        const int eq = pair.indexOf('=');
        if (eq <= 0)
        {
            err << "kd-settings: not KEY=VALUE: " << pair << "\n";
            return 2;
        }
        settings.setValue(pair.left(eq), typedValue(pair.mid(eq + 1)));
    }
    settings.sync();
    if (settings.status() != QSettings::NoError)
    {
        err << "kd-settings: cannot write " << settings.fileName() << "\n";
        return 1;
    }
    return 0;
}
