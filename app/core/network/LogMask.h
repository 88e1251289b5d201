// What a log line may show of what the client and the backend exchange. Only the values of names known
// to be harmless (ids, what describes a node or a connection, status and error texts) are written out;
// every other value is masked, so a member the backend adds later stays out of the log until someone
// decides it may be shown. Free text, whose parts have no names, is masked by what its parts look like.
#pragma once

#include <QByteArray>
#include <QString>

namespace kestrow {

inline const QString kLogMask = QStringLiteral("***");

// Whether the value of a body member or query parameter of that name may be logged.
bool shownInLog(const QString& name);

// A JSON body with the value of each member not shown in the log masked, at any depth; JSON nested
// deeper than kMaxJsonNesting levels as the mask alone; a body that is no JSON as it is.
QString maskedForLog(const QByteArray& body);

// Free text, such as an error's message or stack, with whatever looks like a credential or an address
// masked: the value after a name such as password, token, secret, key or authorization; bearer and JSON web
// tokens; long opaque strings with digits in them; e-mail, IP and hardware addresses; the host of a URL.
// Telling a credential from an ordinary word is guesswork, so it errs on the side of masking.
QString maskedText(QString text);

} // namespace kestrow
