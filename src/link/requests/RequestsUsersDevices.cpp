// Requests about users, pictures, cards, departments, job positions,
// controllers and other devices, access templates, zones, outputs and
// workstations.
#include "link/requests/RequestCommon.h"
#include "wire/Uids.h"

#include "model/Workstation.h"
#include "model/WorkstationUser.h"

using namespace Requests;
namespace F = RequestFormat;

namespace {

// The user keys of userAdd and userEdit, in order, LOG_FUNC excluded.
void writeUser(TJsonWriter& w, const TReqUser& u, qint64 idEdit)
{
    // userAdd (idEdit 0) and userEdit (the edited user's id) both write this same key sequence, so
    // a key added here reaches both requests.
    w.field("FOR_GROUP", u.forGroup);
    w.field("FIRST_NAME", u.first_name_);
    w.field("SUR_NAME", u.sur_name_);
    w.field("LAST_NAME", u.last_name_);
    w.field("EGN", u.egn_);
    w.field("PERSONAL_CARD_ID", u.lk_num_);
    w.field("PERSONAL_CARD_ID_DATE", u.lk_date_);
    w.field("MANDATORY_INFO", u.mandatory_info_);
    w.field("ADDITIONAL_INFO", u.additional_info_);
    w.field("EMAIL", u.email_);
    w.field("CARD", u.card_);
    // The picture goes through F::PictureBase64, and its extension and time stamp follow in
    // IMG_EXT and IMG_TS.
    w.field("PICTURE", F::PictureBase64(u.pic_));
    // ID_EDIT sits among the picture keys. userAdd passes 0 here and userEdit passes the edited
    // user's id.
    w.field("ID_EDIT", idEdit);
    w.field("IMG_EXT", u.ext);
    w.field("IMG_TS", u.ts);
    w.field("LICENSE_PLATE", u.license_plate_);
    w.field("ID_DEPARTMENT", u.id_dept);
    w.field("ID_JOB_POSITION", u.id_jobpos);
    w.field("RETIRED", int(u.Retired));
    // KOEF is written with rawField, which takes F::Real's text as it is, while the other keys go
    // through field.
    w.rawField("KOEF", F::Real(u.Koef));
    // EXT_ID, TAB and NDOG are the keys that pass through F::IntOrZero; CheckUserExists does the
    // same for EXT_ID.
    w.field("EXT_ID", F::IntOrZero(u.ext_id));
    w.field("TAB", F::IntOrZero(u.Tab));
    w.field("PHONE", u.Phone);
    w.field("LOCATION", u.Location);
    w.field("NDOG", F::IntOrZero(u.NDog));
    w.field("DDOG", u.DDog);
    w.field("TDOG", u.TDog);
    w.field("DRETIRED", u.DRetired);
    // The subscription keys, all prefixed AB_, come from u.Abonament. Its start date goes through
    // F::AbonamentStart.
    const TAbonamentData& a = u.Abonament;
    w.field("AB_ENABLED", a.Enabled);
    w.field("AB_VALIDITY_COUNT", a.ValidityCount);
    w.field("AB_VALIDITY_TYPE", a.ValidityType);
    w.field("AB_START", F::AbonamentStart(a.Start));
    w.field("AB_COUNT", a.Count);
    w.field("AB_REPEAT", a.Repeat_);
    w.field("AB_DOW", a.DOW);
    w.field("ACCESS_TEMPLATE", u.access_template);
    w.field("LPR", u.lpr);
}

// Chooses the card keys that sendCards writes. Full sends each entry's time zone, reader flags and
// both subscriptions. NoSubscription, used by DeleteCard, sends zero time zone and readers and no
// ABONAMENT keys at all.
enum class CardKeys { Full, NoSubscription };

// Shared by EnrollCard, UpdateCard and DeleteCard. All three send under Uid::cardoperation with
// the caller's suffix and logFunc set. They differ only in code, in whether CARDOLD is zeroed, and
// in which CardKeys set is used.
bool sendCards(TClientThread& link, quint8 code, quint32 hndl, const QString& suffix,
               const QList<TReqCardEntry>& list, bool oldIsZero, CardKeys keys)
{
    // An empty list returns false without calling Send or Refuse, so nothing is sent.
    if (list.isEmpty())
        return false;
    TJsonWriter w = Query();
    w.key("CARD_OPERATION").beginArray();
    for (const TReqCardEntry& c : list) {
        w.beginObject();
        w.field("ID_CONTROLLER", c.ID_Controller);
        w.field("ID_USER", c.ID_UserEdit);
        // EnrollCard sets oldIsZero, so a new card always goes with CARDOLD 0, written as the
        // unsigned literal 0u. Update and delete send the entry's rfid_Card_Old.
        w.field("CARDOLD", oldIsZero ? 0u : c.rfid_Card_Old);
        w.field("CARDNEW", c.rfid_Card_New);
        if (keys == CardKeys::Full) {
            w.field("TIMEZONE", c.TimeZone);
            w.field("RFID_1", int(c.RFID_1));
            w.field("RFID_2", int(c.RFID_2));
            w.field("ABONAMENT1", int(c.Abonament1));
            w.field("ABONAMENT2", int(c.Abonament2));
        } else {
            // Withdrawing a card: no time zone, no readers, no subscription.
            w.field("TIMEZONE", 0);
            w.field("RFID_1", 0);
            w.field("RFID_2", 0);
        }
        w.endObject();
    }
    w.endArray();
    return Send(link, Uid::cardoperation, w, code, hndl, {.suffix = suffix, .logFunc = true});
}

// The controller keys of AddController and EditController, LOG_FUNC excluded.
void writeController(TJsonWriter& w, qint64 id, const TReqController& c)
{
    // AddController passes 0 as id and EditController the controller's own id. DeleteController
    // writes only ID_CONTROLLER and does not call this.
    w.field("ID_CONTROLLER", id);
    w.field("ROM_SETUP", F::RomSetup(c.ROM_Setup));
    w.field("DESCRIPTION_CONTROLLER", c.description_controller);
    w.field("RFID_1_DESCRIPTION", c.description_rfid_1);
    w.field("RFID_2_DESCRIPTION", c.description_rfid_2);
    static const char* const inputs[4] = {"INPUT_1_DESCRIPTION", "INPUT_2_DESCRIPTION",
                                          "INPUT_3_DESCRIPTION", "INPUT_4_DESCRIPTION"};
    static const char* const relays[4] = {"RELAY_1_DESCRIPTION", "RELAY_2_DESCRIPTION",
                                          "RELAY_3_DESCRIPTION", "RELAY_4_DESCRIPTION"};
    static const char* const cams[4] = {"CAM_1", "CAM_2", "CAM_3", "CAM_4"};
    // Each four-name table is walked against the matching array in c, so index i gives key number
    // i+1; description_input[0] becomes INPUT_1_DESCRIPTION.
    for (int i = 0; i < 4; ++i)
        w.field(inputs[i], c.description_input[size_t(i)]);
    for (int i = 0; i < 4; ++i)
        w.field(relays[i], c.description_output[size_t(i)]);
    // The reader worktime flags are cast to int; the reader roles and the scan interval are
    // written as they are.
    w.field("RFID_1_WORKTIME", int(c.worktime_rfid_1));
    w.field("RFID_2_WORKTIME", int(c.worktime_rfid_2));
    w.field("RFID_1", c.role_rfid_1);
    w.field("RFID_2", c.role_rfid_2);
    w.field("TEMPERATURE_SCAN_INTERVAL", c.Temperature_Scan_Interval);
    for (int i = 0; i < 4; ++i)
        w.field(cams[i], c.cam[size_t(i)]);
}

// The output keys from DESCRIPTION on.
void writeOutputTail(TJsonWriter& w, const TReqScheduleOutput& o)
{
    // Shared by ScheduleOutputAdd and ScheduleOutputEdit, which write their leading keys first.
    // This tail always ends with STARTTIME and ENDTIME.
    static const char* const relays[4] = {"RELAY_1", "RELAY_2", "RELAY_3", "RELAY_4"};
    static const char* const days[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                        "FRIDAY", "SATURDAY", "SUNDAY"};
    w.field("DESCRIPTION", o.Description);
    for (int i = 0; i < 4; ++i)
        w.field(relays[i], o.Relay[size_t(i)]);
    // Day index 0 is MONDAY and index 6 is SUNDAY, the same order emailAddEdit uses.
    for (int i = 0; i < 7; ++i)
        w.field(days[i], o.Day[size_t(i)]);
    w.field("STARTTIME", F::Time(o.StartTime));
    w.field("ENDTIME", F::Time(o.EndTime));
}

// Maps a command number to a uid by its position in the two tables: 0 list, 1 add, 2 edit, 3
// delete. For cmd 2 with user true, the result is Uid::workstationuser_edit.
const char* workstationUid(int cmd, bool user)
{
    static const char* const ws[4] = {Uid::workstation_list, Uid::workstation_add, Uid::workstation_edit,
                                      Uid::workstation_delete};
    static const char* const wu[4] = {Uid::workstationuser_list, Uid::workstationuser_add,
                                      Uid::workstationuser_edit, Uid::workstationuser_delete};
    // A negative command or one above 3 returns nullptr, which both workstation methods turn into
    // a refusal before building any query.
    if (cmd < 0 || cmd > 3)
        return nullptr;
    return user ? wu[cmd] : ws[cmd];
}

// Passed as mod by both WorkstationCmd and WorkstationUserCmd, whatever the command.
constexpr quint32 kWorkstationMod = 1024;

} // namespace

