// What a log line may show of what the client and the backend exchange. Only the values of names known
// to be harmless (ids, what describes a node or a connection, status and error texts) are written out;
// every other value is masked, so a member the backend adds later stays out of the log until someone
// decides it may be shown.
#pragma once

#include <QByteArray>
#include <QString>

namespace kestrow {

inline const QString kLogMask = QStringLiteral("***");

// Whether the value of a body member or query parameter of that name may be logged.
bool shownInLog(const QString& name);

// A JSON body with the value of each member not shown in the log masked, at any depth; a body that is
// no JSON as it is.
QString maskedForLog(const QByteArray& body);

} // namespace kestrow
