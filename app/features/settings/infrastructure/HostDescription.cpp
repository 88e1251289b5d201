/*
 * Describes this machine from small KEY=value files and the running kernel. describeHost looks up
 * each value through assignmentIn, which strips the shell quoting, and puts a fallback in place of
 * what is absent.
 */
#include "HostDescription.h"

#include <QFile>
#include <QSysInfo>
#include <sys/utsname.h>

namespace kestrow {

namespace {

// Removes one level of shell quoting: '…' verbatim, "…" and bare text with backslash escapes.
QString unquoted(const QString& raw) {
    QString value;
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // Tested first, so that inside single quotes a backslash or a double quote is plain text.
        if (quote == u'\'') {
            if (c == u'\'')
                quote = QChar();
            else
                value += c;
        } else if (c == u'\\' && i + 1 < raw.size()) {
            // Takes the next character as it is, so an escaped quote neither opens nor closes
            // anything. A backslash at the very end has nothing to escape and is kept.
            value += raw[++i];
        } else if (c == u'"' && (quote.isNull() || quote == u'"')) {
            quote = quote.isNull() ? c : QChar();
        } else if (c == u'\'' && quote.isNull()) {
            quote = c;
        } else {
            // An apostrophe inside double quotes lands here, so "Bob's PC" gives Bob's PC.
            value += c;
        }
    }
    return value;
}

std::optional<QString> kernelRelease() {
    utsname system{};
    if (uname(&system) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(system.release);
}

} // namespace

std::optional<QString> assignmentIn(const QString& filePath, const QString& key) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // The equals sign is part of the prefix, so a longer key starting with the same letters does
    // not match.
    const QString prefix = key + u'=';
    std::optional<QString> found;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A later assignment overrides an earlier one, as when the file is sourced.
        if (line.startsWith(prefix))
            found = unquoted(line.mid(prefix.size()));
    }
    // A blank value counts as absent, which lets the callers' fallbacks apply. Only the last
    // assignment is judged: a name followed by an empty one gives nothing.
    if (found && found->trimmed().isEmpty())
        return std::nullopt;
    return found;
}

HostDescription describeHost(const HostFiles& files) {
    HostDescription host;
    host.name = assignmentIn(files.machineInfo, QStringLiteral("PRETTY_HOSTNAME"))
                    .value_or(QSysInfo::machineHostName());
    if (host.name.trimmed().isEmpty())
        host.name = QStringLiteral("My Device");

    // Without a kernel release the description carries the name alone.
    const std::optional<QString> release = kernelRelease();
    if (!release)
        return host;
    std::optional<QString> distribution;
    for (const QString& path : files.osRelease) {
        if (QFile::exists(path)) {
            // The name os-release documents for a file that gives none.
            distribution =
                assignmentIn(path, QStringLiteral("PRETTY_NAME")).value_or(QStringLiteral("Linux"));
            // The first file that exists decides, even if it has no PRETTY_NAME.
            break;
        }
    }
    const QString kernel = QStringLiteral("Linux ") + *release;
    // Gives, for example, "Debian, Linux 6.1", or "Linux 6.1" when none of the files exists.
    host.platformVersion = distribution ? *distribution + QStringLiteral(", ") + kernel : kernel;
    return host;
}

} // namespace kestrow
