// Every opener of a file that a person names or leaves in a folder, offered a pipe, a folder
// and the endless device: each refuses at once (the watchdog's deadline would release a hung
// one and fail the case) and says which file and why. A save to a full small file system
// names the cause, and every saver of a person's file, offered a full disk, says which file
// and why and keeps what the person entered.

#include "errorboxes.h"
#include "programstore.h"
#include "specialfiles.h"

#include "formprintfile.h"
#include "formsetgraphiccliche.h"
#include "registrationparametersfile.h"
#include "settingskeys.h"
#include "setupdialog.h"
#include "tbackupstore.h"
#include "tdialogproviders.h"
#include "tdialogviewbacup.h"
#include "tofdlist.h"
#include "tproviderstore.h"
#include "tuserfile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <sys/mount.h>

namespace
{
// The path the opener reads, and the opener run: the message it gives, empty for none.
struct Opener
{
    // A function and not a ready string, so the path is worked out when the case runs, from the
    // store and the download folder as they are then.
    std::function<QString()> path;
    // Openers with a file dialog use the path they are given. The backup list, the supplier list
    // and the ОФД directory ignore it and read their own fixed file, which is the one path()
    // names.
    std::function<QString(const QString&)> open;
};

// What a save on a full disk gave: the text the person read, whether what they entered is still
// on screen, and whether the next try, with room again, saved it.
struct SaveOutcome
{
    // Set by the run itself, as savesOnAFullDisk looks for this path in the text. The two flags
    // start as false, so a run has to prove both.
    QString path;
    QString text;
    bool kept = false;
    bool savedAfter = false;
};
using SaveRun = std::function<void(SaveOutcome&)>;

// Uses the first button box in the dialog, which must have an OK button. click() runs the whole
// handler before it returns, so the outcome can be read on the next line.
void pressOk(QDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// An empty text stands for no box at all, so a silent failure to save shows up later as a text
// without the expected words.
QString lastBox(const ErrorBoxes& boxes)
{
    return boxes.boxes.isEmpty() ? QString() : boxes.boxes.last().text;
}

// A table dialog whose file turns into a full disk once it is open: a row added, OK pressed on
// the full disk, then again with room; savedRows reads back how many rows the file holds. A
// dialog that refuses a wholly blank row gets a name in the new row's first cell (named).
template <typename Dialog>
void tableOnAFullDisk(SaveOutcome& out, const std::function<int()>& savedRows, bool named = false)
{
    // The dialog must open on an empty table: the one row counted below, on screen and in the
    // file, is then the row added here.
    QFile::remove(out.path);
    ErrorBoxes boxes;
    Dialog dialog;
    dialog.show();
    // The word template is needed because Dialog is a template parameter, and the compiler could
    // not otherwise tell that findChild is followed by template arguments.
    dialog.template findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    if (named)
    {
        QTableWidget* table = dialog.template findChild<QTableWidget*>();
        // A QTableWidget cell that was never set has no item and gives null, so one is put in
        // before the text is written.
        if (!table->item(0, 0))
            table->setItem(0, 0, new QTableWidgetItem);
        table->item(0, 0)->setText(QStringLiteral("ОФД Я"));
    }
    // The device takes the file's place only now, after the dialog has been built and the row
    // added, so that the save is what meets the full disk.
    QVERIFY(SpecialFiles::makeFullDevice(out.path));
    pressOk(dialog);
    // Removed before the second OK, which then writes an ordinary file at the same path.
    SpecialFiles::remove(out.path);
    out.text = lastBox(boxes);
    // A failed save must leave the dialog open with the new row still in it.
    out.kept = dialog.isVisible() && dialog.template findChild<QTableWidget*>()->rowCount() == 1;
    pressOk(dialog);
    // The count is read back from the file by a fresh object and not from the dialog. The
    // savedRows functions give -1 when the file cannot be loaded, so a broken file never passes as
    // one row.
    out.savedAfter = !dialog.isVisible() && savedRows() == 1;
}

// A page's error told as text before a code, as the stack gets it.
QString pageError(QSignalSpy& spy)
{
    // Gives an empty text when the page reported no error, which makes the caller's search for the
    // file name fail. Otherwise the first error is used, its own text followed by the text of its
    // code.
    if (spy.isEmpty())
        return QString();
    const QList<QVariant> error = spy.takeFirst();
    return error.at(0).toString() + TError().text(quint16(error.at(1).toUInt()));
}
} // namespace

// QTest keeps column values in QVariant, which needs these types declared. The macro has to stand
// outside the unnamed namespace, at global scope, and before the data functions that use the
// types.
Q_DECLARE_METATYPE(SpecialFiles::Kind)
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(SaveRun)

class TestUserOpeners : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void specialFileRefused_data();
    void specialFileRefused();
    void fullDiskNamed();
    void savesOnAFullDisk_data();
    void savesOnAFullDisk();
    void fileBoundTexts_data();
    void fileBoundTexts();

private:
    // The list is shared by specialFileRefused_data and fileBoundTexts_data, so a new opener is
    // offered both the special files and an oversized one. The second also needs a bound for it.
    QList<QPair<const char*, Opener>> openers() const;
    QTemporaryDir tmp;
};

