/*
 * Converts a controller's 256-byte setup memory to and from its hex wire text, reads TController
 * from JSON, and keeps the controller list, the single-controller slot and the ID search. One
 * static field table mixes plain bindings with custom setters generated for each reader, input,
 * relay, thermometer and camera index. Both constructors run the table: the default one applies
 * defaults, and the JSON one applies the keys it finds. ONLINE and RESULT both write the on-line
 * state, so a record that carries both sets it twice.
 */
#include "model/Controller.h"

namespace {

// Gives 0-15 for a hex digit in either case and -1 for anything else; the caller turns -1 into a
// zero byte.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

TMemoryBytes SetupMemoryFromText(QStringView text)
{
    TMemoryBytes bytes{};
    // Without the leading backslash and "x" nothing is parsed, so "12AB" gives 256 zero bytes.
    if (text.size() < 2 || text[0] != QLatin1Char('\\') || text[1] != QLatin1Char('x'))
        return bytes;
    size_t at = 0;
    // Reads two characters per byte from index 2 and stops at the end of the text or after 256
    // bytes; the rest stays zero. For example, "\x0Fzz1" gives 0x0F, then 0 for the non-hex pair,
    // then 0x01 from the lone last digit.
    for (qsizetype i = 2; i < text.size() && at < bytes.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        if (i + 1 >= text.size()) {
            bytes[at++] = quint8(hi < 0 ? 0 : hi); // a last single digit, read alone
            break;
        }
        const int lo = hexDigit(text[i + 1]);
        bytes[at++] = (hi < 0 || lo < 0) ? 0 : quint8(hi * 16 + lo);
    }
    return bytes;
}

QString SetupMemoryToText(const TMemoryBytes& bytes)
{
    // Writes each byte as two upper-case digits, high nibble first, so 0x3C becomes "3C". The loop
    // runs over all 256 bytes, which gives 2 + 512 characters.
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(2 + 2 * qsizetype(bytes.size()));
    out += QLatin1String("\\x");
    for (quint8 b : bytes) {
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
    return out;
}

const TFieldTable<TController>& TController::fields()
{
    using F = TFieldTable<TController>;
    using C = TController;
    // An immediately invoked lambda builds the vector once. The key arrays pair index n with its
    // key, so the setter made for kRfid[n] writes fRFID_Role[n]; for example, RFID_1 writes slot
    // 0.
    static const F table = [] {
        static const char* const kRfid[] = {"RFID_1", "RFID_2", "RFID_3", "RFID_4"};
        static const char* const kInputDesc[] = {"INPUT_1_DESCRIPTION", "INPUT_2_DESCRIPTION",
                                                 "INPUT_3_DESCRIPTION", "INPUT_4_DESCRIPTION"};
        static const char* const kRfidDesc[] = {"RFID_1_DESCRIPTION", "RFID_2_DESCRIPTION",
                                                "RFID_3_DESCRIPTION", "RFID_4_DESCRIPTION"};
        static const char* const kWorkTime[] = {"RFID_1_WORKTIME", "RFID_2_WORKTIME",
                                                "RFID_3_WORKTIME", "RFID_4_WORKTIME"};
        static const char* const kRelayDesc[] = {"RELAY_1_DESCRIPTION", "RELAY_2_DESCRIPTION",
                                                 "RELAY_3_DESCRIPTION", "RELAY_4_DESCRIPTION"};
        static const char* const kAllow[] = {"ALLOW_OPEN_RELAY_1", "ALLOW_OPEN_RELAY_2",
                                             "ALLOW_OPEN_RELAY_3", "ALLOW_OPEN_RELAY_4"};
        static const char* const kCam[] = {"CAM_1", "CAM_2", "CAM_3", "CAM_4"};
        static const char* const kTempOk[] = {"TEMPERATURE_1_OK", "TEMPERATURE_2_OK"};
        static const char* const kTempValue[] = {"TEMPERATURE_1_TEMPERATURE",
                                                 "TEMPERATURE_2_TEMPERATURE"};
        static const char* const kTempRelay[] = {"TEMPERATURE_1_RELAY", "TEMPERATURE_2_RELAY"};

        std::vector<F::Field> f{
            F::Int64("ID", &C::fID),
            F::Text("IP", &C::fIP, QStringLiteral("0.0.0.0")),
            F::Text("FIRMWARE_VERSION", &C::fFirmwareVersion),
            F::Int32("PORT", &C::fPort, 1234, 1234),
            F::Int32("CONFIG_PORT", &C::fConfigPort, 1022, 1234),
            F::Int64("PIN", &C::fPIN),
            F::Text("DESCRIPTION", &C::fDescription),
            // On-line state: a list answer only tells no link (0) from
            // on-line (2); RESULT (pushed states, operation results) is kept as sent.
            F::Custom("ONLINE",
                      [](C& c, const JsonValue& v) {
                          // A missing ONLINE counts as on-line. Any nonzero value is raised to 2,
                          // so 1 (wrong parameters) also becomes 2; only 0 and 2 come from this
                          // key.
                          c.fOnline = v.exists() ? quint8(ReadRules::Int32(v)) : 2;
                          if (c.fOnline > 0)
                              c.fOnline = 2;
                      }),
            F::Custom("RESULT",
                      [](C& c, const JsonValue& v) {
                          // RESULT overwrites the state only when the key is present, and it keeps
                          // the exact number, so 1 stays 1 here.
                          if (v.exists())
                              c.fOnline = quint8(ReadRules::Int32(v));
                      }),
        };
        // Wraps F::Custom so the type of each per-index lambda is deduced at the call.
        auto custom = [](const char* key, auto apply) { return F::Custom(key, apply); };
        for (int n = 0; n < 4; ++n)
            f.push_back(custom(kRfid[n], [n](C& c, const JsonValue& v) {
                c.fRFID_Role[n] = quint8(ReadRules::Int32(v));
            }));
        for (int n = 0; n < 4; ++n)
            f.push_back(custom(kInputDesc[n], [n](C& c, const JsonValue& v) {
                c.fInput_Description[n] = v.text();
            }));
        for (int n = 0; n < 4; ++n)
            f.push_back(custom(kRfidDesc[n], [n](C& c, const JsonValue& v) {
                // Reader descriptions are cut to their first 255 characters.
                c.fRFID_Description[n] = v.text().left(255);
            }));
        for (int n = 0; n < 4; ++n)
            f.push_back(custom(kWorkTime[n], [n](C& c, const JsonValue& v) {
                // Any nonzero value means the reader keeps work time.
                c.fRFID_WorkTime[n] = ReadRules::Bool(v, TBoolKind::NonZero);
            }));
        // Output names keep "O1".."O4" unless the server has a non-empty one.
        for (int n = 0; n < 4; ++n)
            f.push_back(custom(kRelayDesc[n], [n](C& c, const JsonValue& v) {
                const QString t = v.text().left(255);
                c.fOutput_Description[n] =
                    t.isEmpty() ? QStringLiteral("O") + QString::number(n + 1) : t;
            }));
        for (int n = 0; n < 4; ++n)
            f.push_back(custom(kAllow[n], [n](C& c, const JsonValue& v) {
                c.fALLOW_OPEN_RELAY[n] = ReadRules::Bool(v, TBoolKind::NonZero);
            }));
        for (int n = 0; n < 2; ++n) {
            f.push_back(custom(kTempOk[n], [n](C& c, const JsonValue& v) {
                // The thermometer is numbered n + 1 because setThermometerState takes 1 or 2. A
                // state of 2 gives attached but not OK.
                c.setThermometerState(n + 1, ReadRules::Int32(v));
            }));
            // A value that is present but not a number is "no reading" as well.
            f.push_back(custom(kTempValue[n], [n](C& c, const JsonValue& v) {
                // The number is in hundredths of a degree, so 2150 gives 21.5. A missing or
                // unparsable value gives 255.0, the same value the getter uses for no reading.
                const auto h = v.exists() ? ReadRules::ParseInt32(v.utf8()) : std::nullopt;
                c.fTemp[n].temperature = h ? double(*h) / 100.0 : 255.0;
            }));
            f.push_back(custom(kTempRelay[n], [n](C& c, const JsonValue& v) {
                // The relay number is cut to 8 bits.
                c.fTemp[n].relay = quint8(ReadRules::Int32(v));
            }));
        }
        f.push_back(F::Int32("TEMPERATURE_SCAN_INTERVAL", &C::fTemperature_Refresh_Interval));
        for (int n = 0; n < 4; ++n)
            f.push_back(custom(kCam[n], [n](C& c, const JsonValue& v) {
                c.fCam[n] = ReadRules::Int32(v);
            }));
        f.push_back(F::Custom("ROM_SETUP", [](C& c, const JsonValue& v) {
            // A missing ROM_SETUP gives all zeros; a text that does not start with backslash and
            // "x" also gives zeros, through SetupMemoryFromText.
            c.fSetupMemory = v.exists() ? SetupMemoryFromText(v.text()) : TMemoryBytes{};
        }));
        return F(std::move(f));
    }();
    return table;
}

TController::TController()
{
    fields().setDefaults(*this);
}

TController::TController(const JsonValue& js)
{
    fields().read(*this, js);
}

TOwnerList<TController>& ControllerList()
{
    static TOwnerList<TController> list;
    return list;
}

// One slot that either holds a controller or is empty; callers replace or reset the pointer
// itself.
std::unique_ptr<TController>& SingleController()
{
    static std::unique_ptr<TController> c;
    return c;
}

qsizetype FindControllerIndex(qint64 id)
{
    // IDs are 32-bit, so out-of-range values return before the list is walked.
    if (id < 0 || id > qint64(0xFFFFFFFFu))
        return -1;
    const auto& list = ControllerList();
    // Linear scan in list order, so the earliest of several controllers with the same ID is found.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (qint64(list.at(i)->ID()) == id)
            return i;
    return -1;
}

qsizetype Controller_List_Search(qint64 id)
{
    // Returns exactly what FindControllerIndex returns, -1 included.
    return FindControllerIndex(id);
}
