/*
 * Maps result codes to Russian texts and turns an error or a piece of information into a box on
 * screen. A slot composes the body, show() adds owner, style, code and the action registered for
 * that code, and present() hands the box to the presenter or merges it into the one already open.
 * Texts and actions belong to each TError object, while the three callbacks and the open-box
 * pointer are shared by the whole program without a lock. setPresenter() has to run before the
 * first box, because without a presenter a message goes only to the log.
 */
#include "terror.h"

#include "errorcodes.h"

#include <QDebug>
#include <QStringList>

namespace
{
struct CodeText
{
    quint16 code;
    const char* text;
};

// Exactly as the user sees them, spaces included.
const CodeText kErrorTexts[] = {
    {0x0000, "Выполнено успешно."},
    {0x0001, "Ошибка в данных энергонезависимой памяти. Блокировка выполнения команды."},
    {0x0002, "Ошибка чтения flash памяти."},
    {0x0003, "Ошибка записи flash памяти."},
    {0x0004, "Оформление документа прервано по окончанию времени ожидания готовности принтера."},
    {0x0005, "Вывод прерван по окончанию времени ожидания готовности дисплея."},
    {0x0006, "Текущее состояние ККТ не позволяет выполнить операцию."},
    {0x0007, "Выполняется тестирование оборудования ККМ. Блокировка выполнения команды."},
    {0x0008, "Дата меньше последней даты, зарегистрированной в ФН. Необходимо выполнить команду "
             "программирования даты."},
    {0x0009, "Расхождение текущей даты и даты последнего документа в ФН больше запрограммированного "
             "значения. Необходимо выполнить команду программирования даты."},
    {0x000A, "Операция прервана пользователем."},
    {0x000B, "ККТ не зарегистрирована."},
    {0x000C, "Нет сообщений для сервера ОФД."},
    {0x000D, "Переполнение приёмного буфера. "},
    {0x000E, "Неверная  контрольная сумма команды."},
    {0x000F, "Нет такой команды."},
    {0x0010, "Неверный формат команды."},
    {0x0011, "Неверный формат поля команды."},
    {0x0012, "Обязательное поле команды имеет нулевую длину."},
    {0x0013, "Превышена длина поля команды."},
    {0x0014, "Значение поля команды вне допустимого диапазона."},
    {0x0015, "Дублирование реквизитов документа."},
    {0x0016, "Нет данных FLASH памяти."},
    {0x0017, "Ошибка записи FLASH памяти."},
    {0x0018, "Недостаточно памяти ОЗУ."},
    {0x0019, "Ошибка ввода регистрационных данных (ИНН, РН ККТ, ЗН ККТ)."},
    {0x001A, "Ошибка использования реквизита \"Признак способа расчёта\"."},
    {0x001B,
     "Ограничение количества товаров с кодом товарной номенклатуры в автономном режиме (не более 10)."},
    {0x001C, "Ошибка использования реквизита \"Признак предмета расчёта\"."},
    {0x001D, "Фискальный режим закрыт. Выполнение команды невозможно."},
    {0x001E, "Смена открыта."},
    {0x001F, "Смена не открыта."},
    {0x0020, "Ошибка использования реквизита Акциз"},
    {0x002F, "Есть сообщения для сервера ОФД."},
    {0x0030, "Подмена ФН. ККТ блокирована."},
    {0x0050, "Переполнение счётчика итоговой суммы в чеке при добавлении."},
    {0x0051, "Переполнение счётчика итоговой суммы в чеке при вычитании."},
    {0x0052, "Переполнение счётчика итоговой суммы в чеке при вычислении надбавки."},
    {0x0053, "Переполнение счётчика итоговой суммы в чеке при вычислении скидки."},
    {0x0054, "Переполнение счётчика итоговой суммы в чеке при начислении налога."},
    {0x0055, "Для выполнения операции недостаточно наличных в кассе."},
    {0x0060, "Переполнение счётчика суммы по налоговой группе в чеке."},
    {0x0061, "Переполнение счётчика суммы по налоговой группе в чеке при вычислении надбавки."},
    {0x0062, "Переполнение счётчика суммы по налоговой группе в чеке при вычислении скидки."},
    {0x0070, "Уплаченная сумма не равна итоговой сумме чека"},
    {0x0071, "Уплаченная сумма меньше итоговой суммы чека."},
    {0x0072, "Уплаченная сумма безналичными больше итоговой суммы чека."},
    {0x0073, "Расхождение стоимости предмета расчёта ККТ и внешнего калькулирующего устройства больше "
             "допустимого значения."},
    {0x0074,
     "Расхождение суммы расчета ККТ и внешнего калькулирующего устройства больше допустимого значения."},
    {0x0075, "Сумма акциза больше стоимости предмета расчета"},
    {0x0100, "Ошибка связи с ФН."},
    {0x0101, "Неизвестная команда, неверный формат посылки или неизвестные параметры ФН."},
    {0x0102, "Неверное состояние ФН."},
    {0x0103, "Ошибка ФН."},
    {0x0104, "Ошибка КС (криптографического сопроцессора) ФН."},
    {0x0105, "Закончен срок эксплуатации ФН."},
    {0x0106, "Архив ФН переполнен."},
    {0x0107, "Неверные дата и/или время ФН."},
    {0x0108, "Нет запрошенных данных ФН."},
    {0x0109, "Некорректное значение параметров команды ФН."},
    {0x010A, "Некорректная команда ФН."},
    {0x010B, "Неразрешенные реквизиты ФН."},
    {0x010C, "Дублирование данных ФН."},
    {0x010D, "Отсутствуют данные, необходимые для корректного учета в ФН."},
    {0x010E, "Количество позиций в документе, превысило допустимый предел ФН."},
    {0x0110, "Превышение размеров TLV данных ФН."},
    {0x0111, "Нет транспортного соединения ФН."},
    {0x0112, "Исчерпан ресурс криптографического сопроцессора ФН."},
    {0x0114, "Исчерпан ресурс хранения ФН."},
    {0x0115, "Исчерпан ресурс ожидания передачи сообщения ФН."},
    {0x0116, "Продолжительность смены ФН более 24 часов."},
    {0x0117, "Неверная разница во времени между двумя операциями ФН."},
    {0x0118, "Некорректный реквизит, переданный ККТ в ФН."},
    {0x0119, "Реквизит не соответствует установкам при регистрации ФН."},
    {0x0120, "Сообщение от ОФД не может быть принято ФН."},
    {ErrorCode::InterfaceNotConnected, "Не настроен интерфейс подключения ККМ."},
    {ErrorCode::OutOfMemory, "Недостаточно памяти."},
    {ErrorCode::MoneyOverflow, "Переполнение денежного счётчика."},
    {0x1003, "Не введён номер налоговой ставки."},
    {0x1004, "Не могу открыть файл графического клише."},
    {0x1005, "Для загрузки графического клише используются файлы Device Independent Bitmap."},
    {0x1006, "Допустимая ширина графического клише в пикселах 1-560."},
    {0x1007, "Допустимая высота графического клише в пикселах 1-120."},
    {0x1008, "Графическое клише должно быть монохромным."},
    {0x1009, "Файл графического клише должен быть без сжатия."},
    {0x100A, "Ошибка чтения файла графического клише."},
    {0x100B, "Ошибка чтения файла."},
    {0x100C, "Нет данных."},
    {0x100D, "Неправильный ввод нового пароля налогового инспектора"},
    {0x100E, " нет данных."},
    {0x100F, "Неправильный ввод нового пароля на связь"},
    {0x1010, "Неправильный номер секции."},
    {ErrorCode::NoAnswer, "ККМ не отвечает."},
    {0x1012, "Ошибка запроса к БД"},
    {0x1013, "Ошибка окрытия БД"},
    {0x1014, "Ошибка создания БД"},
    {0x1015, "Ошибка записи в БД"},
    {0x1016, "Ошибка чтения БД"},
    {0x1017, "Ошибка загрузки"},
    {0x1018, "Ошибка открытия файла"},
    {0x1019, "Не введена сумма оплаты"},
    {0x101A, "Введённый новый пароль ЦТО и его подтверждение не совпадают"},
    {0x101B, "Ошибка записи файла"},
    {0x101C, "Размер файла меньше ожидаемого"},
    {0x101D, "Ошибка чтения файла"},
    {0x101E, "Заводской номер ККТ не запрограммирован"},
    {ErrorCode::DamagedAnswer, "Ответ ККМ повреждён."},
    {ErrorCode::CommandTooLong, "Команда слишком длинная для передачи в ККМ."},
    {ErrorCode::FileTooLarge, "Размер больше 65\u00A0528 байт."},
    {ErrorCode::ConnectionRestoring, "Команда не выполнена: идёт восстановление подключения к ККМ. Дождитесь "
                                     "подключения или откройте мастер подключения."},
    {ErrorCode::RegisterNotConnected,
     "Команда не выполнена: ККМ не подключена. Проверьте ККМ и линию связи и "
     "подключитесь к ней в мастере подключения."},
    {ErrorCode::LostAfterSending,
     "Связь с ККМ потеряна после передачи команды: неизвестно, выполнена ли она. Когда связь "
     "восстановится, проверьте результат, прежде чем повторять команду."},
};

// Why the ФН refused an ОФД ticket (result 288).
const CodeText kTicketCheckTexts[] = {
    {1, "Неверный фискальный признак."},
    {2, "Неверный формат квитанции."},
    {3, "Неверный номер ФД."},
    {4, "Неверный номер ФН."},
    {5, "Неверный CRC."},
    {6, "Неверный ИНН ОФД."},
};

// Payment sums whose presence the ФН reports with result 269, bit by bit.
const char* const kMissingPaymentLines[] = {
    "Есть сумма оплаты наличными (тег1031)",
    "Есть сумма оплаты электронными(тег1081)",
    "Есть сумма оплаты авансом (тег1215)",
    "Есть сумма оплаты кредитом (тег1216)",
    "Есть сумма оплаты встречным представлением (тег1217)",
};

constexpr quint16 kResultMissingData = 0x010D;
constexpr quint16 kResultTicketRefused = 0x0120;
constexpr quint16 kResultPrinterTimeout = 0x0004;
constexpr quint16 kResultUserBreak = 0x000A;

// A function-local static, built on the first call, so setPresenter() works even during the static
// initialisation of another source file. The returned reference lets setPresenter() assign through
// it; until then the function is empty.
TError::Presenter& presenter()
{
    static TError::Presenter instance;
    return instance;
}

TError::Updater& updater()
{
    static TError::Updater instance;
    return instance;
}

TError::Closer& closer()
{
    static TError::Closer instance;
    return instance;
}

// The box on screen, program-wide (GUI thread only), with the bodies it holds.
struct OpenBox
{
    // A working copy whose text and merged count change with each merge; icon, title, action and
    // code stay those of the first message.
    TError::Box box;
    // The first message's body as it came, kept because box.text is overwritten by the merged
    // body.
    QString first;
    QStringList merged;
};
// Points at a local variable of the running present(), so it is valid only until the presenter
// returns; null means that no box is open.
OpenBox* openBox = nullptr;

// Builds the text anew from the stored bodies: the first one, up to MergedListed of the later
// ones, then the count. With five later messages the box lists three of them and the count says 5.
QString mergedBody(const OpenBox& open)
{
    const bool plain = open.box.plainText;
    QString body = open.first;
    // The cast makes a temporary: qMin() takes references and would otherwise need an out-of-class
    // definition of MergedListed before C++17.
    const int listed = qMin(open.merged.size(), int(TError::MergedListed));
    for (int i = 0; i < listed; ++i)
        body += (plain ? QStringLiteral("\n\n") : QStringLiteral("<hr>")) + open.merged.at(i);
    const QString count =
        QString::fromUtf8("Пока это окно было открыто, пришло ещё сообщений: %1").arg(open.merged.size());
    body += plain ? QStringLiteral("\n\n") + count : QStringLiteral("<p>") + count + QStringLiteral("</p>");
    return body;
}

QString errorTitle()
{
    return QString::fromUtf8("Ошибка");
}
} // namespace

