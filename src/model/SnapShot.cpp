/*
 * Reads one camera snapshot from JSON, decoding a Base64 picture into an image, and keeps the
 * program-wide snapshot list and three single-snapshot holders for the previous, current and next
 * snapshot.
 */
#include "model/SnapShot.h"

#include "model/Picture.h"

#include <algorithm>


TSnapShot::TSnapShot(const JsonValue& js)
{
    using F = TFieldTable<TSnapShot>;
    using S = TSnapShot;
    // Makes one field reader per picture key; the three differ only in the ind they store.
    auto picture = [](qint32 ind) {
        return [ind](S& s, const JsonValue& v) {
            if (v.isMissing())
                return;
            s.fInd = ind;
            // A present but empty string still sets Ind and keeps any picture read from an earlier
            // key.
            if (v.utf8().empty())
                return;
            const std::string_view b64 = v.utf8();
            // null when it does not decode
            s.fPicture = Base64ToBitmap(QByteArrayView(b64.data(), qsizetype(b64.size())));
        };
    };
    static const F table{
        F::Int64("ID_USER", &S::fID_User),
        F::DateTime("EVENTDATETIME", &S::fEventDateTime, TDateMode::Try, TDateDefault::Now()),
        F::Text("FILENAME", &S::fFileName),
        F::Custom("COUNT",
                  [](S& s, const JsonValue& v) {
                      // Clamped before narrowing, so 70000 becomes 65535 instead of wrapping to
                      // 4464, and 0 or -5 become 1.
                      const qint64 n = ReadRules::Int64(v, 1, 1);
                      s.fCount = quint16(std::clamp<qint64>(n, 1, 65535));
                  }),
        F::Custom("PICTURE", picture(0)),
        F::Custom("PICTUREPREV", picture(-1)),
        F::Custom("PICTURENEXT", picture(1)),
    };
    table.read(*this, js);
}

TOwnerList<TSnapShot>& SnapShotList()
{
    static TOwnerList<TSnapShot> list;
    return list;
}

std::unique_ptr<TSnapShot>& SnapShotPrevious()
{
    // Each holder is its own static slot owning at most one snapshot, separate from SnapShotList.
    static std::unique_ptr<TSnapShot> s;
    return s;
}

std::unique_ptr<TSnapShot>& SnapShotCurrent()
{
    static std::unique_ptr<TSnapShot> s;
    return s;
}

std::unique_ptr<TSnapShot>& SnapShotNext()
{
    static std::unique_ptr<TSnapShot> s;
    return s;
}
