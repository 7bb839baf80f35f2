#ifndef UNREADABLEFILEBOX_H
#define UNREADABLEFILEBOX_H

// A dialog that reads a person's file at its opening, opened over a special file in the file's
// place: it must not hang on it (the watchdog gives the check its own deadline), must show its
// table empty and tell the file in one box, naming the file and why, also when shown again.

#include "errorboxes.h"
#include "specialfiles.h"

#include <QDialog>
#include <QDir>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

inline void checkUnreadableFileBox(SpecialFiles::Kind kind, const QString& path,
                                   const std::function<QDialog*()>& open)
{
    QVERIFY(SpecialFiles::make(kind, path));
    ErrorBoxes boxes;
    {
        SpecialFiles::Watchdog watchdog(path, std::chrono::seconds(5));
        std::unique_ptr<QDialog> dialog(open());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY2(!watchdog.hasFired(), "the dialog waited on the pipe");
        QCOMPARE(dialog->findChild<QTableWidget*>()->rowCount(), 0);
        dialog->hide();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.count(), 1);
    }
    SpecialFiles::remove(path);
    const TError::Box& box = boxes.boxes.first();
    const QString reason =
        kind == SpecialFiles::Kind::Folder ? QStringLiteral("это папка") : QStringLiteral("не обычный файл");
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
}

#endif // UNREADABLEFILEBOX_H