// Replaces all three together. An argument left out becomes an empty function, so the updater or
// closer of an earlier presenter can't act on the new one's box.
void TError::setPresenter(Presenter newPresenter, Updater newUpdater, Closer newCloser)
{
    presenter() = std::move(newPresenter);
    updater() = std::move(newUpdater);
    closer() = std::move(newCloser);
}

bool TError::isBoxOpen()
{
    return openBox != nullptr;
}

// Code 0 marks a box without a code, so it never matches. A box with merged messages stays,
// because closing it would also remove texts that have nothing to do with this code. True means
// that the closer was called; openBox is reset by present() once the presenter returns.
bool TError::closeOpenBox(quint16 code)
{
    if (!openBox || code == 0 || openBox->box.code != code || !openBox->merged.isEmpty() || !closer())
        return false;
    closer()();
    return true;
}

TError::TError(QObject* parent) : QObject(parent)
{
    for (const CodeText& entry : kErrorTexts)
        qmapErrors.insert(entry.code, QString::fromUtf8(entry.text));
    for (const CodeText& entry : kTicketCheckTexts)
        qmapTicketChecks.insert(entry.code, QString::fromUtf8(entry.text));
}

// Rewording comes after dropping: a code in both lists gets the new wording, and a code missing
// from the built-in table can be added this way. qmapTicketChecks stays empty, so detailLines()
// gives nothing for a refused ticket here.
TError::TError(const Variant& variant, QObject* parent) : QObject(parent), boxStyle(variant.style)
{
    for (const CodeText& entry : kErrorTexts)
        if (!variant.dropped.contains(entry.code))
            qmapErrors.insert(entry.code, QString::fromUtf8(entry.text));
    for (auto it = variant.reworded.cbegin(); it != variant.reworded.cend(); ++it)
        qmapErrors.insert(it.key(), it.value());
}

