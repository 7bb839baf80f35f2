/*
 * Wraps the message in heading tags, fills a TError box and leaves showing it to TError::present.
 */
#include "refusalbox.h"

#include "terror.h"

#include <QWidget>

void showRefusal(QWidget* owner, const QString& qstrMessage)
{
    TError::Box box;
    box.icon = TError::BoxIcon::Critical;
    box.title = QStringLiteral("Ошибка");
    box.text = QStringLiteral("<h3>") + qstrMessage + QStringLiteral("</h3>");
    box.owner = owner;
    TError::present(box);
}
