/*
 * Checks the texts that TError has for its codes and the message boxes it makes from codes, plain
 * texts and answer bytes. No window opens: a presenter set with TError::setPresenter receives each
 * box as data, and in most tests BoxLog is that presenter. It also writes down the userBreak
 * signals, in one list with the boxes, so their order can be compared. The presenter is shared by
 * the whole process, so a test takes its own away before the objects it captured are gone.
 */
#include "errorcodes.h"
#include "terror.h"

#include <QtTest>

// Every box and every user break, in the order they happen.
class BoxLog
{
public:
    // The presenter keeps a pointer to this object, so a log must not be copied or moved, and two
    // logs alive together would not both get the boxes: the later one replaces the earlier.
    BoxLog()
    {
        TError::setPresenter(
            [this](const TError::Box& box)
            {
                boxes.append(box);
                events << "box";
            });
    }
    // Takes the presenter away before the lists it writes to are destroyed.
    ~BoxLog() { TError::setPresenter(nullptr); }
    void watch(TError& error)
    {
        // The connection belongs to context and ends with it, so a TError that outlives the log
        // does not call into a dead one.
        QObject::connect(&error, &TError::userBreak, &context, [this] { events << "break"; });
    }
    QList<TError::Box> boxes;
    QStringList events;
    // Declared last and so destroyed first: the connections are gone before the lists they append
    // to.
    QObject context;
};