// --- Users, pictures and cards ------------------------------------------------

bool TClientThread::GetUserList(quint32 hndl, int forGroup)
{
    TJsonWriter w = Query();
    w.field("FOR_GROUP", forGroup);
    return Send(*this, Uid::userlist, w, 224, hndl);
}

bool TClientThread::GetSingleUser(quint32 hndl, qint64 ID_)
{
    TJsonWriter w = Query();
    w.field("ID_EDIT", ID_);
    return Send(*this, Uid::getsingleuser, w, 230, hndl);
}

bool TClientThread::GetUserCardList(quint32 hndl, qint64 ID_)
{
    TJsonWriter w = Query();
    w.field("ID_EDIT", ID_);
    return Send(*this, Uid::getcardlist, w, 231, hndl);
}

bool TClientThread::userAdd(quint32 hndl, const TReqUser& user)
{
    TJsonWriter w = Query();
    writeUser(w, user, 0);
    // userAdd and userEdit share Uid::addedituser. They differ only in the code passed to Send and
    // in the ID_EDIT value.
    return Send(*this, Uid::addedituser, w, 228, hndl, {.logFunc = true});
}

bool TClientThread::userEdit(quint32 hndl, const TReqUser& user, qint64 id_USER_)
{
    TJsonWriter w = Query();
    writeUser(w, user, id_USER_);
    return Send(*this, Uid::addedituser, w, 229, hndl, {.logFunc = true});
}

