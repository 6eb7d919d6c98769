/*
 * Converts the records kept in the holder lists into the plain request values. It also supplies
 * TClientThread overloads that take no values: each one reads its holder list or record, converts
 * it, and calls the overload of the same name that takes the values. valuesOf does the list
 * conversion for any record type that has a From overload.
 */
#include "link/requests/RequestRecords.h"

#include "link/ClientThread.h"
#include "model/CardController.h"
#include "model/ControllerCamera.h"
#include "model/ScheduleOutput.h"
#include "model/TimeZone.h"

namespace {

// The list holds pointers, so each element is dereferenced before From picks the overload for its
// record type. The output keeps the list's order.
template <class Record, class Value>
QList<Value> valuesOf(const TOwnerList<Record>& list)
{
    QList<Value> out;
    out.reserve(list.size());
    for (const auto& p : list)
        out.append(RequestValues::From(*p));
    return out;
}

QList<TReqCardEntry> cardsOf(const TOwnerList<TCardController>& list)
{
    return valuesOf<TCardController, TReqCardEntry>(list);
}

} // namespace

namespace RequestValues {

TReqCardEntry From(const TCardController& c)
{
    return {c.ID_Controller, c.ID_UserEdit, c.rfid_Card_Old, c.rfid_Card_New, c.TimeZone,
            c.RFID_1,        c.RFID_2,      c.Abonament1,    c.Abonament2};
}

TReqCamera From(const TControllerCamera& c)
{
    return {c.ID_Controller(), c.ID_Reader(), c.CameraType(),       c.CameraNum(),
            c.Port(),          c.User(),      c.Pass(),             c.IP(),
            c.SecondaryEnabled(), c.SecondaryInterval(), c.SecondaryCount()};
}

TReqScheduleOutput From(const TScheduleOutput& o)
{
    TReqScheduleOutput v;
    v.ID = o.ID();
    v.ID_Controller = o.ID_Controller;
    v.Description = o.Description;
    v.Relay = o.Relay;
    v.Day = o.Days;
    v.StartTime = ReadRules::ToQTime(o.StartTime);
    v.EndTime = ReadRules::ToQTime(o.EndTime);
    return v;
}

TReqTimeZone From(const TTimeZone& z)
{
    TReqTimeZone v;
    v.Num = z.Num;
    v.Active = z.Active;
    v.OpenRelay = z.OpenRelay;
    v.StartDate = ReadRules::ToQDate(z.StartDate);
    v.StartTime = ReadRules::ToQTime(z.StartTime);
    v.StopDate = ReadRules::ToQDate(z.StopDate);
    v.StopTime = ReadRules::ToQTime(z.StopTime);
    // GetDay counts days and intervals from 1, while Days is indexed from 0. Day 1, interval 1
    // goes to Days[0][0], and day 7, interval 8 goes to Days[6][7].
    for (int d = 1; d <= 7; ++d) {
        for (int i = 1; i <= 8; ++i) {
            const TZoneDayRecord r = z.GetDay(d, i);
            v.Days[size_t(d - 1)][size_t(i - 1)] = {r.Active, ReadRules::ToQTime(r.StartTimes),
                                                    ReadRules::ToQTime(r.EndTimes)};
        }
    }
    return v;
}

} // namespace RequestValues

bool TClientThread::EnrollCard(quint32 hndl_, const QString& UID_Additional)
{
    // The enrol, update and delete entry points differ only in the holder list they read. Each
    // list is converted afresh on every call.
    return EnrollCard(hndl_, UID_Additional, cardsOf(CardEnrollList()));
}

bool TClientThread::UpdateCard(quint32 hndl_, const QString& UID_Additional)
{
    return UpdateCard(hndl_, UID_Additional, cardsOf(CardUpdateList()));
}

bool TClientThread::DeleteCard(quint32 hndl_, const QString& UID_Additional)
{
    return DeleteCard(hndl_, UID_Additional, cardsOf(CardDeleteList()));
}

bool TClientThread::SetTimeZone(qint64 ID_Controller, quint32 hndl_)
{
    // zone is a local, so the pointer passed on refers to it only for the duration of this call.
    const TReqTimeZone zone = RequestValues::From(TimeZoneResult());
    return SetTimeZone(ID_Controller, hndl_, &zone);
}

bool TClientThread::SetControllerCameras(quint32 Hndl_)
{
    return SetControllerCameras(
        Hndl_, valuesOf<TControllerCamera, TReqCamera>(ControllerCameraList()));
}

bool TClientThread::ScheduleOutputAdd(const TScheduleOutput& obj, quint32 hndl_)
{
    return ScheduleOutputAdd(RequestValues::From(obj), hndl_);
}

bool TClientThread::ScheduleOutputEdit(const TScheduleOutput& obj, quint32 hndl_)
{
    return ScheduleOutputEdit(RequestValues::From(obj), hndl_);
}
