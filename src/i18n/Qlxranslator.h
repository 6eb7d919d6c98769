#pragma once
// The translator: the loaded language file, the interface language, and the
// translation of every window and frame. A window or frame whose class has
// texts in the file is translated when it is first polished (before it is
// first shown), once per language; a switch translates every open window and
// its frames again, once. Run-time texts (ResStr) are answered from the file
// while one is loaded. Without a file nothing is translated and the language
// stays 0.
//
// 0 Bulgarian (built in), 1 English, 2 Romanian, 3 Greek, 4 Macedonian, 5 German.
#include "i18n/TrParser.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTranslator;

class TQlxranslator : public QObject {
    Q_OBJECT
public:
    explicit TQlxranslator(QObject* parent = nullptr);
    ~TQlxranslator() override;

    // Loads the language file; an empty name unloads. False with lastError()
    // when the file cannot be read (nothing is loaded then).
    bool setFileName(const QString& fileName);
    QString fileName() const { return m_fileName; }
    bool loaded() const { return m_parser != nullptr; }
    QString lastError() const { return m_lastError; }
    const TTrParser* parser() const { return m_parser.get(); }

    int language() const { return m_language; }
    // The language switch: nothing without a file or for the same language;
    // beforeLanguageChange may refuse it.
    void setLanguage(int language);
    int defaultLanguage() const { return m_defaultLanguage; }
    void setDefaultLanguage(int language) { m_defaultLanguage = language; }
    // The number of languages of the file; 1 without a file.
    int languagesCount() const;
    // Translates every open window and frame again in the current language.
    void forceTranslate();

    // Qt's own texts (standard buttons and dialogs) in the current language,
    // from Debian's qtbase translations when they have that language.
    void loadQtTranslations();

    // Translates one window or frame (once per language).
    void translateComponent(QObject* component);
    // How many times a window or frame was translated since the file was loaded.
    int translationCount() const { return m_count; }
    // The run-time text id in the current language: the first translatable
    // entry of that number with a value in the current or the default
    // language; nothing when there is none.
    std::optional<QString> resourceText(quint32 id) const;

    // Asked before a switch; an empty function allows every switch.
    std::function<bool(int language)> beforeLanguageChange;

Q_SIGNALS:
    void afterLanguageChange(int language);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void translateTree(QWidget* top);
    QString valueOf(const TTrProperty& p) const;

    std::unique_ptr<TTrParser> m_parser;
    QString m_fileName;
    QString m_lastError;
    int m_language = 0;
    int m_defaultLanguage = 0;
    QSet<QString> m_units;            // classes with texts in the file
    QSet<const QObject*> m_translated; // translated in the current language
    QSet<const QObject*> m_watched;    // whose destruction is followed
    QTranslator* m_qt = nullptr;      // Qt's own texts (standard dialogs)
    int m_count = 0;
};

// The translator of the process (null before start-up and in tests without one).
TQlxranslator* Translator();

class TDM;
// Start-up: loads the data module's language file (when there is one), lets
// the data module follow every switch (it records the language, stamps it on
// requests and tells the windows), and applies the language the data module
// read. False when the file cannot be read (lastError() says why); without a
// file the interface stays in its built-in texts (language 0).
bool StartTranslation(TQlxranslator& translator, TDM& dm);
// The languages to choose from, by number: the file's (visible ones) when a
// language file is loaded, else the six of the program.
QList<std::pair<int, QString>> ChoosableLanguages();
// The operator chose a language (sign-in window, language menu): the interface
// switches when a language file is loaded; the choice is recorded either way.
void ChooseLanguage(int language);

// Sets one text of a window from the language file: "Caption" (window title,
// text of labels, buttons and actions, title of group boxes and menus, tab and
// tool-box page captions), "Hint" (tooltip), "TextHint" (placeholder),
// "Items.Strings" (combo and list items, one per line), "Columns[n].Caption"
// (header text n of a table or tree widget), "Header.Caption" (title of a group
// box or dock), "Font.Name". False when the target has no such text.
bool ApplyTranslatedProperty(QObject* target, const QString& path, const QString& value);