bool TClientThread::userDelete(quint32 hndl, qint64 ID_)
{
    TJsonWriter w = Query();
    w.field("ID_EDIT", ID_);
    return Send(*this, Uid::deleteuser, w, 232, hndl, {.logFunc = true});
}

bool TClientThread::CheckUserExists(qint64 id_user_, const QString& minfo_, qint64 card_,
                                    const QString& lplate_, const QString& extid_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", id_user_);
    w.field("MANDATORY_INFO", minfo_);
    w.field("CARD_ID", card_);
    w.field("LICENSE_PLATE", lplate_);
    w.field("EXT_ID", F::IntOrZero(extid_));
    // Send gets handle 0 rather than a caller's handle.
    return Send(*this, Uid::check_user_exists, w, 39, 0);
}

bool TClientThread::BroadcastUser(qint64 ID_USER, int action_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", ID_USER);
    // action_ is written under BROADCAST_ID. BroadcastController uses the same uid with its own
    // code and a suffix.
    w.field("BROADCAST_ID", action_);
    return Send(*this, Uid::uid_broadcast, w, 21, 0);
}

bool TClientThread::EnrollCard(quint32 hndl_, const QString& UID_Additional,
                               const QList<TReqCardEntry>& CardEnrollList)
{
    // oldIsZero is true here, so every enrolled entry goes with CARDOLD 0 whatever rfid_Card_Old
    // holds.
    return sendCards(*this, 16, hndl_, UID_Additional, CardEnrollList, true, CardKeys::Full);
}

