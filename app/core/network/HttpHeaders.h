// Request or response headers in the order they were set; names compare without regard to case.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace kestrow {

class HttpHeaders {
public:
    using Entry = QPair<QByteArray, QByteArray>;

    // Replaces the value of an existing header in place, or appends a new one.
    void set(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);
    QByteArray value(const QByteArray& name) const;
    bool contains(const QByteArray& name) const;
    const QList<Entry>& entries() const { return entries_; }

private:
    QList<Entry> entries_;
};

} // namespace kestrow