void TestUserOpeners::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("store")));
    // The download folder is kept inside the temporary folder too, so backups and lists made by
    // the tests are not looked for in a person's own folder. fullDiskNamed changes this value for
    // a while and puts it back.
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));
}

QList<QPair<const char*, Opener>> TestUserOpeners::openers() const
{
    // Each opener adds its own extension, so the three kinds of picked file do not share a path.
    const QString picked = tmp.filePath(QStringLiteral("picked/file"));
    QList<QPair<const char*, Opener>> openers;
    openers << qMakePair<const char*, Opener>(
        "text to print", Opener{[picked]() { return picked + QStringLiteral(".txt"); },
                                [](const QString& path)
                                {
                                    FormPrintFile page;
                                    QSignalSpy errors(&page, &TBaseWidget::signalExError);
                                    // The chooser stands in for the file dialog and answers with
                                    // the path at once. It is static, so it is set back to null
                                    // after the call; otherwise a page made later would still get
                                    // this path.
                                    FormPrintFile::setFileChooser(
                                        [path](QWidget*, const QString&, const QString&) { return path; });
                                    page.slotOpenTextFile();
                                    FormPrintFile::setFileChooser(nullptr);
                                    return pageError(errors);
                                }});
    openers << qMakePair<const char*, Opener>(
        "logo", Opener{[picked]() { return picked + QStringLiteral(".bmp"); },
                       [](const QString& path)
                       {
                           FormSetGraphicCliche page;
                           QSignalSpy errors(&page, &TBaseWidget::signalExError);
                           // Same arrangement as for the text to print: the spy first, then the
                           // chooser, the call, and the chooser taken back before the error is
                           // read.
                           FormSetGraphicCliche::setFileChooser(
                               [path](QWidget*, const QString&, const QString&) { return path; });
                           page.slotOpenFile();
                           FormSetGraphicCliche::setFileChooser(nullptr);
                           return pageError(errors);
                       }});
    openers << qMakePair<const char*, Opener>("backup list",
                                              Opener{[]() { return TBackupStore().filePath(true); },
                                                     [](const QString&)
                                                     {
                                                         TBackupStore backups;
                                                         // load() gives a result and not a message, so
                                                         // loadProblem() of the same store turns it into
                                                         // text. Both must be asked of one object, as in the
                                                         // other store openers.
                                                         return backups.loadProblem(backups.load(true));
                                                     }});
    openers << qMakePair<const char*, Opener>(
        "supplier list", Opener{[]() { return TProviderStore::fileName(true); },
                                [](const QString&)
                                {
                                    TProviderStore suppliers;
                                    // The error is read only when load() gives false. An opener
                                    // that accepted the file returns an empty text, which fails
                                    // the case.
                                    return suppliers.load(true) ? QString() : suppliers.loadError();
                                }});
    openers << qMakePair<const char*, Opener>("ОФД directory", Opener{[]() { return TOfdList::fileName(); },
                                                                      [](const QString&)
                                                                      {
                                                                          TOfdList servers;
                                                                          return servers.load()
                                                                                     ? QString()
                                                                                     : servers.loadError();
                                                                      }});
    openers << qMakePair<const char*, Opener>(
        "registration parameters", Opener{[picked]() { return picked + QStringLiteral(".fnp"); },
                                          [](const QString& path)
                                          {
                                              TRegistrationParameters record;
                                              QString description;
                                              // Only OpenFailed counts as a refusal. Any other
                                              // result, such as a file opened and then found
                                              // unreadable, gives an empty text, so an oversized
                                              // file in fileBoundTexts has to end in OpenFailed as
                                              // well.
                                              return loadRegistrationParameters(path, record, &description) ==
                                                             FnpFileResult::OpenFailed
                                                         ? description
                                                         : QString();
                                          }});
    return openers;
}

