/*
 * Declares the holiday record and the accessor for the shared holiday list. A holiday is read from
 * an answer element or built from values, and is then only read through const getters.
 */
#pragma once
// A holiday ("get_holiday_list").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class THoliday {
public:
    explicit THoliday(const JsonValue& js);
    // Takes the values in member order: ID, day, month and year, description, checked flag,
    // E_HOLIDAY value and work date.
    THoliday(quint32 ID, quint32 DD, quint32 DM, quint32 YY, const QString& Desc, qint32 checked,
             double e_hol, TDateTime wd);

    quint32 ID_Holiday() const { return fID_Holiday; }
    quint32 DateDay() const { return fDateDay; }
    quint32 DateMonth() const { return fDateMonth; }
    quint32 DateYear() const { return fDateYear; }
    const QString& Description() const { return fDescription; }
    qint32 IsChecked() const { return fIsChecked; }
    double E_Holiday() const { return fE_Holiday; }
    TDateTime WorkDate() const { return fWorkDate; }

private:
    quint32 fID_Holiday = 0;
    quint32 fDateDay = 0;
    quint32 fDateMonth = 0;
    quint32 fDateYear = 0;
    QString fDescription;
    qint32 fIsChecked = 0;
    double fE_Holiday = 0;
    TDateTime fWorkDate = 0;
};

TOwnerList<THoliday>& HolidayList();
