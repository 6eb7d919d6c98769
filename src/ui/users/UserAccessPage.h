#pragma once
// The "Хардуер" page of the user editor: where and when the holder's card
// opens. One TframeController per controller (two readers, a time zone and a
// subscription box beside each reader), the card number (scanned at a reader,
// typed or removed), an access template that fills the frames, and the
// subscription group ("Абонамент").
//
// The page is a plain widget that the editor embeds. It knows nothing of the
// editor: the editor calls the steps below in its own order and reacts to the
// signals.
//
// Requests. The page sends its own requests (ScanCard, TemplateAccessController
// command 0 and, at save, the three card operations) with the host window's
// handle as HNDL (setHostHandle). The host forwards to handleNotice() every
// notice it does not wait for itself; the page takes those whose name begins
// with "scan_card" or "template_access_controller_list" (and a "timeout" or
// a lost link while one of them waits) and returns true for them. A scan
// answer that comes after the scan gave up is dropped. The card operations'
// answers ("cardoperation...") are the host's.
//
// Card numbers are 32-bit. A number typed by hand keeps its low 24 bits; in
// customer variant 11 its four bytes are then reversed, once, at the moment it
// is typed: cardNew() is the number as stored everywhere (duplicate check,
// CARD of the user record, card operations), and the panel shows it.
#include "link/requests/RequestTypes.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QTimer;
class TUser;
class TframeController;

namespace Ui {
class TUserAccessPage;
}

class TUserAccessPage : public QWidget {
    Q_OBJECT
public:
    explicit TUserAccessPage(QWidget* parent = nullptr);
    // Frees the frames and empties the three card-operation lists.
    ~TUserAccessPage() override;

    // The handle of the window that sends the page's requests (its HNDL) and
    // forwards their answers to handleNotice().
    void setHostHandle(quint32 handle) { m_hostHandle = handle; }
    quint32 hostHandle() const { return m_hostHandle; }

    // ---- Steps the editor runs, in its order ----------------------------------
    // Opening, first: one frame per controller of ControllerList() ("fr" + index),
    // the scan controller combo; then the remembered scan controller and reader
    // are selected (the first when none is remembered or it is out of range).
    void buildFrames();
    // Opening in add mode: both readers of every frame checked, no old card,
    // card 0 with the red icon, then the reader memory file applied.
    void prepareForAdd();
    // Opening in edit mode: both readers of every frame unchecked.
    void prepareForEdit();
    // Create event: unit combo filled with "day" selected, start today, the
    // subscription rules applied.
    void initSubscription();
    // Activation of the editor: the "typed by hand" mark is cleared.
    void activated();
    // Whether the editor's data have loaded (its OK enabled; true unless the
    // editor says otherwise): only then does a click on a reader or
    // subscription box clear the chosen access template.
    void setDataLoaded(bool loaded) { m_dataLoaded = loaded; }

    // "getsingleuser": old and new card from the record, the subscription group
    // and its fingerprint, the template name and ID, the card panel.
    void loadFromUser(const TUser& user);
    // "getcardlist": CardList() applied to the frames; for a holder without a
    // card every reader ends unchecked.
    void applyCardList();

    // Saving, before userAdd / userEdit: CARD, ACCESS_TEMPLATE and the AB_
    // values (hasLeft: the subscription goes off; editing: AB_ENABLED 255 when
    // the subscription is as loaded).
    void fillUser(TReqUser& user, bool editing, bool hasLeft) const;
    // Saving, after the editor's broadcast: fills CardEnrollList (adding) or
    // CardUpdateList (editing) or CardDeleteList (card removed), one entry per
    // frame for the holder idUser; hasLeft sends every reader off.
    void buildCardOperations(qint32 idUser, bool adding, bool hasLeft);
    // Builds the lists and, unless an access template is chosen, sends
    // EnrollCard "enroll", UpdateCard "update", DeleteCard "delete" in this
    // order (an empty list sends nothing). Returns how many requests were queued.
    int sendCardOperations(qint32 idUser, bool adding, bool hasLeft);
    // Saving, last: rewrites the reader memory file from the frames.
    void writeReaderMemory() const;