bool TClientThread::UpdateCard(quint32 hndl_, const QString& UID_Additional,
                               const QList<TReqCardEntry>& CardUpdateList)
{
    return sendCards(*this, 17, hndl_, UID_Additional, CardUpdateList, false, CardKeys::Full);
}

bool TClientThread::DeleteCard(quint32 hndl_, const QString& UID_Additional,
                               const QList<TReqCardEntry>& CardDeleteList)
{
    // The NoSubscription set writes zeros for TIMEZONE, RFID_1 and RFID_2 and leaves out both
    // ABONAMENT keys.
    return sendCards(*this, 18, hndl_, UID_Additional, CardDeleteList, false,
                     CardKeys::NoSubscription);
}

bool TClientThread::ScanCard(qint64 ID_Controller, int ID_Reader, quint32 hndl_,
                             const QString& UID_Additional)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller);
    w.field("ID_READER", ID_Reader);
    // UID_Additional goes to Send as suffix and is not written into the JSON body.
    return Send(*this, Uid::scan_card, w, 84, hndl_, {.suffix = UID_Additional});
}

bool TClientThread::RFID_Card_Upload(qint64 ID_Controller, quint32 hndl_, quint32 ID_Tag,
                                     const QString& ExtendedUID)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller);
    // ID_Tag goes to Send as mod and ExtendedUID as suffix, so the body holds only ID_CONTROLLER.
    return Send(*this, Uid::rfidcardupload, w, 20, hndl_, {.mod = ID_Tag, .suffix = ExtendedUID});
}

bool TClientThread::ImportFile(const QString& FileName, const QByteArray& Data, int ImportType,
                               quint32 hndl_)
{
    // The file name is checked before the data is touched. A rejected name returns false and
    // nothing is sent.
    if (!CheckFileName(Uid::import_file, hndl_, FileName))
        return false;
    // The writer is built directly instead of through Query and opens its object on the next line.
    // The size allows four characters per byte (up to three digits plus a separator) and 128 for
    // the other keys, so 1000 bytes give 4128.
    TJsonWriter w(Data.size() * 4 + 128);
    w.beginObject();
    w.field("FILENAME", FileName);
    w.key("DATA").beginArray();
    for (const char b : Data)
        w.value(quint8(b));
    w.endArray();
    w.field("TYPE", ImportType);
    return Send(*this, Uid::import_file, w, 196, hndl_);
}

// --- Departments and job positions ----------------------------------------------

bool TClientThread::GetDepartmentStream(quint32 hndl_)
{
    TJsonWriter w = Query();
    // This is the only request here sent with forced set.
    return Send(*this, Uid::getdepartmentstream, w, 92, hndl_, {.forced = true});
}

bool TClientThread::DepartmentChange(quint32 hndl_, const QList<TReqDepartmentNode>& treeview,
                                     const QList<TReqDepartmentInfo>& departments)
{
    // An empty result from F::DepartmentsChr returns false before any query is built, so nothing
    // is sent.
    const QString tree = F::DepartmentsChr(treeview, departments);
    if (tree.isEmpty())
        return false;
    TJsonWriter w = Query();
    w.field("DEPARTMENTS_CHR", tree);
    return Send(*this, Uid::department_change, w, 88, hndl_, {.logFunc = true});
}

