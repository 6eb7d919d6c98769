/*
 * Applies a loaded translation file to live Qt objects. The first TQlxranslator made becomes
 * g_translator, and only that instance feeds resource strings and watches application events. Its
 * file is loaded through TTrParser, and the class names that have properties are collected as
 * units. translateComponent splits each property's Literal at its first dot into a child name and
 * a path, which ApplyTranslatedProperty maps through a rule table to Qt setters. The event filter
 * translates each widget of a known class when it is polished, and m_translated stops repeats
 * until a language switch clears it. setLanguage asks beforeLanguageChange, reloads Qt's own
 * translations, retranslates every top-level window and emits afterLanguageChange, which
 * StartTranslation connects to saving the choice in the data module.
 */
#include "i18n/Qlxranslator.h"
#include "i18n/OtherVendor.h"

#include "app/DM.h"
#include "platform/ResStrings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QTranslator>
#include <QTreeWidget>

namespace {

// Set by the first constructor and cleared by that instance's destructor.
TQlxranslator* g_translator = nullptr;

// Codes of Qt's own translation files by language number, when the file names none.
const char* const kQtCodes[] = {"bg", "en", "ro", "el", "mk", "de"};

// The tab or tool-box page that holds w directly, with its index; -1 when none.
template <class Container>
int pageIndex(QWidget* w, Container*& container)
{
    // A page's parent is the container's internal stack.
    QWidget* stack = w->parentWidget();
    // A tab page's parent is the QTabWidget's internal stack, whose parent is the tab widget. For
    // QToolBox, the loop walks further up the ancestors. indexOf gives -1 when w is not a page of
    // the container found.
    container = stack ? qobject_cast<Container*>(stack->parentWidget()) : nullptr;
    if (!container) {
        container = qobject_cast<Container*>(stack); // QToolBox pages sit in a scroll area chain
        if (!container)
            for (QWidget* p = stack; p && !container; p = p->parentWidget())
                container = qobject_cast<Container*>(p);
    }
    return container ? container->indexOf(w) : -1;
}

// QAction and QMenu are checked first because they take text or a title rather than a widget
// caption. A top-level window takes a window title before any tab or tool-box page text is tried.
// A group box or label used as a page gets its own text, not the tab's.
bool setCaption(QObject* target, const QString& v)
{
    if (auto* a = qobject_cast<QAction*>(target)) {
        a->setText(v);
        return true;
    }
    if (auto* m = qobject_cast<QMenu*>(target)) {
        m->setTitle(v);
        return true;
    }
    auto* w = qobject_cast<QWidget*>(target);
    if (!w)
        return false;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(v);
        return true;
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(v);
        return true;
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(v);
        return true;
    }
    if (auto* d = qobject_cast<QDockWidget*>(w)) {
        d->setWindowTitle(v);
        return true;
    }
    if (w->isWindow()) {
        w->setWindowTitle(v);
        return true;
    }
    QTabWidget* tabs = nullptr;
    if (const int i = pageIndex(w, tabs); i >= 0) {
        tabs->setTabText(i, v);
        return true;
    }
    QToolBox* box = nullptr;
    if (const int i = pageIndex(w, box); i >= 0) {
        box->setItemText(i, v);
        return true;
    }
    return false;
}

bool setItems(QObject* target, const QString& v)
{
    // Items are renamed one line at a time; extra lines are ignored and items without a line keep
    // their text. A combo box with three items and the value "A\nB" renames items 0 and 1 only.
    const QStringList items = v.split(QLatin1Char('\n'));
    if (auto* c = qobject_cast<QComboBox*>(target)) {
        for (int i = 0; i < qMin(c->count(), int(items.size())); ++i)
            c->setItemText(i, items.at(i));
        return true;
    }
    if (auto* l = qobject_cast<QListWidget*>(target)) {
        for (int i = 0; i < qMin(l->count(), int(items.size())); ++i)
            l->item(i)->setText(items.at(i));
        return true;
    }
    return false;
}