void TestUserOpeners::specialFileRefused_data()
{
    QTest::addColumn<SpecialFiles::Kind>("kind");
    QTest::addColumn<Opener>("opener");
    // Every opener meets every kind: six openers and three kinds make 18 rows, named like "logo, "
    // followed by the name of the kind.
    for (const auto& opener : openers())
        for (SpecialFiles::Kind kind :
             {SpecialFiles::Kind::Pipe, SpecialFiles::Kind::Folder, SpecialFiles::Kind::EndlessDevice})
            QTest::addRow("%s, %s", opener.first, SpecialFiles::name(kind)) << kind << opener.second;
}

void TestUserOpeners::specialFileRefused()
{
    QFETCH(SpecialFiles::Kind, kind);
    QFETCH(Opener, opener);
    const QString path = opener.path();
    // The special file is made at the very path the opener will read, so this must come before the
    // opener is run.
    QVERIFY(SpecialFiles::make(kind, path));
    QString message;
    {
        // Opening a pipe for reading waits until someone opens it for writing, so a careless
        // opener would hang here. The block keeps the watchdog alive just for the call, and
        // hasFired() is asked while it still exists.
        SpecialFiles::Watchdog watchdog(path, std::chrono::seconds(5));
        message = opener.open(path);
        QVERIFY2(!watchdog.hasFired(), "the opener waited on the pipe");
    }
    SpecialFiles::remove(path);
    // A message shown as rich text has the path escaped for HTML and a plain one does not, so
    // either form is accepted.
    QVERIFY2(message.contains(QDir::toNativeSeparators(path).toHtmlEscaped()) ||
                 message.contains(QDir::toNativeSeparators(path)),
             qPrintable(message));
    // A folder has a reason of its own, while the pipe and the endless device share the wording
    // for something that is not a regular file.
    const QString reason =
        kind == SpecialFiles::Kind::Folder ? QStringLiteral("это папка") : QStringLiteral("не обычный файл");
    QVERIFY2(message.contains(reason), qPrintable(message));
}

