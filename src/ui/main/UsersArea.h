#pragma once
// The main window's users area: the list LV (icon and detail views) over the
// filtered user list, the filter box and presence choice, the field search,
// header sorting, typing into the filter, the page change of the users tabs
// and the export of the list to a workbook.
#include <QList>
#include <QObject>
#include <QPoint>
#include <utility>

namespace Ui {
class TfrmMain;
}
class QAbstractItemView;
class QButtonGroup;
class QItemSelectionModel;
class QMainWindow;
class TUser;
class TUsersViewModel;

class TUsersArea : public QObject {
    Q_OBJECT
public:
    TUsersArea(Ui::TfrmMain* ui, QMainWindow* window);
    ~TUsersArea() override;

    // The user of the current row (nullptr when none is selected).
    const TUser* currentUser() const;
    // The IDs of every selected user, in list order.
    QList<quint64> selectedUserIds() const;
    // True while the list (either view) has the keyboard focus.
    bool listHasFocus() const;
    // Shows the users tabs (hides the controller and bollard tabs).
    void showUsersTabs();
    // acUserIcons / acUserList: the view, and [Users] View.
    void setIconView(bool icons);
    // Captions and counts after the lists changed.
    void refresh();
    // "Експорт в Excel таблица".
    void exportToWorkbook();
    // The texts set in code, in the current language.
    void retranslate();

    // The model both views show.
    TUsersViewModel* model() const;
    // "Търси": the next row, after the last one found and wrapping round,
    // whose chosen field holds the search text.
    void search();
    // A click on a header: sorts by that column (again: the other way).
    void sortBy(int column);
    // Writes the filtered list as a workbook; false with the reason.
    bool writeWorkbook(const QString& fileName, QString* error) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // The operator asked for the list's pop-up menu (global position).
    void contextMenuRequested(const QPoint& globalPos);
    // Double click or Enter on a row.
    void rowActivated();

private:
    QList<QAbstractItemView*> views() const;
    QAbstractItemView* shownView() const;
    QItemSelectionModel* selection() const;
    void applyFilter();
    void updateSortIndicator();
    void fillSearchFields();
    void applyColumnWidths();
    // Shows a page of the users tabs; persist: the operator changed it (the
    // view setting and the last-session file are written, the list is focused).
    void applyPage(int index, bool persist);
    void keepSelection();
    void restoreSelection();

    Ui::TfrmMain* m_ui;
    QMainWindow* m_window;
    TUsersViewModel* m_model = nullptr;
    QButtonGroup* m_presence = nullptr;
    int m_searchRow = -1; // the row the search found last
    int m_lastUsersPage = 0;
    qint32 m_shownVariant = -1;
    bool m_operatorChange = false;
    QList<quint64> m_keptIds;
    quint64 m_keptCurrent = 0;
    bool m_hasKeptCurrent = false;
    std::pair<int, int> m_keptScroll;
};
