/*
 * Switches the shared tool bar's visibility, doing nothing while pMainToolBar is null.
 */
#include "maintoolbar.h"

#include <QToolBar>

QToolBar* pMainToolBar = nullptr;

void showToolBar()
{
    if (pMainToolBar)
        pMainToolBar->setVisible(true);
}

void hideToolBar()
{
    if (pMainToolBar)
        pMainToolBar->setVisible(false);
}
