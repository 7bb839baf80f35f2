#include "nakopavariants.h"

#include "deviceprofile.h"
#include "errorcodes.h"
#include "settingskeys.h"

namespace
{
constexpr int NakopaAnswerTimeout = 2000;

// Where nakopa's table departs from kassadesk's: the codes it has no text for (they show as an
// unknown error with their code line) and the ones it words otherwise.
const quint16 kNakopaDropped[] = {0x0020,
                                  0x0073,
                                  0x0074,
                                  0x0075,
                                  0x010A,
                                  0x010B,
                                  0x010C,
                                  0x010D,
                                  0x010E,
                                  0x0118,
                                  0x0119,
                                  ErrorCode::FileTooLarge,
                                  ErrorCode::RegisterNotConnected};

struct CodeText
{
    quint16 code;
    const char* text;
};

// Exactly as the user sees them, line breaks included.
const CodeText kNakopaReworded[] = {
    {0x0007, "Выполняется тестирование оборудования ККТ. Блокировка выполнения команды."},
    {0x0008, "Дата меньше последней даты, зарегистрированной в ФН."},
    {0x0009,
     "Расхождение текущей даты и даты последнего документа в ФН\nбольше запрограммированного значения."},
    {ErrorCode::InterfaceNotConnected, "Не настроен интерфейс подключения ККТ."},
    {ErrorCode::NoAnswer, "ККТ не отвечает."},
    {0x101E, "Ошибка передачи фискальных данных на сервер ОФД"},
    // The layer's reports of an answer that failed its checks and of a request too long for a
    // frame; nakopa shows them rather than leave the user waiting for the page's time-out.
    {ErrorCode::DamagedAnswer, "Ответ ККТ повреждён."},
    {ErrorCode::CommandTooLong, "Команда слишком длинная для передачи в ККТ."},
    // A USB register lost under the link is looked for again by the link itself.
    {ErrorCode::ConnectionRestoring,
     "Связь с ККТ потеряна, идёт повторное подключение. Повторите действие, когда ККТ будет подключена."},
    {ErrorCode::LostAfterSending,
     "Связь с ККТ потеряна после передачи команды: неизвестно, выполнена ли она."},
};
} // namespace

void installNakopaVariants()
{
    DeviceProfile profile;
    profile.answerTimeout = NakopaAnswerTimeout;
    profile.straightQuotes = true;
    profile.lateAnswerCompletes = true;
    profile.identityByStoredNumber = true;
    profile.storeOrganization = SettingsKeys::NakopaOrganization.data();
    profile.storeApplication = SettingsKeys::NakopaApplication.data();
    DeviceProfile::install(profile);
}

TError::Variant nakopaErrorVariant()
{
    TError::Variant variant;
    variant.style = TError::BoxStyle::Plain;
    for (quint16 code : kNakopaDropped)
        variant.dropped << code;
    for (const CodeText& entry : kNakopaReworded)
        variant.reworded.insert(entry.code, QString::fromUtf8(entry.text));
    return variant;
}

QString nakopaErrorText(quint16 code)
{
    return TError(nakopaErrorVariant()).errorText(code);
}
