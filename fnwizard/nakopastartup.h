#ifndef NAKOPASTARTUP_H
#define NAKOPASTARTUP_H

// nakopa from its command line to its end: the wizard, opened as the hand-over asks, the event
// loop, and kassadesk started again when the loop has ended.

#include <QStringList>

class QApplication;

// Call after the application object and installNakopaVariants(), with the arguments after the
// program's name; returns the loop's exit code.
int runNakopa(QApplication& application, const QStringList& arguments);

#endif // NAKOPASTARTUP_H
