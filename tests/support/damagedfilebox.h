#ifndef DAMAGEDFILEBOX_H
#define DAMAGEDFILEBOX_H

// A dialog that reads one of the program's lists, opened over a damaged file of that list twice:
// each time the box that comes up with it names the file and the name it was kept under, and
// the copy holds what was there; the second copy replaces nothing of the first.

#include "errorboxes.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>

// what: how the box names the file ("Файл списка поставщиков"); open: builds the dialog.
inline void checkDamagedFileKeptAside(const QString& path, const QString& what,
                                      const std::function<QDialog*()>& open)
{
    const QString first = path + QStringLiteral(".bak");
    for (const QString& aside : {first, first + QStringLiteral(".1")})
    {
        const QByteArray content = "damaged, to be kept as " + aside.toUtf8();
        {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(damaged.write(content), content.size());
        }
        ErrorBoxes boxes;
        std::unique_ptr<QDialog> dialog(open());
        dialog->show();
        QTRY_COMPARE(boxes.count(), 1);
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("%1 «%2» повреждён и сохранён под именем %3")
                     .arg(what, QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)));
        QCOMPARE(boxes.boxes.first().owner, static_cast<QObject*>(dialog.get()));
        // Told before anything is chosen: closing without OK changes nothing more.
        dialog->reject();
        QVERIFY(!QFile::exists(path));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }
    QFile older(first);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QVERIFY(older.readAll().endsWith(first.toUtf8()));
}

#endif // DAMAGEDFILEBOX_H
