#include "model/User.h"

#include "model/DepartmentLookup.h"
#include "model/Picture.h"
#include "wire/SameBytes.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcRecords, "quorvel.model.records")

namespace {

constexpr TDateTime kPersonalCardDate = 36526; // 01.01.2000

// The keys of a holder, in reading order: the department name falls back on
// ID_DEPARTMENT, and the full name is built from the names before it.
enum Key : int {
    kID, kFIRST_NAME, kSUR_NAME, kLAST_NAME, kMANDATORY_INFO, kADDITIONAL_INFO, kLICENSE_PLATE,
    kCARD, kCARD_DESCRIPTION, kID_DEPARTMENT, kID_JOB_POSITION, kTIME, kCOUNT, kIS_HERE,
    kDEPT_NAME, kJOB_POSITION_NAME, kDIRECTION, kPERSONAL_CARD_ID, kPERSONAL_CARD_ID_DATE, kEGN,
    kEMAIL, kUSER, kRFID_READER, kCARDSTATE, kID_STATUS, kSTATUS_SHORT, kIMG_TS, kIMG_EXT,
    kENABLED, kKOEF, kABONAMENT_ENABLED, kABONAMENT_START, kABONAMENT_VALIDITYCOUNT,
    kABONAMENT_VALIDITYTYPE, kABONAMENT_COUNT, kABONAMENT_REPEAT, kABONAMENT_DOW, kPICTURE,
    kTIMEZONE, kEXT_ID, kTAB, kPHONE, kLOCATION, kNDOG, kDDOG, kTDOG, kRETIRED_DATE,
    kACCESS_TEMPLATE, kACCESS_TEMPLATE_ID, kLPR, kKeyCount
};

constexpr std::array<std::string_view, kKeyCount> kKeys{
    "ID", "FIRST_NAME", "SUR_NAME", "LAST_NAME", "MANDATORY_INFO", "ADDITIONAL_INFO",
    "LICENSE_PLATE", "CARD", "CARD_DESCRIPTION", "ID_DEPARTMENT", "ID_JOB_POSITION", "TIME",
    "COUNT", "IS_HERE", "DEPT_NAME", "JOB_POSITION_NAME", "DIRECTION", "PERSONAL_CARD_ID",
    "PERSONAL_CARD_ID_DATE", "EGN", "EMAIL", "USER", "RFID_READER", "CARDSTATE", "ID_STATUS",
    "STATUS_SHORT", "IMG_TS", "IMG_EXT", "ENABLED", "KOEF", "ABONAMENT_ENABLED",
    "ABONAMENT_START", "ABONAMENT_VALIDITYCOUNT", "ABONAMENT_VALIDITYTYPE", "ABONAMENT_COUNT",
    "ABONAMENT_REPEAT", "ABONAMENT_DOW", "PICTURE", "TIMEZONE", "EXT_ID", "TAB", "PHONE",
    "LOCATION", "NDOG", "DDOG", "TDOG", "RETIRED_DATE", "ACCESS_TEMPLATE", "ACCESS_TEMPLATE_ID",
    "LPR"};

// Key text to Key: an open-addressed table over the length and the first and
// last two bytes (the key itself is always compared).
class TKeyIndex {
public:
    TKeyIndex()
    {
        m_slots.fill(-1);
        for (int k = 0; k < kKeyCount; ++k) {
            quint32 s = hash(kKeys[size_t(k)]);
            while (m_slots[s] >= 0)
                s = (s + 1) & kMask;
            m_slots[s] = qint8(k);
        }
    }
    int find(std::string_view key) const
    {
        if (key.empty())
            return -1;
        quint32 s = hash(key);
        while (m_slots[s] >= 0) {
            const std::string_view k = kKeys[size_t(m_slots[s])];
            if (k.size() == key.size() && SameBytes(k.data(), key.data(), k.size()))
                return m_slots[s];
            s = (s + 1) & kMask;
        }
        return -1;
    }

private:
    static constexpr quint32 kMask = 255;
    static quint32 hash(std::string_view k)
    {
        const size_t n = k.size();
        const quint32 a = quint8(k[0]) | quint32(quint8(k[n / 2])) << 8;
        const quint32 b = quint8(k[n - 1]) | quint32(quint8(k[n > 1 ? n - 2 : 0])) << 8;
        return ((a * 0x9E3779B1u) ^ (b * 0x85EBCA77u) ^ quint32(n * 0xC2B2AE3Du)) >> 24;
    }
    std::array<qint8, kMask + 1> m_slots;
};

const TKeyIndex& keyIndex()
{
    static const TKeyIndex index;
    return index;
}

const QString& zeroText()
{
    static const QString zero = QStringLiteral("0");
    return zero;
}
const QString& templateDefault()
{
    static const QString none = QStringLiteral("---");
    return none;
}

// The texts of one holder that are unlikely to repeat, decoded one after the
// other (each followed by a terminating zero) and then given one allocation
// that every one of them shares.
class TTextPack {
public:
    void clear()
    {
        m_buf.clear();
        m_count = 0;
    }
    void add(QString& target, std::string_view utf8)
    {
        const size_t at = m_buf.size();
        m_buf.resize(at + size_t(m_decoder.requiredSpace(qsizetype(utf8.size()))) + 1);
        char16_t* out = m_buf.data() + at;
        size_t len = 0;
        // Most of these texts are ASCII (numbers, e-mail addresses): widened
        // here; anything else goes through the decoder.
        const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
        while (len < utf8.size() && in[len] < 0x80) {
            out[len] = char16_t(in[len]);
            ++len;
        }
        if (len < utf8.size()) {
            const QChar* end = m_decoder.appendToBuffer(
                reinterpret_cast<QChar*>(out), QByteArrayView(utf8.data(), qsizetype(utf8.size())));
            len = size_t(reinterpret_cast<const char16_t*>(end) - out);
        }
        m_buf.resize(at + len + 1);
        m_buf[at + len] = 0;
        m_pieces[m_count++] = {&target, quint32(at), quint32(len)};
    }
    // "first sur last (screen name)".
    void addFullName(QString& target, const QString& first, const QString& sur, const QString& last,
                     const QString& screen)
    {
        const size_t len = size_t(view(first).size() + view(sur).size() + view(last).size() +
                                  view(screen).size()) + 5;
        const size_t at = m_buf.size();
        m_buf.resize(at + len + 1);
        char16_t* out = m_buf.data() + at;
        const auto put = [&out](QStringView v) {
            if (v.isEmpty())
                return; // a null text has no characters to copy (and no address)
            std::memcpy(out, v.utf16(), size_t(v.size()) * sizeof(char16_t));
            out += v.size();
        };
        put(view(first));
        *out++ = u' ';
        put(view(sur));
        *out++ = u' ';
        put(view(last));
        *out++ = u' ';
        *out++ = u'(';
        put(view(screen));
        *out++ = u')';
        *out = 0;
        m_pieces[m_count++] = {&target, quint32(at), quint32(len)};
    }
    void finish()
    {
        if (m_count == 0)
            return;
        auto [header, data] = QTypedArrayData<char16_t>::allocate(qsizetype(m_buf.size()));
        Q_CHECK_PTR(data);
        std::memcpy(data, m_buf.data(), m_buf.size() * sizeof(char16_t));
        // One reference per text, set at once: nothing else sees the block yet.
        header->ref_.storeRelaxed(m_count);
        for (int i = 0; i < m_count; ++i) {
            const Piece& p = m_pieces[size_t(i)];
            *p.target = QString(QArrayDataPointer<char16_t>(header, data + p.offset, p.length));
        }
        m_count = 0;
    }

private:
    // A text decoded into the buffer but not yet given its allocation is
    // seen here; any other as it stands.
    QStringView view(const QString& s) const
    {
        for (int i = 0; i < m_count; ++i)
            if (m_pieces[size_t(i)].target == &s)
                return QStringView(m_buf.data() + m_pieces[size_t(i)].offset,
                                   qsizetype(m_pieces[size_t(i)].length));
        return QStringView(s);
    }

