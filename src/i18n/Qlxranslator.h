#pragma once
// The translator: current interface language and the language file.
// 0 Bulgarian, 1 English, 2 Romanian, 3 Greek, 4 Macedonian, 5 German.
#include <QObject>
#include <QString>

class TQlxranslator : public QObject {
    Q_OBJECT
public:
    explicit TQlxranslator(QObject* parent = nullptr) : QObject(parent) {}
    int language() const { return m_language; }
    void setLanguage(int lang)
    {
        if (lang == m_language)
            return;
        Q_EMIT beforeLanguageChange(m_language, lang);
        m_language = lang;
        Q_EMIT afterLanguageChange(lang);
    }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& f) { m_fileName = f; }

Q_SIGNALS:
    void beforeLanguageChange(int from, int to);
    void afterLanguageChange(int lang);

private:
    int m_language = 0;
    QString m_fileName;
};

