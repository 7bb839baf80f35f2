#include "nakopastartup.h"

#include "nakopawizard.h"
#include "tnakopahandover.h"
#include "trussianui.h"

#include <QApplication>

int runNakopa(QApplication& application, const QStringList& arguments)
{
    // Qt's own texts (the wizard's buttons) and the calendars in Russian, whatever the
    // system's language: the rest of the program speaks Russian too.
    TRussianUi::install(application);

    const TNakopaHandOver handOver(arguments);
    int exitCode = 0;
    {
        nakopaWizard wizard;
        handOver.applyTo(wizard);
        // Closing or finishing the wizard ends the program.
        QObject::connect(&wizard, &QDialog::finished, &application, &QCoreApplication::quit);
        wizard.show();
        wizard.addWindowMenuItems();

        QFont font = QApplication::font();
        font.setStyle(QFont::StyleNormal);
        font.setUnderline(false);
        font.setWeight(QFont::Normal);
        font.setStrikeOut(false);
        font.setPointSize(8);
        QApplication::setFont(font);
        wizard.setFont(font);

        exitCode = application.exec();
        handOver.startCaller();
    }
    return exitCode;
}
