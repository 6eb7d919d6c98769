#include "platform/ResStrings.h"

#include <QHash>

namespace {

const TResText kTexts[] = {
    {Rs::CaptionInformation, "Common", "Информация"},
    {Rs::CaptionError, "Common", "Грешка"},
    {Rs::CaptionWarning, "Common", "Внимание"},
    {Rs::CaptionConfirm, "Common", "Моля, потвърдете"},
    {Rs::ErrorCode, "Common", "Грешка %1"},
    {Rs::NoServerSettings, "TDM", "Не са открити настройки за връзка със сървъра за БД! Моля, стартирайте конфигурационната програма и настройте сървърът за БД"},
    {Rs::SettingsNotSaved, "TDM", "Настройките не могат да бъдат записани: %1"},
    {Rs::NoRights, "TDM", "Нямате права да извършите тази операция"},
    {Rs::NotAvailable, "Link", "Операцията не е налична в тази версия на сървъра"},
    {Rs::InvalidOperation, "Link", "Невалидна операция към сървъра"},
    {Rs::CommandTimeout, "Link", "Timeout на команда. Моля, опитайте отново"},
    {Rs::RequestAlreadySent, "Link", "Заявката вече е изпратена."},
    {Rs::CannotConnect, "Link", "Невъзможно свързване със сървър"},
    {Rs::InvalidCredential, "Session", "Невалидни идентификационни данни. Моля логнете се в системата."},
    {Rs::SessionExpired, "Session", "Сесия с изтекъл срок. Моля логнете се в системата."},
    {Rs::AskSignOut, "Session", "Желаете ли отписване от програмата?"},
    {Rs::Right01, "Rights", "Менажиране на контролери"},
    {Rs::Right02, "Rights", "Извършване на синхронизация с контролер"},
    {Rs::Right03, "Rights", "Зареждане на карти в контролер"},
    {Rs::Right04, "Rights", "Менажиране на Time зони"},
    {Rs::Right05, "Rights", "Менажиране на оператори"},
    {Rs::Right06, "Rights", "Менажиране на потребители"},
    {Rs::Right07, "Rights", "Преглед карти на обект"},
    {Rs::Right08, "Rights", "Менажиране карти на обект"},
    {Rs::Right09, "Rights", "Преглед на Хронологична справка"},
    {Rs::Right10, "Rights", "Преглед на справка Явяване/неявяване на служители"},
    {Rs::Right11, "Rights", "Преглед на справка за Проследяване на карта"},
    {Rs::Right12, "Rights", "Преглед на справка за Опит за нерегламентиран достъп"},
    {Rs::Right13, "Rights", "Преглед на справка за Закъснения/Преждевременно напускане"},
    {Rs::Right14, "Rights", "Преглед на заснети кадри"},
    {Rs::Right15, "Rights", "Изтриване на заснети кадри"},
    {Rs::Right16, "Rights", "Менажиране смени на потребители"},
    {Rs::Right17, "Rights", "Справка Заработено време на служители"},
    {Rs::Right18, "Rights", "Справка Използване на карта"},
    {Rs::Right19, "Rights", "Справка Форма 76 и Форма 19"},
    {Rs::Right20, "Rights", "Дистанционно отваряне"},
    {Rs::Right21, "Rights", "Конфигурация e-mail график"},
    {Rs::Right22, "Rights", "Настройка видео верификация"},
    {Rs::Right23, "Rights", "Възстановяване БД (Restore DB)"},
    {Rs::Right24, "Rights", "Служебно приключване на ден"},
    {Rs::Right25, "Rights", "Меню \"Настройки\""},
    {Rs::Right26, "Rights", "График активиран изход"},
    {Rs::Right27, "Rights", "Менажиране на \"Групови права\""},
    {Rs::Right28, "Rights", "Справка Достъп на служители"},
    {Rs::Right29, "Rights", "Менажиране в справка \"Достъп на служители\""},
    {Rs::Right30, "Rights", "Служебно приключване за отдел"},
    {Rs::Right31, "Rights", "Справка лог на събития"},
    {Rs::Right32, "Rights", "Достъп до работни станции"},
    {Rs::Right33, "Rights", "Справка абонаменти"},
    {Rs::Right34, "Rights", "Справка причини за отсъствия"},
    {Rs::Right35, "Rights", "Шаблони за достъп"},
    {Rs::InputN, "Records", "Вход %1"},
    {Rs::DayMon, "Records", "Пон"},
    {Rs::DayTue, "Records", "Вто"},
    {Rs::DayWed, "Records", "Сря"},
    {Rs::DayThu, "Records", "Чет"},
    {Rs::DayFri, "Records", "Пет"},
    {Rs::DaySat, "Records", "Съб"},
    {Rs::DaySun, "Records", "Нед"},
    {Rs::EveryDay, "Records", "Всеки ден"},
    {Rs::EveryWeek, "Records", "Всяка седмица"},
    {Rs::EveryMonth, "Records", "Всеки месец"},
    {Rs::HandEntry, "Records", "служебно начало"},
    {Rs::HandExit, "Records", "служебен край"},
    {Rs::LogFunc00, "Records", "Непозната ф-ия"},
    {Rs::LogFunc01, "Records", "Логин"},
    {Rs::LogFunc02, "Records", "Добавяне на потребител"},
    {Rs::LogFunc03, "Records", "Редактиране на потребител"},
    {Rs::LogFunc04, "Records", "Изтриване на потребител"},
    {Rs::LogFunc05, "Records", "Смени на потребителите"},
    {Rs::LogFunc06, "Records", "Точки за работно време"},
    {Rs::LogFunc07, "Records", "Отсъствия на служители"},
    {Rs::LogFunc08, "Records", "Добавяне на администратори"},
    {Rs::LogFunc09, "Records", "Редактиране на администратори"},
    {Rs::LogFunc10, "Records", "Изтриване на администратори"},
    {Rs::LogFunc11, "Records", "Добавяне на контролери"},
    {Rs::LogFunc12, "Records", "Редактиране на контролери"},
    {Rs::LogFunc13, "Records", "Изтриване на контролери"},
    {Rs::LogFunc14, "Records", "Промяна в справка за достъп"},
    {Rs::LogFunc15, "Records", "Групови права"},
    {Rs::LogFunc16, "Records", "Видео верификация"},
    {Rs::LogFunc17, "Records", "Активиран график добавяне"},
    {Rs::LogFunc18, "Records", "Активиран график редактиране"},
    {Rs::LogFunc19, "Records", "Активиран график изтриване"},
    {Rs::LogFunc20, "Records", "Работно време добаване"},
    {Rs::LogFunc21, "Records", "Работно време изтриване"},
    {Rs::LogFunc22, "Records", "Работно време потвърждаване"},
    {Rs::LogFunc23, "Records", "Въвеждане на отдел"},
    {Rs::CardReadUnknown, "EventLog", "Контролер: %1 (%2) - засечена карта с ID %3 на четец %4 (%5), потребител: НЕИЗВЕСТЕН"},
    {Rs::CardReadUser, "EventLog", "Контролер: %1 (%2) - засечена карта на четец %3 (%4), потребител: %5, %6"},
    {Rs::CardReadMissing, "EventLog", "Контролер: %1 (%2) - засечена карта с ID %3 на четец %4 (%5), потребител: ЛИПСВА В БД!"},
    {Rs::CardPassed, "EventLog", "картата пропусната"},
    {Rs::CardStoppedTimeZone, "EventLog", "картата спряна по Time зона"},
    {Rs::CardNotAllowedReader, "EventLog", "картата не е разрешена за този RFID четец"},
    {Rs::SubscriptionExpired, "EventLog", "изтекъл абонамент!"},
    {Rs::SubscriptionPassed, "EventLog", "пропусната абонаментна карта!"},
    {Rs::CardNotRegisteredReader, "EventLog", "картата не е регистрирана за този RFID четец"},
    {Rs::CardStoppedAntipassback, "EventLog", "картата спряна по Antipass-back!"},
    {Rs::SyncDone, "EventLog", "Синхронизация с контролер %1 (%2) - завършена, добавени %3 нови събития"},
    {Rs::NoLinkController, "EventLog", "Няма връзка с контролер %1:%2 (%3)"},
    {Rs::LinkController, "EventLog", "Връзка с контролер: %1 (%2) осъществена"},
    {Rs::BadControllerData, "EventLog", "Грешни данни за контролер %1 (%2)"},
    {Rs::UserAdded, "EventLog", "Добавен потребител %1"},
    {Rs::UserEdited, "EventLog", "Редактирани данни, потребител %1"},
    {Rs::UserRemoved, "EventLog", "Премахнат потребител %1 %2 %3 (%4)"},
    {Rs::ControllerAdded, "EventLog", "Добавен контролер, параметри: %1"},
    {Rs::ControllerEdited, "EventLog", "Коригирани данни за контролер %1"},
    {Rs::ControllerRemoved, "EventLog", "Премахнат контролер %1"},
    {Rs::ControllerSaveError, "EventLog", "Грешка при записване конфигурация на контролер %1 (%2)"},
    {Rs::WrongPassword, "TfrmChangePass", "Грешна парола!"},
    {Rs::NewPasswordSame, "TfrmChangePass", "Новата парола трябва да е различна!"},
    {Rs::PasswordLength, "TfrmChangePass", "Паролата трябва да съдържа от 1 до %1 знака!"},
    {Rs::ColOperator, "TfrmLogIn", "Оператор"},
    {Rs::ConnectionSettings, "TfrmLogIn", "Настройки за връзка"},
    {Rs::SendingRequest, "TfrmLogIn", "изпращане заявка"},
    {Rs::AnswerOk, "TfrmLogIn", "отговор ОК"},
    {Rs::IncorrectPassword, "TfrmLogIn", "Неправилна парола"},
    {Rs::AskExit, "TfrmLogIn", "Желаете ли изход?"},
    {Rs::Connecting, "TfrmServerConnectionSettings", "Свързване... Моля, изчакайте"},
    {Rs::ConnectionOk, "TfrmServerConnectionSettings", "Връзката със сървъра успешна"},
    {Rs::ConnectionFailed, "TfrmServerConnectionSettings", "Невъзможно свързване със сървър. Моля, проверете параметрите и опитайте отново"},
    {Rs::ColDateTime, "TfrmMain", "Дата/час"},
    {Rs::ColDevice, "TfrmMain", "Устройство"},
    {Rs::ColName, "TfrmMain", "Име"},
    {Rs::ColPlate, "TfrmMain", "МПС No"},
    {Rs::ColAction, "TfrmMain", "Действие"},
    {Rs::ColCard, "TfrmMain", "Карта"},
    {Rs::ColColour, "TfrmMain", "Цвят"},
    {Rs::WordEntry, "TfrmMain", "ВХОД"},
    {Rs::WordExit, "TfrmMain", "ИЗХОД"},
    {Rs::WordUnknown, "TfrmMain", "НЕИЗВЕСТЕН"},
    {Rs::WordTimeZone, "TfrmMain", "TIME ЗОНА"},
    {Rs::WordForbidden, "TfrmMain", "ЗАБРАНЕН"},
    {Rs::WordSubscriptionExpired, "TfrmMain", "ИЗТЕКЪЛ АБОНАМЕНТ"},
    {Rs::WordSubscription, "TfrmMain", "АБОНАМЕНТ"},
    {Rs::WordNotRegistered, "TfrmMain", "НЕ Е РЕГИСТРИРАН"},
    {Rs::ConfirmedEntry, "TfrmMain", "Потвърден вход"},
    {Rs::ConfirmedExit, "TfrmMain", "Потвърден изход"},
    {Rs::Entry, "TfrmMain", "Вход"},
    {Rs::Exit, "TfrmMain", "Изход"},
    {Rs::CaptionPercentages, "TfrmMain", "          Извънреден труд: %1%          Раб. в почивен ден: %2%"},
    {Rs::ColIP, "TfrmMain", "IP адрес"},
    {Rs::ColPort, "TfrmMain", "Порт"},
    {Rs::ColDescription, "TfrmMain", "Описание"},
    {Rs::ColStatus, "TfrmMain", "Статус"},
    {Rs::StateNoLink, "TfrmMain", "няма връзка"},
    {Rs::StateBadParameters, "TfrmMain", "грешни параметри"},
    {Rs::StateLinked, "TfrmMain", "връзка осъществена"},
    {Rs::CloseAfter, "TframeUsersPIC", "Изход след %1"},
    {Rs::Refresh, "TfrmMain", "Опресняване"},
    {Rs::ServerVersion, "TfrmMain", "Сървър %1"},
    {Rs::MainInit, "TfrmMain", "Инициализиране на главната форма"},
    {Rs::MainInitDone, "TfrmMain", "Инициализиране на главната форма - завършено"},
    {Rs::SaveToFile, "TfrmMain", "Запис във файл"},
    {Rs::FileNotSaved, "TfrmMain", "Файлът не може да бъде записан: %1"},
    {Rs::NewVersionAvailable, "TfrmMain", "Налична нова версия: %1"},
    {Rs::LoadingUsers, "TfrmMain", "Зареждане на потребители"},
    {Rs::FetchingUsers, "TfrmMain", "Извличане данни за потребители..."},
    {Rs::StartingControllers, "TfrmMain", "Стартиране скрипт контролери"},
    {Rs::FetchingControllers, "TfrmMain", "Извличане данни за контролери..."},
    {Rs::FilterCount, "TfrmMain", "Филтър (%1/%2)"},
    {Rs::UsersCount, "TfrmMain", "Потребители: %1"},
    {Rs::BackupDone, "TfrmMain", "Операцията по архивиране приключи"},
    {Rs::RestoreDone, "TfrmMain", "Операцията по възстановяване приключи"},
    {Rs::CardUploadDone, "TfrmMain", "Процесът на зареждане на карти в контролера приключи"},
    {Rs::CardsLoaded, "TfrmMain", "Общо заредени карти: %1"},
    {Rs::UsersLoaded, "TfrmMain", "Данни за потребители заредени"},
    {Rs::ControllersLoadingDone, "TfrmMain", "Зареждане данни за контролери - завършено"},
    {Rs::ControllersLoaded, "TfrmMain", "Данни за контролери заредени"},
    {Rs::DataLoaded, "TfrmMain", "Данните са заредени"},
    {Rs::FetchingInformation, "TfrmMain", "Извличане на информация..."},
    {Rs::ImportWrongType, "TfrmMain", "Грешен тип на импорта"},
    {Rs::ImportReadError, "TfrmMain", "Грешка при прочитане на файла"},
    {Rs::ImportWrongDate, "TfrmMain", "Грешна дата"},
    {Rs::ImportDatabaseError, "TfrmMain", "Грешка в БД"},
    {Rs::ImportNoCostCenter, "TfrmMain", "Грешка липсва cost center"},
    {Rs::ImportCardExists, "TfrmMain", "Грешка картата съществува"},
    {Rs::ImportDuplicate, "TfrmMain", "Грешка дублирани данни"},
    {Rs::ImportNoPayrollNumber, "TfrmMain", "Неоткрит таб номер"},
    {Rs::ImportUnknownAbsence, "TfrmMain", "Непозната причина за отсъствие"},
    {Rs::ImportUnknownError, "TfrmMain", "Неизвестна грешка"},
};

ResStrings::Source& source()
{
    static ResStrings::Source s;
    return s;
}

const QHash<quint32, const TResText*>& index()
{
    static const QHash<quint32, const TResText*> h = [] {
        QHash<quint32, const TResText*> m;
        for (const TResText& t : kTexts)
            m.insert(t.id, &t);
        return m;
    }();
    return h;
}

} // namespace

std::span<const TResText> BuiltInResTexts()
{
    return kTexts;
}

QString ResStrings::builtIn(quint32 id)
{
    const TResText* t = index().value(id);
    return t ? QString::fromUtf8(t->text) : QString();
}

void ResStrings::setSource(Source s)
{
    source() = std::move(s);
}

QString ResStr(quint32 id)
{
    if (const auto& s = source()) {
        if (std::optional<QString> text = s(id))
            return *text;
    }
    return ResStrings::builtIn(id);
}