bool TClientThread::DepartmentDelete(quint32 hndl_, const QList<TReqDepartmentNode>& treeview,
                                     const QList<TReqDepartmentInfo>& departments,
                                     const QString& str_bin, const QString& str_children,
                                     qint64 ID_Department_Deleted)
{
    Q_UNUSED(str_bin); // kept by the departments window; the server is not told
    // The child list is checked under Uid::department_change, the uid the deletion is sent with.
    // On failure the method returns false.
    if (!CheckIdList(Uid::department_change, hndl_, "ID_CHILDREN_DELETED", str_children))
        return false;
    TJsonWriter w = Query();
    // DepartmentChange and DepartmentDelete share Uid::department_change. They are told apart by
    // the code and by the two deletion keys.
    w.field("DEPARTMENTS_CHR", F::DepartmentsChr(treeview, departments));
    w.field("ID_DEPARTMENT_DELETED", ID_Department_Deleted);
    w.field("ID_CHILDREN_DELETED", str_children);
    return Send(*this, Uid::department_change, w, 89, hndl_, {.logFunc = true});
}

bool TClientThread::DepartmentUserMove(quint32 hndl_, qint64 ID_Department, qint64 ID_User,
                                       bool AddToDepartment)
{
    TJsonWriter w = Query();
    w.field("ID_DEPARTMENT", ID_Department);
    w.field("ID_USER", ID_User);
    // OPERATION is 1 when adding the user to the department and 0 when removing.
    w.field("OPERATION", int(AddToDepartment));
    return Send(*this, Uid::department_user_change, w, 93, hndl_, {.logFunc = true});
}

bool TClientThread::AbonamentiForDepartment(qint64 user_, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", user_);
    return Send(*this, Uid::abonaments_for_department, w, 133, hndl_);
}

bool TClientThread::AbonamentiForJobPosition(qint64 user_, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", user_);
    return Send(*this, Uid::abonaments_for_jobposition, w, 134, hndl_);
}

bool TClientThread::JobPositionList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::job_position_list, w, 121, hndl_);
}

bool TClientThread::JobPositionAdd(const QString& name, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("DESCRIPTION", name);
    return Send(*this, Uid::job_position_add, w, 117, hndl_);
}

bool TClientThread::JobPositionEdit(qint64 ID, const QString& name, int Movement, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_JOB_POSITION", ID);
    w.field("DESCRIPTION", name);
    // Movement is passed under ORDER_ID as given.
    w.field("ORDER_ID", Movement);
    return Send(*this, Uid::job_position_edit, w, 118, hndl_);
}

bool TClientThread::JobPositionDelete(qint64 ID, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_JOB_POSITION", ID);
    return Send(*this, Uid::job_position_delete, w, 119, hndl_);
}

bool TClientThread::JobPositionUser(quint32 hndl_, qint64 ID_Job_Position, qint64 ID_User)
{
    TJsonWriter w = Query();
    w.field("ID_JOB_POSITION", ID_Job_Position);
    w.field("ID_USER", ID_User);
    return Send(*this, Uid::job_position_user, w, 120, hndl_);
}

// --- Controllers and devices ----------------------------------------------------

bool TClientThread::GetControllerList(quint32 hndl, int forGroup)
{
    TJsonWriter w = Query();
    w.field("FOR_GROUP", forGroup);
    return Send(*this, Uid::controllerlist, w, 225, hndl);
}

bool TClientThread::GetControllerSetup(qint64 ID_Controller, const QString& IP, int Port,
                                       qint64 PIN, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("IP", IP);
    w.field("PORT", Port);
    w.field("PIN", PIN);
    w.field("ID_CONTROLLER", ID_Controller);
    return Send(*this, Uid::getsinglecontroller, w, 9, hndl_);
}

bool TClientThread::AddController(const TReqController& c, quint32 hndl_,
                                  const QString& UID_Additional)
{
    TJsonWriter w = Query();
    writeController(w, 0, c);
    return Send(*this, Uid::controlleroperation, w, 6, hndl_,
                {.suffix = UID_Additional, .logFunc = true});
}

