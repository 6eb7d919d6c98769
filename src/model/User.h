#pragma once
// A card holder (user) as read from user lists, single-user answers,
// attendance answers and pushed card events.
//
// Storage: a list may hold 100,000 holders, so a record keeps as members only
// what the list, its filter and sorting and the live events read; the fields
// most holders leave at their defaults (contract, subscription, contact and
// picture details...) are in two immutable blocks, each shared by every
// holder read with the same values: one for what many holders have alike, one
// for the texts that are usually the holder's own (so a holder with its own
// phone still shares the rest). A setter on such a field copies the block
// first. The
// texts a holder reads that are unlikely to repeat (screen name, full name,
// personal numbers, e-mail...) share one allocation of that holder; repeated
// short texts (names, departments) are shared between holders.
#include "model/OwnerClass.h"
#include "model/ReadRules.h"

#include <QExplicitlySharedDataPointer>
#include <QImage>
#include <QSharedData>
#include <QString>
#include <QtGlobal>
#include <memory>

// The rarely set fields of a holder that many holders share (contract kind,
// job position, subscription...). Never changed once a record holds it.
struct TUserExtras : public QSharedData {
    QString CARD_DESCRIPTION;
    QString PictureExtension;
    QString RFID_Description;
    QString UserStatusShort;
    QString JOB_POSITION_NAME;
    QString Location;
    QString TDog;
    QString AccessTemplate;
    TDateTime abonament_start = 0;
    double Koef = 0;
    qint32 abonament_count = 0;
    qint32 abonament_validitycount = 0;
    qint32 timezone = 0;
    qint32 AccessTemplateId = 0;
    quint8 RFID_Reader = 0;
    quint8 abonament_validitytype = 0;
    quint8 abonament_enabled = 0;
    quint8 abonament_dow = 0;
    quint8 abonament_repeat = 0;
    quint8 LPR = 0;

    // Same values held in the same text buffers (so certainly equal).
    bool sameAs(const TUserExtras& o) const;
    size_t identityHash() const;
};

// The rarely set fields that are usually the holder's own (personal numbers,
// e-mail, phone, contract number and dates...), apart from the shared ones,
// so that holders with their own values still share the rest. Never changed
// once a record holds it.
struct TUserOwnTexts : public QSharedData {
    QString PERSONAL_CARD_ID;
    QString EGN;
    QString EMail;
    QString Name;
    QString PictureTimestamp;
    QString Tab;
    QString Phone;
    QString NDog;
    TDateTime PERSONAL_CARD_ID_DATE = 0;
    TDateTime DDog = 0;
    TDateTime DRetired = 0;

    bool sameAs(const TUserOwnTexts& o) const;
    size_t identityHash() const;
};

// A received picture (Base64 text, decoded when looked at) or one set on the
// record. Never changed once a record holds it.
struct TUserPicture : public QSharedData {
    QImage image;
    QByteArray base64;
};

class TUser : public TOwnerClass {
public:
    // Every field at its default (no keys).
    TUser();
    // Reads one object. The picture is kept as it came (Base64 text) and
    // decoded when it is first looked at; one that does not decode leaves the
    // user without a picture.
    explicit TUser(const JsonValue& js);

    // Copies share the blocks; there is no move, so a record moved from keeps
    // its values (and its rare-field block) like the old one did.
    TUser(const TUser&) = default;
    TUser& operator=(const TUser&) = default;

    std::unique_ptr<TUser> Clone() const { return std::make_unique<TUser>(*this); }
    // Copies the source image into the record; nothing for a null image.
    void CopyImageFrom(const QImage& source);
    void FreeImage() { fPicture.reset(); }
    // ID_ is narrowed to 32 bits and sign-extended, like ID_DEPARTMENT on the wire.
    void SetDepartment(qint64 ID_, const QString& Name_);
    void SetDirection(quint8 direction_) { fDIRECTION = direction_; }

