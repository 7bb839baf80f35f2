#ifndef PROGRAMINFO_H
#define PROGRAMINFO_H

// The command line of a program, answered before anything graphical exists: --help and --version
// work without a display, an option the program does not know is refused, and a program started
// without a graphical display says so instead of ending in Qt's abort. The parser comes with the
// program's description and arguments.

#include <QCommandLineParser>
#include <QString>

// The exit code when the program is not to start: 0 after --help or --version (the text on
// stdout), 2 after an option it does not know or one without its value (the reason and the usage
// on stderr), 1 when no graphical display can be opened (a sentence in Russian and English on
// stderr). -1 when the program is to start: Qt's own options (-platform, -style, -display …) are
// then left to the application object, and if that still finds no display, the program ends with
// the same sentence and exit code 1.
int answerCommandLine(int argc, char** argv, QCommandLineParser& parser, const QString& program,
                      const QString& version);

#endif // PROGRAMINFO_H