// A table column without a header item gets a new one. A column outside the range changes nothing
// and returns false.
bool setColumn(QObject* target, int column, const QString& v)
{
    if (auto* t = qobject_cast<QTableWidget*>(target)) {
        if (column < 0 || column >= t->columnCount())
            return false;
        if (!t->horizontalHeaderItem(column))
            t->setHorizontalHeaderItem(column, new QTableWidgetItem);
        t->horizontalHeaderItem(column)->setText(v);
        return true;
    }
    if (auto* t = qobject_cast<QTreeWidget*>(target)) {
        if (column < 0 || column >= t->columnCount())
            return false;
        t->headerItem()->setText(column, v);
        return true;
    }
    return false;
}

// The one table from the file's property paths to Qt's.
struct TPropertyRule {
    const char* path; // exact, or a prefix when it ends with "["
    std::function<bool(QObject*, const QString& path, const QString& value)> apply;
};

const QList<TPropertyRule>& rules()
{
    // The rules are tried in order and the first match wins; only "Columns[" matches by prefix.
    static const QList<TPropertyRule> table = {
        {"Caption", [](QObject* t, const QString&, const QString& v) { return setCaption(t, v); }},
        {"Hint",
         [](QObject* t, const QString&, const QString& v) {
             if (auto* a = qobject_cast<QAction*>(t)) {
                 a->setToolTip(v);
                 return true;
             }
             auto* w = qobject_cast<QWidget*>(t);
             if (!w)
                 return false;
             QTabWidget* tabs = nullptr;
             // A page of a tab widget gets the tab's tooltip. A window, or a widget that is not a
             // tab page, gets its own tooltip.
             if (!w->isWindow())
                 if (const int i = pageIndex(w, tabs); i >= 0) {
                     tabs->setTabToolTip(i, v);
                     return true;
                 }
             w->setToolTip(v);
             return true;
         }},
        {"TextHint",
         [](QObject* t, const QString&, const QString& v) {
             auto* e = qobject_cast<QLineEdit*>(t);
             if (e)
                 e->setPlaceholderText(v);
             return e != nullptr;
         }},
        {"Items.Strings", [](QObject* t, const QString&, const QString& v) { return setItems(t, v); }},
        {"Header.Caption",
         [](QObject* t, const QString&, const QString& v) {
             if (auto* g = qobject_cast<QGroupBox*>(t)) {
                 g->setTitle(v);
                 return true;
             }
             if (auto* d = qobject_cast<QDockWidget*>(t)) {
                 d->setWindowTitle(v);
                 return true;
             }
             return false;
         }},
        {"Columns[",
         [](QObject* t, const QString& path, const QString& v) {
             // "Columns[2].Caption" sets column 2. "Columns[2].Width" matches the prefix but fails
             // the expression and returns false without trying later rules.
             static const QRegularExpression re(QStringLiteral(R"(^Columns\[(\d+)\]\.Caption$)"));
             const auto m = re.match(path);
             return m.hasMatch() && setColumn(t, m.captured(1).toInt(), v);
         }},
        {"Font.Name",
         [](QObject* t, const QString&, const QString& v) {
             // An empty family is refused and the font stays as it was.
             auto* w = qobject_cast<QWidget*>(t);
             if (!w || v.isEmpty())
                 return false;
             QFont f = w->font();
             f.setFamily(v);
             w->setFont(f);
             return true;
         }},
        // A character set means nothing to Unicode text; recognised, left alone.
        {"Font.Charset", [](QObject*, const QString&, const QString&) { return true; }},
    };
    return table;
}

} // namespace

// Returns whether a rule accepted the path and applied it; an unknown path or a null target gives
// false.
bool ApplyTranslatedProperty(QObject* target, const QString& path, const QString& value)
{
    if (!target)
        return false;
    for (const TPropertyRule& r : rules()) {
        const QLatin1String p(r.path);
        const bool prefix = p.endsWith(QLatin1Char('['));
        if (prefix ? path.startsWith(p) : path == p)
            return r.apply(target, path, value);
    }
    return false;
}

TQlxranslator* Translator()
{
    return g_translator;
}

// Later instances can still load a file, but they never set the ResStrings source or install the
// event filter.
TQlxranslator::TQlxranslator(QObject* parent) : QObject(parent)
{
    // Only the first translator of the process does any work.
    if (!g_translator)
        g_translator = this;
}