    quint64 ID() const { return fID; }
    const QString& SUR_NAME() const { return fSUR_NAME; }
    const QString& FIRST_NAME() const { return fFIRST_NAME; }
    const QString& LAST_NAME() const { return fLAST_NAME; }
    const QString& MANDATORY_INFO() const { return fMANDATORY_INFO; }
    const QString& ADDITIONAL_INFO() const { return fADDITIONAL_INFO; }
    const QString& DEPT_NAME() const { return fDEPT_NAME; }
    // Held as a 32-bit value, sign-extended (as read).
    quint64 ID_DEPARTMENT() const { return quint64(qint64(fID_DEPARTMENT)); }
    quint64 CARD() const { return fCARD; }
    const QString& CARD_DESCRIPTION() const { return fX->CARD_DESCRIPTION; }
    quint8 DIRECTION() const { return fDIRECTION; }
    TDateTime PERSONAL_CARD_ID_DATE() const { return fO->PERSONAL_CARD_ID_DATE; }
    const QString& PERSONAL_CARD_ID() const { return fO->PERSONAL_CARD_ID; }
    const QString& EGN() const { return fO->EGN; }
    const QString& EMail() const { return fO->EMail; }
    const QString& FullName() const { return fFullName; }
    quint8 CardState() const { return fCardState; }
    const QString& Name() const { return fO->Name; }
    // The picture: one set on the record, else the received one decoded
    // through the bounded picture cache; null when there is none.
    QImage Picture() const;
    bool HasPicture() const { return !Picture().isNull(); }
    const QString& PictureTimestamp() const { return fO->PictureTimestamp; }
    const QString& PictureExtension() const { return fX->PictureExtension; }
    const QString& RFID_Description() const { return fX->RFID_Description; }
    quint8 RFID_Reader() const { return fX->RFID_Reader; }
    TDateTime LastEvent() const { return fLAST_EVENT; }
    qint32 IsHere() const { return fIS_HERE; }
    qint32 Count() const { return fCOUNT; }
    qint32 IdUserStatus() const { return fIdUserStatus; }
    const QString& UserStatusShort() const { return fX->UserStatusShort; }
    const QString& JOB_POSITION_NAME() const { return fX->JOB_POSITION_NAME; }
    quint64 ID_JOB_POSITION() const { return quint64(qint64(fID_JOB_POSITION)); }
    bool Enabled() const { return fEnabled; }
    void setEnabled(bool v) { fEnabled = v; }
    double Koef() const { return fX->Koef; }
    void setKoef(double v);
    quint8 abonament_validitytype() const { return fX->abonament_validitytype; }
    quint8 abonament_enabled() const { return fX->abonament_enabled; }
    qint32 abonament_count() const { return fX->abonament_count; }
    quint8 abonament_dow() const { return fX->abonament_dow; }
    quint8 abonament_repeat() const { return fX->abonament_repeat; }
    TDateTime abonament_start() const { return fX->abonament_start; }
    qint32 abonament_validitycount() const { return fX->abonament_validitycount; }
    const QString& LICENSE_PLATE() const { return fLICENSE_PLATE; }
    qint32 timezone() const { return fX->timezone; }
    const QString& ExtId() const { return fExtId; }
    const QString& Tab() const { return fO->Tab; }
    const QString& Phone() const { return fO->Phone; }
    const QString& Location() const { return fX->Location; }
    const QString& NDog() const { return fO->NDog; }
    TDateTime DDog() const { return fO->DDog; }
    const QString& TDog() const { return fX->TDog; }
    TDateTime DRetired() const { return fO->DRetired; }
    const QString& AccessTemplate() const { return fX->AccessTemplate; }
    qint32 AccessTemplateId() const { return fX->AccessTemplateId; }
    quint8 LPR() const { return fX->LPR; }

    // Absence status kinds, from IdUserStatus.
    bool IsRegularLeave() const { return fIdUserStatus == 1; }
    bool IsSickLeave() const { return fIdUserStatus == 2 || fIdUserStatus == 3; }
    bool IsAnotherReasonForAbsence() const { return fIdUserStatus >= 4 && fIdUserStatus <= 7; }
    bool IsUnpaidLeave() const { return fIdUserStatus == 8; }

    // The blocks of rarely set fields (shared with other holders of the same
    // values) and the picture block, for measuring memory.
    const TUserExtras* extrasBlock() const { return fX.data(); }
    const TUserOwnTexts* ownTextsBlock() const { return fO.data(); }
    const TUserPicture* pictureBlock() const { return fPicture.data(); }

private:
    friend struct TUserReader;

    quint64 fID = 0;
    quint64 fCARD = 0;
    TDateTime fLAST_EVENT = 0;
    QString fSUR_NAME;
    QString fFIRST_NAME;
    QString fLAST_NAME;
    // Held as decoded text: the wire's UTF-8 converts to it without loss.
    QString fMANDATORY_INFO;
    QString fADDITIONAL_INFO;
    QString fDEPT_NAME;
    QString fFullName;
    QString fLICENSE_PLATE;
    QString fExtId;
    QExplicitlySharedDataPointer<const TUserExtras> fX;
    QExplicitlySharedDataPointer<const TUserOwnTexts> fO;
    // Decoded only when looked at (a list of thousands of users is read
    // without decoding a single picture). Mutable: a picture found not to
    // decode is dropped from this record.
    mutable QExplicitlySharedDataPointer<const TUserPicture> fPicture;
    qint32 fID_DEPARTMENT = 0;
    qint32 fID_JOB_POSITION = 0;
    qint32 fIS_HERE = 0;
    qint32 fCOUNT = 0;
    qint32 fIdUserStatus = 0;
    quint8 fDIRECTION = 0;
    quint8 fCardState = 0;
    bool fEnabled = true;
};