TError::~TError() = default;

QString TError::text(quint16 code) const
{
    return qmapErrors.value(code, QString::fromUtf8("Неизвестная ошибка"));
}

QString TError::codeLine(quint16 code)
{
    return QString::fromUtf8("\nКод ошибки %1H").arg(code, 4, 16, QChar('0'));
}

QString TError::errorText(quint16 code) const
{
    if (hasText(code))
        return qmapErrors.value(code);
    return text(code) + codeLine(code);
}

// Reads the third answer byte according to the code. For 0x010D and the bytes 01 00 05, bits 0 and
// 2 are set, which gives the lines for cash and for advance payment. For 0x0120 and 01 00 03 it
// gives the text of reason 3. Each line starts with a newline, so the result can be appended
// straight after the code's text.
QString TError::detailLines(quint16 code, const QByteArray& answer) const
{
    // Details come only with answer data that starts with the little-endian word 1.
    if (answer.size() <= 2 || quint8(answer[0]) != 1 || quint8(answer[1]) != 0)
        return QString();
    // char may be signed; the cast keeps values from 0x80 up positive. The size check above
    // guarantees that this byte exists.
    const quint8 detail = quint8(answer[2]);
    QString lines;
    if (code == kResultMissingData)
    {
        // Five bits for the five rows of kMissingPaymentLines; higher bits have no text and are
        // ignored. The limit and the number of rows must change together, or the loop would skip
        // rows or read past the array.
        for (int bit = 0; bit < 5; ++bit)
            if (detail & (1 << bit))
                lines += QLatin1Char('\n') + QString::fromUtf8(kMissingPaymentLines[bit]);
    }
    else if (code == kResultTicketRefused && qmapTicketChecks.contains(detail))
    {
        lines += QLatin1Char('\n') + qmapTicketChecks.value(detail);
    }
    return lines;
}

