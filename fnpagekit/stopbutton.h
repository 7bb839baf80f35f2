#ifndef STOPBUTTON_H
#define STOPBUTTON_H

// «Остановить» of a page whose work may take long (a server that does not answer, a long
// read): hidden until the page shows it while the work runs. The page says with the tool tip
// what stopping leaves behind.

#include <QPushButton>

class StopButton : public QPushButton
{
    Q_OBJECT
public:
    explicit StopButton(QWidget* parent = nullptr);
};

#endif // STOPBUTTON_H