    struct Piece {
        QString* target;
        quint32 offset;
        quint32 length;
    };
    // As QString::fromUtf8: no state between texts, a leading BOM dropped.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::vector<char16_t> m_buf;
    std::array<Piece, kKeyCount + 1> m_pieces{};
    int m_count = 0;
};

// Recently made blocks of rare fields, by content: holders read with the same
// values share one block (a list where every holder has the defaults makes a
// handful). Per thread, so no lock; blocks are reference-counted atomically.
template <class Block>
class TBlockIntern {
public:
    QExplicitlySharedDataPointer<const Block> take(Block&& candidate)
    {
        // Two places a block may be in: a block met again moves to the
        // first, and a new one pushes the first's to the second, so two
        // blocks used in turn never drive each other out.
        const size_t h = candidate.identityHash();
        auto& first = m_slots[h & kMask];
        auto& second = m_slots[(h >> 20) & kMask];
        if (first && first->sameAs(candidate))
            return first;
        if (&second != &first && second && second->sameAs(candidate)) {
            first.swap(second);
            return first;
        }
        if (&second != &first)
            second = first;
        first.reset(new Block(std::move(candidate)));
        return first;
    }

private:
    static constexpr size_t kMask = 255;
    std::array<QExplicitlySharedDataPointer<const Block>, kMask + 1> m_slots;
};

// Same text in the same buffer (so certainly equal).
bool sameText(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

bool sameBits(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

quint64 textIdentity(const QString& s)
{
    return quint64(quintptr(s.constData())) + quint64(s.size());
}

} // namespace

bool TUserExtras::sameAs(const TUserExtras& o) const
{
    const auto bits = [](double a, double b) {
        return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
    };
    return sameText(CARD_DESCRIPTION, o.CARD_DESCRIPTION) &&
           sameText(PictureExtension, o.PictureExtension) &&
           sameText(RFID_Description, o.RFID_Description) &&
           sameText(UserStatusShort, o.UserStatusShort) &&
           sameText(JOB_POSITION_NAME, o.JOB_POSITION_NAME) && sameText(Location, o.Location) &&
           sameText(TDog, o.TDog) && sameText(AccessTemplate, o.AccessTemplate) &&
           bits(abonament_start, o.abonament_start) && bits(Koef, o.Koef) &&
           abonament_count == o.abonament_count &&
           abonament_validitycount == o.abonament_validitycount && timezone == o.timezone &&
           AccessTemplateId == o.AccessTemplateId && RFID_Reader == o.RFID_Reader &&
           abonament_validitytype == o.abonament_validitytype &&
           abonament_enabled == o.abonament_enabled && abonament_dow == o.abonament_dow &&
           abonament_repeat == o.abonament_repeat && LPR == o.LPR;
}

namespace {
size_t finishHash(quint64 h)
{
    return size_t(h ^ (h >> 29));
}
} // namespace

size_t TUserExtras::identityHash() const
{
    quint64 h = 0;
    const auto mix = [&h](quint64 v) { h = (h ^ v) * 0x9E3779B97F4A7C15ull; };
    for (const QString* s : {&CARD_DESCRIPTION, &PictureExtension, &RFID_Description,
                             &UserStatusShort, &JOB_POSITION_NAME, &Location, &TDog,
                             &AccessTemplate})
        mix(textIdentity(*s));
    for (double d : {abonament_start, Koef})
        mix(std::bit_cast<quint64>(d));
    mix(quint64(quint32(abonament_count)) << 32 | quint32(abonament_validitycount));
    mix(quint64(quint32(timezone)) << 32 | quint32(AccessTemplateId));
    mix(quint64(RFID_Reader) | quint64(abonament_validitytype) << 8 |
        quint64(abonament_enabled) << 16 | quint64(abonament_dow) << 24 |
        quint64(abonament_repeat) << 32 | quint64(LPR) << 40);
    return finishHash(h);
}

bool TUserOwnTexts::sameAs(const TUserOwnTexts& o) const
{
    return sameText(PERSONAL_CARD_ID, o.PERSONAL_CARD_ID) && sameText(EGN, o.EGN) &&
           sameText(EMail, o.EMail) && sameText(Name, o.Name) &&
           sameText(PictureTimestamp, o.PictureTimestamp) && sameText(Tab, o.Tab) &&
           sameText(Phone, o.Phone) && sameText(NDog, o.NDog) &&
           sameBits(PERSONAL_CARD_ID_DATE, o.PERSONAL_CARD_ID_DATE) && sameBits(DDog, o.DDog) &&
           sameBits(DRetired, o.DRetired);
}

size_t TUserOwnTexts::identityHash() const
{
    quint64 h = 0;
    for (const QString* s : {&PERSONAL_CARD_ID, &EGN, &EMail, &Name, &PictureTimestamp, &Tab,
                             &Phone, &NDog})
        h = (h ^ textIdentity(*s)) * 0x9E3779B97F4A7C15ull;
    for (double d : {PERSONAL_CARD_ID_DATE, DDog, DRetired})
        h = (h ^ std::bit_cast<quint64>(d)) * 0x9E3779B97F4A7C15ull;
    return finishHash(h);
}

// Reads a holder field by field, with the rules every record follows
// (ReadRules): a text that is present is its characters (empty: a null text),
// numbers narrow to their field, a missing key gives the field's default.
struct TUserReader {
    static void read(TUser& u, const JsonValue& object)
    {
        thread_local TTextPack pack;
        thread_local TBlockIntern<TUserExtras> intern;
        thread_local TBlockIntern<TUserOwnTexts> internOwn;
        using namespace ReadRules;

        std::array<quint16, kKeyCount> found{}; // pair index + 1, 0 = missing
        const qsizetype pairs = object.isObject() ? object.size() : 0;
        const TKeyIndex& keys = keyIndex();
        // The holders of one answer come with their keys in one order: the
        // key met at this place last time is tried before the table.
        thread_local std::array<qint8, 64> lastAt = [] {
            std::array<qint8, 64> a;
            a.fill(-1);
            return a;
        }();
        for (qsizetype i = 0; i < pairs && i < 0xFFFF; ++i) {
            const std::string_view key = object.keyAt(i);
            int k = i < qsizetype(lastAt.size()) ? lastAt[size_t(i)] : -1;
            if (k < 0 || kKeys[size_t(k)].size() != key.size() ||
                !SameBytes(kKeys[size_t(k)].data(), key.data(), key.size())) {
                k = keys.find(key);
                if (i < qsizetype(lastAt.size()))
                    lastAt[size_t(i)] = qint8(k);
            }
            if (k >= 0 && found[size_t(k)] == 0)
                found[size_t(k)] = quint16(i + 1);
        }
        const auto at = [&](Key k) { return found[k] ? object.at(found[k] - 1) : JsonValue(); };
        pack.clear();
        TUserExtras x;
        TUserOwnTexts o;

        // Texts that repeat across holders (names, departments...): shared
        // with earlier holders of the same text; a long one is kept with the
        // holder's own texts.
        const auto shared = [&](QString& target, Key k, const QString& missing = QString()) {
            if (!found[k]) {
                target = missing;
                return;
            }
            const std::string_view s = object.at(found[k] - 1).utf8();
            if (s.size() > 32)
                pack.add(target, s);
            else
                target = SharedText(s);
        };
        // Texts of this holder alone (screen name, personal numbers...).
        // A block holding a text of the holder's own is not looked for among
        // earlier ones: it cannot be the same.
        bool ownTexts = false;
        const auto own = [&](QString& target, Key k, const QString& missing = QString()) {
            if (!found[k]) {
                target = missing;
                return;
            }
            const std::string_view s = object.at(found[k] - 1).utf8();
            if (s.size() <= 2) {
                target = SharedText(s);
            } else {
                pack.add(target, s);
                ownTexts = ownTexts || (&target != &u.fMANDATORY_INFO && &target != &u.fLICENSE_PLATE);
            }
        };
        // A number kept as its decimal text ("007" as "7").
        const auto numberText = [&](QString& target, Key k) {
            const qint64 n = Int64(at(k));
            if (n == 0) {
                target = zeroText();
                return;
            }
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
            const std::string_view s(digits, size_t(end - digits));
            if (s.size() <= 2) {
                target = SharedText(s);
            } else {
                pack.add(target, s);
                ownTexts = ownTexts || &target != &u.fExtId;
            }
        };
        // "Now" (a default of several dates) is looked up once per holder.
        std::optional<TDateTime> now;
        const auto resolve = [&now](TDateDefault d) {
            if (!d.now)
                return d.value;
            if (!now)
                now = Now();
            return *now;
        };
        const auto date = [&](Key k, TDateKind kind, TDateMode mode, TDateDefault missing,
                              TDateDefault bad) {
            if (!found[k])
                return resolve(missing);
            if (const auto d = Parse(object.at(found[k] - 1).utf8(), kind))
                return *d;
            return resolve(mode == TDateMode::Try ? missing : bad);
        };

        u.fID = quint64(Int64(at(kID)));
        shared(u.fFIRST_NAME, kFIRST_NAME);
        shared(u.fSUR_NAME, kSUR_NAME);
        shared(u.fLAST_NAME, kLAST_NAME);
        own(u.fMANDATORY_INFO, kMANDATORY_INFO);
        shared(u.fADDITIONAL_INFO, kADDITIONAL_INFO);
        own(u.fLICENSE_PLATE, kLICENSE_PLATE);
        u.fCARD = quint64(Int64(at(kCARD)));
        shared(x.CARD_DESCRIPTION, kCARD_DESCRIPTION);
        u.fID_DEPARTMENT = Int32(at(kID_DEPARTMENT));
        u.fID_JOB_POSITION = Int32(at(kID_JOB_POSITION));
        u.fLAST_EVENT = date(kTIME, TDateKind::DateTime, TDateMode::Try, 0.0, TDateDefault());
        u.fCOUNT = Int32(at(kCOUNT));
        u.fIS_HERE = Int32(at(kIS_HERE));
        if (found[kDEPT_NAME])
            shared(u.fDEPT_NAME, kDEPT_NAME);
        else
            u.fDEPT_NAME = DepartmentNameOf(u.ID_DEPARTMENT(), QString());
        shared(x.JOB_POSITION_NAME, kJOB_POSITION_NAME);
        // 1 in, 0 out; anything else reads as out.
        const auto d = quint8(Int32(at(kDIRECTION)));
        u.fDIRECTION = d > 1 ? 0 : d;
        own(o.PERSONAL_CARD_ID, kPERSONAL_CARD_ID);
        o.PERSONAL_CARD_ID_DATE = date(kPERSONAL_CARD_ID_DATE, TDateKind::Date, TDateMode::Try,
                                       kPersonalCardDate, TDateDefault());
        own(o.EGN, kEGN);
        own(o.EMail, kEMAIL);
        pack.addFullName(u.fFullName, u.fFIRST_NAME, u.fSUR_NAME, u.fLAST_NAME, u.fMANDATORY_INFO);
        own(o.Name, kUSER);
        x.RFID_Reader = quint8(Int32(at(kRFID_READER)));
        u.fCardState = quint8(Int32(at(kCARDSTATE)));
        u.fIdUserStatus = qint32(Int64(at(kID_STATUS)));
        shared(x.UserStatusShort, kSTATUS_SHORT);
        own(o.PictureTimestamp, kIMG_TS, zeroText());
        shared(x.PictureExtension, kIMG_EXT);
        u.fEnabled = Bool(at(kENABLED), TBoolKind::Enabled, true, false);
        x.Koef = Real(at(kKOEF));
        x.abonament_enabled = quint8(Int32(at(kABONAMENT_ENABLED)));
        x.abonament_start = date(kABONAMENT_START, TDateKind::DateTime, TDateMode::Default, 0.0,
                                 TDateDefault::Now());
        x.abonament_validitycount = Int32(at(kABONAMENT_VALIDITYCOUNT), 0, 1);
        x.abonament_validitytype = quint8(Int32(at(kABONAMENT_VALIDITYTYPE), 0, 1));
        x.abonament_count = Int32(at(kABONAMENT_COUNT));
        x.abonament_repeat = quint8(Int32(at(kABONAMENT_REPEAT)));
        x.abonament_dow = quint8(Int32(at(kABONAMENT_DOW), 0, 127));
        u.fPicture.reset();
        if (found[kPICTURE]) {
            const std::string_view b64 = object.at(found[kPICTURE] - 1).utf8();
            if (!b64.empty()) {
                auto* p = new TUserPicture;
                p->base64 = QByteArray(b64.data(), qsizetype(b64.size()));
                u.fPicture.reset(p);
            }
        }
        x.timezone = Int32(at(kTIMEZONE));
        numberText(u.fExtId, kEXT_ID);
        numberText(o.Tab, kTAB);
        own(o.Phone, kPHONE);
        shared(x.Location, kLOCATION);
        numberText(o.NDog, kNDOG);
        o.DDog = date(kDDOG, TDateKind::Date, TDateMode::Default, TDateDefault::Now(),
                      TDateDefault::Now());
        shared(x.TDog, kTDOG);
        o.DRetired = date(kRETIRED_DATE, TDateKind::Date, TDateMode::Default, TDateDefault::Now(),
                          TDateDefault::Now());
        shared(x.AccessTemplate, kACCESS_TEMPLATE, templateDefault());
        x.AccessTemplateId = Int32(at(kACCESS_TEMPLATE_ID));
        x.LPR = quint8(Int32(at(kLPR)));
        // The texts get their allocation before the block is compared with
        // earlier ones (a block is shared only when its texts are).
        pack.finish();
        u.fX = intern.take(std::move(x));
        if (ownTexts)
            u.fO.reset(new TUserOwnTexts(std::move(o)));
        else
            u.fO = internOwn.take(std::move(o));
    }
};

TUser::TUser()
{
    TUserReader::read(*this, JsonValue());
}

TUser::TUser(const JsonValue& js)
{
    TUserReader::read(*this, js);
}

void TUser::setKoef(double v)
{
    if (std::bit_cast<quint64>(fX->Koef) == std::bit_cast<quint64>(v))
        return;
    // The block may be shared with other holders: this one gets its own copy.
    auto* copy = new TUserExtras(*fX);
    copy->Koef = v;
    fX.reset(copy);
}

void TUser::CopyImageFrom(const QImage& source)
{
    if (source.isNull())
        return;
    auto* p = new TUserPicture;
    p->image = source.copy();
    fPicture.reset(p);
}

QImage TUser::Picture() const
{
    const TUserPicture* p = fPicture.data();
    if (!p)
        return QImage();
    if (!p->image.isNull() || p->base64.isEmpty())
        return p->image;
    const QImage img = PictureCache::decoded(p->base64);
    if (img.isNull()) {
        // Found when first looked at: the user is shown without a picture.
        qCWarning(lcRecords) << "user" << fID << "picture does not decode; shown without one";
        fPicture.reset();
    }
    return img;
}

void TUser::SetDepartment(qint64 ID_, const QString& Name_)
{
    fID_DEPARTMENT = qint32(quint32(quint64(ID_) & 0xFFFFFFFFu));
    fDEPT_NAME = Name_;
}