// The slots that receive a code call this first: the presenter doesn't return until the box has
// been closed, so a signal sent after show() would come too late.
void TError::breakIfDocumentStopped(quint16 code)
{
    // The receipt pages clear the printed marks of their goods before the box appears.
    if (code == kResultPrinterTimeout || code == kResultUserBreak)
        emit userBreak();
}

// With no box open this blocks inside the presenter. Called again from that nested event loop, it
// updates the open box or drops the message, and returns at once.
void TError::present(const Box& box)
{
    if (!presenter())
    {
        qWarning().noquote() << box.title << box.text;
        return;
    }
    if (openBox)
    {
        // A storm of errors (a damaged line, a flood) must not stack boxes: each one's nested
        // loop would deliver the next error and open the next box.
        if (openBox->first == box.text || openBox->merged.contains(box.text))
            return;
        // Whole bodies are compared and stored, so the same code with different details counts as
        // a new message. Bodies beyond the listed ones are kept too, which lets their repeats be
        // recognised.
        openBox->merged << box.text;
        openBox->box.merged = openBox->merged.size();
        // Built from the stored bodies and not from the current box text, otherwise older count
        // lines would pile up in it.
        openBox->box.text = mergedBody(*openBox);
        // Without an updater the screen keeps its old text, but the merge still counts, and
        // closeOpenBox() then leaves the box open.
        if (updater())
            updater()(openBox->box);
        return;
    }
    OpenBox open{box, box.text, QStringList()};
    // Set before the presenter runs, since its event loop can call present() again.
    openBox = &open;
    // A copy: the presenter may be replaced while its box is open.
    const Presenter show = presenter();
    show(box);
    openBox = nullptr;
}

