#pragma once
// Restoring the server's database: the copies the server lists, and the
// restore of the chosen one after a question that names the copy and says
// what a restore does (every table replaced, everyone signed in signed out).
// Only a name of the server's own list can be chosen and sent.
#include "ui/common/WindowBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmDBRestore_SelectFile;
}
class QTableWidget;

// The copies of BackupFileList in a grid: №, name, creation time and the
// hidden full file name. Selects the row of selectName when given, else the first.
void FillBackupGrid(QTableWidget* grid, const QString& selectName = {});
void SetBackupGridHeaders(QTableWidget* grid);
// Headers, column sizes and the hidden file name column.
void SetupBackupGrid(QTableWidget* grid);

class TfrmDBRestore_SelectFile : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfrmDBRestore_SelectFile(QWidget* parent = nullptr);
    ~TfrmDBRestore_SelectFile() override;

    // The full file name of the selected row; empty when none.
    QString selectedFile() const;
    void accept() override;

protected:
    void onAnswer(const QString& uid, int code) override;

private:
    void updateConfirm();
    void retranslateTexts();

    std::unique_ptr<Ui::TfrmDBRestore_SelectFile> ui;
};
