#include "trussianui.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

namespace
{
// Gives each date widget the Russian locale when it is first polished, wherever it lives.
class TDateLocaleFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Polish)
            if (auto* widget = qobject_cast<QWidget*>(pWatched))
                if (qobject_cast<QCalendarWidget*>(widget) || qobject_cast<QDateTimeEdit*>(widget))
                    if (widget->locale() != TRussianUi::locale())
                        widget->setLocale(TRussianUi::locale());
        return false;
    }
};
} // namespace

bool TRussianUi::install(QCoreApplication& application)
{
    application.installEventFilter(new TDateLocaleFilter(&application));
    auto* translator = new QTranslator(&application);
    const bool loaded =
        translator->load(QStringLiteral("qt_ru"), QStringLiteral("./translations")) ||
        translator->load(QStringLiteral("qt_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    // Installed even when empty, as before: the program runs, in its own Russian texts.
    QCoreApplication::installTranslator(translator);
    return loaded;
}
