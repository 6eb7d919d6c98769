/*
 * Turns each finished XML file in the reader software's result folder, plus an image chosen for
 * it, into one reading. start() marks the XML files already there as taken and starts watching the
 * folder and each file. Every change event restarts a single-shot timer. settle() then rescans:
 * while any file still differs from its recorded size or time, it waits again. Once a pass finds
 * nothing changing, it reads the newest untaken file and emits resultReady and then
 * readingFinished. The results stay in memory until clearResults() or stop().
 */
#include "platform/FolderDocumentReader.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcDocumentReader, "quorvel.platform.docreader")

namespace {
// A result larger than this is not a reader's result: it is not read.
constexpr qint64 kMaxXmlBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxPhotoBytes = 16 * 1024 * 1024;

// Returns the whole file, or empty bytes when it is over the limit or cannot be opened, with
// either case logged. Callers treat empty as no result.
QByteArray readSmallFile(const QString& path, qint64 limit)
{
    QFile f(path);
    if (f.size() > limit) {
        qCWarning(lcDocumentReader).noquote() << "document reader: file too large, skipped:" << path;
        return {};
    }
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcDocumentReader).noquote() << "document reader: cannot read" << path << f.errorString();
        return {};
    }
    return f.readAll();
}
} // namespace

FolderDocumentReader::FolderDocumentReader(QString folder, QObject* parent)
    : IDocumentReader(parent), m_folder(std::move(folder))
{
    // Each start() pushes the deadline back, so a burst of change events leads to one settle() 400
    // ms after the last one.
    m_settle.setSingleShot(true);
    m_settle.setInterval(400);
    connect(&m_settle, &QTimer::timeout, this, &FolderDocumentReader::settle);
    // Folder events report new files; file events report a known name being rewritten.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderDocumentReader::folderChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FolderDocumentReader::folderChanged);
}

FolderDocumentReader::~FolderDocumentReader() = default;

bool FolderDocumentReader::isImage(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("bmp") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ||
           ext == QLatin1String("png");
}

bool FolderDocumentReader::start(QString* error)
{
    // A second start() keeps the current state and succeeds.
    if (m_started)
        return true;
    const QFileInfo info(m_folder);
    if (m_folder.isEmpty() || !info.isDir() || !info.isReadable()) {
        if (error)
            *error = m_folder;
        return false;
    }
    // What is there already belongs to earlier readings.
    const QDir dir(m_folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files)) {
        m_seen.insert(f.absoluteFilePath(), Seen{f.size(), f.lastModified(), true});
        m_watcher.addPath(f.absoluteFilePath());
    }
    if (!m_watcher.addPath(info.absoluteFilePath())) {
        if (error)
            *error = m_folder;
        return false;
    }
    m_started = true;
    return true;
}

void FolderDocumentReader::folderChanged()
{
    if (m_started)
        m_settle.start(); // read once writing has stopped
}

void FolderDocumentReader::settle()
{
    if (!m_started)
        return;
    const QDir dir(m_folder);
    bool stillWriting = false;
    QString ready;
    QDateTime readyTime;
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files)) {
        const QString path = f.absoluteFilePath();
        auto it = m_seen.find(path);
        // A file not yet recorded gets Seen{} with size -1, so it always counts as changed on its
        // first pass and is read only after a second quiet pass. With the 400 ms default, that is
        // about 800 ms after its last change event.
        if (it == m_seen.end()) {
            it = m_seen.insert(path, Seen{});
            m_watcher.addPath(path);
        }
        if (it->size != f.size() || it->modified != f.lastModified()) {
            // New or rewritten (the software may reuse one name): look again
            // once it stopped changing.
            it->size = f.size();
            it->modified = f.lastModified();
            it->taken = false;
            stillWriting = true;
            continue;
        }
        // Among unchanged, untaken files the latest modification time wins.
        if (!it->taken && (ready.isEmpty() || f.lastModified() > readyTime)) {
            ready = path;
            readyTime = f.lastModified();
        }
    }
    // One file still changing holds back the whole reading, even when another is ready.
    if (stillWriting) {
        m_settle.start();
        return;
    }
    if (ready.isEmpty())
        return;
    for (auto it = m_seen.begin(); it != m_seen.end(); ++it)
        it->taken = true; // older untaken files are superseded by the newest
    m_xml = QString::fromUtf8(readSmallFile(ready, kMaxXmlBytes));
    m_photo.clear();
    // The photograph: the image of the same base name, else the newest image
    // written within a minute of the XML file.
    const QFileInfo xmlInfo(ready);
    QFileInfo photo;
    // QDir::Time lists newest first, so the first image within 60 seconds is the newest such one.
    // The loop continues only for a same-name image, which replaces it.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Time)) {
        if (!isImage(f.fileName()))
            continue;
        if (f.completeBaseName() == xmlInfo.completeBaseName()) {
            photo = f;
            break;
        }
        if (!photo.exists() && std::abs(f.lastModified().secsTo(readyTime)) <= 60)
            photo = f;
    }
    if (photo.exists())
        m_photo = readSmallFile(photo.absoluteFilePath(), kMaxPhotoBytes);
    // Neither result: nothing is emitted, yet the file stays taken and is retried only if
    // rewritten.
    if (m_xml.isEmpty() && m_photo.isEmpty())
        return;
    // The XML type is announced even when only a photograph was found.
    emit resultReady(ResultFieldsXml);
    emit readingFinished();
}

int FolderDocumentReader::resultCount(int type) const
{
    if (type == ResultFieldsXml)
        return m_xml.isEmpty() ? 0 : 1;
    if (type == GraphicPhoto)
        return m_photo.isEmpty() ? 0 : 1;
    return 0;
}

QString FolderDocumentReader::resultXml(int type) const
{
    return type == ResultFieldsXml ? m_xml : QString();
}

QByteArray FolderDocumentReader::graphic(int type) const
{
    return type == GraphicPhoto ? m_photo : QByteArray();
}

void FolderDocumentReader::clearResults()
{
    m_xml.clear();
    m_photo.clear();
}

void FolderDocumentReader::stop()
{
    // With m_started cleared, queued settle() calls and later folder events do nothing. m_seen is
    // kept, and a later start() records again what is present.
    m_started = false;
    m_settle.stop();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    clearResults();
}