bool TClientThread::EditController(qint64 ID_Controller_, const TReqController& c, quint32 hndl_,
                                   const QString& UID_Additional)
{
    TJsonWriter w = Query();
    writeController(w, ID_Controller_, c);
    return Send(*this, Uid::controlleroperation, w, 7, hndl_,
                {.suffix = UID_Additional, .logFunc = true});
}

bool TClientThread::DeleteController(qint64 ID_Controller_, quint32 hndl_,
                                     const QString& UID_Additional)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller_);
    return Send(*this, Uid::controlleroperation, w, 8, hndl_,
                {.suffix = UID_Additional, .logFunc = true});
}

bool TClientThread::BroadcastController(qint64 ID_Controller_, int action_,
                                        const QString& UID_Helper)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller_);
    w.field("BROADCAST_ID", action_);
    return Send(*this, Uid::uid_broadcast, w, 5, 0, {.suffix = UID_Helper});
}

bool TClientThread::ControllerRelayOpen(qint64 ID_Controller, int Relay, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller);
    w.field("RELAY", Relay);
    // ADMIN comes from m_stamp.operatorId, not from the caller. The request goes under
    // Uid::cardoperation, like the card requests.
    w.field("ADMIN", m_stamp.operatorId);
    return Send(*this, Uid::cardoperation, w, 23, hndl_);
}

bool TClientThread::GetTimeZone(qint64 idController, int idZone, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", idController);
    w.field("TZ", idZone);
    return Send(*this, Uid::timezone_get, w, 160, hndl_);
}

bool TClientThread::SetTimeZone(qint64 ID_Controller, quint32 hndl_,
                                const TReqTimeZone* TimeZoneResult)
{
    // A null TimeZoneResult returns false without sending and without calling Refuse.
    if (!TimeZoneResult)
        return false;
    const TReqTimeZone& z = *TimeZoneResult;
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller);
    w.field("TZ_NUM", z.Num);
    w.field("TZ_ACTIVE", int(z.Active));
    w.field("TZ_RELAYOPEN", z.OpenRelay);
    w.field("TZ_STARTDATE", F::Date(z.StartDate));
    w.field("TZ_STARTTIME", F::Time(z.StartTime));
    w.field("TZ_STOPDATE", F::Date(z.StopDate));
    w.field("TZ_STOPTIME", F::Time(z.StopTime));
    // DAYS is an array of arrays: one inner array per element of z.Days and one object per
    // interval. Two days with three and zero intervals give [[{},{},{}],[]].
    w.key("DAYS").beginArray();
    for (const auto& day : z.Days) {
        w.beginArray();
        for (const TReqZoneInterval& iv : day) {
            w.beginObject();
            w.field("TZ_IACTIVE", int(iv.Active));
            w.field("TZ_ISTART", F::Time(iv.StartTimes));
            w.field("TZ_ISTOP", F::Time(iv.EndTimes));
            w.endObject();
        }
        w.endArray();
    }
    w.endArray();
    return Send(*this, Uid::timezone_set, w, 161, hndl_);
}

bool TClientThread::GetDigitalInputList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::digital_inputs_list, w, 101, hndl_);
}

bool TClientThread::GetControllerCameras(quint32 Hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::controller_camera_list_get, w, 24, Hndl_);
}

bool TClientThread::SetControllerCameras(quint32 Hndl_,
                                         const QList<TReqCamera>& ControllerCameraList)
{
    TJsonWriter w = Query();
    // Writes one object per camera. An empty list sends an empty CONTROLLERCAMERALIST.
    w.key("CONTROLLERCAMERALIST").beginArray();
    for (const TReqCamera& c : ControllerCameraList) {
        w.beginObject();
        w.field("ID_CONTROLLER", c.ID_Controller);
        w.field("RFID_READER", c.ID_Reader);
        w.field("CAMERA_TYPE", c.CameraType);
        w.field("CAMERA_NUM", c.CameraNum);
        w.field("PORT", c.Port);
        w.field("USER", c.User);
        w.field("PASS", c.Pass);
        w.field("IP", c.IP);
        w.field("SECONDARY_ENABLED", c.SecondaryEnabled);
        w.field("SECONDARY_INTERVAL", c.SecondaryInterval);
        w.field("SECONDARY_COUNT", c.SecondaryCount);
        w.endObject();
    }
    w.endArray();
    return Send(*this, Uid::controller_camera_list_set, w, 25, Hndl_, {.logFunc = true});
}

