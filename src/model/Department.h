#pragma once
// Departments ("getdepartmentlist", "getdepartmentstream"), the shifts allowed
// per department ("department_schedule_list") and the department tree built
// from the stream.
#include "model/DepartmentTree.h"
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TDepartment {
public:
    // A DEPT_NAME of the form "\x" + hex digits is the name's UTF-8 bytes in
    // hex (two digits a byte) and is decoded; a text that is not such hex is
    // kept as received.
    explicit TDepartment(const JsonValue& js);
    TDepartment(quint32 id_, quint32 parent_, const QString& name_, qint64 cost_center,
                const QString& _type);

    quint32 ID() const { return fID; }
    quint32 Parent() const { return fParent; }
    const QString& Dept_name() const { return fDept_name; }
    qint64 Cost_Center() const { return fCost_Center; }
    const QString& _Type() const { return f_Type; }

private:
    quint32 fID = 0;
    QString fDept_name;
    quint32 fParent = 0;
    QString f_Type;
    qint64 fCost_Center = 0;
};

class TDepartmentSchedule {
public:
    explicit TDepartmentSchedule(const JsonValue& js);
    TDepartmentSchedule(quint32 id_dep, quint32 id_sched)
        : fID_Department(id_dep), fID_Schedule(id_sched)
    {
    }
    quint32 ID_Department() const { return fID_Department; }
    quint32 ID_Schedule() const { return fID_Schedule; }

private:
    quint32 fID_Department = 0;
    quint32 fID_Schedule = 0;
};

TOwnerList<TDepartment>& DepartmentList();
TOwnerList<TDepartmentSchedule>& DepartmentScheduleList();
// "getdepartmentstream": the department tree as the server sent it.
inline QString DepartmentStream;

// Decodes a "\x"-hex department name; the text itself when it is not one.
QString DecodeDepartmentName(const QString& text);

// Parses text as a JSON array of stream elements (ID, NAME, ID_DEPARTMENT,
// PARENT_ID required; COST_CENTER, TYPE optional) and refills DepartmentList,
// one department per element, in order. Anything but an array gives 0 and
// changes nothing. An element without a required key throws TReadError; the
// departments before it stay in the list. Returns the number of departments.
int ReadDepartmentStream(const QString& text);

// Builds tree from the stream text (see DepartmentTree.h for the parent rule);
// with listFlag, DepartmentList is refilled from the same elements. Returns the
// number of tree nodes. Text that is not a JSON array gives 0 and changes
// nothing. An element without a required key ends the building there (the
// nodes before it stay) and, when error is given, describes the element.
int FillDepartmentTree(const QString& text, TDepartmentTree* tree, bool listFlag,
                       QString* error = nullptr);

// Makes DepartmentNameOf() answer from DepartmentList.
void InstallDepartmentNameLookup();
