#pragma once
// The translatable texts of the program as the language file lists them: the
// texts of every Designer layout (window or frame class, "Component.Property")
// and the built-in run-time texts (by number).
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TSourceText {
    bool runTime = false; // a run-time text (Context) or a window text
    QString unit;
    QString literal;
    quint32 context = 0;
    QString text; // the built-in (Bulgarian) text
};

// Texts of one .ui file; error is set when the file cannot be read.
QList<TSourceText> UiFileTexts(const QString& fileName, QString* error = nullptr);
// Texts of every .ui file under folder (sorted by path).
QList<TSourceText> UiFolderTexts(const QString& folder, QStringList* errors = nullptr);
// The built-in run-time texts.
QList<TSourceText> RunTimeTexts();
