#pragma once
// One controller on the user editor's "Хардуер" page: its two readers, the
// time zone the card keeps there ("преглед" opens that zone), and beside each
// reader a subscription box. A reader admitted under the subscription only is
// not admitted by the plain reader box, so checking a subscription box clears
// and locks the reader box beside it.
#include <QWidget>
#include <memory>

class QCheckBox;
class QSpinBox;

namespace Ui {
class TframeController;
}

class TframeController : public QWidget {
    Q_OBJECT
public:
    explicit TframeController(QWidget* parent = nullptr);
    ~TframeController() override;

    // The controller the frame stands for and the texts that name it.
    void setController(qint64 id, const QString& ip, int port, qint64 pin, const QString& description,
                       const QString& reader1, const QString& reader2);

    qint64 ID_Controller() const { return m_id; }
    const QString& IP() const { return m_ip; }
    int Port() const { return m_port; }
    qint64 PIN() const { return m_pin; }
    // "Контролер: <IP>: <description>"
    QString title() const;

    bool reader(int n) const;
    void setReader(int n, bool on);
    void setReaders(bool on);
    void invertReaders();
    bool abonament(int n) const;
    void setAbonament(int n, bool on);
    // 1..16; anything else becomes 1.
    int timeZone() const;
    void setTimeZone(int zone);
    bool hasReader() const;

    QCheckBox* readerBox(int n) const;
    QCheckBox* abonamentBox(int n) const;
    QSpinBox* zoneBox() const;

Q_SIGNALS:
    // The operator clicked a reader or subscription box, or "+" / "-".
    void operatorChanged();

private:
    void retranslateTexts();
    void refresh();
    void btnViewClick();

    std::unique_ptr<Ui::TframeController> ui;
    qint64 m_id = 0;
    QString m_ip;
    int m_port = 0;
    qint64 m_pin = 0;
    QString m_description;
    QString m_reader1;
    QString m_reader2;
};
