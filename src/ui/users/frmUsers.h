#pragma once
// The card-holder editor: adds a holder (ID -1) or edits one. Four pages
// ("Потребител", "Хардуер", a hidden validity page, "Работни станции") and a
// bottom bar ("Назад", "Напред", "OK", "Отказ", "PDF Export").
//
// Loading (editing): the department and job-position lists first, then the
// holder's record with its picture and the holder's cards. OK stays disabled
// until the record and the cards arrived; a record that never arrives leaves
// OK disabled (saving would overwrite the holder with empty fields).
//
// Saving runs through the window kit's ask-and-wait flow, in two waits:
//   1. the duplicate check on the server (screen name, card, licence plate,
//      external ID); a duplicate is named and nothing is saved;
//   2. the add or edit; once the server confirmed it, the other clients are
//      told (BroadcastUser), this client's list shows the holder, the "Хардуер"
//      page sends the card operations and the window closes.
// A lost link, a time-out or a refusal during either wait ends it with a
// message; the window stays open with everything the operator typed.
//
// Blank dates (identity card, contract) stay blank on screen and go out as
// the zero date 30.12.1899, which the server reads as "no date".
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class TUser;
class TUserAccessPage;
struct TReqUser;

namespace Ui {
class TfrmUsers;
}

class TfrmUsers : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // ID_Edit -1 (or any value below 1) adds a holder; otherwise edits that holder.
    TfrmUsers(QWidget* parent, qint64 ID_Edit);
    ~TfrmUsers() override;

    qint64 editId() const { return ID_Edit; }
    bool adding() const { return ID_Edit <= 0; }
    // 1 after a confirmed save, else 0 (the dialog is then Accepted).
    int mResult() const { return m_result; }

    // Pages: 0 "Потребител", 1 "Хардуер", 2 validity (hidden), 3 "Работни станции".
    int page() const;
    void showPage(int page);
    TUserAccessPage* accessPage() const { return m_access; }

    // What the ID-document reader read, written into the open editor as if
    // typed; empty texts and a null date or picture leave the field as it is.
    struct TDocumentData {
        QString firstName;
        QString surName;
        QString lastName;
        QString personalCardId;
        // With hasPersonalCardDate the document had a date: the field is
        // cleared first, then set when personalCardDate is a date.
        bool hasPersonalCardDate = false;
        QDate personalCardDate;
        QString egn;
        QImage picture;
        QString pictureExtension;  // without the dot
        QString pictureTimestamp;  // Unix seconds as text
    };
    void applyDocumentData(const TDocumentData& d);

    // The picture as it will be sent (scaled), null when none.
    QImage picture() const { return Bmp; }
    QString pictureExtension() const { return fPictureExtension; }
    QString pictureTimestamp() const { return fPictureTimestamp; }
    // Loads a picture file; false (and the old picture kept) when unreadable.
    bool loadPictureFile(const QString& fileName);
    // Sets a picture from the clipboard or a camera (ext without the dot).
    void setPicture(const QImage& image, const QString& ext);

    // A landscape picture to width 230, any other to height 205, the other
    // side in proportion (integer division).
    static QImage ScalePicture(const QImage& image);
    // The personal number rule: 10 digits, the check digit, and a birth date
    // (months 1-12 in the 1900s, 41-52 in the 2000s).
    static bool CheckEGN(const QString& egn);
    // The file of the service card in folder: the screen name reduced to a
    // safe file name (never a path), with ".pdf".
    static QString PdfFilePath(const QString& folder, const QString& screenName);
    // Writes the service card of the holder as shown; the file written, or
    // empty when it could not be written.
    QString exportPdf();

    // Duplicate check without an answer this long: the check ends (code 5).
    static constexpr int CheckTimeoutMs = 12000;
    QTimer tmrCheck;
    // State of the duplicate check: 16 waiting, 5 no answer, else the server's result.
    quint8 usercheckResult = 0;

    // Whether a camera is attached (tests and the gallery replace the probe),
    // and how a picture is taken from it (null image: none taken).
    static void setCameraProbe(std::function<bool()> probe);
    static void setCameraCapture(std::function<QImage(QWidget* parent)> capture);

    void reject() override;

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void retranslateTexts();
    void applyClientVariant();
    void requestLists();
    void listsArrived();
    void updateOK();
    void fillDepartments();
    void fillDepartmentLevel(int level);
    void selectDepartmentPath(qint64 id);
    qint64 chosenDepartment() const;
    void showCostCenter();
    void fillJobPositions();
    void loadUser(const TUser& u);
    void showSchedule();
    void deriveScreenName();
    void focusFirstField();
    void checkEgnOnLeave(QWidget* now);

    // Saving.
    void btnOKClick();
    void checkAnswered(int code);
    void sendUser();
    void saveConfirmed();
    TReqUser collectUser() const;
    void publishToOwnList(qint64 id, const TReqUser& u);
    void saveFailed(int code);
    void setSaving(bool on);

    // Picture.
    void btnPictureLoadClick();
    void btnPicturePasteClick();
    void btnPictureCameraClick();
    void btnPictureRemoveClick();
    void showPicture();

    // Workstation accounts.
    void requestAccounts();
    void fillAccounts();
    void showAccountPanel(bool on);
    void fillWorkstationChoice(qint64 keepPcId);
    void btnAccountAddClick();
    void btnAccountEditClick();
    void btnAccountDeleteClick();
    void btnAccountConfirmClick();
    void btnAccountCancelClick();

    void btnPDFExportClick();

    std::unique_ptr<Ui::TfrmUsers> ui;
    TUserAccessPage* m_access = nullptr;
    QList<QComboBox*> m_levels;

    const qint64 ID_Edit;
    QImage Bmp;
    QString fPictureTimestamp = QStringLiteral("0");
    QString fPictureExtension;
    bool Broadcasted = false;
    bool Closing = false;
    // The application-wide focus watch of the personal-number check; cut in
    // the destructor, before the dialog's own teardown moves the focus.
    QMetaObject::Connection m_focusWatch;
    bool gotSingleUser = false;
    bool gotUserPic = false;
    bool gotCardController = false;
    bool gotDepartments = false;
    bool gotJobPositions = false;
    bool gotWorkstations = false;
    bool m_listsHandled = false;
    bool ToEdit = false;
    bool m_saving = false;
    bool m_screenNameEdited = false;
    bool m_loadingFields = false;
    bool m_failureShown = false;
    int m_result = 0;
    qint64 m_departmentToSelect = -1;
    qint64 m_jobToSelect = -1;
    qint64 m_accountEditId = 0;
    // The values of the save in progress (sent with the add or edit).
    std::unique_ptr<TReqUser> m_pending;
    bool m_pendingHasLeft = false;
};