void TestUserOpeners::fullDiskNamed()
{
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray where = QFile::encodeName(mountPoint.path());
    // Mounting needs rights that an ordinary user lacks, so the case is skipped and not failed
    // where the call is refused.
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("no small file system can be mounted here");
    // Backups whose list is larger than the file system.
    store().setValue(QStringLiteral("dFolder"), mountPoint.path());
    TBackupStore backups;
    // Base64 turns 2048 bytes into 2732 characters, so 40 backups carry 109280 characters of data,
    // far more than the 16384 bytes of the mounted file system.
    for (int i = 0; i < 40; ++i)
        backups.insert(TBackupEntry(QStringLiteral("Тальвир-77Ф"), QString::number(1000 + i), "1", "1",
                                    QString::fromLatin1(QByteArray(2048, 'A').toBase64()), QString(), 1));
    const bool saved = backups.save(true);
    const QString problem = backups.saveProblem();
    // And a parameter file too large for what is left.
    TRegistrationParameters record;
    QString description;
    QFile filler(mountPoint.filePath(QStringLiteral("filler")));
    // Unbuffered, so that write() reports what the file system took. With a buffer it could report
    // 1024 bytes that were never stored, and the loop would not stop where the space ends.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Ends at the first write that takes less than 1024 bytes or fails, which is when the space
    // has run out.
    while (filler.write(QByteArray(1024, 'x')) == 1024)
    {
    }
    filler.close();
    const FnpFileResult written =
        saveRegistrationParameters(mountPoint.filePath(QStringLiteral("X.fnp")), record, &description);
    // And nakopa's settings, whose store keeps the cause of a failed save to itself.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mountPoint.path());
    QString settingsText;
    {
        ErrorBoxes boxes;
        SetupDialog dialog;
        // Unticking gives the dialog a change to write when OK is pressed.
        dialog.findChild<QCheckBox*>()->setChecked(false);
        pressOk(dialog);
        settingsText = lastBox(boxes);
    }
    // Back to the folder that initTestCase chose, so that settings opened by later cases do not
    // look for their file under the mount point.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath(QStringLiteral("store")));
    ::umount(where.constData());
    // The backup and supplier paths of later cases may depend on this folder, so it gets the value
    // from initTestCase again.
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));

    // The results were only collected until now. A failing QVERIFY returns at once, and here it
    // can no longer leave the file system mounted or the settings pointing into it.
    QVERIFY(!saved);
    QVERIFY2(problem.contains(QStringLiteral("Недостаточно места на диске")), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("Backup.dat")), qPrintable(problem));
    QVERIFY(written != FnpFileResult::Done);
    QVERIFY2(description.contains(QStringLiteral("Недостаточно места на диске")), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("X.fnp")), qPrintable(description));
    // The expected text includes the closing quote after the file name, so the reason must follow
    // the name directly.
    QVERIFY2(settingsText.contains(QStringLiteral("nakopa.conf»: Недостаточно места на диске")),
             qPrintable(settingsText));
}

