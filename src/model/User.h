#pragma once
// A card holder (user) as read from user lists, single-user answers,
// attendance answers and pushed card events.
#include "model/OwnerClass.h"
#include "model/ReadRules.h"

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <memory>

class TUser : public TOwnerClass {
public:
    // Every field at its default (no keys).
    TUser();
    // Reads one object. The picture is kept as it came (Base64 text) and
    // decoded when it is first looked at; one that does not decode leaves the
    // user without a picture.
    explicit TUser(const JsonValue& js);

    std::unique_ptr<TUser> Clone() const { return std::make_unique<TUser>(*this); }
    // Copies the source image into the record; nothing for a null image.
    void CopyImageFrom(const QImage& source);
    void FreeImage()
    {
        fPicture = QImage();
        fPictureData.clear();
    }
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
    quint64 ID_DEPARTMENT() const { return fID_DEPARTMENT; }
    quint64 CARD() const { return fCARD; }
    const QString& CARD_DESCRIPTION() const { return fCARD_DESCRIPTION; }
    quint8 DIRECTION() const { return fDIRECTION; }
    TDateTime PERSONAL_CARD_ID_DATE() const { return fPERSONAL_CARD_ID_DATE; }
    const QString& PERSONAL_CARD_ID() const { return fPERSONAL_CARD_ID; }
    const QString& EGN() const { return fEGN; }
    const QString& EMail() const { return fEMail; }
    const QString& FullName() const { return fFullName; }
    quint8 CardState() const { return fCardState; }
    const QString& Name() const { return fName; }
    // The picture: one set on the record, else the received one decoded
    // through the bounded picture cache; null when there is none.
    QImage Picture() const;
    bool HasPicture() const { return !Picture().isNull(); }
    const QString& PictureTimestamp() const { return fPictureTimestamp; }
    const QString& PictureExtension() const { return fPictureExtension; }
    const QString& RFID_Description() const { return fRFID_Description; }
    quint8 RFID_Reader() const { return fRFID_Reader; }
    TDateTime LastEvent() const { return fLAST_EVENT; }
    qint32 IsHere() const { return fIS_HERE; }
    qint32 Count() const { return fCOUNT; }
    qint32 IdUserStatus() const { return fIdUserStatus; }
    const QString& UserStatusShort() const { return fUserStatusShort; }
    const QString& JOB_POSITION_NAME() const { return fJOB_POSITION_NAME; }
    quint64 ID_JOB_POSITION() const { return fID_JOB_POSITION; }
    bool Enabled() const { return fEnabled; }
    void setEnabled(bool v) { fEnabled = v; }
    double Koef() const { return fKoef; }
    void setKoef(double v) { fKoef = v; }
    quint8 abonament_validitytype() const { return fabonament_validitytype; }
    quint8 abonament_enabled() const { return fabonament_enabled; }
    qint32 abonament_count() const { return fabonament_count; }
    quint8 abonament_dow() const { return fabonament_dow; }
    quint8 abonament_repeat() const { return fabonament_repeat; }
    TDateTime abonament_start() const { return fabonament_start; }
    qint32 abonament_validitycount() const { return fabonament_validitycount; }
    const QString& LICENSE_PLATE() const { return fLICENSE_PLATE; }
    qint32 timezone() const { return ftimezone; }
    const QString& ExtId() const { return fExtId; }
    const QString& Tab() const { return fTab; }
    const QString& Phone() const { return fPhone; }
    const QString& Location() const { return fLocation; }
    const QString& NDog() const { return fNDog; }
    TDateTime DDog() const { return fDDog; }
    const QString& TDog() const { return fTDog; }
    TDateTime DRetired() const { return fDRetired; }
    const QString& AccessTemplate() const { return fAccessTemplate; }
    qint32 AccessTemplateId() const { return fAccessTemplateId; }
    quint8 LPR() const { return fLPR; }

    // Absence status kinds, from IdUserStatus.
    bool IsRegularLeave() const { return fIdUserStatus == 1; }
    bool IsSickLeave() const { return fIdUserStatus == 2 || fIdUserStatus == 3; }
    bool IsAnotherReasonForAbsence() const { return fIdUserStatus >= 4 && fIdUserStatus <= 7; }
    bool IsUnpaidLeave() const { return fIdUserStatus == 8; }

private:
    static const TFieldTable<TUser>& fields();

    quint64 fID = 0;
    QString fSUR_NAME;
    QString fFIRST_NAME;
    QString fLAST_NAME;
    // Held as decoded text: the wire's UTF-8 converts to it without loss.
    QString fMANDATORY_INFO;
    QString fADDITIONAL_INFO;
    QString fDEPT_NAME;
    quint64 fID_DEPARTMENT = 0;
    quint64 fCARD = 0;
    QString fCARD_DESCRIPTION;
    quint8 fDIRECTION = 0;
    TDateTime fPERSONAL_CARD_ID_DATE = 0;
    QString fPERSONAL_CARD_ID;
    QString fEGN;
    QString fEMail;
    QString fFullName;
    quint8 fCardState = 0;
    QString fName;
    // A picture set on the record (CopyImageFrom), or the received one as its
    // Base64 text, decoded only when looked at (a list of thousands of users
    // is read without decoding a single picture).
    QImage fPicture;
    mutable QByteArray fPictureData;
    QString fPictureTimestamp;
    QString fPictureExtension;
    QString fRFID_Description;
    quint8 fRFID_Reader = 0;
    TDateTime fLAST_EVENT = 0;
    qint32 fIS_HERE = 0;
    qint32 fCOUNT = 0;
    qint32 fIdUserStatus = 0;
    QString fUserStatusShort;
    QString fJOB_POSITION_NAME;
    quint64 fID_JOB_POSITION = 0;
    bool fEnabled = true;
    double fKoef = 0;
    quint8 fabonament_validitytype = 0;
    quint8 fabonament_enabled = 0;
    qint32 fabonament_count = 0;
    quint8 fabonament_dow = 0;
    quint8 fabonament_repeat = 0;
    TDateTime fabonament_start = 0;
    qint32 fabonament_validitycount = 0;
    QString fLICENSE_PLATE;
    qint32 ftimezone = 0;
    QString fExtId;
    QString fTab;
    QString fPhone;
    QString fLocation;
    QString fNDog;
    TDateTime fDDog = 0;
    QString fTDog;
    TDateTime fDRetired = 0;
    QString fAccessTemplate;
    qint32 fAccessTemplateId = 0;
    quint8 fLPR = 0;
};