bool TClientThread::GetCameraTestSnapShot(quint32 hndl, const QString& ip_, int port_,
                                          const QString& user_, const QString& pass_,
                                          int cam_num_, int cam_type_)
{
    TJsonWriter w = Query();
    w.field("CAMERA_TYPE", cam_type_);
    w.field("CAMERA_NUM", cam_num_);
    w.field("PORT", port_);
    w.field("USERNAME", user_);
    w.field("PASSWORD", pass_);
    w.field("IP", ip_);
    return Send(*this, Uid::get_camera_preview_snapshot, w, 40, hndl);
}

bool TClientThread::GetSnapShotList(quint32 hndl, qint64 ID_Controller, int ID_Reader,
                                    const QDateTime& D_From, const QDateTime& D_To)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", ID_Controller);
    w.field("ID_READER", ID_Reader);
    // D1 and D2 use date-time format, unlike the date-only periods of most reports.
    w.field("D1", F::DateTime(D_From));
    w.field("D2", F::DateTime(D_To));
    return Send(*this, Uid::get_snapshot_list, w, 36, hndl);
}

bool TClientThread::GetSingleSnapShot(quint32 hndl, const QString& filename_, qint64 Offset)
{
    // The name is checked first. A rejected name returns false with no request built.
    if (!CheckFileName(Uid::get_single_snapshot, hndl, filename_))
        return false;
    TJsonWriter w = Query();
    w.field("FILENAME", filename_);
    w.field("OFFSET", Offset);
    return Send(*this, Uid::get_single_snapshot, w, 38, hndl);
}

bool TClientThread::DeleteSnapShot(quint32 hndl, const QString& fileName_)
{
    // Checked the same way as in GetSingleSnapShot before anything is written.
    if (!CheckFileName(Uid::delete_snapshot, hndl, fileName_))
        return false;
    TJsonWriter w = Query();
    w.field("FILENAME", fileName_);
    return Send(*this, Uid::delete_snapshot, w, 37, hndl);
}

// --- Access templates, zones, outputs and workstations ------------------------------

bool TClientThread::TemplateAccessList(int cmd, qint64 id, const QString& name, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("CMD", cmd);
    w.field("ID", id);
    w.field("NAME", name);
    return Send(*this, Uid::template_access_list, w, 109, hndl_);
}

bool TClientThread::TemplateAccessController(int cmd, qint64 id_template,
                                             const QList<TReqTemplateController>& TACList,
                                             quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("CMD", cmd);
    w.field("ID_TEMPLATE", id_template);
    w.key("CONTROLLERS").beginArray();
    for (const TReqTemplateController& t : TACList) {
        w.beginObject();
        w.field("ID_CONTROLLER", t.ID_Controller);
        w.field("RFID_1", int(t.RFID1));
        w.field("RFID_2", int(t.RFID2));
        // READER_CHECK packs the two worktime flags as bits: WT1 gives 1, WT2 gives 2, both give
        // 3, and neither gives 0.
        w.field("READER_CHECK", (t.WT1 ? 1 : 0) | (t.WT2 ? 2 : 0));
        w.field("TIMEZONE", t.TimeZone);
        w.endObject();
    }
    w.endArray();
    return Send(*this, Uid::template_access_controller_list, w, 110, hndl_);
}

bool TClientThread::TemplateAccessSet(int cmd, qint64 id_template, const QString& dept_user,
                                      quint32 hndl_)
{
    // DEPT_USER is checked under this request's own uid before building. On failure the method
    // returns false.
    if (!CheckIdList(Uid::template_access_set, hndl_, "DEPT_USER", dept_user))
        return false;
    TJsonWriter w = Query();
    w.field("CMD", cmd);
    // The template id goes under ID here, while TemplateAccessController names it ID_TEMPLATE.
    w.field("ID", id_template);
    w.field("DEPT_USER", dept_user);
    return Send(*this, Uid::template_access_set, w, 111, hndl_);
}

