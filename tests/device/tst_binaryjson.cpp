// The binary JSON files (supplier list, backup list, ОФД directory, registration parameters)
// come from disk, where anything may stand: the reader takes every document Qt writes in that
// form and refuses, without reading outside the bytes, whatever else is there.

#include "binaryjson.h"
#include "craftedbinaryjson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

namespace
{
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A document of one array whose table holds `values` (raw 32-bit values), with `data` between
// the array's header and its table.
QByteArray arrayDocument(const QList<quint32>& values, const QByteArray& data = QByteArray())
{
    const quint32 tableOffset = 12 + quint32(data.size());
    const quint32 size = tableOffset + 4 * quint32(values.size());
    QByteArray bytes = QByteArray("qbjs") + le32(1) + le32(size) + le32(quint32(values.size()) << 1) +
                       le32(tableOffset) + data;
    for (quint32 value : values)
        bytes += le32(value);
    return bytes;
}

// A value of `type` whose 27 bits are `offset` (relative to the array holding it).
quint32 valueAt(quint32 type, quint32 offset, bool latinOrInt = false)
{
    return type | (latinOrInt ? 8u : 0u) | (offset << 5);
}
} // namespace

class TestBinaryJson : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatQtWrites_data();
    void readsWhatQtWrites();
    void refusesDamage_data();
    void refusesDamage();
    void refusesSharedData_data();
    void refusesSharedData();
};

void TestBinaryJson::readsWhatQtWrites_data()
{
    QTest::addColumn<QJsonDocument>("document");
    QJsonObject supplier{{QStringLiteral("ИНН"), QStringLiteral("7707083893")},
                         {QStringLiteral("name"), QStringLiteral("ООО «Ромашка»")},
                         {QStringLiteral("latin"), QStringLiteral("plain text")},
                         {QStringLiteral("small"), 25},
                         {QStringLiteral("negative"), -67108864},
                         {QStringLiteral("large"), 4294967296.0},
                         {QStringLiteral("fraction"), 12.5},
                         {QStringLiteral("yes"), true},
                         {QStringLiteral("no"), false},
                         {QStringLiteral("nothing"), QJsonValue()},
                         {QStringLiteral("empty"), QString()}};
    QJsonArray list{supplier, QJsonArray{1, QStringLiteral("два"), QJsonArray{}, QJsonObject{}}, 3.25};
    QTest::newRow("object of every kind") << QJsonDocument(supplier);
    QTest::newRow("nested array") << QJsonDocument(list);
    QTest::newRow("object holding the array") << QJsonDocument(QJsonObject{{QStringLiteral("list"), list}});
    QTest::newRow("empty ones inside") << QJsonDocument(
        QJsonArray{QJsonArray{}, QJsonObject{}, QJsonObject{{QStringLiteral("a"), QJsonArray{}}}});
    QJsonArray numbers;
    QJsonObject many;
    for (int i = 0; i < 1000; ++i)
    {
        numbers.append(i);
        many.insert(QString::number(i), i % 2 == 0);
    }
    QTest::newRow("a thousand numbers, a thousand keys")
        << QJsonDocument(QJsonObject{{QStringLiteral("numbers"), numbers}, {QStringLiteral("many"), many}});
    QTest::newRow("long latin key and text")
        << QJsonDocument(QJsonObject{{QString(300, QLatin1Char('k')), QString(40000, QLatin1Char('x'))}});
}

void TestBinaryJson::readsWhatQtWrites()
{
    QFETCH(QJsonDocument, document);
    const QJsonDocument read = BinaryJson::document(BinaryJson::bytes(document));
    QVERIFY(!read.isNull());
    QCOMPARE(read, document);
}

