/*
 * Helpers for the controller-filtered reports over the process-wide ControllerList: a combo box of
 * controllers behind an "all" item with ID 0, lookup by ID, the period line with the controller
 * text, and a month-to-date period.
 */
#include "ui/reports/ReportFamily7.h"

#include "model/Controller.h"
#include "platform/ResStrings.h"
#include "ui/reports/engine/ReportDefinition.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace ReportFamily7 {

void fillControllerBox(QComboBox* box)
{
    // Read before the clear so the chosen ID can be picked again; if it is gone, findData gives -1
    // and qMax falls back to the "all" item at index 0.
    const qint64 keep = box->currentData().toLongLong();
    QSignalBlocker block(box);
    box->clear();
    box->addItem(ResStr(Rs::FamAllControllers), qint64(0));
    for (const auto& c : ControllerList())
        box->addItem(c->IP() + QLatin1Char(' ') + c->Description(), qint64(c->ID()));
    box->setCurrentIndex(qMax(0, box->findData(keep)));
}

const TController* controllerById(quint32 id)
{
    for (const auto& c : ControllerList())
        if (c->ID() == id)
            return c.get();
    return nullptr;
}

QString periodWithController(const QDate& from, const QDate& to, const QString& controllerText)
{
    return Report::periodLine(from, to) + QStringLiteral(";  ") + ResStr(Rs::FamColController) +
           QStringLiteral(": ") + controllerText;
}

std::pair<QDate, QDate> monthToDate(const QDate& today)
{
    return {QDate(today.year(), today.month(), 1), today};
}

} // namespace ReportFamily7