void TestUserOpeners::savesOnAFullDisk_data()
{
    QTest::addColumn<SaveRun>("run");
    QTest::addColumn<QString>("kind"); // the file in words
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("Недостаточно места на диске");

    // The switch left off beside a directory that saves: the store's folder is a file for a
    // while, which no one, root included, can write under. (A full disk gives no store a
    // device to write into; fullDiskNamed fills a real one where that can be mounted.)
    QTest::newRow("nakopa settings")
        << SaveRun(
               [this](SaveOutcome& out)
               {
                   const QString folder = tmp.filePath(QStringLiteral("store/Quorvane"));
                   const QString away = tmp.filePath(QStringLiteral("store/Quorvane.away"));
                   // Without a stored value, the unticked box is the only source of the false that
                   // is looked for at the end.
                   QSettings(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication)
                       .remove(SettingsKeys::DateSync);
                   out.path = QSettings(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication)
                                  .fileName();
                   ErrorBoxes boxes;
                   SetupDialog dialog;
                   dialog.show();
                   QCheckBox* sync = dialog.findChild<QCheckBox*>();
                   sync->setChecked(false);
                   // The folder may not exist yet if nothing has been written to it, and the
                   // rename below needs it.
                   QDir().mkpath(folder);
                   QVERIFY(QDir().rename(folder, away));
                   // An empty ordinary file now has the folder's name, so any path below it fails
                   // because one of its parts is not a folder. That is the reason this row
                   // expects.
                   QFile blocker(folder);
                   QVERIFY(blocker.open(QIODevice::WriteOnly));
                   blocker.close();
                   pressOk(dialog);
                   out.text = lastBox(boxes);
                   // The box must still be unticked: a dialog that reloaded its settings after the
                   // failure would have lost the change.
                   out.kept = dialog.isVisible() && !sync->isChecked();
                   // The blocker has to go before the folder can take its name back, and both must
                   // happen before the second OK.
                   QVERIFY(QFile::remove(folder));
                   QVERIFY(QDir().rename(away, folder));
                   pressOk(dialog);
                   // Read with true as the default, so a key that was never written counts as not
                   // saved. Only a stored false passes.
                   out.savedAfter = !dialog.isVisible() && QSettings(SettingsKeys::NakopaOrganization,
                                                                     SettingsKeys::NakopaApplication)
                                                                   .value(SettingsKeys::DateSync, true)
                                                                   .toBool() == false;
               })
        << "файл настроек" << QStringLiteral("часть пути не является папкой");

    QTest::newRow("ОФД directory") << SaveRun(
                                          [](SaveOutcome& out)
                                          {
                                              out.path = TOfdList::fileName();
                                              tableOnAFullDisk<SetupDialog>(
                                                  out,
                                                  []()
                                                  {
                                                      TOfdList saved;
                                                      // A failed load gives -1, which cannot be mistaken
                                                      // for the one row expected.
                                                      return saved.load() ? saved.size() : -1;
                                                  },
                                                  true);
                                          })
                                   << "файл справочника ОФД" << full;

    QTest::newRow("supplier list") << SaveRun(
                                          [](SaveOutcome& out)
                                          {
                                              // This dialog is run without a name for the new row,
                                              // so the blank row itself has to be saved and
                                              // counted.
                                              out.path = TProviderStore::fileName(true);
                                              tableOnAFullDisk<TDialogProviders>(
                                                  out,
                                                  []()
                                                  {
                                                      TProviderStore saved;
                                                      return saved.load(true) ? saved.count() : -1;
                                                  });
                                          })
                                   << "файл списка поставщиков" << full;

    QTest::newRow("registration parameters")
        << SaveRun(
               [this](SaveOutcome& out)
               {
                   // No dialog is involved in this row, so kept means only that the save reported
                   // a failure, with its text in out.text. The next attempt saves the same record
                   // again.
                   out.path = tmp.filePath(QStringLiteral("saved/0001-1.fnp"));
                   QVERIFY(SpecialFiles::makeFullDevice(out.path));
                   TRegistrationParameters record;
                   record.setINN(QStringLiteral("7707083893"));
                   // The summary page shows this text as its box.
                   out.kept = saveRegistrationParameters(out.path, record, &out.text) != FnpFileResult::Done;
                   SpecialFiles::remove(out.path);
                   TRegistrationParameters read;
                   // Reported success is not enough: the file is loaded into a second record and
                   // the number set above is compared.
                   out.savedAfter = saveRegistrationParameters(out.path, record) == FnpFileResult::Done &&
                                    loadRegistrationParameters(out.path, read) == FnpFileResult::Done &&
                                    read.inn() == record.inn();
               })
        << "файл параметров регистрации ККТ" << full;

    QTest::newRow("backup list")
        << SaveRun(
               [](SaveOutcome& out)
               {
                   TBackupStore backups;
                   out.path = backups.filePath(true);
                   // The list is first saved properly, so its folder must exist before that.
                   QDir().mkpath(backups.folder());
                   // Two backups are saved and one is deleted in the dialog, so 1 is the count
                   // expected on screen and in the file. An untouched file would give 2 and an
                   // emptied one 0.
                   for (const char* number : {"1001", "1002"})
                       backups.insert(TBackupEntry(QStringLiteral("Тальвир-77Ф"), QLatin1String(number), "1",
                                                   "1", QStringLiteral("QUJD"), QString(), 1));
                   QVERIFY(backups.save(true));
                   ErrorBoxes boxes;
                   // Built after the list was saved, so that the dialog has both rows to show.
                   TDialogViewBacup dialog;
                   dialog.show();
                   QTableWidget* table = dialog.findChild<QTableWidget*>();
                   table->selectRow(0);
                   dialog.findChild<QToolButton*>(QStringLiteral("toolButtonDelete"))->click();
                   // Placed after the deletion and before OK, so that it is the saving of the
                   // shortened list that fails.
                   QVERIFY(SpecialFiles::makeFullDevice(out.path));
                   pressOk(dialog);
                   SpecialFiles::remove(out.path);
                   out.text = lastBox(boxes);
                   out.kept = dialog.isVisible() && table->rowCount() == 1;
                   pressOk(dialog);
                   TBackupStore saved;
                   // The dialog must have closed, and a fresh store must load the file and find
                   // the one backup left.
                   out.savedAfter = !dialog.isVisible() &&
                                    saved.load(true) == TBackupStore::LoadResult::Loaded &&
                                    saved.count() == 1;
               })
        << "файл резервных копий" << full;
}

