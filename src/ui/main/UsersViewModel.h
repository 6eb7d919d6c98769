#pragma once
// The users list of the main window as a Qt model: one row per user of
// FilteredUserList, built on demand by index (nothing is copied), twenty
// columns. The store's change signals reset the model; aboutToReset and
// wasReset let the views keep their selection by user ID across it.
#include <QAbstractTableModel>
#include <QIcon>
#include <QVariant>

class TUser;

class TUsersViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        colScreenName,
        colExtId,
        colFirstName,
        colSurName,
        colLastName,
        colPlate,
        colAdditionalInfo,
        colID,
        colEnabled,
        colDT,
        colCard,
        colCardDescription,
        colDepartment,
        colJobPosition,
        colSubscription,
        colStart,
        colValidity,
        colPasses,
        colDays,
        colRepetition,
        kColumns
    };

    explicit TUsersViewModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // The user of a row of the filtered list; nullptr outside it.
    static const TUser* userAt(int row);
    // A column's width in pixels as designed: 0 hidden, -1 the view's default.
    // The licence plate shows only in customer variant 11.
    static int designWidth(int column, qint32 variant);
    static QString caption(int column);
    // The text a cell shows.
    static QString cellText(const TUser& u, int column);
    // The value a workbook cell takes: a number for the numeric columns, a
    // date-time for the subscription start, else the text shown.
    static QVariant exportValue(const TUser& u, int column);
    // "∞", or the count, a blank and the unit ("3 дена").
    static QString validityText(const TUser& u);
    // Seven day letters or "x" from Monday (bit 0) to Sunday, joined by "-".
    static QString weekdayPattern(quint8 mask);
    // The presence images: in (1) and out (0).
    static QIcon presenceIcon(bool in);

    // The filtered list changes (count, order or content) between the two;
    // nothing reads it in between. Nested calls count as one.
    void beginChange();
    void endChange();
    // One user of the filtered list changed in place.
    void refreshRow(qsizetype row);
    // Texts of the current language: headers and every cell.
    void retranslate();

Q_SIGNALS:
    void aboutToReset();
    void wasReset();

private:
    bool m_changing = false;
};
