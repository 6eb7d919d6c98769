/*
 * Connects an identity-document reader to the open card-holder editor. start and stop switch the
 * reader on and off, and readingFinished runs each time the reader finishes a reading. It looks up
 * the target editor through a replaceable finder, converts the reader's field XML and photograph
 * into TfrmUsers::TDocumentData, clears the reader's results and passes the data to the editor.
 * FromSettings builds an instance only when the DM option is on, reading from the configured
 * folder.
 */
#include "ui/users/DocumentReading.h"
#include "app/DM.h"
#include "app/Settings.h"
#include "platform/FolderDocumentReader.h"
#include "platform/IniFile.h"
#include "ui/users/frmUsers.h"
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDocumentReading, "quorvel.ui.docreader")

TDocumentReading::TDocumentReading(std::unique_ptr<IDocumentReader> reader, TDocumentOptions options, QObject* parent)
    : QObject(parent), m_reader(std::move(reader)), m_options(options), m_findEditor(&TDocumentReading::FindOpenEditor)
{
    connect(m_reader.get(), &IDocumentReader::readingFinished, this, &TDocumentReading::readingFinished);
}

TDocumentReading::~TDocumentReading()
{
    stop();
}

// A second call after a successful start does nothing and returns true. An exception thrown by the
// reader's start counts as a failure: its text, or "?" when it carries none, goes to the log, and
// m_started stays false.
bool TDocumentReading::start()
{
    if (m_started)
        return true;
    QString error;
    bool ok = false;
    try {
        ok = m_reader->start(&error);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("?");
    }
    if (!ok) {
        qCWarning(lcDocumentReading).noquote() << "document reader not started:" << error;
        return false;
    }
    m_started = true;
    return true;
}

void TDocumentReading::stop()
{
    // Only a started reader is stopped, so stop can be called more than once, and it is safe from
    // the destructor after a failed start.
    if (!m_started)
        return;
    m_started = false;
    m_reader->stop();
}

// Looks only at visible TfrmUsers top-level windows. The active one wins at once; otherwise the
// last visible one in topLevelWidgets order is returned, or nullptr when none is visible.
TfrmUsers* TDocumentReading::FindOpenEditor()
{
    TfrmUsers* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* editor = qobject_cast<TfrmUsers*>(w);
        if (!editor || !editor->isVisible())
            continue;
        if (editor->isActiveWindow())
            return editor;
        found = editor;
    }
    return found;
}

void TDocumentReading::readingFinished()
{
    // Readings that arrive after stop are ignored and stay in the reader.
    if (!m_started)
        return;
    TfrmUsers* editor = m_findEditor ? m_findEditor() : nullptr;
    if (!editor) {
        m_reader->clearResults(); // nothing to fill: the reading is dropped
        return;
    }
    TfrmUsers::TDocumentData data;
    // Without a field result every text stays empty and hasPersonalCardDate stays false, so only
    // the photograph can arrive. Absent fields become empty strings and a null date.
    if (m_reader->resultCount(IDocumentReader::ResultFieldsXml) > 0) {
        const TDocumentFields f =
            DocumentResult::Read(m_reader->resultXml(IDocumentReader::ResultFieldsXml), m_options, QLocale());
        if (!f.readable)
            qCWarning(lcDocumentReading) << "document reader: the result could not be read; nothing filled in";
        data.firstName = f.firstName.value_or(QString());
        data.surName = f.secondName.value_or(QString());
        data.lastName = f.familyName.value_or(QString());
        data.personalCardId = f.documentNumber.value_or(QString());
        data.hasPersonalCardDate = f.documentDate.has_value();
        data.personalCardDate = f.documentDate.value_or(QDate());
        data.egn = f.personalNumber.value_or(QString());
    }
    if (m_options.readPicture) {
        const QByteArray bytes = m_reader->graphic(IDocumentReader::GraphicPhoto);
        if (!bytes.isEmpty()) {
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader image(&buffer);
            // The format is taken before read() so the file type is known even though the bytes
            // carry no name; an unknown format falls back to "BMP" below.
            const QByteArray format = image.format();
            data.picture = image.read();
            if (data.picture.isNull()) {
                qCWarning(lcDocumentReading) << "document reader: the photograph is not an image; left out";
            } else {
                // Qt names formats in lower case, for example "jpeg", which becomes "JPEG" and
                // then "JPG".
                data.pictureExtension = format.isEmpty() ? QStringLiteral("BMP") : QString::fromLatin1(format).toUpper();
                if (data.pictureExtension == QLatin1String("JPEG"))
                    data.pictureExtension = QStringLiteral("JPG");
                // Seconds since the epoch at the moment of reading, as text.
                data.pictureTimestamp = QString::number(QDateTime::currentSecsSinceEpoch());
            }
        }
    }
    // Results are cleared before the editor is filled, so the next reading starts empty whatever
    // the editor does with the data.
    m_reader->clearResults();
    editor->applyDocumentData(data);
    emit applied();
}

std::unique_ptr<TDocumentReading> TDocumentReading::FromSettings(QObject* parent)
{
    if (!DM || !DM->option_Regula7017)
        return nullptr;
    // A blank or whitespace-only setting falls back to the DocumentReader folder under DM->LPath;
    // cleanPath then tidies separators and "." or ".." parts.
    QString folder = TIniFile(DM->ConfigFileName())
                         .ReadString(QLatin1String(Setting::Regula7017Folder.section),
                                     QLatin1String(Setting::Regula7017Folder.name),
                                     QLatin1String(Setting::Regula7017Folder.def))
                         .trimmed();
    if (folder.isEmpty())
        folder = DM->LPath + QStringLiteral("DocumentReader");
    TDocumentOptions options;
    options.readEGN = DM->option_Regula7017_ReadEGN;
    options.readDocN = DM->option_Regula7017_ReadDocN;
    options.readPicture = DM->option_Regula7017_ReadPiture;
    return std::make_unique<TDocumentReading>(std::make_unique<FolderDocumentReader>(QDir::cleanPath(folder)),
                                              options, parent);
}
