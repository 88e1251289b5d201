// Lets the owner of a request abort it while it is in flight; the request then fails as cancelled.
#pragma once

#include <QObject>

namespace kestrow {

class CancelToken : public QObject {
    Q_OBJECT
public:
    void cancel() {
        if (cancelled_)
            return;
        cancelled_ = true;
        emit cancelled();
    }
    bool isCancelled() const { return cancelled_; }

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

} // namespace kestrow
