#pragma once
// An access controller: its address, reader roles, the descriptions the
// server keeps, its thermometers and its 256-byte setup memory.
#include "model/OwnerClass.h"
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>

using TMemoryBytes = std::array<quint8, 256>;

// Setup memory from its wire text: a backslash, "x", then two hexadecimal
// digits per byte. Any other text gives all zeros; a pair that is not
// hexadecimal gives 0, a last single digit is read alone, and reading stops
// after 256 bytes.
TMemoryBytes SetupMemoryFromText(QStringView text);
// The wire text of a setup memory: a backslash, "x" and 512 upper-case hex digits.
QString SetupMemoryToText(const TMemoryBytes& bytes);

class TController : public TOwnerClass {
public:
    // Defaults only: on-line (2), IP "0.0.0.0", port 1234, config port 1022,
    // outputs "O1" to "O4", thermometers without a reading (255.0).
    TController();
    explicit TController(const JsonValue& js);
    std::unique_ptr<TController> Clone() const { return std::make_unique<TController>(*this); }

    // Readers, inputs, outputs, relays and cameras are numbered 1 to 4; a
    // number outside that range reads as the default and writes nothing.
    quint32 ID() const { return fID; }
    const QString& IP() const { return fIP; }
    quint16 Port() const { return fPort; }
    quint16 ConfigPort() const { return fConfigPort; }
    qint64 PIN() const { return fPIN; }
    const QString& Description() const { return fDescription; }
    // 0 no link, 1 wrong parameters, 2 on-line.
    quint8 Online() const { return fOnline; }
    void setOnline(quint8 v) { fOnline = v; }
    quint8 LastOnline() const { return fLastOnline; }
    void setLastOnline(quint8 v) { fLastOnline = v; }
    quint16 CurrentLogPage() const { return fCurrentLogPage; }
    quint8 CurrentLog() const { return fCurrentLog; }
    quint8 RFID_Role(int n) const { return in(n) ? fRFID_Role[n - 1] : 0; }
    // Reader and output descriptions: single-byte texts of at most 255 characters.
    QString RFID_Description(int n) const { return in(n) ? fRFID_Description[n - 1] : QString(); }
    QString Input_Description(int n) const { return in(n) ? fInput_Description[n - 1] : QString(); }
    bool RFID_WorkTime(int n) const { return in(n) && fRFID_WorkTime[n - 1]; }
    QString Output_Description(int n) const
    {
        return in(n) ? fOutput_Description[n - 1] : QString();
    }
    bool ALLOW_OPEN_RELAY(int n) const { return in(n) && fALLOW_OPEN_RELAY[n - 1]; }
    void setALLOW_OPEN_RELAY(int n, bool v)
    {
        if (in(n))
            fALLOW_OPEN_RELAY[n - 1] = v;
    }
    qint32 IsOnlineATM() const { return fIsOnlineATM; }
    qint32 LastIsOnline() const { return fLastIsOnline; }
    qint32 LogsLately() const { return fLogsLately; }
    void setLogsLately(qint32 v) { fLogsLately = v; }
    const TMemoryBytes& SetupMemory() const { return fSetupMemory; }
    void setSetupMemory(const TMemoryBytes& m) { fSetupMemory = m; }

    // Thermometer inputs 1 and 2.
    double Temperature_Input_Temperature(int n) const { return in2(n) ? fTemp[n - 1].temperature : 255.0; }
    bool Temperature_Input_OK(int n) const { return in2(n) && fTemp[n - 1].ok; }
    bool Temperature_Input_Attached(int n) const { return in2(n) && fTemp[n - 1].attached; }
    quint8 Temperature_Input_RelayOpened(int n) const { return in2(n) ? fTemp[n - 1].relay : 0; }
    void setTemperature_Input_Temperature(int n, double v) { if (in2(n)) fTemp[n - 1].temperature = v; }
    void setTemperature_Input_OK(int n, bool v) { if (in2(n)) fTemp[n - 1].ok = v; }
    void setTemperature_Input_Attached(int n, bool v) { if (in2(n)) fTemp[n - 1].attached = v; }
    void setTemperature_Input_RelayOpened(int n, quint8 v) { if (in2(n)) fTemp[n - 1].relay = v; }
    // The thermometer state d of TEMPERATURE_n_OK: attached when d > 0, OK when d = 1.
    void setThermometerState(int n, qint32 d)
    {
        setTemperature_Input_Attached(n, d > 0);
        setTemperature_Input_OK(n, d == 1);
    }
    quint32 Temperature_Refresh_Interval() const { return fTemperature_Refresh_Interval; }
    const QString& FirmwareVersion() const { return fFirmwareVersion; }
    qint32 Cam(int n) const { return in(n) ? fCam[n - 1] : 0; }

private:
    static bool in(int n) { return n >= 1 && n <= 4; }
    static bool in2(int n) { return n == 1 || n == 2; }
    static const TFieldTable<TController>& fields();

    struct Thermometer {
        double temperature = 255.0;
        bool ok = false;
        bool attached = false;
        quint8 relay = 0;
    };

    quint32 fID = 0;
    QString fIP;
    quint16 fPort = 0;
    quint16 fConfigPort = 0;
    qint64 fPIN = 0;
    QString fDescription;
    quint8 fOnline = 2;
    quint8 fLastOnline = 255;
    quint16 fCurrentLogPage = 50;
    quint8 fCurrentLog = 0;
    std::array<quint8, 4> fRFID_Role{};
    std::array<QString, 4> fRFID_Description;
    std::array<QString, 4> fInput_Description;
    std::array<bool, 4> fRFID_WorkTime{};
    qint32 fIsOnlineATM = 2;
    qint32 fLastIsOnline = 0;
    qint32 fLogsLately = 0;
    TMemoryBytes fSetupMemory{};
    std::array<QString, 4> fOutput_Description;
    std::array<bool, 4> fALLOW_OPEN_RELAY{};
    std::array<Thermometer, 2> fTemp;
    quint32 fTemperature_Refresh_Interval = 0;
    QString fFirmwareVersion;
    std::array<qint32, 4> fCam{};
};

// All controllers in server order ("controllerlist"); pushed state changes
// set Online in place.
TOwnerList<TController>& ControllerList();
// "getsinglecontroller": one controller or none.
std::unique_ptr<TController>& SingleController();

// Index in ControllerList of the first controller with that ID, compared as
// 64-bit values (an ID beyond 32 bits or negative never matches); -1 when none.
qsizetype FindControllerIndex(qint64 id);
// The same search, for the shell.
qsizetype Controller_List_Search(qint64 id);
