#pragma once
// What the tests of the passage-counter, temperature, zones and
// remote-opening windows share: a fake server, a data module in a temporary
// folder with an operator holding every right, the link, and the demo
// controllers 7 ("Вход", relay 1 named "Бариера") and 8 ("Паркинг").
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"
#include "wire/JsonValue.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

class Family7Fixture {
public:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TDM> dm;

    void setUp()
    {
        RegisterRecordReaders();
        MessageBox::clearHistory();
        dir = std::make_unique<QTemporaryDir>();
        server = std::make_unique<FakeServer>();
        dm = std::make_unique<TDM>(dir->path());
        DM = dm.get();
        DM->LoggedUser.ID = 3;
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ClientThread = new TClientThread(server->address(), server->port());
        DM->UpdateLinkStamp();
        ControllerList().clear();
        for (const char* c : {R"({"ID":7,"IP":"10.0.0.7","DESCRIPTION":"Вход","RELAY_1_DESCRIPTION":"Бариера"})",
                              R"({"ID":8,"IP":"10.0.0.8","DESCRIPTION":"Паркинг"})"})
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(QByteArray(c)).root()));
    }
    void tearDown()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        dm.reset();
        server.reset();
        dir.reset();
        ControllerList().clear();
    }

    int lastRequest(const QString& uid) const
    {
        for (int i = server->requestCount() - 1; i >= 0; --i)
            if (server->requestUid(i) == uid)
                return i;
        return -1;
    }
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < server->requestCount(); ++i)
            n += server->requestUid(i) == uid;
        return n;
    }
    bool waitForRequest(const QString& uid) const
    {
        return QTest::qWaitFor([&] { return lastRequest(uid) >= 0; });
    }
    // The QRY text and the command code of the last request of uid.
    QString qry(const QString& uid) const
    {
        const int i = lastRequest(uid);
        return i < 0 ? QString() : server->requestObject(i).value("QRY").toString();
    }
    int exe(const QString& uid) const
    {
        const int i = lastRequest(uid);
        return i < 0 ? -1 : server->requestObject(i).value("EXE").toInt();
    }
};

template <class T>
T* child7(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}
