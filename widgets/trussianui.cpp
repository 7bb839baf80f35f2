#include "trussianui.h"

#include "trussianfilemodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QStyle>
#include <QTranslator>
#include <QTreeView>

namespace
{
// Qt sizes the list's size and date columns for texts such as "128.88 GB" and "10/29/81 02:02PM":
// the Russian ones are wider and would be cut. A column the person made wider stays so.
void widenColumns(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    const QFontMetrics metrics = view->fontMetrics();
    // The margins an item view keeps on either side of a cell's text.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
                        metrics.averageCharWidth();
    const QLocale russian = TRussianUi::locale();
    const QString widest[] = {
        {},
        TRussianFileModel::sizeText(1023 * 1024 + 1000),
        {},
        russian.toString(QDateTime(QDate(2088, 12, 28), QTime(20, 58)), QLocale::ShortFormat)};
    QHeaderView* header = view->header();
    for (int column : {1, 3})
    {
        const int needed = metrics.horizontalAdvance(widest[column]) + margins;
        if (column < header->count() && header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
    // The name column, sized by Qt for 26 wide letters, gives up what the dialog lacks for the
    // dates, down to half of that.
    const int lacking = header->length() - view->viewport()->width();
    if (lacking > 0 && header->count() > 0)
        header->resizeSection(0, qMax(header->sectionSize(0) - lacking, header->sectionSize(0) / 2));
}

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
                    else
                        widenColumns(dialog);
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
