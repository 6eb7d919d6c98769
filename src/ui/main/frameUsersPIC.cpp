/*
 * Builds one pop-up notice frame and runs its close count-down. The constructor and reset both
 * draw a new frame identifier and rename the object after the current time and that identifier.
 * fillUser copies the listed user's details, plus the event's picture and outcome word, into the
 * labels. tmrCloseTimer steps the single-shot timer once a second until fCounter reaches 0, then
 * emits closeRequested with the frame's identifier.
 */
#include "ui/main/frameUsersPIC.h"
#include "platform/ResStrings.h"

#include "model/User.h"
#include "ui/main/MainTexts.h"
#include "ui_frameUsersPIC.h"

#include <QTime>

quint32 TframeUsersPIC::NextFrameID()
{
    // A shared counter across all frames; the frame identifier is not read anywhere else.
    static quint32 next = 0;
    // On wrap-around 0 is skipped, so an issued identifier is never 0, the value fFrameID holds
    // before the constructor sets it.
    if (++next == 0)
        ++next;
    return next;
}

TframeUsersPIC::TframeUsersPIC(QWidget* parent) : QFrame(parent), ui(std::make_unique<Ui::TframeUsersPIC>())
{
    ui->setupUi(this);
    setFixedWidth(kFrameWidth);
    fFrameID = NextFrameID();
    setObjectName(QStringLiteral("frame_") + QTime::currentTime().toString(QStringLiteral("hhmmsszzz")) +
                  QLatin1Char('_') + QString::number(fFrameID));
    tmrClose.setSingleShot(true);
    tmrClose.setInterval(1000);
    connect(&tmrClose, &QTimer::timeout, this, &TframeUsersPIC::tmrCloseTimer);
}

TframeUsersPIC::~TframeUsersPIC() = default;

void TframeUsersPIC::fillUser(const TUser& listed, const TUser& event)
{
    ui->lblFirstName->setText(listed.FIRST_NAME());
    ui->lblSurName->setText(listed.SUR_NAME());
    ui->lblLastName->setText(listed.LAST_NAME());
    ui->lblScreenName->setText(listed.MANDATORY_INFO());
    ui->lblAdditionalInfo->setText(listed.ADDITIONAL_INFO());
    ui->lblDepartment->setText(listed.DEPT_NAME());
    const QString plate = listed.LICENSE_PLATE().trimmed();
    ui->lblRegNumber->setText(plate);
    // The plate caption and its value hide together whenever the trimmed plate is empty.
    ui->lRegNumber->setVisible(!plate.isEmpty());
    ui->lblRegNumber->setVisible(!plate.isEmpty());
    // Cleared first, so a reused frame never keeps the previous user's picture when the new event
    // has none.
    ui->Image1->clear();
    if (event.HasPicture())
        ui->Image1->setPixmap(QPixmap::fromImage(event.Picture().scaled(
            ui->Image1->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The outcome word comes from the event's card state and direction, not from the list entry.
    const TCardWord w = CardPopupWord(event.CardState(), event.DIRECTION());
    ui->lblError->setText(w.word);
    ui->lblError->setVisible(!w.word.isEmpty());
    QPalette p = ui->lblError->palette();
    p.setColor(QPalette::WindowText, w.colour);
    ui->lblError->setPalette(p);
}

void TframeUsersPIC::reset()
{
    tmrClose.stop();
    fFrameID = NextFrameID();
    fCounter = 10;
    setObjectName(QStringLiteral("frame_") + QTime::currentTime().toString(QStringLiteral("hhmmsszzz")) +
                  QLatin1Char('_') + QString::number(fFrameID));
}

void TframeUsersPIC::tmrCloseTimer()
{
    // The timer is single-shot and restarted after each step. With fCounter at 10, the first call
    // shows 9; after nine more ticks (about nine seconds) the counter reaches 0 and the frame asks
    // to be closed.
    tmrClose.stop();
    // This guard keeps the unsigned counter from wrapping when the method is called at 0; the
    // frame then emits closeRequested again.
    if (fCounter > 0)
        --fCounter;
    ui->lblClose->setText(ResStr(Rs::CloseAfter).arg(fCounter));
    if (fCounter != 0) {
        tmrClose.start();
        return;
    }
    emit closeRequested(fFrameID);
}
