#pragma once
// Program versions as dotted numbers ("2.1.0.7"), compared part by part; a
// missing part counts as 0 ("2.1" equals "2.1.0.0").
#include <QString>
#include <QList>
#include <optional>

namespace ProgramVersion {

// The numbers of a version text: one to four parts of decimal digits joined
// by "." (blanks around the text ignored); nothing for any other text,
// including "-", the text of an unknown version.
std::optional<QList<quint32>> Parse(const QString& text);

// True only when both texts are versions and offered is above running. An
// unknown running version never takes an update: the program could not tell
// afterwards that it has been updated and would update again and again.
bool IsNewer(const QString& offered, const QString& running);

} // namespace ProgramVersion