void TestBinaryJson::refusesDamage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good =
        BinaryJson::bytes(QJsonDocument(QJsonObject{{QStringLiteral("a"), QStringLiteral("b")}}));
    // Found by the fuzzer: Qt's own reader validates this and then reads past its end.
    QTest::newRow("fuzzer's find")
        << QByteArray::fromBase64("AHFianMBAAAA////////AHFianMBAAAA///////++JgAAAANAAAAgAAAADAAAKQAAg==")
               .mid(1);
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("header only") << QByteArray("qbjs") + le32(1);
    QTest::newRow("wrong tag") << QByteArray("qbjx") + good.mid(4);
    QTest::newRow("wrong version") << QByteArray("qbjs") + le32(2) + good.mid(8);
    QTest::newRow("cut short") << good.left(good.size() - 4);
    QTest::newRow("size past the end") << good.left(8) + le32(0x7fffffff) + good.mid(12);
    QTest::newRow("table past the size") << QByteArray("qbjs") + le32(1) + le32(12) + le32(2 << 1) + le32(12);
    QTest::newRow("string past the table")
        << arrayDocument({valueAt(3, 12, true)}, QByteArray("\x10\0ab", 4));
    QTest::newRow("double past the table") << arrayDocument({valueAt(2, 12)}, QByteArray(4, '\0'));
    QTest::newRow("value inside the header") << arrayDocument({valueAt(3, 4, true)});
    QTest::newRow("unknown type") << arrayDocument({valueAt(6, 0)});
    QTest::newRow("array larger than its room")
        << arrayDocument({valueAt(4, 12)}, le32(400) + le32(0) + le32(12));
    // Each level's table names the level below a thousand times: a billion values from 40 KiB.
    QByteArray levels;
    {
        QByteArray inner = le32(12) + le32(0) + le32(12);
        for (int level = 0; level < 3; ++level)
        {
            QByteArray table;
            for (int i = 0; i < 1000; ++i)
                table += le32(valueAt(4, 12));
            inner = le32(12 + quint32(inner.size()) + 4000) + le32(1000 << 1) +
                    le32(12 + quint32(inner.size())) + inner + table;
        }
        levels = QByteArray("qbjs") + le32(1) + inner;
    }
    QTest::newRow("one array named a billion times") << levels;
    // Nesting deeper than any file of ours, each level inside the one above.
    QByteArray deep = le32(12) + le32(0) + le32(12);
    for (int level = 0; level < 2000; ++level)
        deep = le32(16 + quint32(deep.size())) + le32(1 << 1) + le32(12 + quint32(deep.size())) + deep +
               le32(valueAt(4, 12));
    QTest::newRow("nested two thousand deep") << QByteArray("qbjs") + le32(1) + deep;
    // A header that disagrees with the file's size: no longer an empty list, or a short one.
    QByteArray noLength = good;
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(good.constData() + 12) & 1u, noLength.data() + 12);
    QTest::newRow("root of length 0 over its table") << noLength;
    QTest::newRow("root shorter than the file") << good + le32(0);
    QByteArray emptyRoom = good;
    qToLittleEndian<quint32>(1u, emptyRoom.data() + 12);
    qToLittleEndian<quint32>(0u, emptyRoom.data() + 16);
    QTest::newRow("empty root with room after its header") << emptyRoom;
    QByteArray nestedNoLength = arrayDocument({valueAt(4, 12)}, le32(16) + le32(0) + le32(12) + le32(0));
    QTest::newRow("nested array of length 0 over its table") << nestedNoLength;
}

void TestBinaryJson::refusesDamage()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(BinaryJson::document(bytes).isNull());
}

void TestBinaryJson::refusesSharedData_data()
{
    using CraftedBinaryJson::Shape;
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("bytes");
    const QList<QPair<const char*, Shape>> shapes = {{"shared Latin-1 string", Shape::SharedLatin1String},
                                                     {"shared UTF-16 string", Shape::SharedUtf16String},
                                                     {"shared key", Shape::SharedKey},
                                                     {"shared string of a list", Shape::SharedNestedString}};
    for (const auto& shape : shapes)
        for (int size : {64 * 1024, 192 * 1024, 1024 * 1024})
            QTest::addRow("%s, %d KiB", shape.first, size / 1024)
                << size << CraftedBinaryJson::crafted(shape.second, size);
}

// Tables that name one long text from every slot would build the square of the file; they are
// refused, while a file of the same size as Qt writes it is read whole.
void TestBinaryJson::refusesSharedData()
{
    QFETCH(int, size);
    QFETCH(QByteArray, bytes);
    QVERIFY2(qAbs(bytes.size() - size) < 64, qPrintable(QString::number(bytes.size())));
    QVERIFY(BinaryJson::document(bytes).isNull());
    const QByteArray valid = CraftedBinaryJson::valid(size);
    QVERIFY(valid.size() >= size);
    const QJsonDocument read = BinaryJson::document(valid);
    QVERIFY(read.isObject());
    QCOMPARE(read.object().value(QStringLiteral("provider")).toArray().last().toObject().size(), 3);
}

QTEST_GUILESS_MAIN(TestBinaryJson)
#include "tst_binaryjson.moc"
