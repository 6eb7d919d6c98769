#pragma once
// The sign-in window: the operator list from the server, name and password,
// the language, the connection settings and stopping the program.
#include "ui/common/ResultWindow.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class TfrmLogIn;
}

class TfrmLogIn : public TResultWindow<QDialog> {
    Q_OBJECT
public:
    explicit TfrmLogIn(QWidget* parent = nullptr);
    ~TfrmLogIn() override;

    // Selects the language entry with this number (start-up does this before showing).
    void selectLanguage(int lang);
    bool nameBoxShown() const;

    void onResult(const QString& name, int code) override;
    // The texts set in code, in the current language.
    void retranslateTexts();
    void fitToTexts();

    QTimer tmrTryAgain;
    QAction* acOptions;
    QAction* acRefresh;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override; // Escape: asks before stopping the program
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void tmrTryAgainTimer();
    void btnOKClick();
    void btnShutDownClick();
    void acOptionsExecute();
    void acRefreshExecute();
    void cbLanguageChange(int index);
    void eUsernameChange(const QString& text);
    void ngLoginSelect();
    void fillOperators();
    void sendLogin(int row);
    void setServerText(const QString& text, const QString& color);

    std::unique_ptr<Ui::TfrmLogIn> ui;
    bool modeWait = false;
    bool IsDisabledUpdateLanguage = true;
    bool m_searching = false;
    // The operator whose name went out with the last sign-in request.
    struct Sent {
        qint64 id = 0;
        QString name;
        QString access;
        bool valid = false;
    } m_sent;
};
