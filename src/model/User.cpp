#include "model/User.h"

#include "model/DepartmentLookup.h"
#include "model/Picture.h"

#include <QLoggingCategory>
#include <QStringBuilder>

Q_LOGGING_CATEGORY(lcRecords, "quorvel.model.records")

namespace {
constexpr TDateTime kPersonalCardDate = 36526; // 01.01.2000
} // namespace

const TFieldTable<TUser>& TUser::fields()
{
    using F = TFieldTable<TUser>;
    using M = TDateMode;
    const auto now = TDateDefault::Now();
    // In reading order: the department name falls back on ID_DEPARTMENT, and
    // the full name is built from the names and screen name before it.
    static const F table{
        F::Int64("ID", &TUser::fID),
        F::Text("FIRST_NAME", &TUser::fFIRST_NAME),
        F::Text("SUR_NAME", &TUser::fSUR_NAME),
        F::Text("LAST_NAME", &TUser::fLAST_NAME),
        F::Text("MANDATORY_INFO", &TUser::fMANDATORY_INFO),
        F::Text("ADDITIONAL_INFO", &TUser::fADDITIONAL_INFO),
        F::Text("LICENSE_PLATE", &TUser::fLICENSE_PLATE),
        F::Int64("CARD", &TUser::fCARD),
        F::Text("CARD_DESCRIPTION", &TUser::fCARD_DESCRIPTION),
        F::Int32("ID_DEPARTMENT", &TUser::fID_DEPARTMENT),
        F::Int32("ID_JOB_POSITION", &TUser::fID_JOB_POSITION),
        F::DateTime("TIME", &TUser::fLAST_EVENT, M::Try, 0.0),
        F::Int32("COUNT", &TUser::fCOUNT),
        F::Int32("IS_HERE", &TUser::fIS_HERE),
        F::Text("DEPT_NAME", &TUser::fDEPT_NAME).whenMissing([](TUser& u) {
            u.fDEPT_NAME = DepartmentNameOf(u.fID_DEPARTMENT, QString());
        }),
        F::Text("JOB_POSITION_NAME", &TUser::fJOB_POSITION_NAME),
        // 1 in, 0 out; anything else reads as out.
        F::Custom("DIRECTION",
                  [](TUser& u, const JsonValue& v) {
                      const auto d = quint8(ReadRules::Int32(v));
                      u.fDIRECTION = d > 1 ? 0 : d;
                  }),
        F::Text("PERSONAL_CARD_ID", &TUser::fPERSONAL_CARD_ID),
        F::Date("PERSONAL_CARD_ID_DATE", &TUser::fPERSONAL_CARD_ID_DATE, TDateKind::Date, M::Try,
                kPersonalCardDate),
        F::Text("EGN", &TUser::fEGN),
        F::Text("EMAIL", &TUser::fEMail),
        F::Step([](TUser& u) {
            // One allocation: the parts are measured first (QStringBuilder).
            u.fFullName = u.fFIRST_NAME % QLatin1Char(' ') % u.fSUR_NAME % QLatin1Char(' ') %
                          u.fLAST_NAME % QLatin1String(" (") % u.fMANDATORY_INFO %
                          QLatin1Char(')');
        }),
        F::Text("USER", &TUser::fName),
        F::Int32("RFID_READER", &TUser::fRFID_Reader),
        F::Int32("CARDSTATE", &TUser::fCardState),
        F::Int64("ID_STATUS", &TUser::fIdUserStatus),
        F::Text("STATUS_SHORT", &TUser::fUserStatusShort),
        F::Text("IMG_TS", &TUser::fPictureTimestamp, QStringLiteral("0")),
        F::Text("IMG_EXT", &TUser::fPictureExtension),
        F::Bool("ENABLED", &TUser::fEnabled, TBoolKind::Enabled, true),
        F::Real("KOEF", &TUser::fKoef),
        F::Int32("ABONAMENT_ENABLED", &TUser::fabonament_enabled),
        F::DateTime("ABONAMENT_START", &TUser::fabonament_start, M::Default, 0.0, now),
        F::Int32("ABONAMENT_VALIDITYCOUNT", &TUser::fabonament_validitycount, 0, 1),
        F::Int32("ABONAMENT_VALIDITYTYPE", &TUser::fabonament_validitytype, 0, 1),
        F::Int32("ABONAMENT_COUNT", &TUser::fabonament_count),
        F::Int32("ABONAMENT_REPEAT", &TUser::fabonament_repeat),
        F::Int32("ABONAMENT_DOW", &TUser::fabonament_dow, 0, 127),
        F::Custom("PICTURE",
                  [](TUser& u, const JsonValue& v) {
                      u.fPicture = QImage();
                      u.fPictureData.clear();
                      if (v.isMissing() || v.utf8().empty())
                          return;
                      const std::string_view b64 = v.utf8();
                      u.fPictureData = QByteArray(b64.data(), qsizetype(b64.size()));
                  }),
        F::Int32("TIMEZONE", &TUser::ftimezone),
        // Numbers of up to ten digits in the editor: kept as 64-bit values.
        F::Int64Text("EXT_ID", &TUser::fExtId),
        F::Int64Text("TAB", &TUser::fTab),
        F::Text("PHONE", &TUser::fPhone),
        F::Text("LOCATION", &TUser::fLocation),
        F::Int64Text("NDOG", &TUser::fNDog),
        F::Date("DDOG", &TUser::fDDog, TDateKind::Date, M::Default, now, now),
        F::Text("TDOG", &TUser::fTDog),
        F::Date("RETIRED_DATE", &TUser::fDRetired, TDateKind::Date, M::Default, now, now),
        F::Text("ACCESS_TEMPLATE", &TUser::fAccessTemplate, QStringLiteral("---")),
        F::Int32("ACCESS_TEMPLATE_ID", &TUser::fAccessTemplateId),
        F::Int32("LPR", &TUser::fLPR),
    };
    return table;
}

TUser::TUser()
{
    fields().setDefaults(*this);
}

TUser::TUser(const JsonValue& js)
{
    fields().read(*this, js);
}

void TUser::CopyImageFrom(const QImage& source)
{
    if (source.isNull())
        return;
    fPicture = source.copy();
    fPictureData.clear();
}

QImage TUser::Picture() const
{
    if (!fPicture.isNull() || fPictureData.isEmpty())
        return fPicture;
    const QImage img = PictureCache::decoded(fPictureData);
    if (img.isNull()) {
        // Found when first looked at: the user is shown without a picture.
        qCWarning(lcRecords) << "user" << fID << "picture does not decode; shown without one";
        fPictureData.clear();
    }
    return img;
}

void TUser::SetDepartment(qint64 ID_, const QString& Name_)
{
    fID_DEPARTMENT = quint64(qint64(qint32(quint32(quint64(ID_) & 0xFFFFFFFFu))));
    fDEPT_NAME = Name_;
}
