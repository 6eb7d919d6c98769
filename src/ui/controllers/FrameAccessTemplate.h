#pragma once
// One controller of an access template: which of its two readers admit the
// card, whether each counts for working time, and the time zone (1 to 16).
// "преглед" opens that time zone of the controller.
#include "link/requests/RequestTypes.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TFrameAccessTemplate;
}

class TFrameAccessTemplate : public QWidget {
    Q_OBJECT
public:
    explicit TFrameAccessTemplate(QWidget* parent = nullptr);
    ~TFrameAccessTemplate() override;

    // The controller the frame stands for and the texts that name it.
    void setController(qint64 id, const QString& ip, int port, const QString& description,
                       const QString& reader1, const QString& reader2);
    // A work-time flag without its reader is dropped; a zone outside 1..16 becomes 1.
    void setValues(bool rfid1, bool rfid2, bool wt1, bool wt2, int timeZone);

    qint64 ID_Controller() const { return m_id; }
    const QString& IP() const { return m_ip; }
    int Port() const { return m_port; }
    bool hasReader() const;
    TReqTemplateController entry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void retranslateTexts();
    void readerToggled();
    void btnViewClick();

    std::unique_ptr<Ui::TFrameAccessTemplate> ui;
    qint64 m_id = 0;
    QString m_ip;
    int m_port = 0;
    QString m_description;
    QString m_reader1;
    QString m_reader2;
};