class TestTError : public QObject
{
    Q_OBJECT

private slots:
    // The texts are compared character for character, with their double, leading and trailing
    // spaces and missing stops. A change of the table's wording has to be made here too. Several
    // rows are named after the code in decimal, such as 260 for 0x0104.
    void tableTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0x0000 << QString::fromUtf8("Выполнено успешно.");
        // The number is written with a no-break space, which looks like a plain one but does not
        // compare equal. The escape takes exactly four hex digits, so the 528 after it stays text.
        QTest::newRow("file too large") << 0x1021 << QString::fromUtf8("Размер больше 65\u00A0528 байт.");
        QTest::newRow("4")
            << 0x0004
            << QString::fromUtf8(
                   "Оформление документа прервано по окончанию времени ожидания готовности принтера.");
        QTest::newRow("13 trailing space") << 0x000D << QString::fromUtf8("Переполнение приёмного буфера. ");
        QTest::newRow("14 double space")
            << 0x000E << QString::fromUtf8("Неверная  контрольная сумма команды.");
        QTest::newRow("26 inner quotes")
            << 0x001A << QString::fromUtf8("Ошибка использования реквизита \"Признак способа расчёта\".");
        QTest::newRow("30") << 0x001E << QString::fromUtf8("Смена открыта.");
        QTest::newRow("32 no stop") << 0x0020 << QString::fromUtf8("Ошибка использования реквизита Акциз");
        QTest::newRow("117") << 0x0075 << QString::fromUtf8("Сумма акциза больше стоимости предмета расчета");
        QTest::newRow("260") << 0x0104
                             << QString::fromUtf8("Ошибка КС (криптографического сопроцессора) ФН.");
        QTest::newRow("288") << 0x0120 << QString::fromUtf8("Сообщение от ОФД не может быть принято ФН.");
        QTest::newRow("4096") << int(ErrorCode::InterfaceNotConnected)
                              << QString::fromUtf8("Не настроен интерфейс подключения ККМ.");
        QTest::newRow("4110 leading space") << 0x100E << QString::fromUtf8(" нет данных.");
        QTest::newRow("4113") << int(ErrorCode::NoAnswer) << QString::fromUtf8("ККМ не отвечает.");
        QTest::newRow("4115") << 0x1013 << QString::fromUtf8("Ошибка окрытия БД");
        QTest::newRow("4126") << 0x101E << QString::fromUtf8("Заводской номер ККТ не запрограммирован");
        QTest::newRow("damaged answer")
            << int(ErrorCode::DamagedAnswer) << QString::fromUtf8("Ответ ККМ повреждён.");
        QTest::newRow("command too long") << int(ErrorCode::CommandTooLong)
                                          << QString::fromUtf8("Команда слишком длинная для передачи в ККМ.");
        QTest::newRow("lost after sending")
            << int(ErrorCode::LostAfterSending)
            << QString::fromUtf8(
                   "Связь с ККМ потеряна после передачи команды: неизвестно, выполнена ли она. "
                   "Когда связь восстановится, проверьте результат, прежде чем повторять команду.");
    }

    void tableTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        TError error;
        QVERIFY(error.hasText(quint16(code)));
        QCOMPARE(error.text(quint16(code)), text);
    }

    void tableSizeAndGaps()
    {
        TError error;
        // The register's and the program's codes, the two for damaged and over-long frames and
        // the one for a text file too large to print, the one that says that the program connects
        // to its register, the one for a register chosen that is not joined and not being
        // restored, and the one for a command whose link was lost after its frame went.
        QCOMPARE(error.tableSize(), 106 + 6);
        // Several of these come directly after a code that has a text, such as 0x0021 after 0x0020
        // and 0x1022 after 0x1021, so a table entry that slipped by one would show.
        for (quint16 code : {0x0021, 0x002E, 0x010F, 0x0113, 0x0121, 0x0FFF, 0x1022, 0x1031, 0xFFFF})
            QVERIFY2(!error.hasText(code), qPrintable(QString::number(code, 16)));
    }

    // The box text is the table's text as a heading, then the code as four hex digits in lower
    // case with zeros in front: 0x101E gives 101eH and 0x0006 gives 0006H.
    void codeBoxes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("no answer") << int(ErrorCode::NoAnswer)
                                   << QString::fromUtf8("<h3>ККМ не отвечает.</h3>\nКод ошибки 1011H");
        QTest::newRow("hex in lower case")
            << 0x101E
            << QString::fromUtf8("<h3>Заводской номер ККТ не запрограммирован</h3>\nКод ошибки 101eH");
        QTest::newRow("padded to four digits")
            << 0x0006
            << QString::fromUtf8(
                   "<h3>Текущее состояние ККТ не позволяет выполнить операцию.</h3>\nКод ошибки 0006H");
        // A code without a text still gets its box, and the number is what the person can pass on.
        QTest::newRow("unknown") << 0x1234
                                 << QString::fromUtf8("<h3>Неизвестная ошибка</h3>\nКод ошибки 1234H");
    }

    void codeBoxes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QObject stack;
        TError error(&stack);
        BoxLog log;
        error.slotError(quint16(code));
        QCOMPARE(log.boxes.size(), 1);
        QCOMPARE(log.boxes[0].icon, TError::BoxIcon::Critical);
        QCOMPARE(log.boxes[0].title, QString::fromUtf8("Ошибка"));
        QCOMPARE(log.boxes[0].text, text);
        // The box belongs to the object that TError was constructed with.
        QCOMPARE(log.boxes[0].owner, &stack);
    }

    // The answer's third byte chooses the detail lines, provided that the first byte is 1 and the
    // second is 0. For 269 its bits count: 0x05 has bits 0 and 2 set and gives two lines, 0x1F
    // gives five, and 0xE0 sets just the upper three and gives none. For 288 the value 0x05 gives
    // one line and 0x09 none.
    void detailLines_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("heading");

        const QString missing =
            QString::fromUtf8("Отсутствуют данные, необходимые для корректного учета в ФН.");
        const QString refused = QString::fromUtf8("Сообщение от ОФД не может быть принято ФН.");
        // The length is given because the second byte is zero; without it the array would end
        // after the first byte.
        QTest::newRow("269 cash and advance")
            << 269 << QByteArray("\x01\x00\x05", 3)
            << missing + QString::fromUtf8("\nЕсть сумма оплаты наличными (тег1031)"
                                           "\nЕсть сумма оплаты авансом (тег1215)");
        QTest::newRow("269 all five")
            << 269 << QByteArray("\x01\x00\x1F", 3)
            << missing + QString::fromUtf8("\nЕсть сумма оплаты наличными (тег1031)"
                                           "\nЕсть сумма оплаты электронными(тег1081)"
                                           "\nЕсть сумма оплаты авансом (тег1215)"
                                           "\nЕсть сумма оплаты кредитом (тег1216)"
                                           "\nЕсть сумма оплаты встречным представлением (тег1217)");
        QTest::newRow("269 high bits only") << 269 << QByteArray("\x01\x00\xE0", 3) << missing;
        QTest::newRow("269 two bytes") << 269 << QByteArray("\x01\x00", 2) << missing;
        QTest::newRow("269 not marked 1") << 269 << QByteArray("\x02\x00\x05", 3) << missing;
        QTest::newRow("269 high byte set") << 269 << QByteArray("\x01\x01\x05", 3) << missing;
        QTest::newRow("288 crc") << 288 << QByteArray("\x01\x00\x05", 3)
                                 << refused + QString::fromUtf8("\nНеверный CRC.");
        QTest::newRow("288 unknown check") << 288 << QByteArray("\x01\x00\x09", 3) << refused;
        // An answer that would add lines to 269 adds nothing to a code that has no details.
        QTest::newRow("other code") << int(ErrorCode::NoAnswer) << QByteArray("\x01\x00\x05", 3)
                                    << QString::fromUtf8("ККМ не отвечает.");
    }

    void detailLines()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, answer);
        QFETCH(QString, heading);
        TError error;
        BoxLog log;
        error.slotError(quint16(code), answer);
        QCOMPARE(log.boxes.size(), 1);
        // The detail lines stand inside the heading, after the code's text, and the code line
        // follows the closing tag.
        QCOMPARE(log.boxes[0].text, "<h3>" + heading + "</h3>" + TError::codeLine(quint16(code)));
    }

    void textBoxes()
    {
        TError error;
        BoxLog log;
        // A text without a code gives a box without a code line, while a prefix with a known code
        // is put in front of the table's text.
        error.slotError(QString::fromUtf8("Файл не найден"));
        error.slotError(QString::fromUtf8("Печать: "), ErrorCode::NoAnswer);
        error.slotError(QString::fromUtf8("Печать: "), quint16(0x7777));
        QString information = QString::fromUtf8("Смена закрыта");
        error.slotInformation(information);

        QCOMPARE(log.boxes.size(), 4);
        QCOMPARE(log.boxes[0].text, QString::fromUtf8("<h3>Файл не найден</h3>"));
        QCOMPARE(log.boxes[1].text, QString::fromUtf8("<h3>Печать: ККМ не отвечает.</h3>\nКод ошибки 1011H"));
        // An unknown code drops the caller's prefix.
        QCOMPARE(log.boxes[2].text, QString::fromUtf8("<h3>Неизвестная ошибка</h3>\nКод ошибки 7777H"));
        QCOMPARE(log.boxes[3].icon, TError::BoxIcon::Information);
        QCOMPARE(log.boxes[3].title, QString::fromUtf8("Ответ ККМ"));
        QCOMPARE(log.boxes[3].text, QString::fromUtf8("<h3>Смена закрыта</h3>"));
    }

    // Codes 4 and 10 send userBreak in addition to the box. The break comes first, so a listener
    // has heard of it before the box holds up the program.
    void userBreakComesBeforeTheBox_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("printer time-out") << 4 << QStringList{"break", "box"};
        QTest::newRow("user break") << 10 << QStringList{"break", "box"};
        QTest::newRow("other") << 6 << QStringList{"box"};
        QTest::newRow("no answer") << int(ErrorCode::NoAnswer) << QStringList{"box"};
    }

    void userBreakComesBeforeTheBox()
    {
        QFETCH(int, code);
        QFETCH(QStringList, events);
        // One error object goes through the three forms of slotError: code alone, code with
        // answer, and prefix with code. Each block has a log of its own, so the events start empty
        // and the connection of the block before is gone.
        TError error;
        {
            BoxLog log;
            log.watch(error);
            error.slotError(quint16(code));
            QCOMPARE(log.events, events);
        }
        {
            BoxLog log;
            log.watch(error);
            QByteArray answer("\x01\x00\x01", 3);
            error.slotError(quint16(code), answer);
            QCOMPARE(log.events, events);
        }
        {
            BoxLog log;
            log.watch(error);
            error.slotError(QString("x"), quint16(code));
            QCOMPARE(log.events, events);
        }
    }

    // Errors that arrive while a box is open (its nested loop runs): one box; identical ones are
    // dropped, others merged into it and counted; the next box comes only after it closed.
    void stormMergesIntoTheOpenBox()
    {
        TError error;
        QList<TError::Box> shown;
        QList<TError::Box> updates;
        // True while the first box counts as open, so a presenter call made from inside the
        // presenter is caught.
        bool nested = false;
        TError::setPresenter(
            [&](const TError::Box& box)
            {
                QVERIFY2(!nested, "a box inside a box");
                shown << box;
                // Only the first box sets off the storm; the one shown after closing must not
                // start it again.
                if (shown.size() > 1)
                    return;
                nested = true;
                // These equal the box that is open, so they are dropped without an update.
                for (int i = 0; i < 500; ++i)
                    error.slotError(quint16(ErrorCode::DamagedAnswer));
                // The same code twice: the first is merged into the box and the second dropped,
                // which makes one update.
                error.slotError(quint16(0x1011));
                error.slotError(quint16(0x1011));
                QByteArray answer("\x01\x00\x05", 3);
                error.slotError(quint16(288), answer);
                QString information = QString::fromUtf8("Смена закрыта");
                error.slotInformation(information);
                error.slotError(quint16(0x0006));
                nested = false;
            },
            [&](const TError::Box& box) { updates << box; });
        // The presenter runs inside this call, storm included, so the first box has already closed
        // when the checks begin.
        error.slotError(quint16(ErrorCode::DamagedAnswer));

        QCOMPARE(shown.size(), 1);
        QVERIFY(!TError::isBoxOpen());
        // 0x1011, 288 with its detail line, the information and 0x0006: four distinct.
        QCOMPARE(updates.size(), 4);
        const TError::Box& last = updates.last();
        // Counts the messages added to the box and leaves out the one that opened it.
        QCOMPARE(last.merged, 4);
        QVERIFY(last.text.startsWith(shown.first().text));
        QVERIFY(last.text.contains(QString::fromUtf8("ККМ не отвечает.")));
        QCOMPARE(last.text.count(QString::fromUtf8("Неверный CRC.")), 1);
        QCOMPARE(last.text.count(TError::codeLine(ErrorCode::DamagedAnswer)), 1);
        QVERIFY(last.text.contains(QString::fromUtf8("пришло ещё сообщений: 4")));
        // Only the first few are listed in full; the count holds them all.
        QVERIFY(!last.text.contains(TError::codeLine(0x0006)));

        // Once closed, the next error has a box of its own.
        error.slotError(quint16(0x1011));
        QCOMPARE(shown.size(), 2);
        // The count starts again with the new box.
        QCOMPARE(shown.last().merged, 0);
        // The lambdas refer to local variables of this test, so they must be gone before it
        // returns.
        TError::setPresenter(nullptr);
    }

    // The words say that the user broke off the operation, yet no code comes with them. The break
    // follows from the code and not from the wording, so the box is the only event.
    void plainTextNeverBreaks()
    {
        TError error;
        BoxLog log;
        log.watch(error);
        error.slotError(QString::fromUtf8("Операция прервана пользователем."));
        QCOMPARE(log.events, QStringList{"box"});
    }
};

// The boxes go to the presenter and not to a window, so an application object without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestTError)
#include "tst_terror.moc"