// A second call for the same code replaces the first. Code 0 has no effect, as show() ignores
// actions for it, and a box already open keeps the action it was given.
void TError::setAction(quint16 code, const QString& text, std::function<void()> action,
                       const QString& closeText)
{
    qmapActions.insert(code, Action{text, std::move(action), closeText});
}

void TError::show(BoxIcon icon, const QString& title, const QString& text, quint16 code)
{
    Box box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.owner = parent();
    box.plainText = boxStyle == BoxStyle::Plain;
    box.code = code;
    const auto action = qmapActions.constFind(code);
    if (code != 0 && action != qmapActions.constEnd())
    {
        box.actionText = action->text;
        // Copied into the box, so it remains callable if setAction() replaces the entry meanwhile.
        box.action = action->run;
        box.closeText = action->closeText;
    }
    present(box);
}

TError::Box TError::informationBox(const QString& qstrInformation, QObject* owner)
{
    Box box;
    box.icon = BoxIcon::Information;
    box.title = QString::fromUtf8("Ответ ККМ");
    box.text = "<h3>" + qstrInformation + "</h3>";
    box.owner = owner;
    return box;
}

void TError::slotInformation(QString& qstrInformation)
{
    const Box box = informationBox(qstrInformation);
    show(box.icon, box.title, box.text);
}

void TError::slotError(quint16 quint16Error)
{
    breakIfDocumentStopped(quint16Error);
    // A plain box shows markup literally, so the heading tags are added only for the other style.
    const QString message =
        boxStyle == BoxStyle::Plain ? text(quint16Error) : "<h3>" + text(quint16Error) + "</h3>";
    show(BoxIcon::Critical, errorTitle(), message + codeLine(quint16Error), quint16Error);
}

void TError::slotError(quint16 quint16Error, QByteArray& qbaAnswer)
{
    breakIfDocumentStopped(quint16Error);
    show(BoxIcon::Critical, errorTitle(),
         "<h3>" + text(quint16Error) + detailLines(quint16Error, qbaAnswer) + "</h3>" +
             codeLine(quint16Error));
}

void TError::slotError(QString qstrText)
{
    show(BoxIcon::Critical, errorTitle(), "<h3>" + qstrText + "</h3>");
}

void TError::showError(const QString& qstrHeading, const QString& qstrDetails)
{
    // The details are escaped so that angle brackets in a path or a system message appear as
    // characters. Line breaks are replaced afterwards, because escaping would turn the inserted
    // tags into visible text.
    show(BoxIcon::Critical, errorTitle(),
         "<h3>" + qstrHeading + "</h3>" + qstrDetails.toHtmlEscaped().replace('\n', QStringLiteral("<br>")));
}

// The prefix is joined to the code's text without a separator, so the caller includes its own
// space or punctuation.
void TError::slotError(QString qstrText, quint16 quint16Error)
{
    breakIfDocumentStopped(quint16Error);
    // A code without a text drops the caller's prefix too.
    const QString heading = hasText(quint16Error) ? qstrText + text(quint16Error) : text(quint16Error);
    show(BoxIcon::Critical, errorTitle(), "<h3>" + heading + "</h3>" + codeLine(quint16Error), quint16Error);
}
