// The base of the view models that routes make for their pages. A page that leaves the stack may stay on
// screen for its exit transition; close() is when its controllers must stop acting (no more states, no
// more navigation) even though the object lives on until the view lets it go.
#pragma once

#include <QObject>

namespace kestrow {

class PageViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

private:
    bool closed_ = false;
};

} // namespace kestrow
