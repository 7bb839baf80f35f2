#include "nakopastartup.h"

#include "nakopawizard.h"
#include "tendsignals.h"
#include "terror.h"
#include "tnakopahandover.h"
#include "tprogramstart.h"
#include "trussianui.h"
#include "tupnotice.h"

#include <QApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int runNakopa(QApplication& application, const QStringList& arguments)
{
    // Qt's own texts (the wizard's buttons) and the calendars in Russian, whatever the
    // system's language: the rest of the program speaks Russian too.
    TRussianUi::install(application);

    // The font before any page is built: set after the window is shown, it would lay every
    // page out once more.
    QFont font = QApplication::font();
    font.setStyle(QFont::StyleNormal);
    font.setUnderline(false);
    font.setWeight(QFont::Normal);
    font.setStrikeOut(false);
    font.setPointSize(8);
    QApplication::setFont(font);

    const TNakopaHandOver handOver(arguments);
    int exitCode = 0;
    {
        nakopaWizard wizard;
        wizard.setFont(font);
        handOver.applyTo(wizard);
        // Closing or finishing the wizard ends the program.
        QObject::connect(&wizard, &QDialog::finished, &application, &QCoreApplication::quit);
        // A log-out, `kill` or Ctrl+C ends it as closing its window does.
        TEndSignals ends;
        QObject::connect(&ends, &TEndSignals::signalEnd, &wizard,
                         [&wizard]()
                         {
                             wizard.endFromOutside();
                             // Every loop ends, a box's opened meanwhile too.
                             QCoreApplication::exit(0);
                         });
        wizard.show();
        wizard.addWindowMenuItems();
        // Shown, and the handed-over register's join under way: kassadesk, if it handed over,
        // may go.
        TUpNotice::tell();
        // A caller that passed a part of the register's description: said over the first page.
        const QString problem = handOver.problem();
        if (!problem.isEmpty())
        {
            TError::Box box;
            box.icon = TError::BoxIcon::Information;
            box.title = QStringLiteral("Запуск nakopa");
            box.text = problem;
            box.owner = &wizard;
            box.plainText = true;
            TError::present(box);
        }

        exitCode = application.exec();
        // The person closed nakopa expecting kassadesk back: nakopa ends once kassadesk is up,
        // and when it cannot come, a box says why before nakopa ends rather than leave the
        // screen empty without a word.
        if (TProgramStart* start = handOver.startCaller(&application))
        {
            QString failure;
            QObject::connect(start, &TProgramStart::signalUp, &application, &QCoreApplication::quit);
            QObject::connect(start, &TProgramStart::signalFailed, &application,
                             [&failure](const QString& reason)
                             {
                                 failure = reason;
                                 QCoreApplication::quit();
                             });
            application.exec();
            delete start;
            // Ended from outside, nobody is there to answer a box.
            if (!failure.isEmpty() && wizard.endedFromOutside())
                qCWarning(lcHandOver).noquote() << failure;
            else if (!failure.isEmpty())
            {
                TError::Box box;
                box.title = QStringLiteral("Возврат в kassadesk");
                box.text = failure;
                box.plainText = true;
                TError::present(box);
            }
        }
    }
    return exitCode;
}

void mapLargeBlocks()
{
#if defined(__GLIBC__)
    // The C library raises its threshold to the size of each mapped block freed, so that after a
    // read or two the archive's text grows on the heap, each growth a copy with fresh pages: 50 to
    // 100 ms of the window's thread. A threshold set once stays.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}
