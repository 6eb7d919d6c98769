/*
 * Reads departments and department-shift links from JSON and decodes hex-coded names. It also
 * turns the department stream into the shared DepartmentList and a TDepartmentTree.
 * ReadDepartmentStream and FillDepartmentTree both use streamElement and departmentOf, so both
 * build departments from the same keys. InstallDepartmentNameLookup gives DepartmentNameOf a
 * lookup that scans DepartmentList when it is called, so it sees whatever the list holds then.
 */
#include "model/Department.h"

#include "model/DepartmentLookup.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDepartments, "quorvel.model.departments")

QString DecodeDepartmentName(const QString& text)
{
    // Example: "\x416e6e" has the hex part "416e6e", three pairs of hex digits, which decode as
    // UTF-8 to "Ann". An odd digit count or any non-hex character returns the text unchanged.
    if (!text.startsWith(QLatin1String("\\x")))
        return text;
    const QString hex = text.mid(2);
    if (hex.size() % 2 != 0)
        return text;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return text;
    }
    return QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
}

TDepartment::TDepartment(const JsonValue& js)
{
    using F = TFieldTable<TDepartment>;
    static const F table{
        F::Int64("ID_DEPARTMENT", &TDepartment::fID),
        F::Custom("DEPT_NAME",
                  [](TDepartment& d, const JsonValue& v) {
                      d.fDept_name = DecodeDepartmentName(v.text());
                  }),
        F::Int64("PARENT_ID", &TDepartment::fParent),
        F::Text("TYPE", &TDepartment::f_Type),
        F::Int64("COST_CENTER", &TDepartment::fCost_Center),
    };
    table.read(*this, js);
}

TDepartment::TDepartment(quint32 id_, quint32 parent_, const QString& name_, qint64 cost_center,
                         const QString& _type)
    : fID(id_), fDept_name(name_), fParent(parent_), f_Type(_type), fCost_Center(cost_center)
{
}

TDepartmentSchedule::TDepartmentSchedule(const JsonValue& js)
{
    using F = TFieldTable<TDepartmentSchedule>;
    static const F table{
        F::Int64("ID_DEPARTMENT", &TDepartmentSchedule::fID_Department),
        F::Int64("ID_SCHEDULE", &TDepartmentSchedule::fID_Schedule),
    };
    table.read(*this, js);
}

TOwnerList<TDepartment>& DepartmentList()
{
    static TOwnerList<TDepartment> list;
    return list;
}

TOwnerList<TDepartmentSchedule>& DepartmentScheduleList()
{
    static TOwnerList<TDepartmentSchedule> list;
    return list;
}

void InstallDepartmentNameLookup()
{
    // A linear scan on each call; the first department whose ID matches wins.
    SetDepartmentNameLookup([](quint64 id) -> std::optional<QString> {
        for (const auto& d : DepartmentList())
            if (quint64(d->ID()) == id)
                return d->Dept_name();
        return std::nullopt;
    });
}

// --- The department stream ----------------------------------------------------------

namespace {

struct StreamElement {
    QString name;
    qint64 id = 0;
    qint64 parent = 0;
    qint64 costCenter = 0;
    QString type;
};

// The element's keys; nothing when a required one is missing.
std::optional<StreamElement> streamElement(const JsonValue& e)
{
    // ID must be present, but its value is never read; the department's ID comes from
    // ID_DEPARTMENT. COST_CENTER and TYPE are read without a presence check.
    if (!e.contains("ID") || !e.contains("NAME") || !e.contains("ID_DEPARTMENT") ||
        !e.contains("PARENT_ID"))
        return std::nullopt;
    StreamElement s;
    s.name = e["NAME"].text();
    s.id = ReadRules::Int64(e["ID_DEPARTMENT"]);
    s.parent = ReadRules::Int64(e["PARENT_ID"]);
    s.costCenter = ReadRules::Int64(e["COST_CENTER"]);
    s.type = e["TYPE"].text();
    return s;
}

std::unique_ptr<TDepartment> departmentOf(const StreamElement& s)
{
    // IDs are narrowed to quint32 here, so a PARENT_ID of -1 is stored in the department as
    // 4294967295. The tree code below still tests the 64-bit value for -1.
    return std::make_unique<TDepartment>(quint32(s.id), quint32(s.parent), s.name, s.costCenter,
                                         s.type);
}

QString missingKeyText(qsizetype i)
{
    return QStringLiteral("department stream element %1 lacks ID, NAME, ID_DEPARTMENT or "
                          "PARENT_ID")
        .arg(i);
}

} // namespace

int ReadDepartmentStream(const QString& text)
{
    const JsonDocument doc = JsonDocument::parse(text.toUtf8());
    const JsonValue root = doc.root();
    if (!root.isArray())
        return 0;
    auto& list = DepartmentList();
    list.clear();
    for (qsizetype i = 0; i < root.size(); ++i) {
        const auto s = streamElement(root.at(i));
        if (!s)
            throw TReadError(missingKeyText(i).toStdString());
        list.append(departmentOf(*s));
    }
    return int(list.size());
}

int FillDepartmentTree(const QString& text, TDepartmentTree* tree, bool listFlag, QString* error)
{
    // Cleared first, so a caller sees empty text whenever no element was missing a key.
    if (error)
        error->clear();
    if (!tree)
        return 0;
    const JsonDocument doc = JsonDocument::parse(text.toUtf8());
    const JsonValue root = doc.root();
    if (!root.isArray())
        return 0;
    // The tree, and with listFlag the list, are cleared only after the text is known to be an
    // array. Non-array text therefore leaves both as they were.
    tree->clear();
    if (listFlag)
        DepartmentList().clear();
    for (qsizetype i = 0; i < root.size(); ++i) {
        const auto s = streamElement(root.at(i));
        if (!s) {
            qCWarning(lcDepartments).noquote() << missingKeyText(i) << "; tree left incomplete";
            if (error)
                *error = missingKeyText(i);
            // Unlike ReadDepartmentStream, a bad element stops the building instead of throwing.
            // With listFlag, DepartmentList also ends at the element before it.
            break;
        }
        if (listFlag)
            DepartmentList().append(departmentOf(*s));
        // A parent of -1 marks a top-level department.
        if (s->parent == -1) {
            tree->addTopLevel(s->name, s->id);
            continue;
        }
        const int parent = tree->parentFor(s->parent);
        if (parent >= 0)
            tree->addChild(parent, s->name, s->id);
        // No parent: the department is in the list but not in the tree.
    }
    // The node count can be smaller than the number of departments listed, because departments
    // without a parent in the tree are left out of it.
    return tree->count();
}
