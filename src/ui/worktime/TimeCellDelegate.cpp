/*
 * Edits time cells with a frameless QTimeEdit in HH:mm format. The model's edit text is parsed
 * into the editor, falling back to 00:00 when it holds no time, and the editor's time goes back
 * through setData as "HH:mm" text.
 */
#include "ui/worktime/TimeCellDelegate.h"

#include "app/Helpers.h"

#include <QTimeEdit>

QWidget* TTimeCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const
{
    auto* e = new QTimeEdit(parent);
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    e->setFrame(false);
    return e;
}

void TTimeCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* e = qobject_cast<QTimeEdit*>(editor))
        e->setTime(parse(index.data(Qt::EditRole).toString()).value_or(QTime(0, 0)));
}

void TTimeCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    if (auto* e = qobject_cast<QTimeEdit*>(editor))
        model->setData(index, text(e->time()), Qt::EditRole);
}

QString TTimeCellDelegate::text(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
}

std::optional<QTime> TTimeCellDelegate::parse(const QString& text)
{
    // Blank or whitespace-only text gives nothing without calling StrToTime; any other text is
    // trimmed before parsing.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return StrToTime(text.trimmed());
}
