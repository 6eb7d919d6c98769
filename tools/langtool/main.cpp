// quorvel-langtool: keeps the language file in step with the program.
//
//   quorvel-langtool update FILE.xml UI_FOLDER [--import LANG=FILE.tsv ...]
//       Collects every text of the .ui files under UI_FOLDER and every built-in
//       run-time text, keeps the translations FILE.xml already has, adds new
//       texts marked New (their Bulgarian value filled in), drops texts the
//       program no longer has, and writes FILE.xml back. --import fills the
//       values of language LANG (its number or code) from "key<TAB>text" lines
//       (key "rs:Name" for a run-time text, "ui:Literal" with the unit in the
//       file order of the texts).
//   quorvel-langtool pack FILE.xml OUT.ntd|OUT.xml
//       Writes the file enciphered and packed (".ntd") or as XML.
//   quorvel-langtool check FILE UI_FOLDER
//       Lists every text missing from FILE or without a value in one of its
//       languages; exits with 1 when there is one.
#include "UiTexts.h"
#include "i18n/TrParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <cstdio>

namespace {

const QList<TTrLanguage> kLanguages = {
    {0, QStringLiteral("Български"), QStringLiteral("bg"), true},
    {1, QStringLiteral("English"), QStringLiteral("en"), true},
    {2, QStringLiteral("Română"), QStringLiteral("ro"), true},
    {3, QStringLiteral("Ελληνικά"), QStringLiteral("el"), true},
    {4, QStringLiteral("Македонски"), QStringLiteral("mk"), true},
    {5, QStringLiteral("Deutsch"), QStringLiteral("de"), true},
};

QString keyOf(const TSourceText& t)
{
    return t.runTime ? QStringLiteral("rs:") + QString::number(t.context) : t.unit + QLatin1Char('|') + t.literal;
}

QList<TSourceText> sources(const QString& uiFolder, bool& ok)
{
    QStringList errors;
    QList<TSourceText> all = RunTimeTexts();
    all += UiFolderTexts(uiFolder, &errors);
    for (const QString& e : errors)
        std::fprintf(stderr, "langtool: %s\n", qPrintable(e));
    ok = errors.isEmpty();
    return all;
}

int languageOf(const TTrParser& p, const QString& name)
{
    bool numeric = false;
    const int n = name.toInt(&numeric);
    if (numeric)
        return n;
    for (const TTrLanguage& l : p.Languages)
        if (l.Code == name)
            return l.ID;
    return -1;
}

int update(const QString& file, const QString& uiFolder, const QStringList& imports)
{
    TTrParser old;
    if (QFile::exists(file) && !old.load(file)) {
        std::fprintf(stderr, "langtool: %s: %s\n", qPrintable(file), qPrintable(old.lastError()));
        return 2;
    }
    QHash<QString, const TTrProperty*> existing;
    for (const TTrResString& s : old.ResStrings)
        existing.insert(QStringLiteral("rs:") + QString::number(s.Context), &s);
    for (const TTrProperty& p : old.Properties)
        existing.insert(p.Unit + QLatin1Char('|') + p.Literal, &p);

    bool ok = true;
    const QList<TSourceText> texts = sources(uiFolder, ok);
    if (!ok)
        return 2;
    TTrParser next;
    next.ProjectName = QStringLiteral("Quorvel");
    next.DRCFile = QStringLiteral("Quorvel.drc");
    next.Languages = kLanguages;
    int added = 0;
    int changed = 0;
    // Import keys: run-time texts by name, window texts by literal with their unit.
    QHash<QString, int> byImportKey;
    for (const TSourceText& t : texts) {
        TTrProperty p;
        p.Unit = t.unit;
        p.Literal = t.literal;
        if (const TTrProperty* e = existing.value(keyOf(t))) {
            p = *e;
            p.Unit = t.unit;
            p.Literal = t.literal;
            if (p.value(0) != t.text) {
                p.New = true; // the built-in text changed: translations need a look
                ++changed;
            }
        } else {
            p.New = true;
            ++added;
        }
        p.setValue(0, t.text);
        if (!next.Units.contains(t.unit))
            next.Units.append(t.unit);
        const QString importKey = t.runTime ? QStringLiteral("rs:") + t.literal : QStringLiteral("ui:") + t.literal;
        if (t.runTime) {
            TTrResString s;
            static_cast<TTrProperty&>(s) = p;
            s.Context = t.context;
            byImportKey.insert(t.unit + QLatin1Char('#') + importKey, int(next.ResStrings.size()));
            next.ResStrings.append(s);
        } else {
            byImportKey.insert(t.unit + QLatin1Char('#') + importKey, -1 - int(next.Properties.size()));
            next.Properties.append(p);
        }
    }
    // Imports: lines in the order of a text list ("key<TAB>text"); the unit of a
    // window text comes from the list's own unit column when it has three columns.
    for (const QString& item : imports) {
        const QString lang = item.section(QLatin1Char('='), 0, 0);
        const QString path = item.section(QLatin1Char('='), 1);
        const int id = languageOf(next, lang);
        QFile f(path);
        if (id < 1 || !f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "langtool: cannot import %s\n", qPrintable(item));
            return 2;
        }
        QTextStream in(&f);
        int n = 0;
        while (!in.atEnd()) {
            const QStringList cols = in.readLine().split(QLatin1Char('\t'));
            if (cols.size() < 3)
                continue; // "unit<TAB>key<TAB>text"
            const auto at = byImportKey.find(cols[0] + QLatin1Char('#') + cols[1]);
            if (at == byImportKey.end()) {
                std::fprintf(stderr, "langtool: %s: no such text %s %s\n", qPrintable(path),
                             qPrintable(cols[0]), qPrintable(cols[1]));
                continue;
            }
            TTrProperty& p = *at >= 0 ? static_cast<TTrProperty&>(next.ResStrings[*at])
                                      : next.Properties[-1 - *at];
            p.setValue(id, cols[2]);
            ++n;
        }
        std::printf("langtool: %d texts of language %d from %s\n", n, id, qPrintable(path));
    }
    // Texts whose every language has a value are no longer new.
    auto settle = [&](TTrProperty& p) {
        bool complete = true;
        for (const TTrLanguage& l : next.Languages)
            complete = complete && !p.value(l.ID).isEmpty();
        if (complete && !imports.isEmpty())
            p.New = false;
    };
    for (TTrResString& s : next.ResStrings)
        settle(s);
    for (TTrProperty& p : next.Properties)
        settle(p);
    const int dropped = int(old.ResStrings.size() + old.Properties.size()) - (int(texts.size()) - added);
    if (!next.save(file)) {
        std::fprintf(stderr, "langtool: cannot write %s\n", qPrintable(file));
        return 2;
    }
    std::printf("langtool: %s: %lld texts, %d new, %d changed, %d dropped\n", qPrintable(file),
                static_cast<long long>(texts.size()), added, changed, qMax(0, dropped));
    return 0;
}