void TestUserOpeners::savesOnAFullDisk()
{
    QFETCH(SaveRun, run);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    SaveOutcome out;
    run(out);
    // A QVERIFY that fails inside run() returns only from the run and not from this function.
    // Without this check the test would go on with a half-filled outcome and report misleading
    // failures.
    if (QTest::currentTestFailed())
        return;
    // One way of saying it: which file, in words and by name, and why.
    QVERIFY2(out.text.contains(QStringLiteral("Не удалось сохранить ") + kind + QStringLiteral(" «") +
                               QDir::toNativeSeparators(out.path) + QStringLiteral("»: ") + reason),
             qPrintable(out.text));
    // Checked apart from the text: an error may be worded correctly while the dialog has already
    // closed and dropped the input.
    QVERIFY2(out.kept, "what the person entered was not kept");
    QVERIFY2(out.savedAfter, "the next save, with room again, did not save it");
}

void TestUserOpeners::fileBoundTexts_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<QString>("said"); // after the file's name
    const QMap<QString, QPair<qint64, QString>> bounds{
        {QStringLiteral("text to print"), {65528, QStringLiteral("»: Размер больше 65\u00A0528 байт.")}},
        {QStringLiteral("logo"), {16 * 1024 * 1024, QStringLiteral("» больше 16 МБ.")}},
        {QStringLiteral("backup list"),
         {TBackupStore::MaxFileSize, QStringLiteral("»: размер больше 32 МБ")}},
        {QStringLiteral("supplier list"), {TProviderStore::MaxFileSize, QStringLiteral("» больше 8 МБ")}},
        {QStringLiteral("ОФД directory"), {TOfdList::MaxFileSize, QStringLiteral("» больше 8 МБ")}},
        {QStringLiteral("registration parameters"), {FnpMaxFileSize, QStringLiteral("» больше 1 МБ")}}};
    for (const auto& opener : openers())
    {
        const auto bound = bounds.value(QString::fromUtf8(opener.first));
        // A name missing from the map gives a default pair with 0, so an opener added without a
        // bound fails here and is not silently left out.
        QVERIFY2(bound.first > 0, opener.first);
        QTest::newRow(opener.first) << opener.second << bound.first << bound.second;
    }
}

void TestUserOpeners::fileBoundTexts()
{
    QFETCH(Opener, opener);
    QFETCH(qint64, bound);
    QFETCH(QString, said);
    const QString path = opener.path();
    // Clears whatever an earlier case left at this path, as a pipe or a folder there could not be
    // opened and resized as a file.
    SpecialFiles::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // One byte past the bound, without writing it: the size alone is looked at.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The smallest size that must be refused: for the text to print, 65528 + 1 = 65529 bytes.
    // resize() extends the file without writing its contents, so even the bound of 32 МБ costs
    // little time.
    QVERIFY(file.resize(bound + 1));
    file.close();
    const QString message = opener.open(path);
    // Removed before the checks, so that a failing one does not leave an oversized file for the
    // stores of later cases.
    QFile::remove(path);
    const QString name = QDir::toNativeSeparators(path);
    // Name and text are joined before the search, so the refusal must come right after the file
    // name and not merely somewhere in the message.
    QVERIFY2(message.contains(name + said), qPrintable(message));
    // The file is the subject once: never "Файл «…»: Файл больше …".
    QVERIFY2(!message.contains(name + QStringLiteral("»: файл"), Qt::CaseInsensitive), qPrintable(message));
}

// Provides the QApplication that the dialogs and pages above need. The moc file follows because
// the test class is declared in this source file.
QTEST_MAIN(TestUserOpeners)
#include "tst_useropeners.moc"
