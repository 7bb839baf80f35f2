#ifndef MAINTOOLBAR_H
#define MAINTOOLBAR_H

// The main window's one tool bar. The main page hides it and every other page shows it
// again; the pages reach it through these functions, not through the window.

class QToolBar;

// Set by the main window's constructor; null until then (and in page tests).
extern QToolBar* pMainToolBar;

void showToolBar();
void hideToolBar();

#endif // MAINTOOLBAR_H
