/*
 * Declares the job-position record and the accessor for the shared position list. The record
 * derives from TOwnerClass, so owners can hold it through the base, and only its order number can
 * be changed after reading.
 */
#pragma once
// A job position ("job_position_list").
#include "model/OwnerClass.h"
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TJobPosition : public TOwnerClass {
public:
    explicit TJobPosition(const JsonValue& js);

    quint32 ID() const { return fID; }
    const QString& Description() const { return fDescription; }
    qint32 Order_ID() const { return FOrder_ID; }
    // This is the only setter: ID and description keep the values that were read.
    void setOrder_ID(qint32 v) { FOrder_ID = v; }

private:
    quint32 fID = 0;
    qint32 FOrder_ID = 0;
    QString fDescription;
};

TOwnerList<TJobPosition>& PositionList();
