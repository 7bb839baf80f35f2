#include "programinfo.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int answerInfoOptions(int argc, char** argv, QCommandLineParser& parser, const QString& program,
                      const QString& version)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's one-dash words (-platform, -reverse) must not read as runs of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.parse(arguments);
    if (parser.isSet(versionOption))
    {
        std::printf("%s %s\n", program.toLocal8Bit().constData(), version.toLocal8Bit().constData());
        return 0;
    }
    // --help-all too: Qt's own options are the application object's to list.
    if (!parser.isSet(help) && !parser.isSet(QStringLiteral("help-all")))
        return -1;
    // The parser takes the program's name from the application object: a core one needs
    // neither a platform plugin nor a display.
    QCoreApplication application(argc, argv);
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
}
