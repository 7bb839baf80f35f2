/*
 * Hides the given widget; the pointer must not be null.
 */
#include "hidepanel.h"

#include <QWidget>

void hidePanel(QWidget* panel)
{
    panel->setVisible(false);
}
