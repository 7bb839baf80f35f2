#ifndef NAKOPASTARTUP_H
#define NAKOPASTARTUP_H

// nakopa from its command line to its end: the wizard, opened as the hand-over asks, the event
// loop, and kassadesk started again when the loop has ended.

#include <QStringList>

class QApplication;

// Has every large block of memory mapped on its own, whatever was freed before: a block that
// grows (the text of a whole archive on page 20 reaches tens of megabytes) then moves its pages
// instead of being copied whole. Call first, before anything is allocated.
void mapLargeBlocks();

// Call after the application object and installNakopaVariants(), with the arguments after the
// program's name; returns the loop's exit code.
int runNakopa(QApplication& application, const QStringList& arguments);

#endif // NAKOPASTARTUP_H
