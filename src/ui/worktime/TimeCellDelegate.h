#pragma once
// Grid cells that hold a time of day as "hh:nn" text, edited with a time
// editor, so a cell can only ever take a valid time. A cell whose text is not
// a time (left empty, say) opens the editor at 00:00.
#include <QStyledItemDelegate>
#include <QTime>
#include <optional>

class TTimeCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // "hh:nn" of a time.
    static QString text(const QTime& t);
    // The time of a cell's text: "h:nn" or "hh:nn", optionally with ":ss";
    // nothing for any other text.
    static std::optional<QTime> parse(const QString& text);
};
