/*
 * Shows one controller as a caption and two reader tick boxes, whether passes at those readers
 * count, recaptioning them when the language changes. setController stores the controller's ID,
 * address, description and reader names, then recaptions. reader and setReader go through
 * readerBox, which knows boxes 1 to 4 only.
 */
#include "ui/worktime/frameWorkTimePoint.h"

#include "ui_frameWorkTimePoint.h"

#include "app/DM.h"
#include "platform/ResStrings.h"

TframeWorkTimePoint::TframeWorkTimePoint(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TframeWorkTimePoint>())
{
    ui->setupUi(this);
    // Boxes 3 and 4 exist in the form but stay hidden. They can still be read and set through
    // readerBox.
    ui->cbRFID3->hide();
    ui->cbRFID4->hide();
    // Without DM the captions are only set by setController and do not follow a language change.
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TframeWorkTimePoint::retranslateTexts);
}

TframeWorkTimePoint::~TframeWorkTimePoint() = default;

void TframeWorkTimePoint::setController(quint32 id, const QString& ip, const QString& description,
                                        const QString& reader1, const QString& reader2)
{
    m_id = id;
    m_ip = ip;
    m_description = description;
    m_readers[0] = reader1;
    m_readers[1] = reader2;
    // The captions are rebuilt at once so the frame shows the new controller without waiting for a
    // language change.
    retranslateTexts();
}

QString TframeWorkTimePoint::title() const
{
    return ResStr(Rs::WtpControllerCaption).arg(m_ip, m_description);
}

void TframeWorkTimePoint::retranslateTexts()
{
    ui->lblController->setText(title());
    // A reader without a name is called by its number.
    for (int n = 1; n <= 2; ++n) {
        const QString& name = m_readers[n - 1];
        // A name of only spaces also counts as missing, so reader 2 without a name is captioned
        // with the numbered text filled with 2.
        readerBox(n)->setText(name.trimmed().isEmpty() ? ResStr(Rs::WtpReaderN).arg(n) : name);
    }
}

QCheckBox* TframeWorkTimePoint::readerBox(int n) const
{
    switch (n) {
    case 1: return ui->cbRFID1;
    case 2: return ui->cbRFID2;
    case 3: return ui->cbRFID3;
    case 4: return ui->cbRFID4;
    // Any other number gives null, so reader returns false and setReader does nothing for it.
    default: return nullptr;
    }
}

bool TframeWorkTimePoint::reader(int n) const
{
    const QCheckBox* box = readerBox(n);
    return box && box->isChecked();
}

void TframeWorkTimePoint::setReader(int n, bool on)
{
    if (QCheckBox* box = readerBox(n))
        box->setChecked(on);
}
