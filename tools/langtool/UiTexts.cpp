/*
 * Collects the texts to translate from Qt Designer .ui files and from the built-in resource string
 * table, as TSourceText records. UiFolderTexts finds every .ui file under a folder, sorts the
 * paths and passes each to UiFileTexts, which parses the XML and hands the root to walk. walk
 * visits every element recursively and emits captions, hints, placeholders, item lists and column
 * captions, addressed by widget name and property path. RunTimeTexts turns each resource entry
 * into a record flagged true with its id, while records from files are flagged false with id 0.
 */
#include "UiTexts.h"

#include "platform/ResStrings.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

namespace {

// A string is translatable when it exists, is not marked notr="true", and contains at least one
// letter in any script, so texts like "123" or "..." are skipped.
bool translatable(const QDomElement& string)
{
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    return !string.isNull() && string.attribute(QStringLiteral("notr")) != QLatin1String("true") &&
           string.text().contains(letter);
}

// Maps a Designer property name to the path used in the output. An empty result means walk ignores
// that property.
QString pathOf(const QString& uiProperty)
{
    if (uiProperty == QLatin1String("text") || uiProperty == QLatin1String("title") ||
        uiProperty == QLatin1String("windowTitle"))
        return QStringLiteral("Caption");
    if (uiProperty == QLatin1String("toolTip"))
        return QStringLiteral("Hint");
    if (uiProperty == QLatin1String("placeholderText"))
        return QStringLiteral("TextHint");
    return QString();
}

void walk(const QDomElement& parent, const QString& unit, QList<TSourceText>& out)
{
    for (QDomElement w = parent.firstChildElement(); !w.isNull(); w = w.nextSiblingElement()) {
        if (w.tagName() == QLatin1String("widget") || w.tagName() == QLatin1String("action")) {
            const QString name = w.attribute(QStringLiteral("name"));
            // The widget named after the form class gets an empty prefix. For example, the form's
            // windowTitle becomes ".Caption", while button btnSave's text becomes
            // "btnSave.Caption".
            const QString prefix = name == unit ? QString() : name;
            auto add = [&](const QString& path, const QString& text) {
                out.append(TSourceText{false, unit, prefix + QLatin1Char('.') + path, 0, text});
            };
            for (QDomElement p = w.firstChildElement(QStringLiteral("property")); !p.isNull();
                 p = p.nextSiblingElement(QStringLiteral("property"))) {
                const QString path = pathOf(p.attribute(QStringLiteral("name")));
                const QDomElement s = p.firstChildElement(QStringLiteral("string"));
                if (!path.isEmpty() && translatable(s))
                    add(path, s.text());
            }
            // Designer stores some texts as attribute children instead of properties. Here, title
            // and label map to Caption, toolTip maps to Hint, and any other name is ignored.
            for (QDomElement a = w.firstChildElement(QStringLiteral("attribute")); !a.isNull();
                 a = a.nextSiblingElement(QStringLiteral("attribute"))) {
                const QString an = a.attribute(QStringLiteral("name"));
                const QDomElement s = a.firstChildElement(QStringLiteral("string"));
                if (!translatable(s))
                    continue;
                if (an == QLatin1String("title") || an == QLatin1String("label"))
                    add(QStringLiteral("Caption"), s.text());
                else if (an == QLatin1String("toolTip"))
                    add(QStringLiteral("Hint"), s.text());
            }
            // Every item's text is collected, even blank ones, so line n of the joined text
            // matches item n. For example, items "A" and "B" give "A\nB". The list is emitted once
            // and is skipped when every item is blank.
            QStringList items;
            for (QDomElement it = w.firstChildElement(QStringLiteral("item")); !it.isNull();
                 it = it.nextSiblingElement(QStringLiteral("item")))
                items << it.firstChildElement(QStringLiteral("property")).firstChildElement(QStringLiteral("string")).text();
            if (!items.isEmpty() && !items.join(QString()).trimmed().isEmpty())
                add(QStringLiteral("Items.Strings"), items.join(QLatin1Char('\n')));
            // The counter also advances for skipped columns, so Columns[n] always names the
            // column's real position.
            int column = 0;
            for (QDomElement c = w.firstChildElement(QStringLiteral("column")); !c.isNull();
                 c = c.nextSiblingElement(QStringLiteral("column")), ++column) {
                const QDomElement s = c.firstChildElement(QStringLiteral("property")).firstChildElement(QStringLiteral("string"));
                if (translatable(s))
                    add(QStringLiteral("Columns[%1].Caption").arg(column), s.text());
            }
        }
        // Recurses into every child element, not only widgets, because widgets sit inside layouts
        // and other wrapper elements.
        walk(w, unit, out);
    }
}

} // namespace

QList<TSourceText> UiFileTexts(const QString& fileName, QString* error)
{
    QFile f(fileName);
    QDomDocument doc;
    QString message;
    // On failure, the error is the XML parser's message if it produced one, otherwise the file's
    // own error string, and the result is empty.
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f, &message)) {
        if (error)
            *error = fileName + QStringLiteral(": ") + (message.isEmpty() ? f.errorString() : message);
        return {};
    }
    const QDomElement root = doc.documentElement();
    // The unit name is the text of the form's <class> element.
    const QString unit = root.firstChildElement(QStringLiteral("class")).text();
    QList<TSourceText> out;
    walk(root, unit, out);
    return out;
}

QList<TSourceText> UiFolderTexts(const QString& folder, QStringList* errors)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting makes the output order independent of the order in which the folder is iterated.
    files.sort();
    QList<TSourceText> out;
    for (const QString& f : files) {
        QString error;
        out += UiFileTexts(f, &error);
        // A broken file adds its error to the list while the remaining files are still read.
        if (!error.isEmpty() && errors)
            *errors << error;
    }
    return out;
}

QList<TSourceText> RunTimeTexts()
{
    QList<TSourceText> out;
    for (const TResText& t : BuiltInResTexts())
        out.append(TSourceText{true, QString::fromUtf8(t.unit), QString::fromLatin1(t.name), t.id, QString::fromUtf8(t.text)});
    return out;
}
