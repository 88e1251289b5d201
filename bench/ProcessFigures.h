// What the benchmarks that run whole processes read of them from outside: proportional and resident
// memory, open files, and the moments a process was started and showed its first frame.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace kestrow::bench {

struct Memory {
    // Proportional set size: pages shared with other processes count by their share.
    qint64 pssKilobytes = 0;
    qint64 rssKilobytes = 0;
    // The process's own anonymous memory (heap, stacks, buffers): what other processes mapping the same
    // libraries do not move, so the steadier sign of growth.
    qint64 anonymousKilobytes = 0;
};

inline std::optional<Memory> memoryOf(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return std::nullopt;
    Memory memory;
    bool pss = false, rss = false;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "Pss:")
            memory.pssKilobytes = fields[1].toLongLong(&pss);
        else if (fields[0] == "Rss:")
            memory.rssKilobytes = fields[1].toLongLong(&rss);
        else if (fields[0] == "Pss_Anon:")
            memory.anonymousKilobytes = fields[1].toLongLong();
    }
    return pss && rss ? std::optional(memory) : std::nullopt;
}

inline std::optional<qint64> openFilesOf(qint64 pid) {
    QFile fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (!fds.exists())
        return std::nullopt;
    return qint64(
        QDir(fds.fileName()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

struct Threads {
    qint64 count = 0;
    // Voluntary context switches of every thread so far: each is a wake-up after a wait, so a timer left
    // running shows as a higher rate while nothing else happens.
    qint64 wakeUps = 0;
    // Those of the thread named `thread` alone (threadsOf's second argument).
    qint64 threadWakeUps = 0;
};

inline std::optional<Threads> threadsOf(qint64 pid, const QByteArray& thread = {}) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return std::nullopt;
    Threads threads;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        ++threads.count;
        QByteArray name;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = line.mid(line.indexOf(':') + 1).trimmed();
            if (!line.startsWith("voluntary_ctxt_switches:"))
                continue;
            const qint64 count = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            threads.wakeUps += count;
            if (!thread.isEmpty() && name == thread)
                threads.threadWakeUps += count;
        }
    }
    return threads;
}

// The command that starts `command` after writing the wall-clock moment to `stampFile`, in seconds with
// microseconds: the moment the program is executed, less the shell's few microseconds to exec it.
inline QStringList startedWithStamp(const QString& stampFile, const QStringList& command) {
    return QStringList{QStringLiteral("bash"), QStringLiteral("-c"),
                       QStringLiteral("printf '%s\\n' \"$EPOCHREALTIME\" > \"$0\"; exec \"$@\""), stampFile} +
           command;
}

// The moment in a line "… first frame presented at <seconds>" of `output`, or in a stamp file's text.
inline std::optional<double> firstFrameMoment(const QByteArray& output) {
    static const QByteArray marker = "first frame presented at ";
    const qsizetype at = output.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype end = output.indexOf('\n', at);
    bool ok = false;
    const double seconds =
        output.mid(at + marker.size(), end < 0 ? -1 : end - at - marker.size()).toDouble(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
}

inline std::optional<double> stampIn(const QString& stampFile) {
    QFile stamp(stampFile);
    if (!stamp.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const double seconds = stamp.readAll().trimmed().toDouble(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(QList<double> values) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return {};
    const qsizetype n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.first(), values.last()};
}

// The slope of the least-squares line through the points (x, y); nothing for fewer than two x values.
inline std::optional<double> leastSquaresSlope(const QList<std::pair<double, double>>& points) {
    if (points.size() < 2)
        return std::nullopt;
    double meanX = 0, meanY = 0;
    for (const auto& [x, y] : points) {
        meanX += x;
        meanY += y;
    }
    meanX /= double(points.size());
    meanY /= double(points.size());
    double sxy = 0, sxx = 0;
    for (const auto& [x, y] : points) {
        sxy += (x - meanX) * (y - meanY);
        sxx += (x - meanX) * (x - meanX);
    }
    return sxx > 0 ? std::optional(sxy / sxx) : std::nullopt;
}

} // namespace kestrow::bench
