#pragma once
// Helpers shared by the passage-counter, temperature, zones and remote-opening
// report windows.
#include <QDate>
#include <QString>
#include <utility>

class QComboBox;
class TController;

namespace ReportFamily7 {

// The controller box: "-= Всички =-" (ID 0), then every controller of the
// process-wide list as its IP, a blank and its description; keeps the chosen
// controller when filled again.
void fillControllerBox(QComboBox* box);

// The controller of the process-wide list with this ID, or nullptr.
const TController* controllerById(quint32 id);

// The report's period line with the chosen controller: "За период from - to",
// ";  ", "Контролер", ": " and the controller box's text.
QString periodWithController(const QDate& from, const QDate& to, const QString& controllerText);

// From the first of today's month to today.
std::pair<QDate, QDate> monthToDate(const QDate& today);

} // namespace ReportFamily7