    // A notice the host does not wait for; true when it was the page's.
    bool handleNotice(const QString& name, int code);

    // ---- State ------------------------------------------------------------------
    quint32 cardOld() const { return m_cardOld; }
    quint32 cardNew() const { return m_cardNew; }
    // The number the card panel shows (sent as CARD).
    quint32 cardShown() const { return m_cardShown; }
    bool cardHandEntered() const { return m_cardHandEntered; }
    qint64 accessTemplateId() const { return m_templateId; }
    QString accessTemplateName() const;
    bool templateLoading() const { return m_templateLoading; }
    bool scanning() const { return m_scanPending; }
    // The card icon: green after a card was read, red otherwise.
    bool cardIconGreen() const { return m_iconGreen; }
    // The subscription settings now, and their fingerprint.
    TAbonamentData abonament(bool hasLeft = false) const;
    QString abonamentChecksum() const;
    const QList<TframeController*>& frames() const { return m_frames; }
    TframeController* frameOf(qint64 idController) const;

    // The reader memory file: "tmpCheck.dat" in the program's working folder.
    static QString readerMemoryPath();
    // Milliseconds a scan waits for a card before giving up.
    inline static int scanTimeoutMs = 12000;

    // The controller and reader last chosen for scanning, kept for the whole
    // run (-1: none yet).
    inline static int rememberedController = -1;
    inline static int rememberedReader = -1;

    // "Шаблон за достъп" chose a template (the chooser's OK): the label shows
    // its name, the ID is kept and the template's controller list is asked for.
    void chooseTemplate(qint64 id, const QString& name);

Q_SIGNALS:
    // A template's controller list is on its way (true) or applied (false):
    // the editor keeps OK disabled meanwhile.
    void templateLoadingChanged(bool loading);
    // A scan began (the window is disabled) or ended (answer or time-out).
    void scanBusyChanged(bool busy);
    // The scan waited scanTimeoutMs without an answer.
    void scanTimedOut();
    // The card number to be stored changed (scanned, typed or removed).
    void cardChanged(quint32 cardNew);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void retranslateTexts();
    void fillReaderCombo();
    void showCardNumber(quint32 n);
    void setCardIcon(bool green);
    void zeroAccessTemplate();
    void frameClicked();
    void setAllReaders(int how); // 0 off, 1 on, 2 invert
    void linkChanged(bool connected);
    void endTemplateLoading();
    void searchTimerFired();
    void btnScanClick();
    void btnHandEntryClick();
    void btnRemoveClick();
    void btnTemplateClick();
    void endScan();
    void scanTimerFired();
    void applyReaderMemory();
    void applyTemplateList();
    // Subscription rules.
    void fillUnitCombo();
    void activeToggled(bool on);
    void updateSubscriptionStates();
    void applyUnitValues();
    void validityToggled(bool on);
    void countToggled(bool on);
    void unitChanged();
    void allDaysToggled(bool on);
    void dayToggled();
    QList<class QCheckBox*> dayBoxes() const;
    QString checksumOf(bool active) const;

    std::unique_ptr<Ui::TUserAccessPage> ui;
    QList<TframeController*> m_frames;
    QTimer* m_scanTimer = nullptr;
    QTimer* m_searchTimer = nullptr;
    quint32 m_hostHandle = 0;
    quint32 m_cardOld = 0;
    quint32 m_cardNew = 0;
    quint32 m_cardShown = 0;
    bool m_cardHandEntered = false;
    qint64 m_templateId = 0;
    bool m_templateLoading = false;
    bool m_dataLoaded = true;
    bool m_adding = false;
    bool m_loading = false; // values set by the program: the subscription rules wait
    bool m_scanPending = false;
    bool m_iconGreen = false;
    bool m_dayGuard = false;
    bool m_unitGuard = false;
    QString m_loadedChecksum;
};
