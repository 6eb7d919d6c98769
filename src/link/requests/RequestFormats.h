#pragma once
// Value formats of the request queries: dates, times, reals, the controller
// setup block, pictures, the department tree text and the ID-list texts.
#include "link/requests/RequestTypes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QTime>

namespace RequestFormat {
// "dd.mm.yyyy", "hh:nn:ss" and "dd.mm.yyyy hh:nn:ss". A null or invalid value
// stands for the zero date-time (30.12.1899 00:00:00), as the server expects.
QString Date(const QDate& d);
QString Time(const QTime& t);
QString DateTime(const QDateTime& dt);
// True for "no date": a null or invalid date, or day 0 (30.12.1899).
bool IsZeroDate(const QDate& d);
// The subscription start: "yyyy-MM-dd HH:mm:ss".
QString AbonamentStart(const QDateTime& dt);
// A real as a JSON number in fixed notation that always carries a fraction
// ("1.0", "0.35", "100000.0", "0.0005"): the fewest digits that read back to
// the same value, never an exponent; not finite gives "0.0".
QByteArray Real(double v);
// A text read as a decimal integer (blanks around it allowed); 0 when it is not one.
qint64 IntOrZero(const QString& text);
// The 256-byte setup block as a backslash, "x" and 512 upper-case hex digits.
// A shorter block is padded with zero bytes, a longer one cut to 256.
QString RomSetup(const QByteArray& bytes);
// A picture as standard Base64 of its BMP file, in lines of 76 characters
// separated by CR LF; empty for a null image.
QString PictureBase64(const QImage& image);
// The department tree as the text of a JSON array, one object per node in
// list order; empty when there are no nodes. COST_CENTER and TYPE come from
// the known department with the node's ID (none: both left out), so two
// departments of the same name keep their own cost centres.
QString DepartmentsChr(const QList<TReqDepartmentNode>& nodes,
                       const QList<TReqDepartmentInfo>& departments);
// True for a text made only of decimal IDs separated by commas (blanks around
// them and one trailing comma allowed), or an empty text. Texts that the
// server places into its own queries must pass this test before they are sent.
bool IsIdList(const QString& text);
// True for a bare file name the server may join to its own folder: not empty,
// no folder separator ("/", "\\", ":"), no leading "..", no control character.
bool IsBareFileName(const QString& name);
} // namespace RequestFormat
