#ifndef PROGRAMINFO_H
#define PROGRAMINFO_H

// --help and --version of a program, answered before anything graphical exists, so that both
// work without a display. The parser comes with the program's description and arguments.

#include <QCommandLineParser>
#include <QString>

// The exit code when --help or --version was asked for (the text is printed on stdout), -1 when
// the program is to start. Options the parser does not know (Qt's own, such as -platform or
// -style) are left to the application object.
int answerInfoOptions(int argc, char** argv, QCommandLineParser& parser, const QString& program,
                      const QString& version);

#endif // PROGRAMINFO_H
