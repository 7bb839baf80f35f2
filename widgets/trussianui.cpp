#include "trussianui.h"

#include "trussianfilemodel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>

namespace
{
// Puts the Russian list between each of Qt's own file dialogs and its file model when it is shown,
// wherever it was made (a page's dialog or one of QFileDialog's static functions).
class TFileDialogLocaleFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(pWatched))
                if (!dialog->proxyModel())
                {
                    auto* model = new TRussianFileModel(dialog);
                    dialog->setProxyModel(model);
                    // The platform's own dialog has no list of Qt's to put it on.
                    if (dialog->proxyModel() != model)
                        delete model;
                }
        return false;
    }
};
} // namespace

bool TRussianUi::install(QCoreApplication& application)
{
    QLocale::setDefault(locale());
    application.installEventFilter(new TFileDialogLocaleFilter(&application));
    auto* translator = new QTranslator(&application);
    const bool loaded =
        translator->load(QStringLiteral("qt_ru"), QStringLiteral("./translations")) ||
        translator->load(QStringLiteral("qt_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    // Installed even when empty, as before: the program runs, in its own Russian texts.
    QCoreApplication::installTranslator(translator);
    return loaded;
}
