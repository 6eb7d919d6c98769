#pragma once
// Fills a new database with a small working installation: two operators, a
// department tree, job positions, controllers, shifts, workstations and card
// holders with Bulgarian names, some of them with pictures.
#include <QList>
#include <QString>
#include <utility>

class TServerDatabase;

namespace DemoData {
// The rights text of the administrator (every right) and of the demo operator.
QString adminRights();
QString operatorRights();
// Writes the demo installation. adminPassword empty: a random one. Returns the
// operator names with the passwords they got, or an empty list on failure.
QList<std::pair<QString, QString>> fill(TServerDatabase& db, const QString& adminPassword,
                                        int users, quint32 seed = 20240601);
} // namespace DemoData
