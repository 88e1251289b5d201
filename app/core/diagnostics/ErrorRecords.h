// Non-fatal errors kept on this machine: one JSON object a line, in a file of bounded size under the XDG
// state folder, for the user's and the operators' later look at what went wrong.
//
// Each record holds its time, the error's message, the reason (where it arose) and whether it was sent.
// Records are sent at most once per message an hour; the file remembers which were, so a restart does not
// send the same message again within that hour. When a record would take the file past its size, the
// oldest records go (the newest half of the limit stays); lines that cannot be read are skipped, and go
// then too. Used on the GUI thread only.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace kestrow {

class ErrorRecords {
public:
    static constexpr qint64 kDefaultMaxBytes = 256 * 1024;
    // A longer message or reason is kept cut to this many characters.
    static constexpr qsizetype kTextLimit = 2000;

    // $XDG_STATE_HOME/kestrow-vpn/errors.jsonl, by default ~/.local/state/kestrow-vpn/errors.jsonl.
    static QString defaultFilePath();

    explicit ErrorRecords(QString filePath, qint64 maxBytes = kDefaultMaxBytes);

    // Keeps the error. True when it is to be sent as well: no record of the same message was sent within
    // the hour before `at`. A file that cannot be read or written changes neither answer: this process
    // still remembers what it sent.
    bool add(const QString& message, const QString& reason, const QDateTime& at);
    // Forgets every record, in the file and in memory.
    void clear();

    const QString& filePath() const { return filePath_; }

private:
    void loadSentTimes();
    void forgetSentBefore(const QDateTime& at);
    void append(const QByteArray& line) const;
    void keepNewestWith(const QByteArray& line) const;

    QString filePath_;
    qint64 maxBytes_;
    bool loaded_ = false;
    // When each message still within its hour was last sent.
    QHash<QString, QDateTime> lastSent_;
};

} // namespace kestrow