int pack(const QString& in, const QString& out)
{
    TTrParser p;
    if (!p.load(in)) {
        std::fprintf(stderr, "langtool: %s: %s\n", qPrintable(in), qPrintable(p.lastError()));
        return 2;
    }
    if (!p.save(out)) {
        std::fprintf(stderr, "langtool: cannot write %s\n", qPrintable(out));
        return 2;
    }
    return 0;
}

int check(const QString& file, const QString& uiFolder)
{
    TTrParser p;
    if (!p.load(file)) {
        std::fprintf(stderr, "langtool: %s: %s\n", qPrintable(file), qPrintable(p.lastError()));
        return 2;
    }
    bool ok = true;
    const QList<TSourceText> texts = sources(uiFolder, ok);
    QHash<QString, const TTrProperty*> have;
    for (const TTrResString& s : p.ResStrings)
        have.insert(QStringLiteral("rs:") + QString::number(s.Context), &s);
    for (const TTrProperty& e : p.Properties)
        have.insert(e.Unit + QLatin1Char('|') + e.Literal, &e);
    int missing = 0;
    for (const TSourceText& t : texts) {
        const TTrProperty* e = have.value(keyOf(t));
        const QString name = t.runTime ? t.unit + QLatin1Char('.') + t.literal : t.unit + QLatin1Char(' ') + t.literal;
        if (!e) {
            std::printf("missing: %s \"%s\"\n", qPrintable(name), qPrintable(t.text));
            ++missing;
            continue;
        }
        for (const TTrLanguage& l : p.Languages)
            if (e->value(l.ID).isEmpty()) {
                std::printf("no %s value: %s \"%s\"\n", qPrintable(l.Code), qPrintable(name), qPrintable(t.text));
                ++missing;
            }
    }
    return missing == 0 && ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("update")) {
        QStringList imports;
        for (int i = 4; i + 1 < a.size(); i += 2)
            if (a[i] == QLatin1String("--import"))
                imports << a[i + 1];
        return update(a[2], a[3], imports);
    }
    if (a.size() == 4 && a[1] == QLatin1String("pack"))
        return pack(a[2], a[3]);
    if (a.size() == 4 && a[1] == QLatin1String("check"))
        return check(a[2], a[3]);
    std::fprintf(stderr, "usage: quorvel-langtool update FILE.xml UI_FOLDER [--import LANG=FILE.tsv ...]\n"
                         "       quorvel-langtool pack FILE.xml OUT.ntd\n"
                         "       quorvel-langtool check FILE UI_FOLDER\n");
    return 2;
}
