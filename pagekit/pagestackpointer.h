#ifndef PAGESTACKPOINTER_H
#define PAGESTACKPOINTER_H

// The one page stack, for the few places that reach the program settings page through it
// (receipt pages, the agent goods dialog, document objects). Set by the main window's
// constructor, null before and after it (and in page tests).

class MainStackedWidget;

extern MainStackedWidget* pMainStackedWidget;

#endif // PAGESTACKPOINTER_H
