#pragma once
// The document reader's software writes each reading into a folder: the
// analysed fields as an XML file and the photograph as an image file. This
// connection watches that folder. A reading is complete when its XML file has
// stopped growing for a short settle time; the photograph is the image file
// of the same base name, else the newest image written with it (within a
// minute). Files are only read, never moved or removed: the reader's
// software owns the folder. A file already present when watching starts is
// not taken as a new reading.
#include "platform/DocumentReader.h"
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

class FolderDocumentReader : public IDocumentReader {
    Q_OBJECT
public:
    explicit FolderDocumentReader(QString folder, QObject* parent = nullptr);
    ~FolderDocumentReader() override;

    QString folder() const { return m_folder; }
    // How long a new file must stay unchanged before it is read (ms).
    void setSettleTime(int ms) { m_settle.setInterval(ms); }

    bool start(QString* error) override;
    bool connected() const override { return m_started; }
    int resultCount(int type) const override;
    QString resultXml(int type) const override;
    QByteArray graphic(int type) const override;
    void clearResults() override;
    void stop() override;

private:
    void folderChanged();
    void settle();
    static bool isImage(const QString& fileName);

    const QString m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_started = false;
    // Every XML file seen, with the size and time it had when last looked at.
    struct Seen {
        qint64 size = -1;
        QDateTime modified;
        bool taken = false;
    };
    QHash<QString, Seen> m_seen;
    QString m_xml;
    QByteArray m_photo;
};