TQlxranslator::~TQlxranslator()
{
    // The source set in setFileName captures this, so it is cleared before the instance goes.
    if (g_translator == this) {
        ResStrings::setSource({});
        g_translator = nullptr;
    }
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TQlxranslator::setFileName(const QString& fileName)
{
    m_lastError.clear();
    // An empty name unloads the file, and the global instance stops answering resource strings.
    if (fileName.isEmpty()) {
        m_parser.reset();
        m_fileName.clear();
        m_units.clear();
        if (g_translator == this)
            ResStrings::setSource({});
        return true;
    }
    // The new file is loaded into a local parser, so a failed load keeps the previous file and its
    // units in use and only sets m_lastError.
    auto parser = std::make_unique<TTrParser>();
    if (!parser->load(fileName)) {
        m_lastError = parser->lastError();
        return false;
    }
    m_parser = std::move(parser);
    m_fileName = fileName;
    m_units.clear();
    // m_units lets translateComponent and eventFilter skip objects whose class has no translated
    // property.
    for (const TTrProperty& p : m_parser->Properties)
        m_units.insert(p.Unit);
    // Windows already translated from the old file are translated again from the new one when next
    // polished or forced.
    m_translated.clear();
    if (g_translator == this) {
        ResStrings::setSource([this](quint32 id) { return resourceText(id); });
        if (qApp)
            qApp->installEventFilter(this);
    }
    return true;
}

int TQlxranslator::languagesCount() const
{
    // Without a file, one language is reported.
    return m_parser ? int(m_parser->Languages.size()) : 1;
}

QString TQlxranslator::valueOf(const TTrProperty& p) const
{
    // Example: texts only for languages 0 and 2, with m_language 1 and the default 2, give the
    // language-2 text. Language 0 is the last resort.
    QString v = p.value(m_language);
    if (v.isEmpty())
        v = p.value(m_defaultLanguage);
    if (v.isEmpty())
        v = p.value(0);
    return v;
}

// Returns the first translatable entry with this id that has a current or default text. Unlike
// valueOf, it does not fall back to language 0. nullopt means no such entry.
std::optional<QString> TQlxranslator::resourceText(quint32 id) const
{
    if (!m_parser)
        return std::nullopt;
    for (const TTrResString& s : m_parser->ResStrings) {
        if (!s.Translatable || s.Context != id)
            continue;
        const QString current = s.value(m_language);
        if (!current.isEmpty())
            return current;
        const QString def = s.value(m_defaultLanguage);
        if (!def.isEmpty())
            return def;
    }
    return std::nullopt;
}

void TQlxranslator::translateComponent(QObject* c)
{
    if (!m_parser || !c || m_translated.contains(c))
        return;
    const QString unit = QString::fromLatin1(c->metaObject()->className());
    if (!m_units.contains(unit))
        return;
    for (const TTrProperty& p : m_parser->Properties) {
        if (p.Unit != unit || !p.Translatable)
            continue;
        // "btnOK.Caption" targets the child btnOK with the path "Caption", and ".Caption" targets
        // the component itself. Because the split is at the first dot, "Grid.Columns[1].Caption"
        // gives the path "Columns[1].Caption".
        const qsizetype dot = p.Literal.indexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const QString name = p.Literal.left(dot);
        const QString path = p.Literal.mid(dot + 1);
        QObject* target = name.isEmpty() ? c : c->findChild<QObject*>(name);
        if (!target)
            continue;
        ApplyTranslatedProperty(target, path, valueOf(p));
    }
    // The component counts as translated even when some of its properties could not be applied.
    m_translated.insert(c);
    ++m_count;
    // The destroyed connection is made once per object, so neither set keeps a pointer to a
    // deleted object. m_watched keeps the connection single even after m_translated is cleared.
    if (!m_watched.contains(c)) {
        m_watched.insert(c);
        connect(c, &QObject::destroyed, this, [this](QObject* o) {
            m_translated.remove(o);
            m_watched.remove(o);
        });
    }
}

void TQlxranslator::translateTree(QWidget* top)
{
    // The top widget is always tried; its descendants are tried only when their class is a unit.
    translateComponent(top);
    for (QWidget* w : top->findChildren<QWidget*>())
        if (m_units.contains(QString::fromLatin1(w->metaObject()->className())))
            translateComponent(w);
}

void TQlxranslator::loadQtTranslations()
{
    if (!qApp)
        return;
    // The code comes from the file's language entry with this ID, then from kQtCodes by number.
    // When neither gives a code, the name "qtbase_" is tried.
    QString code;
    if (m_parser)
        for (const TTrLanguage& l : m_parser->Languages)
            if (l.ID == m_language)
                code = l.Code;
    if (code.isEmpty() && m_language >= 0 && m_language < int(std::size(kQtCodes)))
        code = QString::fromLatin1(kQtCodes[m_language]);
    // The old Qt translator is removed before loading, so a failed load leaves no Qt translator
    // installed.
    if (m_qt) {
        qApp->removeTranslator(m_qt);
        delete m_qt;
        m_qt = nullptr;
    }
    auto* t = new QTranslator(this);
    if (t->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qApp->installTranslator(t);
        m_qt = t;
    } else {
        delete t;
    }
}

void TQlxranslator::setLanguage(int language)
{
    // Without a file, or for the current language, nothing happens and no signal is sent.
    if (!m_parser || language == m_language)
        return;
    // The hook can refuse the switch; the branding installs one that refuses languages not
    // offered.
    if (beforeLanguageChange && !beforeLanguageChange(language))
        return;
    m_language = language;
    // Clearing the set makes every open window take the new texts, not only the windows polished
    // later.
    m_translated.clear();
    loadQtTranslations();
    for (QWidget* w : QApplication::topLevelWidgets())
        translateTree(w);
    Q_EMIT afterLanguageChange(language);
}

void TQlxranslator::forceTranslate()
{
    if (!m_parser)
        return;
    // This retranslates everything in the current language, but it does not reload Qt's own
    // translations.
    m_translated.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        translateTree(w);
    Q_EMIT afterLanguageChange(m_language);
}

bool TQlxranslator::eventFilter(QObject* watched, QEvent* event)
{
    // Polish comes before a widget is first shown, so windows created after a switch are
    // translated too. The event is then passed on to the base class.
    if (event->type() == QEvent::Polish && m_parser && watched->isWidgetType() &&
        m_units.contains(QString::fromLatin1(watched->metaObject()->className())))
        translateComponent(watched);
    return QObject::eventFilter(watched, event);
}

bool StartTranslation(TQlxranslator& translator, TDM& dm)
{
    // With no language file set, nothing is loaded; only a failed load makes the start fail.
    if (!dm.LanguageFile.isEmpty() && !translator.setFileName(dm.LanguageFile))
        return false;
    // Connected before the first setLanguage, so that switch is applied to the data module and
    // saved as well.
    QObject::connect(&translator, &TQlxranslator::afterLanguageChange, &dm, [&dm](int language) {
        dm.setLanguage(language);
        dm.SaveLanguage(language);
    });
    const int wanted = dm.language();
    if (!translator.loaded()) {
        dm.setLanguage(0);
        translator.loadQtTranslations(); // Qt's texts in Bulgarian too
        return true;
    }
    // setLanguage loads Qt's translations only when it switches, so the check covers a wanted
    // language that was refused or already current.
    translator.setLanguage(wanted);
    if (translator.language() == 0)
        translator.loadQtTranslations(); // no switch happened
    return true;
}

void ChooseLanguage(int language)
{
    // Without a loaded file, the choice is only saved in the data module; no window is
    // retranslated.
    if (const TOtherVendor* v = OtherVendor(); v && !v->languageOffered(language))
        return; // the branding does not offer it
    TQlxranslator* t = Translator();
    if (t && t->loaded())
        t->setLanguage(language);
    else if (DM)
        DM->SaveLanguage(language);
}

// The file's visible languages that the branding offers come first, with their descriptions. When
// the file is missing or none qualify, the six built-in names are offered by number.
QList<std::pair<int, QString>> ChoosableLanguages()
{
    const auto offered = [](int id) {
        const TOtherVendor* v = OtherVendor();
        return !v || v->languageOffered(id);
    };
    QList<std::pair<int, QString>> out;
    if (TQlxranslator* t = Translator(); t && t->loaded()) {
        for (const TTrLanguage& l : t->parser()->Languages)
            if (l.Visible && offered(l.ID))
                out.append({l.ID, l.Desc});
        if (!out.isEmpty())
            return out;
    }
    // The names follow the language numbers in the same order as kQtCodes.
    static const char* const names[] = {"Български", "English", "Română", "Ελληνικά", "Македонски", "Deutsch"};
    for (int i = 0; i < 6; ++i)
        if (offered(i))
            out.append({i, QString::fromUtf8(names[i])});
    return out;
}
