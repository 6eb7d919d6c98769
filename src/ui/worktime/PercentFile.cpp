/*
 * Finds the percentages file and converts it to and from a TPercentages. Reading starts from the
 * struct's defaults and replaces each of the first two lines that parses as an int. Writing goes
 * through QSaveFile, so the old file stays in place until commit succeeds.
 */
#include "ui/worktime/PercentFile.h"

#include "app/DM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcPercentFile, "quorvel.worktime.percents")

namespace WorkTime {

QString PercentFileName()
{
    // With a data module the path is whatever that module reports; otherwise the file sits beside
    // the executable.
    if (DM)
        return DM->PercentagesFileName();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quorvel.wtp"));
}

TPercentages ReadPercentFile(const QString& fileName)
{
    TPercentages out;
    const QFileInfo info(fileName);
    if (!info.exists()) {
        // Created empty, for the percentages dialog to fill in.
        QFile f(fileName);
        if (f.open(QIODevice::WriteOnly))
            f.close();
        else
            qCWarning(lcPercentFile).noquote() << "cannot create" << fileName << ":" << f.errorString();
        return out;
    }
    QFile f(fileName);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        qCWarning(lcPercentFile).noquote() << "cannot read" << fileName << "; 100 and 100 used";
        return out;
    }
    // Two short lines; anything longer than a few kilobytes is not this file.
    const QList<QByteArray> lines = f.read(4096).split('\n');
    // Maps the line number to a field, so "120\nabc" gives overtime 120 and leaves the rest day at
    // 100.
    int* values[2] = {&out.overtime, &out.restDay};
    for (int i = 0; i < 2 && i < lines.size(); ++i) {
        bool ok = false;
        const int v = lines[i].trimmed().toInt(&ok);
        if (ok)
            *values[i] = v;
    }
    return out;
}

bool WritePercentFile(const QString& fileName, const TPercentages& values, QString* error)
{
    QSaveFile f(fileName);
    const QByteArray text = QByteArray::number(values.overtime) + "\n" + QByteArray::number(values.restDay) + "\n";
    // A short write and a failed commit both count as failure; either way, the error text comes
    // from the QSaveFile.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        qCWarning(lcPercentFile).noquote() << "cannot write" << fileName << ":" << f.errorString();
        return false;
    }
    return true;
}

} // namespace WorkTime
