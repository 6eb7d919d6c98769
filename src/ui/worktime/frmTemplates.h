#pragma once
// Shift templates: named, ordered sequences of shifts that the monthly
// schedule lays over a range of days. The window edits them through its own
// schedule manager (app/ScheduleManager.h), which stores every change at once.
//
// Keyboard: Insert adds the selected shift after the selected element (Enter
// or a double click in the shift list does the same), Delete removes the
// selected element (also a double click on it), Ctrl+Up and Ctrl+Down move it,
// F2 renames the template, Ctrl+N creates one, Escape closes.
//
// After the server's list arrives the template selected stays selected (a new
// template is selected once it is stored).
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class TScheduleManager;

namespace Ui {
class TfrmTemplates;
}

class TfrmTemplates : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmTemplates(QWidget* parent = nullptr);
    ~TfrmTemplates() override;

    // Asks for a template name (the name dialog by default): rename selects
    // the renaming form, opened with current. Nothing when cancelled. Tests
    // replace it.
    using NamePrompt = std::function<std::optional<QString>(QWidget* parent, bool rename, const QString& current)>;
    static NamePrompt& namePrompt();

    TScheduleManager* manager() const { return m_manager; }
    // The template selected (-1 when none) and its elements' shift IDs.
    int currentTemplate() const;
    bool selectTemplate(int index);

    void btnNewClick();
    void btnDeleteClick();
    void btnRenameClick();
    void btnItemAddClick();
    void btnItemDeleteClick();
    void moveItem(int step);

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;

private:
    void fillTemplates(int select);
    void fillShifts();
    void fillItems();
    void updateButtons();
    void changeItems(const QList<qint32>& items, int selectRow);

    std::unique_ptr<Ui::TfrmTemplates> ui;
    TScheduleManager* m_manager = nullptr;
    bool m_filling = false;
    quint32 m_addedShown = 0; // the added template last selected
};
