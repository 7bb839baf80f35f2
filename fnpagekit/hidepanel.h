#ifndef HIDEPANEL_H
#define HIDEPANEL_H

class QWidget;

// Hides a page's status panel.
void hidePanel(QWidget* panel);

#endif // HIDEPANEL_H