bool TClientThread::GetZonesList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::zone_list, w, 102, hndl_);
}

bool TClientThread::ZoneAdd(const QString& name, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("DESCRIPTION", name);
    return Send(*this, Uid::zone_add, w, 103, hndl_);
}

bool TClientThread::ZoneEdit(qint64 ID, const QString& name, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_ZONE", ID);
    w.field("DESCRIPTION", name);
    return Send(*this, Uid::zone_edit, w, 105, hndl_);
}

bool TClientThread::ZoneDelete(qint64 ID, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_ZONE", ID);
    return Send(*this, Uid::zone_delete, w, 104, hndl_);
}

bool TClientThread::ZoneAssignController(qint64 ID_ZONE, qint64 ID_CONTROLLER, int value,
                                         quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_ZONE", ID_ZONE);
    w.field("ID_CONTROLLER", ID_CONTROLLER);
    w.field("VALUE", value);
    return Send(*this, Uid::zone_assign_controller, w, 112, hndl_);
}

bool TClientThread::ScheduleOutputList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::schedule_output_list, w, 97, hndl_);
}

bool TClientThread::ScheduleOutputAdd(const TReqScheduleOutput& obj, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", obj.ID_Controller);
    writeOutputTail(w, obj);
    return Send(*this, Uid::schedule_output_add, w, 98, hndl_, {.logFunc = true});
}

bool TClientThread::ScheduleOutputEdit(const TReqScheduleOutput& obj, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_CONTROLLER", obj.ID_Controller);
    // ID is written between ID_CONTROLLER and the shared tail, which is the only key difference
    // from ScheduleOutputAdd.
    w.field("ID", obj.ID);
    writeOutputTail(w, obj);
    return Send(*this, Uid::schedule_output_edit, w, 99, hndl_, {.logFunc = true});
}

bool TClientThread::ScheduleOutputDelete(qint64 id, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID", id);
    return Send(*this, Uid::schedule_output_delete, w, 100, hndl_, {.logFunc = true});
}

bool TClientThread::WorkstationCmd(quint32 hndl_, int Cmd, const TWorkstation* WS)
{
    const char* uid = workstationUid(Cmd, false);
    // An out-of-range command is refused under the plain name "workstation" rather than a uid, and
    // nothing is sent.
    if (!uid)
        return Refuse("workstation", hndl_, QStringLiteral("unknown command %1").arg(Cmd));
    TJsonWriter w = Query();
    w.field("CMD", Cmd);
    // A null WS leaves CMD as the only key in the request.
    if (WS) {
        w.field("ID", WS->ID);
        w.field("DESCRIPTION", WS->Description);
        w.field("NAME", WS->Name);
        w.field("IP", WS->IP);
    }
    return Send(*this, uid, w, 124, hndl_, {.mod = kWorkstationMod});
}

bool TClientThread::WorkstationUserCmd(quint32 hndl_, int Cmd, const TWorkstationUser* WS)
{
    const char* uid = workstationUid(Cmd, true);
    // Refused the same way as in WorkstationCmd, here under the name "workstationuser".
    if (!uid)
        return Refuse("workstationuser", hndl_, QStringLiteral("unknown command %1").arg(Cmd));
    TJsonWriter w = Query();
    w.field("CMD", Cmd);
    // With WS null only CMD is sent. Otherwise the record's ID, USER_ID, PC_ID, USERNAME and
    // PASSWORD follow.
    if (WS) {
        w.field("ID", WS->ID);
        w.field("USER_ID", WS->User_ID);
        w.field("PC_ID", WS->PC_ID);
        w.field("USERNAME", WS->Username);
        w.field("PASSWORD", WS->Password);
    }
    // kWorkstationMod is passed as mod for every command.
    return Send(*this, uid, w, 125, hndl_, {.mod = kWorkstationMod});
}
