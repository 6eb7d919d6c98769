#pragma once
// One controller in the work-time points window: whether passes at its
// readers 1 and 2 count for the selected employee's work time. The boxes are
// captioned with the readers' names; readers 3 and 4 have boxes that stay
// hidden (the points carry readers 1 and 2 only).
#include <QWidget>
#include <memory>

class QCheckBox;

namespace Ui {
class TframeWorkTimePoint;
}

class TframeWorkTimePoint : public QWidget {
    Q_OBJECT
public:
    explicit TframeWorkTimePoint(QWidget* parent = nullptr);
    ~TframeWorkTimePoint() override;

    // The controller the frame stands for and the texts that name it.
    void setController(quint32 id, const QString& ip, const QString& description, const QString& reader1,
                       const QString& reader2);
    quint32 ID_Controller() const { return m_id; }
    // "Контролер: <IP>: <description>"
    QString title() const;

    bool reader(int n) const;
    void setReader(int n, bool on);
    QCheckBox* readerBox(int n) const;

private:
    void retranslateTexts();

    std::unique_ptr<Ui::TframeWorkTimePoint> ui;
    quint32 m_id = 0;
    QString m_ip, m_description, m_readers[2];
};
