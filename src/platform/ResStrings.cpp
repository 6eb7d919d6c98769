/*
 * Holds the program's built-in texts in a table keyed by numeric id and resolves the text for an
 * id. An installed source is asked first, and the table's text is the fallback. The lookup index
 * over the table and the installed source are function-local statics, each built on first use.
 * BuiltInResTexts exposes the whole table in its written order.
 */
#include "platform/ResStrings.h"

#include <QHash>

namespace {

// Each entry holds the id, two grouping strings and the default text as UTF-8 bytes. Lookup goes
// through the hash, so the order here does not matter for it. An id listed twice resolves to its
// later entry, because the index inserts in table order and QHash::insert replaces the earlier
// one. Texts with %1, %2 and so on hold numbered placeholders; a literal percent sign can follow a
// placeholder, as in the overtime caption.
const TResText kTexts[] = {
    {Rs::CaptionInformation, "Common", "CaptionInformation", "Информация"},
    {Rs::CaptionError, "Common", "CaptionError", "Грешка"},
    {Rs::CaptionWarning, "Common", "CaptionWarning", "Внимание"},
    {Rs::CaptionConfirm, "Common", "CaptionConfirm", "Моля, потвърдете"},
    {Rs::ErrorCode, "Common", "ErrorCode", "Грешка %1"},
    {Rs::ButtonOK, "Common", "ButtonOK", "OK"},
    {Rs::ButtonCancel, "Common", "ButtonCancel", "Отказ"},
    {Rs::NoServerSettings, "TDM", "NoServerSettings", "Не са открити настройки за връзка със сървъра за БД! Моля, стартирайте конфигурационната програма и настройте сървърът за БД"},
    {Rs::SettingsNotSaved, "TDM", "SettingsNotSaved", "Настройките не могат да бъдат записани: %1"},
    {Rs::NoRights, "TDM", "NoRights", "Нямате права да извършите тази операция"},
    {Rs::NotAvailable, "Link", "NotAvailable", "Операцията не е налична в тази версия на сървъра"},
    {Rs::InvalidOperation, "Link", "InvalidOperation", "Невалидна операция към сървъра"},
    {Rs::CommandTimeout, "Link", "CommandTimeout", "Timeout на команда. Моля, опитайте отново"},
    {Rs::RequestAlreadySent, "Link", "RequestAlreadySent", "Заявката вече е изпратена."},
    {Rs::CannotConnect, "Link", "CannotConnect", "Невъзможно свързване със сървър"},
    {Rs::InvalidCredential, "Session", "InvalidCredential", "Невалидни идентификационни данни. Моля логнете се в системата."},
    {Rs::SessionExpired, "Session", "SessionExpired", "Сесия с изтекъл срок. Моля логнете се в системата."},
    {Rs::AskSignOut, "Session", "AskSignOut", "Желаете ли отписване от програмата?"},
    {Rs::Right01, "Rights", "Right01", "Менажиране на контролери"},
    {Rs::Right02, "Rights", "Right02", "Извършване на синхронизация с контролер"},
    {Rs::Right03, "Rights", "Right03", "Зареждане на карти в контролер"},
    {Rs::Right04, "Rights", "Right04", "Менажиране на Time зони"},
    {Rs::Right05, "Rights", "Right05", "Менажиране на оператори"},
    {Rs::Right06, "Rights", "Right06", "Менажиране на потребители"},
    {Rs::Right07, "Rights", "Right07", "Преглед карти на обект"},
    {Rs::Right08, "Rights", "Right08", "Менажиране карти на обект"},
    {Rs::Right09, "Rights", "Right09", "Преглед на Хронологична справка"},
    {Rs::Right10, "Rights", "Right10", "Преглед на справка Явяване/неявяване на служители"},
    {Rs::Right11, "Rights", "Right11", "Преглед на справка за Проследяване на карта"},
    {Rs::Right12, "Rights", "Right12", "Преглед на справка за Опит за нерегламентиран достъп"},
    {Rs::Right13, "Rights", "Right13", "Преглед на справка за Закъснения/Преждевременно напускане"},
    {Rs::Right14, "Rights", "Right14", "Преглед на заснети кадри"},
    {Rs::Right15, "Rights", "Right15", "Изтриване на заснети кадри"},
    {Rs::Right16, "Rights", "Right16", "Менажиране смени на потребители"},
    {Rs::Right17, "Rights", "Right17", "Справка Заработено време на служители"},
    {Rs::Right18, "Rights", "Right18", "Справка Използване на карта"},
    {Rs::Right19, "Rights", "Right19", "Справка Форма 76 и Форма 19"},
    {Rs::Right20, "Rights", "Right20", "Дистанционно отваряне"},
    {Rs::Right21, "Rights", "Right21", "Конфигурация e-mail график"},
    {Rs::Right22, "Rights", "Right22", "Настройка видео верификация"},
    {Rs::Right23, "Rights", "Right23", "Възстановяване БД (Restore DB)"},
    {Rs::Right24, "Rights", "Right24", "Служебно приключване на ден"},
    {Rs::Right25, "Rights", "Right25", "Меню \"Настройки\""},
    {Rs::Right26, "Rights", "Right26", "График активиран изход"},
    {Rs::Right27, "Rights", "Right27", "Менажиране на \"Групови права\""},
    {Rs::Right28, "Rights", "Right28", "Справка Достъп на служители"},
    {Rs::Right29, "Rights", "Right29", "Менажиране в справка \"Достъп на служители\""},
    {Rs::Right30, "Rights", "Right30", "Служебно приключване за отдел"},
    {Rs::Right31, "Rights", "Right31", "Справка лог на събития"},
    {Rs::Right32, "Rights", "Right32", "Достъп до работни станции"},
    {Rs::Right33, "Rights", "Right33", "Справка абонаменти"},
    {Rs::Right34, "Rights", "Right34", "Справка причини за отсъствия"},
    {Rs::Right35, "Rights", "Right35", "Шаблони за достъп"},
    {Rs::InputN, "Records", "InputN", "Вход %1"},
    {Rs::DayMon, "Records", "DayMon", "Пон"},
    {Rs::DayTue, "Records", "DayTue", "Вто"},
    {Rs::DayWed, "Records", "DayWed", "Сря"},
    {Rs::DayThu, "Records", "DayThu", "Чет"},
    {Rs::DayFri, "Records", "DayFri", "Пет"},
    {Rs::DaySat, "Records", "DaySat", "Съб"},
    {Rs::DaySun, "Records", "DaySun", "Нед"},
    {Rs::EveryDay, "Records", "EveryDay", "Всеки ден"},
    {Rs::EveryWeek, "Records", "EveryWeek", "Всяка седмица"},
    {Rs::EveryMonth, "Records", "EveryMonth", "Всеки месец"},
    {Rs::HandEntry, "Records", "HandEntry", "служебно начало"},
    {Rs::HandExit, "Records", "HandExit", "служебен край"},
    {Rs::LogFunc00, "Records", "LogFunc00", "Непозната ф-ия"},
    {Rs::LogFunc01, "Records", "LogFunc01", "Логин"},
    {Rs::LogFunc02, "Records", "LogFunc02", "Добавяне на потребител"},
    {Rs::LogFunc03, "Records", "LogFunc03", "Редактиране на потребител"},
    {Rs::LogFunc04, "Records", "LogFunc04", "Изтриване на потребител"},
    {Rs::LogFunc05, "Records", "LogFunc05", "Смени на потребителите"},
    {Rs::LogFunc06, "Records", "LogFunc06", "Точки за работно време"},
    {Rs::LogFunc07, "Records", "LogFunc07", "Отсъствия на служители"},
    {Rs::LogFunc08, "Records", "LogFunc08", "Добавяне на администратори"},
    {Rs::LogFunc09, "Records", "LogFunc09", "Редактиране на администратори"},
    {Rs::LogFunc10, "Records", "LogFunc10", "Изтриване на администратори"},
    {Rs::LogFunc11, "Records", "LogFunc11", "Добавяне на контролери"},
    {Rs::LogFunc12, "Records", "LogFunc12", "Редактиране на контролери"},
    {Rs::LogFunc13, "Records", "LogFunc13", "Изтриване на контролери"},
    {Rs::LogFunc14, "Records", "LogFunc14", "Промяна в справка за достъп"},
    {Rs::LogFunc15, "Records", "LogFunc15", "Групови права"},
    {Rs::LogFunc16, "Records", "LogFunc16", "Видео верификация"},
    {Rs::LogFunc17, "Records", "LogFunc17", "Активиран график добавяне"},
    {Rs::LogFunc18, "Records", "LogFunc18", "Активиран график редактиране"},
    {Rs::LogFunc19, "Records", "LogFunc19", "Активиран график изтриване"},
    {Rs::LogFunc20, "Records", "LogFunc20", "Работно време добаване"},
    {Rs::LogFunc21, "Records", "LogFunc21", "Работно време изтриване"},
    {Rs::LogFunc22, "Records", "LogFunc22", "Работно време потвърждаване"},
    {Rs::LogFunc23, "Records", "LogFunc23", "Въвеждане на отдел"},
    {Rs::CardReadUnknown, "EventLog", "CardReadUnknown", "Контролер: %1 (%2) - засечена карта с ID %3 на четец %4 (%5), потребител: НЕИЗВЕСТЕН"},
    {Rs::CardReadUser, "EventLog", "CardReadUser", "Контролер: %1 (%2) - засечена карта на четец %3 (%4), потребител: %5, %6"},
    {Rs::CardReadMissing, "EventLog", "CardReadMissing", "Контролер: %1 (%2) - засечена карта с ID %3 на четец %4 (%5), потребител: ЛИПСВА В БД!"},
    {Rs::CardPassed, "EventLog", "CardPassed", "картата пропусната"},
    {Rs::CardStoppedTimeZone, "EventLog", "CardStoppedTimeZone", "картата спряна по Time зона"},
    {Rs::CardNotAllowedReader, "EventLog", "CardNotAllowedReader", "картата не е разрешена за този RFID четец"},
    {Rs::SubscriptionExpired, "EventLog", "SubscriptionExpired", "изтекъл абонамент!"},
    {Rs::SubscriptionPassed, "EventLog", "SubscriptionPassed", "пропусната абонаментна карта!"},
    {Rs::CardNotRegisteredReader, "EventLog", "CardNotRegisteredReader", "картата не е регистрирана за този RFID четец"},
    {Rs::CardStoppedAntipassback, "EventLog", "CardStoppedAntipassback", "картата спряна по Antipass-back!"},
    {Rs::SyncDone, "EventLog", "SyncDone", "Синхронизация с контролер %1 (%2) - завършена, добавени %3 нови събития"},
    {Rs::NoLinkController, "EventLog", "NoLinkController", "Няма връзка с контролер %1:%2 (%3)"},
    {Rs::LinkController, "EventLog", "LinkController", "Връзка с контролер: %1 (%2) осъществена"},
    {Rs::BadControllerData, "EventLog", "BadControllerData", "Грешни данни за контролер %1 (%2)"},
    {Rs::UserAdded, "EventLog", "UserAdded", "Добавен потребител %1"},
    {Rs::UserEdited, "EventLog", "UserEdited", "Редактирани данни, потребител %1"},
    {Rs::UserRemoved, "EventLog", "UserRemoved", "Премахнат потребител %1 %2 %3 (%4)"},
    {Rs::ControllerAdded, "EventLog", "ControllerAdded", "Добавен контролер, параметри: %1"},
    {Rs::ControllerEdited, "EventLog", "ControllerEdited", "Коригирани данни за контролер %1"},
    {Rs::ControllerRemoved, "EventLog", "ControllerRemoved", "Премахнат контролер %1"},
    {Rs::ControllerSaveError, "EventLog", "ControllerSaveError", "Грешка при записване конфигурация на контролер %1 (%2)"},
    {Rs::WrongPassword, "TfrmChangePass", "WrongPassword", "Грешна парола!"},
    {Rs::NewPasswordSame, "TfrmChangePass", "NewPasswordSame", "Новата парола трябва да е различна!"},
    {Rs::PasswordLength, "TfrmChangePass", "PasswordLength", "Паролата трябва да съдържа от 1 до %1 знака!"},
    {Rs::ColOperator, "TfrmLogIn", "ColOperator", "Оператор"},
    {Rs::ConnectionSettings, "TfrmLogIn", "ConnectionSettings", "Настройки за връзка"},
    {Rs::SendingRequest, "TfrmLogIn", "SendingRequest", "изпращане заявка"},
    {Rs::AnswerOk, "TfrmLogIn", "AnswerOk", "отговор ОК"},
    {Rs::IncorrectPassword, "TfrmLogIn", "IncorrectPassword", "Неправилна парола"},
    {Rs::AskExit, "TfrmLogIn", "AskExit", "Желаете ли изход?"},
    {Rs::Connecting, "TfrmServerConnectionSettings", "Connecting", "Свързване... Моля, изчакайте"},
    {Rs::ConnectionOk, "TfrmServerConnectionSettings", "ConnectionOk", "Връзката със сървъра успешна"},
    {Rs::ConnectionFailed, "TfrmServerConnectionSettings", "ConnectionFailed", "Невъзможно свързване със сървър. Моля, проверете параметрите и опитайте отново"},
    {Rs::ColDateTime, "TfrmMain", "ColDateTime", "Дата/час"},
    {Rs::ColDevice, "TfrmMain", "ColDevice", "Устройство"},
    {Rs::ColName, "TfrmMain", "ColName", "Име"},
    {Rs::ColPlate, "TfrmMain", "ColPlate", "МПС No"},
    {Rs::ColAction, "TfrmMain", "ColAction", "Действие"},
    {Rs::ColCard, "TfrmMain", "ColCard", "Карта"},
    {Rs::ColColour, "TfrmMain", "ColColour", "Цвят"},
    {Rs::WordEntry, "TfrmMain", "WordEntry", "ВХОД"},
    {Rs::WordExit, "TfrmMain", "WordExit", "ИЗХОД"},
    {Rs::WordUnknown, "TfrmMain", "WordUnknown", "НЕИЗВЕСТЕН"},
    {Rs::WordTimeZone, "TfrmMain", "WordTimeZone", "TIME ЗОНА"},
    {Rs::WordForbidden, "TfrmMain", "WordForbidden", "ЗАБРАНЕН"},
    {Rs::WordSubscriptionExpired, "TfrmMain", "WordSubscriptionExpired", "ИЗТЕКЪЛ АБОНАМЕНТ"},
    {Rs::WordSubscription, "TfrmMain", "WordSubscription", "АБОНАМЕНТ"},
    {Rs::WordNotRegistered, "TfrmMain", "WordNotRegistered", "НЕ Е РЕГИСТРИРАН"},
    {Rs::ConfirmedEntry, "TfrmMain", "ConfirmedEntry", "Потвърден вход"},
    {Rs::ConfirmedExit, "TfrmMain", "ConfirmedExit", "Потвърден изход"},
    {Rs::Entry, "TfrmMain", "Entry", "Вход"},
    {Rs::Exit, "TfrmMain", "Exit", "Изход"},
    {Rs::CaptionPercentages, "TfrmMain", "CaptionPercentages", "          Извънреден труд: %1%          Раб. в почивен ден: %2%"},
    {Rs::ColIP, "TfrmMain", "ColIP", "IP адрес"},
    {Rs::ColPort, "TfrmMain", "ColPort", "Порт"},
    {Rs::ColDescription, "TfrmMain", "ColDescription", "Описание"},
    {Rs::ColStatus, "TfrmMain", "ColStatus", "Статус"},
    {Rs::StateNoLink, "TfrmMain", "StateNoLink", "няма връзка"},
    {Rs::StateBadParameters, "TfrmMain", "StateBadParameters", "грешни параметри"},
    {Rs::StateConfirming, "TfrmMain", "StateConfirming", "връзка осъществена, сесията се потвърждава"},
    {Rs::LinkLost, "TfrmMain", "LinkLost", "Връзката със сървъра е прекъсната; събития на живо не се получават"},
    {Rs::SessionConfirming, "TfrmMain", "SessionConfirming", "Връзката със сървъра е възстановена; сесията се потвърждава..."},
    {Rs::LiveEventsResumed, "TfrmMain", "LiveEventsResumed", "Събитията на живо са възстановени след прекъсване от %1 (мин:сек)"},
    {Rs::StateLinked, "TfrmMain", "StateLinked", "връзка осъществена"},
    {Rs::CloseAfter, "TframeUsersPIC", "CloseAfter", "Изход след %1"},
    {Rs::Refresh, "TfrmMain", "Refresh", "Опресняване"},
    {Rs::ServerVersion, "TfrmMain", "ServerVersion", "Сървър %1"},
    {Rs::MainInit, "TfrmMain", "MainInit", "Инициализиране на главната форма"},
    {Rs::MainInitDone, "TfrmMain", "MainInitDone", "Инициализиране на главната форма - завършено"},
    {Rs::SaveToFile, "TfrmMain", "SaveToFile", "Запис във файл"},
    {Rs::FileNotSaved, "TfrmMain", "FileNotSaved", "Файлът не може да бъде записан: %1"},
    {Rs::NewVersionAvailable, "TfrmMain", "NewVersionAvailable", "Налична нова версия: %1"},
    {Rs::LoadingUsers, "TfrmMain", "LoadingUsers", "Зареждане на потребители"},
    {Rs::FetchingUsers, "TfrmMain", "FetchingUsers", "Извличане данни за потребители..."},
    {Rs::StartingControllers, "TfrmMain", "StartingControllers", "Стартиране скрипт контролери"},
    {Rs::FetchingControllers, "TfrmMain", "FetchingControllers", "Извличане данни за контролери..."},
    {Rs::FilterCount, "TfrmMain", "FilterCount", "Филтър (%1/%2)"},
    {Rs::UsersCount, "TfrmMain", "UsersCount", "Потребители: %1"},
    {Rs::BackupDone, "TfrmMain", "BackupDone", "Операцията по архивиране приключи"},
    {Rs::RestoreDone, "TfrmMain", "RestoreDone", "Операцията по възстановяване приключи"},
    {Rs::CardUploadDone, "TfrmMain", "CardUploadDone", "Процесът на зареждане на карти в контролера приключи"},
    {Rs::CardsLoaded, "TfrmMain", "CardsLoaded", "Общо заредени карти: %1"},
    {Rs::UsersLoaded, "TfrmMain", "UsersLoaded", "Данни за потребители заредени"},
    {Rs::ControllersLoadingDone, "TfrmMain", "ControllersLoadingDone", "Зареждане данни за контролери - завършено"},
    {Rs::ControllersLoaded, "TfrmMain", "ControllersLoaded", "Данни за контролери заредени"},
    {Rs::DataLoaded, "TfrmMain", "DataLoaded", "Данните са заредени"},
    {Rs::FetchingInformation, "TfrmMain", "FetchingInformation", "Извличане на информация..."},
    {Rs::ImportWrongType, "TfrmMain", "ImportWrongType", "Грешен тип на импорта"},
    {Rs::ImportReadError, "TfrmMain", "ImportReadError", "Грешка при прочитане на файла"},
    {Rs::ImportWrongDate, "TfrmMain", "ImportWrongDate", "Грешна дата"},
    {Rs::ImportDatabaseError, "TfrmMain", "ImportDatabaseError", "Грешка в БД"},
    {Rs::ImportNoCostCenter, "TfrmMain", "ImportNoCostCenter", "Грешка липсва cost center"},
    {Rs::ImportCardExists, "TfrmMain", "ImportCardExists", "Грешка картата съществува"},
    {Rs::ImportDuplicate, "TfrmMain", "ImportDuplicate", "Грешка дублирани данни"},
    {Rs::ImportNoPayrollNumber, "TfrmMain", "ImportNoPayrollNumber", "Неоткрит таб номер"},
    {Rs::ImportUnknownAbsence, "TfrmMain", "ImportUnknownAbsence", "Непозната причина за отсъствие"},
    {Rs::ImportUnknownError, "TfrmMain", "ImportUnknownError", "Неизвестна грешка"},
};

ResStrings::Source& source()
{
    // Being function-local, it is constructed on the first call, even when that call comes from
    // another file's static initialization.
    static ResStrings::Source s;
    return s;
}

const QHash<quint32, const TResText*>& index()
{
    // The immediately called lambda builds the hash once. The stored pointers stay valid because
    // the table has static storage and is const.
    static const QHash<quint32, const TResText*> h = [] {
        QHash<quint32, const TResText*> m;
        // Each id maps to the address of its entry inside the table, so no text is copied.
        for (const TResText& t : kTexts)
            m.insert(t.id, &t);
        return m;
    }();
    // The reference stays valid for the whole run because the hash is a static.
    return h;
}

} // namespace

std::span<const TResText> BuiltInResTexts()
{
    // The array converts to a span over all entries in table order; nothing is copied.
    return kTexts;
}

QString ResStrings::builtIn(quint32 id)
{
    // For an unknown id, value returns a null pointer, and the result is then an empty QString.
    const TResText* t = index().value(id);
    // fromUtf8 decodes the stored bytes, so the table's literals must be UTF-8 for the Cyrillic
    // texts to come out right.
    return t ? QString::fromUtf8(t->text) : QString();
}

void ResStrings::setSource(Source s)
{
    // Replaces any earlier source; ResStr uses the new one from its next call on.
    source() = std::move(s);
}

QString ResStr(quint32 id)
{
    // The source is consulted only when set. A source that returns nothing for the id falls back
    // to the table, while a present but empty text is returned as it is.
    if (const auto& s = source()) {
        if (std::optional<QString> text = s(id))
            return *text;
    }
    // When the id is also missing from the table, the result is an empty QString.
    return ResStrings::builtIn(id);
}
